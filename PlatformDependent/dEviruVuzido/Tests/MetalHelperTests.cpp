/*
 * Builds display records over a probed Metal device and checks which textures, formats and sample
 * counts result, and which of them the engine's colour and depth surfaces point at. The fixture
 * passes probes, sizes and a sample count through the system, target, depth and bind steps, and
 * the tests read the record's fields afterwards. The frame checks then fetch a drawable between
 * the begin and end calls and watch the record take it up and drop it. The device probes are state
 * outside the record, so they are set before a device is created and reset after each test.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/MetalLayer.h"
#include "PlatformDependent/dEviruVuzido/MetalHelper.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"

using namespace metalsw;

namespace
{
// A display record over a device of the probes and a display layer of its own, released after.
class MetalSurfaces : public ::testing::Test
{
protected:
    // The probes are set first so that the device created next answers from them. Sizes and sample
    // count must be in the record before the build calls, which take nothing but the record.
    void MakeRecord(const MTLDeviceProbes& probes, uint32_t systemW, uint32_t systemH, uint32_t targetW, uint32_t targetH, int samples)
    {
        SetDeviceProbes(probes);
        surface.device = MTLCreateSystemDefaultDevice();
        surface.layer = new CAMetalLayer();
        surface.systemW = systemW;
        surface.systemH = systemH;
        surface.targetW = targetW;
        surface.targetH = targetH;
        surface.msaaSamples = samples;
        BuildSystemSurfaceMTL(surface);
        BuildTargetSurfaceMTL(surface);
        BuildDepthBufferMTL(surface);
        // Binding comes last because it points the engine's surfaces at textures the three builds
        // have just made.
        BindEngineSurfacesMTL(surface);
    }
    void TearDown() override
    {
        ReleaseRenderingMTL(surface);
        ResetDeviceProbes();
    }
    // The cast is unchecked and the result is dereferenced, so the argument must be a non-null
    // RenderSurfaceMetal.
    static const RenderSurfaceMetal& Metal(const RenderSurfaceBase* s) { return *static_cast<const RenderSurfaceMetal*>(s); }

    // Declared before the record, so it is destroyed after it; TearDown has released the textures
    // by then.
    NSAutoreleasePool pool;
    ZelkoDisplaySurfaceMTL surface;
};
}  // namespace

TEST_F(MetalSurfaces, ColourFormatsFollowWideColourAndSrgb)
{
    struct Case
    {
        int wideColor, srgb;
        uint32_t format;
    };
    // sRGB adds one within each pair: 554 becomes 555 and 80 becomes 81.
    for (const Case& c : {Case{1, 1, 555}, Case{1, 0, 554}, Case{0, 1, 81}, Case{0, 0, 80}})
        EXPECT_EQ(SurfaceColorPixelFormat(c.wideColor, c.srgb), c.format) << c.wideColor << c.srgb;
}

TEST_F(MetalSurfaces, AnotherTargetSizeWithAnUnsupportedCountRendersIntoFourSamplesResolvedIntoTheLabelledTarget)
{
    MTLDeviceProbes probes;
    // Bit n stands for a count of n: bits 1 and 4 give 2 + 16 = 18, which leaves 2 out.
    probes.sampleCounts = (1u << 1) | (1u << 4);
    MakeRecord(probes, 64, 32, 32, 16, 2);
    ASSERT_NE(surface.targetColorRT, nullptr);
    ASSERT_NE(surface.targetAAColorRT, nullptr);
    EXPECT_EQ(surface.targetColorRT->label(), "targetColorRT");
    EXPECT_EQ(surface.targetAAColorRT->label(), "targetAAColorRT");
    EXPECT_EQ(surface.targetAAColorRT->sampleCount(), 4u) << "2 samples are unsupported: 4 instead";
    EXPECT_EQ(surface.targetAAColorRT->textureType(), MTLTextureType2DMultisample);
    EXPECT_EQ(surface.targetColorRT->width(), 32u);
    EXPECT_EQ(surface.targetAAColorRT->usage(), NSUInteger(MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget));
    EXPECT_EQ(surface.depthRB->pixelFormat(), MTLPixelFormatDepth32Float);
    EXPECT_EQ(surface.stencilRB->pixelFormat(), MTLPixelFormatStencil8);
    // Depth has to carry the colour texture's raised count, as Metal wants the attachments of one
    // pass to agree.
    EXPECT_EQ(surface.depthRB->sampleCount(), 4u);
    EXPECT_EQ(surface.layer->pixelFormat, MTLPixelFormatBGRA8Unorm);
    EXPECT_EQ(surface.drawableProxyRT[0]->width(), 64u);

    const RenderSurfaceMetal& render = Metal(surface.renderColorBuffer);
    EXPECT_EQ(render.texture, surface.targetAAColorRT);
    EXPECT_EQ(render.resolveTexture, surface.targetColorRT);
    EXPECT_EQ(render.drawableProvider, nullptr) << "the engine renders into its own target";
    EXPECT_EQ(render.width, 32u);
    const RenderSurfaceMetal& system = Metal(surface.systemColorBuffer);
    EXPECT_EQ(system.texture, surface.drawableProxyRT[0]);
    EXPECT_EQ(system.drawableProvider, &surface);
    EXPECT_EQ(Metal(surface.renderDepthBuffer).texture, surface.depthRB);
    EXPECT_EQ(Metal(surface.renderDepthBuffer).stencilTexture, surface.stencilRB);
    EXPECT_EQ(Metal(surface.systemDepthBuffer).texture, nullptr);

    // The same size with 2 samples still makes the resolve destination.
    ReleaseRenderingMTL(surface);
    // The textures are released before the record is overwritten, as the assignment would lose the
    // only pointers the test holds to them.
    surface = ZelkoDisplaySurfaceMTL();
    // Target and system sizes are now equal, so multisampling alone calls for the separate target.
    MakeRecord(probes, 64, 32, 64, 32, 2);
    ASSERT_NE(surface.targetColorRT, nullptr);
    EXPECT_EQ(surface.targetColorRT->sampleCount(), 1u);
}

TEST_F(MetalSurfaces, WithoutATargetBothColourSurfacesStandForTheDrawableFetchedOnceAFrame)
{
    // Equal sizes and no samples: neither reason for a separate target applies.
    MakeRecord(MTLDeviceProbes(), 64, 32, 64, 32, 0);
    EXPECT_EQ(surface.targetColorRT, nullptr);
    EXPECT_EQ(surface.targetAAColorRT, nullptr);
    EXPECT_EQ(Metal(surface.renderColorBuffer).drawableProvider, &surface);
    EXPECT_EQ(Metal(surface.renderColorBuffer).texture, surface.drawableProxyRT[0]);
    EXPECT_EQ(surface.systemColorRB, surface.drawableProxyRT[0]);
    EXPECT_EQ(ZelkoNextDrawable(nullptr), nullptr);

    // The second pass shows that ending a frame lets go of its drawable: the layer has made 1
    // after the first frame and 2 after the second, although each frame asks twice.
    for (int frame = 0; frame < 2; ++frame)
    {
        BeginFrameMTL(surface);
        EXPECT_EQ(surface.drawable, nullptr);
        MTLTexture* first = ZelkoNextDrawable(&surface);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ZelkoNextDrawable(&surface), first) << "once a frame";
        EXPECT_EQ(surface.layer->drawablesMade(), size_t(frame + 1));
        EXPECT_EQ(first->width(), 64u);
        EXPECT_EQ(surface.systemColorRB, first);
        EndFrameRenderingMTL(surface);
        EXPECT_EQ(surface.drawable, nullptr);
        EXPECT_EQ(surface.systemColorRB, nullptr);
    }
    // Nothing is copied at present without a target.
    ResolveForPresentMTL(surface);
    EXPECT_EQ(surface.work.copies, 0);
}

TEST_F(MetalSurfaces, ADeviceThatCannotAnswerSampleCountsIsGivenOneAndFour)
{
    MTLDeviceProbes probes;
    probes.answersSampleCount = false;
    SetDeviceProbes(probes);
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    ASSERT_FALSE(device->respondsToSupportsTextureSampleCount());
    ZelkoInstallMetalTextureDescriptorUsage(device);
    EXPECT_TRUE(device->respondsToSupportsTextureSampleCount());
    EXPECT_TRUE(device->supportsTextureSampleCount(1));
    EXPECT_TRUE(device->supportsTextureSampleCount(4));
    EXPECT_FALSE(device->supportsTextureSampleCount(2));
    // This device served only the checks above; MakeRecord creates its own.
    device->release();
    // A request for 2 samples then becomes 4.
    MakeRecord(probes, 16, 16, 16, 16, 2);
    ASSERT_NE(surface.targetAAColorRT, nullptr);
    EXPECT_EQ(surface.targetAAColorRT->sampleCount(), 4u);
}
