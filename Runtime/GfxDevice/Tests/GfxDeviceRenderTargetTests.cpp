/*
 * Drives render target binding, render pass emulation, surface lifetime and dynamic scaling on a
 * recording device, then compares the calls it received and the log text with exact strings. A
 * pass is described by attachments, and its subpasses name them by index; the device turns each
 * subpass into one target setup and carries out the resolves when the pass ends. Because recorded
 * calls and captured log lines accumulate, the tests clear the calls, or open a new capture, just
 * before the step they examine. The remaining tests cover the rectangle and depth format helpers
 * and the handover of the scaler's record to a device.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Zeroing the whole record first gives every field not set here a known value: no flags, no
// texture ID and no resolve surface. Tests depend on this, for example to have a multisampled
// surface without a resolve target.
RenderSurfaceBase Surface(bool color, uint32_t width, uint32_t height, uint32_t samples = 1)
{
    RenderSurfaceBase s;
    memset(&s, 0, sizeof(s));
    s.isColor = color ? 1 : 0;
    s.width = width;
    s.height = height;
    s.samples = samples;
    return s;
}

// The zeroed rest means a clear color of zeros and subresource 0, that is face, mip level and
// slice 0.
RenderPassAttachment Attachment(RenderSurfaceBase* surface, int load, int store)
{
    RenderPassAttachment a;
    memset(&a, 0, sizeof(a));
    a.surface = surface;
    a.loadAction = load;
    a.storeAction = store;
    return a;
}

class RenderTargets : public ::testing::Test
{
protected:
    GraphicsCapsScope m_Caps;
    RecordingGfxDevice m_Device;
    // Members are built in the order they are declared and destroyed in reverse, so the device
    // exists before the scope installs it and outlives that installation.
    GfxDeviceScope m_Scope{m_Device};
    RenderSurfaceBase m_Color = Surface(true, 1024, 768);
    RenderSurfaceBase m_Color2 = Surface(true, 1024, 768);
    RenderSurfaceBase m_Depth = Surface(false, 1024, 768);
};
}

TEST_F(RenderTargets, SetRenderTargetsRefusesBadSetupsWithTheirTextsAndChangesNothing)
{
    struct Case
    {
        const char* name;
        int colorCount;
        RenderSurfaceBase* color0;
        RenderSurfaceBase* depth;
        const char* message;
    };
    RenderSurfaceBase* color = &m_Color;
    RenderSurfaceBase* depth = &m_Depth;
    const Case cases[] = {
        {"depth as color", 1, depth, nullptr, "SetRenderTargets: Cannot set a depth surface as a color render target"},
        {"color as depth", 1, color, color, "SetRenderTargets: Cannot set a color surface as a depth render target"},
        {"null used entry", 1, nullptr, depth, "SetRenderTargets: Color target 0 is NULL"},
        {"count above 8", 9, color, depth, "SetRenderTargets: Color target count 9 is outside 0-8"},
        {"negative count", -1, color, depth, "SetRenderTargets: Color target count -1 is outside 0-8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Starts each case with no state marked as changed, so that a mark found afterwards can
        // only come from the refused call.
        m_Device.ClearStateChanged();
        RenderTargetSetup setup = {};
        // Every entry gets a valid color surface, so in the case with 9 targets the count is the
        // only thing to refuse and no null entry can be reported instead.
        for (RenderSurfaceBase*& entry : setup.color)
            entry = color;
        setup.color[0] = c.color0;
        setup.colorCount = c.colorCount;
        setup.depth = c.depth;
        setup.mipLevel = 3;
        m_Device.SetRenderTargets(setup);
        // Comparing the whole text also proves that a refused setup logs one message and not a
        // second one for a later check.
        EXPECT_EQ(log.Text(), std::string(c.message) + "\n");
        EXPECT_EQ(m_Device.CountCalls("SetRenderTargetsImpl"), 0);
        EXPECT_EQ(m_Device.GetStateChanged(), 0);
    }
    // After five refusals the same device still accepts a valid setup. The calls were not cleared
    // between the cases, so the count of 1 below covers the whole test.
    RenderTargetSetup good = {};
    good.color[0] = color;
    good.colorCount = 1;
    good.depth = depth;
    m_Device.SetRenderTargets(good);
    EXPECT_EQ(m_Device.CountCalls("SetRenderTargetsImpl"), 1);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Device.GetCurrentTargetWidth(), 1024);
}

TEST_F(RenderTargets, BeginRenderPassValidationTexts)
{
    // A surface of size 0 x 0 is left out of the resolution comparison: next to a 1024x768
    // attachment it still validates.
    RenderSurfaceBase placeholder = Surface(true, 0, 0);
    RenderSurfaceBase half = Surface(true, 1024, 512);
    RenderSurfaceBase msaa = Surface(true, 1024, 768, 4);
    // The subpasses hold pointers to these index arrays, which therefore have to live as long as
    // the cases.
    const int zero[] = {0};
    const int one[] = {1};
    const int outside[] = {5};
    // Nine times the valid index 0: the number of entries is refused, not one of the indices.
    const int nine[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        const char* name;
        std::vector<RenderPassAttachment> attachments;
        std::vector<RenderSubPass> subpasses;
        int depthAttachment;
        const char* message;  // null: valid
    };
    // The order is input indices and their count, then color indices and their count. The last
    // value is 0 here; the emulation test sets it to 1 for a subpass whose depth is read-only.
    const RenderSubPass writes0{nullptr, 0, zero, 1, 0};
    const Case cases[] = {
        {"no attachments", {}, {writes0}, -1, "BeginRenderPass: No attachments specified"},
        {"no subpasses", {Attachment(&m_Color, 0, 0)}, {}, -1, "BeginRenderPass: No subpasses specified"},
        {"null surface", {Attachment(nullptr, 0, 0)}, {writes0}, -1, "BeginRenderPass: Attachment surface == NULL"},
        {"placeholder validates", {Attachment(&m_Color, 0, 0), Attachment(&placeholder, 0, 0)}, {writes0}, -1, nullptr},
        {"resolution mismatch", {Attachment(&m_Color, 0, 0), Attachment(&half, 0, 0)}, {writes0}, -1,
         "BeginRenderPass: Attachment resolutions must match: (1024x768) vs (1024x512) in attachment 1"},
        {"sample mismatch", {Attachment(&m_Color, 0, 0), Attachment(&msaa, 0, 0)}, {writes0}, -1,
         "BeginRenderPass: Attachment AA sample counts must match"},
        {"color as depth", {Attachment(&m_Color, 0, 0)}, {writes0}, 0, "BeginRenderPass: Cannot use color surface as depth attachment"},
        {"depth as color", {Attachment(&m_Color, 0, 0), Attachment(&m_Depth, 0, 0)}, {RenderSubPass{nullptr, 0, one, 1, 0}}, -1,
         "BeginRenderPass: Cannot use depth surface as color attachment"},
        {"color index outside", {Attachment(&m_Color, 0, 0)}, {RenderSubPass{nullptr, 0, outside, 1, 0}}, -1,
         "BeginRenderPass: Subpass 0 writes attachment 5 of 1"},
        {"input index outside", {Attachment(&m_Color, 0, 0)}, {RenderSubPass{outside, 1, zero, 1, 0}}, -1,
         "BeginRenderPass: Subpass 0 reads attachment 5 of 1"},
        {"depth index outside", {Attachment(&m_Color, 0, 0)}, {writes0}, 3, "BeginRenderPass: Depth attachment index 3 is outside the 1 attachments"},
        {"nine colors", {Attachment(&m_Color, 0, 0)}, {RenderSubPass{nullptr, 0, nine, 9, 0}}, -1,
         "BeginRenderPass: Subpass 0 has 9 color attachments and 0 inputs; at most 8 of each are allowed"},
        {"nine inputs", {Attachment(&m_Color, 0, 0)}, {RenderSubPass{nine, 9, zero, 1, 0}}, -1,
         "BeginRenderPass: Subpass 0 has 1 color attachments and 9 inputs; at most 8 of each are allowed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The valid case binds targets, so without this the later refused cases would still find
        // its SetRenderTargetsImpl call.
        m_Device.ClearCalls();
        // The setup only points into the vectors of the case; an empty vector arrives as a count
        // of 0, whatever its data pointer is.
        RenderPassSetup pass{c.attachments.data(), int(c.attachments.size()), c.subpasses.data(), int(c.subpasses.size()), c.depthAttachment};
        m_Device.BeginRenderPass(pass);
        if (c.message == nullptr)
        {
            EXPECT_EQ(log.Text(), "");
            EXPECT_EQ(m_Device.GetActiveSubPass(), 0);
            // Ends the accepted pass so that the next case does not begin inside it.
            m_Device.EndRenderPass();
        }
        else
        {
            EXPECT_EQ(log.Text(), std::string(c.message) + "\n");
            // An active subpass of -1 means that no pass is running. Together with the missing
            // target call it shows that the whole description is checked before anything is bound.
            EXPECT_EQ(m_Device.GetActiveSubPass(), -1);
            EXPECT_EQ(m_Device.CountCalls("SetRenderTargetsImpl"), 0);
        }
    }
}

TEST_F(RenderTargets, PassEmulationDerivesLoadAndStorePerSubpassAndClearsOnFirstUse)
{
    // Attachment 0: cleared, don't care, written in subpasses 0 and 1. Attachment 1: written in 0,
    // read as an input in 1, don't care. Depth: cleared, stored.
    RenderPassAttachment attachments[3] = {Attachment(&m_Color, kGfxLoadActionClear, kGfxStoreActionDontCare),
                                           Attachment(&m_Color2, kGfxLoadActionDontCare, kGfxStoreActionDontCare),
                                           Attachment(&m_Depth, kGfxLoadActionClear, kGfxStoreActionStore)};
    attachments[0].clearColor[0] = 0.25f;
    attachments[0].clearColor[3] = 1.0f;
    // For a depth attachment, element 0 of the clear color is the depth and element 1 carries the
    // stencil.
    attachments[2].clearColor[0] = 1.0f;
    const uint32_t stencil = 7;
    // The stencil travels as the raw bits of the integer. Assigning 7 as a float would store a
    // different bit pattern, and the clear recorded below would not end in 7.
    memcpy(&attachments[2].clearColor[1], &stencil, 4);
    // The subresource packs the cube face into the top 4 bits, the mip level from bit 20 and the
    // slice into the low bits. Face -1, level 2 and slice 5 give 0xF0200005, and the face must
    // come back sign-extended as -1, not as 15.
    attachments[0].subresource = (uint32_t(-1) << 28) | (2u << 20) | 5u;
    // A recognizable ID, looked up again once this surface is bound as an input texture.
    m_Color2.textureID = 321;
    const int first[] = {0, 1};
    const int second[] = {0};
    const int inputs[] = {1};
    // Subpass 0 writes attachments 0 and 1; subpass 1 reads attachment 1, writes attachment 0 and
    // marks the depth read-only.
    const RenderSubPass subpasses[2] = {{nullptr, 0, first, 2, 0}, {inputs, 1, second, 1, 1}};
    m_Device.BeginRenderPass(RenderPassSetup{attachments, 3, subpasses, 2, 2});

    // Both colors ask for don't care at the end of the pass, yet get store 0 here, the same as the
    // stored depth, because subpass 1 still needs their contents. The load values follow the
    // attachments: 2 for the two that are cleared, 1 for don't care. A single clear then covers
    // color and depth, with the color of attachment 0, depth 1 and stencil 7.
    EXPECT_EQ(m_Device.CallsText(), "SetRenderTargetsImpl(2, color 1024x768 load 2 store 0, color 1024x768 load 1 store 0, depth depth 1024x768 load 2 store 0, flags 32)\n"
                                    "Clear(7, 0.25, 0, 0, 1, 1, 7)\n");
    EXPECT_EQ(m_Device.GetLastRenderTargets().cubemapFace, -1);
    EXPECT_EQ(m_Device.GetLastRenderTargets().mipLevel, 2);
    EXPECT_EQ(m_Device.GetLastRenderTargets().depthSlice, 5);

    // Leaves only the work of moving to subpass 1 in the text compared next.
    m_Device.ClearCalls();
    m_Device.NextSubPass();
    // Subpass 1 loads attachment 0 and, as its last user, does not store it; depth is read-only.
    EXPECT_EQ(m_Device.CallsText(), "SetRenderTargetsImpl(1, color 1024x768 load 0 store 3, depth depth 1024x768 load 0 store 0, flags 96)\n");
    // The attachment read as an input is published as a global texture property, under the name
    // the device gives to input slot 0.
    const ShaderPropertySheet& globals = GetGlobalShaderProperties();
    const int input = globals.FindPropertyInRange(FastPropertyName(m_Device.GetFramebufferFetchInputName(0)), kShaderPropTexture);
    // A negative result means that the property was not found, and it must not be used as an index
    // in the next line.
    ASSERT_GE(input, 0);
    EXPECT_EQ(globals.GetTextureBinding(input).textureID, 321u);

    LogCapture log;
    // Stepping past the last subpass only logs. The pass stays open, which is why the
    // EndRenderPass that follows adds no message, while the second one does.
    m_Device.NextSubPass();
    EXPECT_EQ(log.Text(), "NextSubPass: Already at the last subpass\n");
    m_Device.EndRenderPass();
    EXPECT_EQ(m_Device.GetActiveSubPass(), -1);
    m_Device.EndRenderPass();
    m_Device.NextSubPass();
    // The capture keeps everything since it was opened, so the first message appears again in
    // front of the two new ones.
    EXPECT_EQ(log.Text(), "NextSubPass: Already at the last subpass\nEndRenderPass: Not inside a renderpass\nNextSubPass: Not inside a renderpass\n");
}

TEST_F(RenderTargets, EndOfPassResolvesMultisampledAttachmentsAndReportsTheOthers)
{
    RenderSurfaceBase resolved = Surface(true, 64, 64);
    RenderSurfaceBase msaa = Surface(true, 64, 64, 4);
    msaa.resolveSurface = &resolved;
    // The two refused surfaces lack one thing each: this one has a resolve surface but a single
    // sample, while noTarget has 4 samples but no resolve surface.
    RenderSurfaceBase single = Surface(true, 64, 64);
    single.resolveSurface = &resolved;
    RenderSurfaceBase noTarget = Surface(true, 64, 64, 4);
    RenderSurfaceBase msaaDepth = Surface(false, 64, 64, 4);
    RenderSurfaceBase resolvedDepth = Surface(false, 64, 64);
    msaaDepth.resolveSurface = &resolvedDepth;
    // Both store actions that include a resolve are covered, and the surface kind selects the
    // call: color goes to ResolveColorSurface, depth to ResolveDepthSurface.
    RenderPassAttachment attachments[2] = {Attachment(&msaa, 0, kGfxStoreActionStoreAndResolve), Attachment(&msaaDepth, 0, kGfxStoreActionResolve)};
    const int zero[] = {0};
    const RenderSubPass subpass{nullptr, 0, zero, 1, 0};
    m_Device.BeginRenderPass(RenderPassSetup{attachments, 2, &subpass, 1, 1});
    // Drops the target setup made at the beginning of the pass, so that the text holds only what
    // ending it did.
    m_Device.ClearCalls();
    m_Device.EndRenderPass();
    EXPECT_EQ(m_Device.CallsText(), "ResolveColorSurface(color 64x64, color 64x64)\nResolveDepthSurface(depth 64x64, depth 64x64)\n");

    for (RenderSurfaceBase* bad : {&single, &noTarget})
    {
        LogCapture log;
        RenderPassAttachment one = Attachment(bad, 0, kGfxStoreActionResolve);
        // The depth index of -1 describes a pass without a depth attachment, and the subpass from
        // above fits because it writes attachment 0 only.
        m_Device.BeginRenderPass(RenderPassSetup{&one, 1, &subpass, 1, -1});
        m_Device.ClearCalls();
        m_Device.EndRenderPass();
        EXPECT_EQ(m_Device.CountCalls("ResolveColorSurface"), 0);
        EXPECT_EQ(log.Text(), bad == &single ? "Error: Attempting to resolve a render surface that isn't antialiased.\n"
                                             : "Error: Attempting to resolve render surface with no resolve target specified.\n");
    }
}

TEST_F(RenderTargets, SurfaceCreationFlagsScalingAndMemorylessStores)
{
    m_Caps.Caps().hasMemorylessRenderTextures = true;
    // The device reports a record 32 bytes larger than RenderSurfaceBase, as one that appends
    // fields of its own would.
    m_Device.SetSurfaceRecordSize(sizeof(RenderSurfaceBase) + 32);
    RenderSurfaceBase* scaled = m_Device.CreateRenderColorSurface(12, 256, 128, 1, 1, 8, 0, kSurfaceCreateDynamicScale | kSurfaceCreateMemoryless);
    // A memoryless surface has no backing memory outside the pass, so there is nothing to load
    // from and nowhere to store to.
    EXPECT_EQ(scaled->loadAction, kGfxLoadActionClear);
    EXPECT_EQ(scaled->storeAction, kGfxStoreActionDontCare);
    EXPECT_TRUE(GetRenderTargetScaler().IsRegistered(scaled));
    RenderSurfaceBase* depth = m_Device.CreateRenderDepthSurface(13, 256, 128, 1, 1, 92, 0, kSurfaceCreateDynamicScale | kSurfaceCreateNoScaling);
    // The flag against scaling wins over the one for dynamic scale when both are given.
    EXPECT_FALSE(GetRenderTargetScaler().IsRegistered(depth));
    EXPECT_EQ(depth->isColor, 0);

    m_Device.SetPlatformSurfaceFails(true);
    RenderSurfaceBase* failed = m_Device.CreateRenderColorSurface(14, 8, 8, 1, 1, 8, 0, kSurfaceCreateDynamicScale);
    // A platform failure still yields a record, not null. It carries the failed flag, stays out of
    // the scaler and has to be destroyed like the others.
    EXPECT_NE(failed->flags & kSurfaceCreateFailed, 0u);
    EXPECT_FALSE(GetRenderTargetScaler().IsRegistered(failed));

    RenderSurfaceBase* alias = m_Device.CreateAliasRenderSurface(20, scaled);
    // The alias takes the texture ID passed in, while its size comes from the surface it was made
    // from.
    EXPECT_EQ(alias->textureID, 20u);
    EXPECT_EQ(alias->width, 256u);

    // The alias goes last, when the surface it was made from is already destroyed. Destruction
    // clears the caller's pointer and takes the scaled surface out of the scaler, and the failed
    // record and the alias reach the platform call too, which makes 4.
    for (RenderSurfaceBase* s : {scaled, depth, failed, alias})
    {
        RenderSurfaceBase* ref = s;
        m_Device.DestroyRenderSurface(&ref);
        EXPECT_EQ(ref, nullptr);
    }
    EXPECT_EQ(GetRenderTargetScaler().GetCount(), 0u);
    EXPECT_EQ(m_Device.CountCalls("DestroyRenderSurfacePlatform"), 4);

    // Back-buffer records belong to the device.
    // Back-buffer descriptions are device records, as large as the device says.
    RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
    color->width = color->height = 100;
    m_Device.SetBackBufferSurfaces(color, nullptr);
    // The description is released at once and the back buffer is still read below, so the device
    // has to have a record of its own by now.
    m_Device.DeallocRenderSurface(color);
    RenderSurfaceBase* back = m_Device.GetBackBufferColorSurface();
    m_Device.DestroyRenderSurface(&back);
    // Destroying the back buffer is refused: the pointer is left as it was, whereas an ordinary
    // surface would have set it to null.
    EXPECT_EQ(back, m_Device.GetBackBufferColorSurface());
    EXPECT_EQ(back->isBackBuffer, 1);
}

// A surface destroyed while it is an active target leaves the device naming its back buffer, or
// no target when the device has none (a recording device without a screen, a device at its end),
// never the freed record, which the next query of the active targets would read.
TEST(RenderSurfaceDestruction, AnActiveTargetGivesWayToTheBackBufferOrToNoTarget)
{
    GraphicsCapsScope caps;
    for (const bool withBackBuffer : {true, false})
    {
        SCOPED_TRACE(withBackBuffer ? "with a back buffer" : "without a back buffer");
        NullGfxDevice nullDevice;
        RecordingGfxDevice recording;
        GfxDevice& device = withBackBuffer ? static_cast<GfxDevice&>(nullDevice) : static_cast<GfxDevice&>(recording);
        GfxDeviceScope scope(device);
        // Confirms what the two rounds rest on: the null device has a back buffer and the
        // recording device has none.
        ASSERT_EQ(device.GetBackBufferColorSurface() != nullptr, withBackBuffer);
        RenderSurfaceBase* color = device.CreateRenderColorSurface(5, 16, 16, 1, 1, 8, 0, 0);
        RenderSurfaceBase* depth = device.CreateRenderDepthSurface(6, 16, 16, 1, 1, 92, 0, 0);
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device.SetRenderTargets(setup);
        // DestroyRenderSurface clears the variable it is given, so the addresses are kept here.
        // They serve for comparison only and must not be dereferenced once the surfaces are gone.
        const RenderSurfaceBase* const destroyedColor = color;
        const RenderSurfaceBase* const destroyedDepth = depth;
        device.DestroyRenderSurface(&color);
        EXPECT_NE(device.GetActiveRenderColorSurface(0), destroyedColor);
        EXPECT_EQ(device.GetActiveRenderColorSurface(0), withBackBuffer ? device.GetBackBufferColorSurface() : nullptr);
        // The depth surface, no longer active, goes without changing the targets.
        device.DestroyRenderSurface(&depth);
        EXPECT_NE(device.GetActiveRenderDepthSurface(), destroyedDepth);
        // The back buffer counts as one color target; without one, no target remains.
        EXPECT_EQ(device.GetActiveRenderTargetCount(), withBackBuffer ? 1 : 0);
    }
}

TEST(RenderSurfaceHelpers, FlipFitAndDepthFallback)
{
    RenderSurfaceBase back = Surface(true, 200, 100);
    back.isBackBuffer = 1;
    GfxDisplayRect rect{0, 10, 50, 20};
    FlipRectToSurface(&back, rect);
    // The rectangle is measured from the opposite edge: 100 - (10 + 20) = 70.
    EXPECT_EQ(rect.y, 70);
    EXPECT_EQ(rect.height, 20);
    // Neither a back buffer nor flagged as flipped, so the rectangle must stay as it is.
    RenderSurfaceBase plain = Surface(true, 200, 100);
    GfxDisplayRect unchanged{0, 10, 50, 20};
    FlipRectToSurface(&plain, unchanged);
    EXPECT_EQ(unchanged.y, 10);
    plain.flags = kSurfaceCreateFlipped;
    GfxDisplayRect tall{0, 90, 50, 30};
    FlipRectToSurface(&plain, tall);
    // The rectangle reaches past the surface: 100 - (90 + 30) = -20. The part below 0 is cut off,
    // leaving y at 0 and a height of 30 - 20 = 10.
    EXPECT_EQ(tall.y, 0);
    EXPECT_EQ(tall.height, 10);

    const GfxDisplayRect fit = FitRectPreservingAspect(1920, 1080, 1000, 1000);
    EXPECT_EQ(fit.width, 1000);
    // The width is the limit: 1000 * 1080 / 1920 = 562.5, cut to 562. The remaining 438 rows are
    // split evenly, which puts y at 219.
    EXPECT_EQ(fit.height, 562);
    EXPECT_EQ(fit.x, 0);
    EXPECT_EQ(fit.y, 219);
    const GfxDisplayRect none = FitRectPreservingAspect(0, 1080, 1000, 1000);
    // A source without width has no aspect ratio to keep, so the result is an empty rectangle at
    // the origin and not a division by zero.
    EXPECT_EQ(none.width + none.height + none.x + none.y, 0);
    // Products past 32 bits: 100000 x 100000 would wrap.
    const GfxDisplayRect big = FitRectPreservingAspect(100000, 50000, 100000, 100000);
    EXPECT_EQ(big.width, 100000);
    EXPECT_EQ(big.height, 50000);
    EXPECT_EQ(big.y, 25000);

    GraphicsCapsScope caps;
    for (uint32_t& usage : caps.Caps().formatUsage)
        usage = 0;
    // With no format marked usable, 94 still comes back as the last resort.
    EXPECT_EQ(GetDepthGraphicsFormatFallback(2), 94);
    caps.Caps().formatUsage[94] = 1u << 3;
    EXPECT_EQ(GetDepthGraphicsFormatFallback(2), 94);
    // Argument 1 prefers format 90, but settles for 94 until bit 3 is set in the usage of 90 as
    // well.
    EXPECT_EQ(GetDepthGraphicsFormatFallback(1), 94);
    caps.Caps().formatUsage[90] = 1u << 3;
    EXPECT_EQ(GetDepthGraphicsFormatFallback(1), 90);
    // Argument 0 asks for no depth and yields 0, whatever the formats support.
    EXPECT_EQ(GetDepthGraphicsFormatFallback(0), 0);
}

TEST(RenderTargetScaler, CreationHandsItsRecordToTheDeviceOrKeepsItUntilOneIsSetUp)
{
    RenderTargetScalerHooks& hooks = GetRenderTargetScalerHooks();
    // The hook table is shared with the rest of the process, so the installed function is kept to
    // be put back afterwards.
    int (*const installed)() = hooks.activeVSyncCount;
    hooks.activeVSyncCount = [] { return 2; };
    RecordingGfxDevice device;
    {
        GfxDeviceScope scope(device);
        RenderTargetScaler scaler;
        ASSERT_NE(scaler.GetHandedOverRecord(), nullptr);
        EXPECT_EQ(scaler.GetWidthScale(), 1.0f);
        EXPECT_EQ(scaler.GetHeightScale(), 1.0f);
        const std::vector<RecordingGfxDevice::Call> handed = device.FindCalls("SetDynamicScaleRecord");
        ASSERT_EQ(handed.size(), 1u);
        // Width scale 1 and height scale 1, followed by the 2 that the replaced hook returns.
        EXPECT_EQ(handed[0].args, "1, 1, 2");
    }
    device.ClearCalls();
    {
        // Made before any device: the record waits instead of going nowhere.
        RenderTargetScaler scaler;
        EXPECT_EQ(scaler.GetHandedOverRecord(), nullptr);
        // With no device installed, the handover does nothing and the record goes on waiting.
        scaler.HandOverPendingRecord();
        EXPECT_EQ(scaler.GetHandedOverRecord(), nullptr);
        GfxDeviceScope scope(device);
        scaler.HandOverPendingRecord();
        ASSERT_NE(scaler.GetHandedOverRecord(), nullptr);
        EXPECT_EQ(scaler.GetHandedOverRecord()->vSyncCount, 2);
        // Once the record is handed over, a repeated call must not give it to the device again,
        // hence the single recorded call.
        scaler.HandOverPendingRecord();
        EXPECT_EQ(device.CountCalls("SetDynamicScaleRecord"), 1);
    }
    hooks.activeVSyncCount = installed;
}

TEST_F(RenderTargets, ScalerKeepsEachSurfaceOnceAndLeavesTheDeviceAloneAtFullScale)
{
    RenderTargetScaler scaler;
    m_Device.ClearCalls();
    scaler.RegisterSurface(&m_Color);
    scaler.RegisterSurface(&m_Color);
    // Of three registrations only the first counts: the duplicate and the null are ignored.
    scaler.RegisterSurface(nullptr);
    EXPECT_EQ(scaler.GetCount(), 1u);
    EXPECT_TRUE(scaler.IsRegistered(&m_Color));
    // Unregistering a surface the scaler does not hold reports false and leaves the list alone.
    EXPECT_FALSE(scaler.UnregisterSurface(&m_Color2, true));
    EXPECT_EQ(scaler.GetCount(), 1u);
    EXPECT_TRUE(scaler.UnregisterSurface(&m_Color, true));
    EXPECT_FALSE(scaler.UnregisterSurface(&m_Color, false));
    EXPECT_EQ(scaler.GetCount(), 0u);
    // At scale 1 a surface already has its full size, so neither registering nor unregistering it
    // has any scaling to pass to the device.
    EXPECT_EQ(m_Device.CountCalls("ScaleRenderSurface"), 0);
    EXPECT_EQ(scaler.ScaleWidth(333), 333);
    // The smallest size must stay 1 and not be rounded down to 0.
    EXPECT_EQ(scaler.ScaleHeight(1), 1);
}
