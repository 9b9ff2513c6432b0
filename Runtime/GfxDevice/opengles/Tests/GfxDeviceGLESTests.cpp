/*
 * Drives the OpenGL ES device through its public calls and checks what comes out as pixels read
 * back, as GL state queried by hand, or as GL calls recorded by GLCallLog. Most tests make a
 * MesaDevice of their own, which holds the device and its captured log, so messages and counts
 * belong to one test. Counters that run on across frames are read first and compared as
 * differences. A surface that was a render target is normally destroyed after the back buffer is
 * active again, because destroying the active one logs a warning.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
// Called by name here, to read back what the device made.
#include <GLES3/gl32.h>
#include "PlatformDependent/dEviruVuzido/GLESContexts.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/ReferenceImage.h"
#include "Runtime/GfxDevice/opengles/GLESFramebufferManager.h"
#include "Runtime/GfxDevice/opengles/GLESShellEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESMesaDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestScopes.h"
#include "Runtime/GfxDevice/opengles/Tests/Support/GLCallLog.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// The OpenGL ES device on the machine's Mesa: creation, frames, clears, render targets and
// surfaces, render states and buffer writes.
namespace
{
constexpr int kScreen = kMesaScreen;

}

// The API number matters for the ES 3.x renderer, where 2 to 5 each name a level, and 0 and 9,
// outside that range, both give ES 3.1 AEP. The ES 2.0 renderer stays at ES 2.0 even with API 3,
// and a renderer that is not OpenGL gives kGLESDeviceLevelNone.
TEST(GfxDeviceGLESFactory, MapsRenderersAndSelectedAPIsToContextLevels)
{
    struct Case
    {
        int renderer;
        int api;
        GLESDeviceLevel level;
    };
    const Case cases[] = {
        {kGfxRendererOpenGLES20, 3, kGLESDeviceLevelES20}, {kGfxRendererOpenGLES3x, 2, kGLESDeviceLevelES20},
        {kGfxRendererOpenGLES3x, 3, kGLESDeviceLevelES30}, {kGfxRendererOpenGLES3x, 4, kGLESDeviceLevelES31},
        {kGfxRendererOpenGLES3x, 5, kGLESDeviceLevelES31AEP}, {kGfxRendererOpenGLES3x, 0, kGLESDeviceLevelES31AEP},
        {kGfxRendererOpenGLES3x, 9, kGLESDeviceLevelES31AEP}, {kGfxRendererOpenGLESExtra, 3, kGLESDeviceLevelGL45},
        {kGfxRendererMetal, 3, kGLESDeviceLevelNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetGLESDeviceLevelForRenderer(c.renderer, c.api), c.level) << c.renderer << " with API " << c.api;

    // The flag adds its note at level 2 but not at level 0. An unknown number such as 99 gets the
    // same plain name as level 0, so the result can always be printed.
    EXPECT_STREQ(GetGLESDeviceLevelName(2, false), " <OpenGL ES 3.0>");
    EXPECT_STREQ(GetGLESDeviceLevelName(2, true), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetGLESDeviceLevelName(8, false), " <OpenGL 4.1>");
    EXPECT_STREQ(GetGLESDeviceLevelName(0, true), " <OpenGL>");
    EXPECT_STREQ(GetGLESDeviceLevelName(99, false), " <OpenGL>");
}

TEST(GfxDeviceGLESOnMesa, StartsAtTheSelectedLevelWithItsStartUpLine)
{
    struct Case
    {
        int api;
        bool clamped;
        GLESDeviceLevel level;
        const char* name;
    };
    const Case cases[] = {
        {kZelkoApiOpenGLES3, false, kGLESDeviceLevelES30, " <OpenGL ES 3.0>"},
        {kZelkoApiOpenGLES3, true, kGLESDeviceLevelES30, " <OpenGL ES 3.0 (no extensions)>"},
        {4, false, kGLESDeviceLevelES31, " <OpenGL ES 3.1>"},
        {5, false, kGLESDeviceLevelES31AEP, " <OpenGL ES 3.1 AEP>"},
    };
    for (const Case& c : cases)
    {
        // Declared before the device so that the argument is in place while the device starts.
        // Locals are destroyed in reverse order, so it also outlives the device.
        CommandLineScope commandLine(c.clamped ? std::vector<std::string>{"-force-clamped"} : std::vector<std::string>{});
        MesaDevice device(c.api);
        ASSERT_NE(device.device, nullptr) << device.log.Text();
        EXPECT_EQ(device->GetContextLevel(), c.level) << c.name;
        EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
        // The 3.2 is the same in all four cases, while the context level follows the selected API.
        // The handle differs from run to run, so the expected text stops before it.
        const std::string line = std::string("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level ") + c.name + " ; Context handle ";
        EXPECT_EQ(device.log.CountLines(line), 1) << c.name;
        EXPECT_NE(ZelkoGetMasterGLESContext(), nullptr);
    }
    // The device took the shell's master context with it.
    EXPECT_EQ(ZelkoGetMasterGLESContext(), nullptr);
}

TEST(GfxDeviceGLESOnMesa, AClearedBackBufferIsThatColourInEveryPixel)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    int width = 0, height = 0;
    ZelkoGetSystemFramebufferSizeGLES(&width, &height);
    EXPECT_EQ(width, kScreen);
    EXPECT_EQ(height, kScreen);
    device->SetBackBufferActive();
    device->BeginFrame();
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);
    device->EndFrame();
    std::vector<uint8_t> pixels;
    // The pixels are read before PresentFrame, because an EGL swap in general leaves the contents
    // of the back buffer undefined.
    ASSERT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, pixels));
    // The channels times 255 are 63.75, 127.5 and 191.25, which are stored as the nearest whole
    // numbers 64, 128 and 191.
    const uint8_t expected[4] = {64, 128, 191, 255};
    EXPECT_TRUE(AllPixelsAre(pixels, expected));
    device->PresentFrame();
    EXPECT_EQ(GetLastGLESFrameRecord().presents, 1);
    EXPECT_EQ(GetLastGLESFrameRecord().clears, 1);
    EXPECT_EQ(device->GetCounters().presents, 1);
}

TEST(GfxDeviceGLESOnMesa, DontCareLoadsAreClearedToOpaqueBlackByThePolicyUnlessAClearCoversThem)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    // The two switches choose how a load marked as don't-care is handled. Setting them after the
    // device exists overrides what start-up put there, so the test takes the clearing way on any
    // driver.
    GraphicsCapsGLES& gles = GraphicsCaps::Instance().gles;
    gles.discardWithClear = 1;
    gles.discardWithInvalidate = 0;
    device->BeginFrame();
    // Red goes in first, so that the black found after the next frame can only come from a clear
    // the device made itself.
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EndFrame();
    const int64_t clearsBefore = device->GetCounters().clears;

    // A frame that draws without a clear of its own first gets the policy's clear.
    device->BeginFrame();
    device->BeforeDrawCall();
    device->EndFrame();
    EXPECT_EQ(device->GetCounters().clears, clearsBefore + 1);
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ZelkoReadSystemFramebufferGLES(&width, &height, pixels));
    const uint8_t black[4] = {0, 0, 0, 255};
    EXPECT_TRUE(AllPixelsAre(pixels, black));

    // A clear of colour, depth and stencil over the whole target is the only clear.
    device->BeginFrame();
    device->Clear(kGfxClearColor | kGfxClearDepthStencil, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EndFrame();
    // One more than after the second frame, for the explicit clear. Had the policy cleared as
    // well, the count would be clearsBefore + 3.
    EXPECT_EQ(device->GetCounters().clears, clearsBefore + 2);
}

TEST(GfxDeviceGLESOnMesa, RenderTexturesOfEveryKindReadBackTheirClearsAndMatchTheirReference)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    constexpr int kSide = 32;
    struct Target
    {
        const char* what;
        int dimension;
        int depth;
        int mipLevel;
        int face;
        int slice;
        uint32_t flags;
        ColorRGBAf color;
    };
    // Mip level, face and slice choose the part of the texture to attach, and a face of -1 names
    // none. The last case carries kSurfaceHasMips because level 1 has to exist before it can be
    // attached.
    const Target targets[4] = {
        {"2D", 2, 1, 0, -1, 0, 0, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f)},
        {"cube face 3", 4, 1, 0, 3, 0, 0, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)},
        {"array slice 1", 5, 3, 0, -1, 1, 0, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f)},
        {"mip level 1", 2, 1, 1, -1, 0, kSurfaceHasMips, ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f)},
    };
    RGBAImage grid(kSide * 2, kSide * 2);
    for (int t = 0; t < 4; ++t)
    {
        const Target& target = targets[t];
        // The mip case starts from 64 texels a side, so that its level 1 measures 32 and the same
        // 32 by 32 read-back serves every case.
        const int size = target.mipLevel == 1 ? kSide * 2 : kSide;
        RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), size, size, 1, target.depth, 0, 0, target.flags,
                                                                   target.dimension);
        RenderSurfaceBase* depth =
            device->CreateRenderDepthSurface(0, size, size, 1, 1, GetDepthGraphicsFormatFallback(2), 0, 0);
        ASSERT_NE(color, nullptr);
        RenderTargetSetup setup = OneTarget(color, depth);
        setup.mipLevel = target.mipLevel;
        setup.cubemapFace = target.face;
        setup.depthSlice = target.slice;
        device->SetRenderTargets(setup);
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, target.color, 1.0f, 0);
        const std::vector<uint8_t> pixels = ReadFramebuffer(device->GetApi(), device->GetFramebuffers().GetCurrentFramebuffer(), kSide, kSide);
        // The cast drops the fraction, which is exact here because each channel is 0 or 1. A
        // channel of 0.5 would give 127, not the 128 that GL stores.
        const uint8_t expected[4] = {uint8_t(target.color.r * 255), uint8_t(target.color.g * 255), uint8_t(target.color.b * 255), 255};
        EXPECT_TRUE(AllPixelsAre(pixels, expected)) << target.what;
        const RGBAImage part = RGBAImage::FromBottomUpRows(kSide, kSide, pixels.data());
        // Targets 0 to 3 land at (0, 0), (32, 0), (0, 32) and (32, 32) of the grid: t % 2 picks
        // the column and t / 2 the row.
        for (int y = 0; y < kSide; ++y)
            memcpy(grid.At((t % 2) * kSide, (t / 2) * kSide + y), part.At(0, y), kSide * 4);
        // The surfaces must stop being the target before they are destroyed. Otherwise the device
        // logs its warning, and the empty log expected at the end would not hold.
        device->SetBackBufferActive();
        device->DestroyRenderSurface(&color);
        device->DestroyRenderSurface(&depth);
    }
    EXPECT_TRUE(MatchesReference(grid, ReferencePath("RenderTextureClears.png")));
    EXPECT_EQ(device.log.Text(), "");
}

TEST(GfxDeviceGLESOnMesa, AFourTimesMultisampledTargetResolvesItsClear)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    RenderSurfaceBase* multisampled = device->CreateRenderColorSurface(0, 16, 16, 4, 1, 0, 0, 0);
    RenderSurfaceBase* resolved = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    EXPECT_EQ(multisampled->samples, 4u);
    EXPECT_NE(static_cast<RenderSurfaceGLES*>(multisampled)->renderbuffer, 0u);
    device->SetRenderTargets(OneTarget(multisampled, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    device->ResolveColorSurface(multisampled, resolved);
    // The read goes to the resolved surface's framebuffer, since GL ES refuses glReadPixels on a
    // multisampled framebuffer object.
    const std::vector<uint8_t> pixels = ReadFramebuffer(device->GetApi(), device->GetFramebuffers().GetFramebufferForColor(resolved, 0), 16, 16);
    const uint8_t cyan[4] = {0, 255, 255, 255};
    EXPECT_TRUE(AllPixelsAre(pixels, cyan));
    device->SetBackBufferActive();
    device->DestroyRenderSurface(&multisampled);
    device->DestroyRenderSurface(&resolved);
}

// Framebuffers are cached by the surfaces attached; load actions, store actions and flags must
// stay out of the key. The count rises by one for color, stays there for the changed setup, rises
// to two for other, and returns to its start when both surfaces are destroyed.
TEST(GfxDeviceGLESOnMesa, SetupsOfTheSameSurfacesShareOneFramebuffer)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    RenderSurfaceBase* other = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    GLESFramebufferManager& framebuffers = device->GetFramebuffers();
    const size_t before = framebuffers.GetCacheSize();
    RenderTargetSetup loads = OneTarget(color, nullptr);
    device->SetRenderTargets(loads);
    const GLESContextBoundName first = framebuffers.GetRequestedFramebuffer();
    loads.colorLoadAction[0] = kGfxLoadActionClear;
    loads.colorStoreAction[0] = kGfxStoreActionDontCare;
    loads.flags = 0x10;
    device->SetRenderTargets(loads);
    EXPECT_EQ(framebuffers.GetRequestedFramebuffer(), first);
    EXPECT_EQ(framebuffers.GetCacheSize(), before + 1);
    device->SetRenderTargets(OneTarget(other, nullptr));
    EXPECT_EQ(framebuffers.GetCacheSize(), before + 2);
    EXPECT_FALSE(framebuffers.GetRequestedFramebuffer() == first);
    device->SetBackBufferActive();
    device->DestroyRenderSurface(&color);
    device->DestroyRenderSurface(&other);
    EXPECT_EQ(framebuffers.GetCacheSize(), before);
}

TEST(GfxDeviceGLESOnMesa, LeavingATargetWhoseStoreIsDontCareInvalidatesIt)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    RenderTargetSetup setup = OneTarget(color, nullptr);
    setup.colorStoreAction[0] = kGfxStoreActionDontCare;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    {
        // Logging starts after the clear, so the one invalidation counted belongs to the switch of
        // targets. Argument 1 is the number of attachments: one, as the setup has no depth
        // surface.
        GLCallLog calls(device->GetApi());
        device->SetBackBufferActive();
        ASSERT_EQ(calls.Count("glInvalidateFramebuffer"), 1);
        const GLCallLog::Call call = calls.CallsOf("glInvalidateFramebuffer")[0];
        EXPECT_EQ(call.arguments[0], GL_FRAMEBUFFER);
        EXPECT_EQ(call.arguments[1], 1);
    }
    device->DestroyRenderSurface(&color);
}

TEST(GfxDeviceGLESOnMesa, DestroyingTheActiveRenderTextureFallsBackToTheBackBuffer)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, 1, 0, 0, 0);
    device->SetRenderTargets(OneTarget(color, nullptr));
    device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    device.log.Clear();
    // The surface is destroyed on purpose while it is the target. The device must put its default
    // surface and framebuffer in its place, or later commands would go to a framebuffer whose
    // attachment is gone.
    device->DestroyRenderSurface(&color);
    EXPECT_EQ(device.log.Text(), "RenderTexture warning: Destroying active render texture. Switching to main context.\n");
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), &device->GetFramebuffers().GetDefaultColor());
    EXPECT_EQ(device->GetFramebuffers().GetRequestedFramebuffer(), device->GetFramebuffers().GetDefaultFramebuffer());
}

TEST(GfxDeviceGLESOnMesa, SurfacesShareStorageWithTheirCopiesUntilTheLastGoes)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    RenderSurfaceBase* source = device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, 0, 0, 0);
    const TextureID copyID = device->CreateTextureID();
    // The copy has its own texture ID and record but the same GL name, and the shared count rises
    // to 2. Each destroy drops one record and one count, and the GL texture goes with the last.
    RenderSurfaceBase* copy = device->CreateAliasRenderSurface(copyID, source);
    const TextureRecordGLES* sourceRecord = GetTextureRecordGLES(source->textureID);
    ASSERT_NE(sourceRecord, nullptr);
    const GLuint name = sourceRecord->name;
    ASSERT_NE(GetTextureRecordGLES(copyID), nullptr);
    EXPECT_EQ(GetTextureRecordGLES(copyID)->name, name);
    EXPECT_EQ(static_cast<RenderSurfaceGLES*>(source)->refCount->load(), 2);
    device->DestroyRenderSurface(&copy);
    EXPECT_EQ(GetTextureRecordGLES(copyID), nullptr);
    EXPECT_TRUE(glIsTexture(name));
    const TextureID sourceID = source->textureID;
    device->DestroyRenderSurface(&source);
    EXPECT_EQ(GetTextureRecordGLES(sourceID), nullptr);
    EXPECT_FALSE(glIsTexture(name));

    // A surface that never got storage releases nothing.
    RenderSurfaceGLES bare;
    // Zeroed bytes leave the surface with a null refCount, which the destroy call must accept. The
    // cast to void* tells the compiler that overwriting the object's bytes is meant.
    memset(static_cast<void*>(&bare), 0, sizeof(bare));
    DestroyRenderSurfaceGLES(device->GetApi(), bare);
    EXPECT_EQ(bare.refCount, nullptr);
}

TEST(GfxDeviceGLESOnMesa, RenderStatesAreInternedAndReachGLOnlyWhereTheyChange)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    GfxBlendState additive;
    additive.targets[0].srcBlend = 1;
    additive.targets[0].dstBlend = 1;
    const DeviceBlendState* blend = device->CreateBlendState(additive);
    EXPECT_EQ(device->CreateBlendState(additive), blend);
    EXPECT_NE(device->CreateBlendState(GfxBlendState()), blend);
    GfxDepthState lessEqual;
    lessEqual.depthFunc = 4;
    const DeviceDepthState* depth = device->CreateDepthState(lessEqual);
    EXPECT_EQ(device->CreateDepthState(lessEqual), depth);
    GfxDepthState greater;
    greater.depthFunc = 5;
    const DeviceDepthState* depthGreater = device->CreateDepthState(greater);

    device->SetBlendState(blend);
    device->SetDepthState(depth);
    // The log opens after the first two calls, which may send state to GL. Setting the same
    // interned pointers again must then send nothing.
    GLCallLog calls(device->GetApi());
    device->SetBlendState(blend);
    device->SetDepthState(depth);
    EXPECT_EQ(calls.CommandNames(), std::vector<std::string>{});
    // Only the compare function differs: one call.
    device->SetDepthState(depthGreater);
    EXPECT_EQ(calls.CommandNames(), std::vector<std::string>{"glDepthFunc"});
    ASSERT_EQ(calls.Count("glDepthFunc"), 1);
    EXPECT_EQ(calls.CallsOf("glDepthFunc")[0].arguments[0], GL_GREATER);
}

// A depth test that always passes and writes nothing changes no fragment, depth or stencil result:
// GL gets it switched off (and the driver skips its depth stage); every other state switches it
// back on, also after state made behind the device's back.
TEST(GfxDeviceGLESOnMesa, DepthTestIsOnOnlyWhereItCanRejectOrWrite)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Step
    {
        uint8_t func, write;
        bool foreignEnableFirst;  // GL's depth test switched on by hand and the device told so
        bool enabled;
        GLint glFunc;
    };
    // Functions 0 and 8 both become GL_ALWAYS. With {8, 1} the test stays on, because GL writes
    // depth only while the test is enabled, and with {4, 0} because a fragment can still be
    // rejected.
    const Step steps[] = {
        {8, 0, false, false, GL_ALWAYS}, {4, 0, false, true, GL_LEQUAL}, {8, 0, false, false, GL_ALWAYS},
        {8, 1, false, true, GL_ALWAYS},  {0, 0, false, false, GL_ALWAYS}, {2, 1, false, true, GL_LESS},
        {8, 0, true, false, GL_ALWAYS},  {1, 0, false, true, GL_NEVER},   {0, 0, true, false, GL_ALWAYS},
    };
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
    {
        const Step& step = steps[i];
        // A raw glEnable bypasses the device's record of GL state. InvalidateState makes it drop
        // that record, so the next state sends its disable again instead of assuming GL already
        // agrees.
        if (step.foreignEnableFirst)
        {
            glEnable(GL_DEPTH_TEST);
            device->InvalidateState();
        }
        GfxDepthState state;
        state.depthFunc = step.func;
        state.depthWrite = step.write;
        device->SetDepthState(device->CreateDepthState(state));
        // Function and mask are compared even where the test is off. From step 1 to step 2 the
        // test goes off while the function moves from GL_LEQUAL to GL_ALWAYS, and GL must hold
        // both changes.
        GLint func = 0;
        GLboolean mask = GL_TRUE;
        glGetIntegerv(GL_DEPTH_FUNC, &func);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, step.enabled) << "step " << i;
        EXPECT_EQ(func, step.glFunc) << "step " << i;
        EXPECT_EQ(mask == GL_TRUE, step.write != 0) << "step " << i;
    }
}

TEST(GfxDeviceGLESOnMesa, RasterStatesTakeTheGlobalBiasSaturatedAndTheForcedCullMode)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    GfxRasterState state;
    state.depthBias = 2;
    const DeviceRasterState* raster = device->CreateRasterState(state);
    struct Case
    {
        float global;
        int32_t applied;
    };
    // The global bias is added to the state's 2 and the sum is cut toward zero: 3.5 gives 3 and
    // 1.5 gives 1. NaN gives 0 and huge sums stop at the int32 limits, because C++ leaves the
    // conversion of such floats undefined.
    const Case cases[] = {
        {1.5f, 3},
        {-0.5f, 1},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, std::numeric_limits<int32_t>::max()},
        {-1e30f, std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases)
    {
        device->SetGlobalDepthBias(c.global, 0.0f);
        device->SetRasterState(raster);
        const RasterStateGLES* applied = static_cast<const RasterStateGLES*>(device->GetCurrentRasterState());
        EXPECT_EQ(applied->depthBias, c.applied) << c.global;
    }
    // The bias goes back to zero so that only the cull mode can differ. Forcing mode 0 takes
    // effect without setting the state again, and -1 lifts it. With nothing left to override, the
    // current state is raster itself, not an altered copy.
    device->SetGlobalDepthBias(0.0f, 0.0f);
    device->SetRasterState(raster);
    device->SetForceCullMode(0);
    EXPECT_EQ(static_cast<const RasterStateGLES*>(device->GetCurrentRasterState())->cullMode, 0u);
    device->SetForceCullMode(-1);
    EXPECT_EQ(static_cast<const RasterStateGLES*>(device->GetCurrentRasterState())->cullMode, 2u);
    EXPECT_EQ(device->GetCurrentRasterState(), raster);
}

TEST(GfxDeviceGLESOnMesa, BufferWritesOutsideTheBufferAreRefused)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    for (uint32_t usage : {0u, 1u, 2u})
    {
        GfxBufferDesc desc;
        desc.size = 64;
        desc.target = 1;
        desc.usage = usage;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        device->UpdateBuffer(buffer, nullptr, 0);
        struct Case
        {
            size_t offset;
            size_t size;
            bool refused;
        };
        // A size of 0 means the rest of the buffer, so {0, 0} covers all 64 bytes. {16, 48} ends
        // exactly at 64 and is allowed, while {60, 8} would end at 68. At offset 64 nothing is
        // left, and at 65 the remainder 64 - 65 would wrap in unsigned arithmetic.
        const Case cases[] = {{0, 0, false}, {16, 48, false}, {64, 0, true}, {65, 0, true}, {60, 8, true}, {0, 65, true}};
        for (const Case& c : cases)
        {
            device.log.Clear();
            void* pointer = device->BeginBufferWrite(buffer, c.offset, c.size);
            EXPECT_EQ(pointer == nullptr, c.refused) << usage << " at " << c.offset << " size " << c.size;
            EXPECT_EQ(device.log.Entries().size(), c.refused ? 1u : 0u) << device.log.Text();
            if (pointer != nullptr)
            {
                memset(pointer, 0x5A, c.size == 0 ? 64 - c.offset : c.size);
                device->EndBufferWrite(buffer, c.size == 0 ? 64 - c.offset : c.size);
            }
        }
        // More written than the write was given is refused and nothing is uploaded.
        void* pointer = device->BeginBufferWrite(buffer, 0, 16);
        ASSERT_NE(pointer, nullptr);
        device.log.Clear();
        // Read while the write is open, so that the comparison covers just the refused end: 32
        // bytes reported for a write of 16.
        const int64_t uploads = device->GetCounters().bufferUploads;
        device->EndBufferWrite(buffer, 32);
        EXPECT_EQ(device.log.Entries().size(), 1u) << usage;
        EXPECT_EQ(device->GetCounters().bufferUploads, uploads);
        device->DeleteBuffer(buffer);
    }
}

// Every upload counts once in the frame statistics by its buffer's kind, with its bytes.
TEST(GfxDeviceGLESOnMesa, BufferUploadsCountByKindWithTheirBytes)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    uint8_t bytes[64] = {};
    GfxBufferDesc desc;
    desc.size = 48;
    desc.target = 1;
    GfxBuffer* vertices = device->CreateBuffer(desc);
    desc.size = 24;
    desc.target = 2;
    desc.usage = 1;
    GfxBuffer* indices = device->CreateBuffer(desc);
    // The reset keeps creation out of the figures. Two vertex uploads of 48 bytes make 96, and the
    // one index upload counts the 6 bytes reported at its end, not the 8 asked for at its start.
    device->ResetFrameStats();
    device->UpdateBuffer(vertices, bytes, 0);
    device->UpdateBuffer(indices, nullptr, 0);  // memory only: no upload
    void* range = device->BeginBufferWrite(indices, 4, 8);
    ASSERT_NE(range, nullptr);
    device->EndBufferWrite(indices, 6);
    // Null ranges with a count of 0 send the whole buffer, which makes this the second upload of
    // 48 bytes.
    device->UpdateBufferRanges(vertices, bytes, nullptr, 0);
    ASSERT_NE(device->BeginBufferWrite(indices, 0, 8), nullptr);
    device.log.Clear();
    device->EndBufferWrite(indices, 16);  // more than the write was given: refused, not counted
    const GfxDeviceStats& stats = device->GetFrameStats();
    EXPECT_EQ(stats.vertexBufferUploads, 2);
    EXPECT_EQ(stats.vertexBufferUploadBytes, 96);
    EXPECT_EQ(stats.indexBufferUploads, 1);
    EXPECT_EQ(stats.indexBufferUploadBytes, 6);
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indices);
}

// Descriptor sizes are 64-bit; GL takes signed sizes and strides, so a buffer beyond them is
// refused at creation rather than reaching GL wrapped. A size above 32 bits that fits is kept
// whole in the descriptor.
TEST(GfxDeviceGLESOnMesa, BuffersBeyondWhatGLTakesAreRefusedAndSizesKeepSixtyFourBits)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Case
    {
        uint64_t size;
        uint32_t stride;
        bool refused;
    };
    // 2^63 is one more than a signed 64-bit size can hold, and 0x80000000 one more than a signed
    // 32-bit stride. The last size, 4294967312, needs 33 bits; cut to 32 it would come back as 16.
    const Case cases[] = {{uint64_t(1) << 63, 4, true}, {~uint64_t(0), 4, true}, {64, 0x80000000u, true}, {(uint64_t(1) << 32) + 16, 4, false}};
    for (const Case& c : cases)
    {
        device.log.Clear();
        GfxBufferDesc desc;
        desc.size = c.size;
        desc.stride = c.stride;
        desc.target = 1;
        GfxBuffer* buffer = device->CreateBuffer(desc);
        EXPECT_EQ(buffer == nullptr, c.refused) << c.size << " / " << c.stride;
        EXPECT_EQ(device.log.Entries().size(), c.refused ? 1u : 0u) << device.log.Text();
        if (buffer == nullptr)
            continue;
        // Only the descriptor: no storage is asked of GL for it here.
        EXPECT_EQ(buffer->desc.size, c.size);
        device->DeleteBuffer(buffer);
    }
}

TEST(GfxDeviceGLESOnMesa, AttachmentsFollowTheTargetsKindWithFaceAndMipClamped)
{
    MesaDevice device;
    ASSERT_NE(device.device, nullptr) << device.log.Text();
    struct Case
    {
        const char* what;
        int dimension;
        int depth;
        int mipLevel;
        int face;
        int slice;
        const char* call;
        int64_t target;  // the texture target or the layer the call names, -1 for none
        int64_t level;
    };
    // Slice -1 asks for all layers and leads to glFramebufferTexture. A face outside 0 to 5 is
    // clamped when one face is wanted: 7 becomes 5, the -Z face, and -1 becomes 0, the +X face.
    const Case cases[] = {
        {"cube face 7 attaches the last face", 4, 1, 0, 7, 0, "glFramebufferTexture2D", GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0},
        {"cube face -1 with a slice attaches +X", 4, 1, 0, -1, 0, "glFramebufferTexture2D", GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0},
        {"a whole cube is layered", 4, 1, 0, -1, -1, "glFramebufferTexture", -1, 0},
        {"an array slice is one layer", 5, 4, 0, -1, 2, "glFramebufferTextureLayer", 2, 0},
        {"a whole array is layered", 5, 4, 0, -1, -1, "glFramebufferTexture", -1, 0},
        {"mip 12 of a texture with one mip attaches mip 0", 2, 1, 12, -1, 0, "glFramebufferTexture2D", GL_TEXTURE_2D, 0},
    };
    for (const Case& c : cases)
    {
        // Each case gets a new surface, so no cached framebuffer fits and the attachment call is
        // really made while the log is open.
        RenderSurfaceBase* color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 1, c.depth, 0, 0, 0, c.dimension);
        RenderTargetSetup setup = OneTarget(color, nullptr);
        setup.mipLevel = c.mipLevel;
        setup.cubemapFace = c.face;
        setup.depthSlice = c.slice;
        {
            GLCallLog calls(device->GetApi());
            device->SetRenderTargets(setup);
            ASSERT_EQ(calls.Count(c.call), 1) << c.what;
            // The positions follow the GL signatures: glFramebufferTexture2D has the texture
            // target at 2 and the level at 4, while glFramebufferTextureLayer has the layer at 4.
            const GLCallLog::Call call = calls.CallsOf(c.call)[0];
            EXPECT_EQ(call.arguments[1], GL_COLOR_ATTACHMENT0) << c.what;
            if (std::string(c.call) == "glFramebufferTexture2D")
            {
                EXPECT_EQ(call.arguments[2], c.target) << c.what;
                EXPECT_EQ(call.arguments[4], c.level) << c.what;
            }
            if (std::string(c.call) == "glFramebufferTextureLayer")
            {
                EXPECT_EQ(call.arguments[4], c.target) << c.what;
            }
        }
        device->SetBackBufferActive();
        device->DestroyRenderSurface(&color);
    }
}
