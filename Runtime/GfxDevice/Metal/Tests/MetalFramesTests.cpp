/*
 * Drives the Metal device through whole frames and inspects what reached the command buffers,
 * textures and buffers. The tests use the fixture's device and shell, and frames follow the order
 * BeginFrame, work, EndFrame, PresentFrame. Render targets are set first and their encoder is
 * opened on demand by EnsureRenderEncoder, then closed by EndPass. Results produced on the GPU
 * timeline are read only after a wait, and a command buffer needed after its frame is retained
 * first. Several tests also set process-wide capability flags, which the device consults when it
 * picks store actions.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include "Runtime/Memory/MemoryManager.h"
#include <thread>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalShellProvider.h"
#include "Runtime/GfxDevice/Metal/MetalShellSurfaces.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/GfxDevice/Metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/Metal/Tests/MetalDeviceFixture.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/ThreadWaits.h"
#include "Runtime/Shaders/GraphicsCaps.h"

using namespace metalsw;

namespace
{
// Adds nothing to the fixture. The separate class gives these tests a suite name of their own.
class MetalFramesTest : public MetalDeviceFixture
{
};
}  // namespace

TEST_F(MetalFramesTest, AFrameClearsTheDrawableFetchedOnceAndPresentsItWhenItsBufferCompleted)
{
    // Written as whole bytes over 255, so the 8-bit target stores exactly 49, 77 and 121 and the
    // pixel checks need no tolerance.
    const ColorRGBAf clear(49 / 255.0f, 77 / 255.0f, 121 / 255.0f, 1.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        device->BeginFrame();
        // BeginFrame alone must not fetch a drawable: the count is still 0 in the first frame and
        // 1 in the second, and rises only with the first Clear.
        EXPECT_EQ(shell.drawablesAsked.load(), frame);  // not before a pass needs it
        device->Clear(kGfxClearColor | kGfxClearDepthStencil, clear, 1.0f, 0);
        device->Clear(kGfxClearColor, clear, 1.0f, 0);  // the same frame: no second drawable
        EXPECT_EQ(shell.drawablesAsked.load(), frame + 1);
        EXPECT_NE(ZelkoCurrentMTLCommandBuffer(), nullptr);
        device->EndFrame();
        device->PresentFrame();
    }
    // Both waits come before the results are taken, because the textures, the depth value and the
    // completed frame count are valid to check only once the timeline has caught up.
    device->FinishRendering();
    WaitForTimelineIdle();
    // The caller owns a reference to each texture in the list, hence the release at the end of the
    // loop body.
    std::vector<MTLTexture*> presented = shell.layer->TakePresentedTextures();
    ASSERT_EQ(presented.size(), 2u);
    for (MTLTexture* texture : presented)
    {
        ASSERT_EQ(texture->width(), 64u);
        const uint8_t* bytes = texture->imageBytes(0, 0);
        for (int i = 0; i < 64 * 32; ++i)
        {
            // BGRA bytes of (49, 77, 121)
            ASSERT_EQ(bytes[4 * i + 0], 121);
            ASSERT_EQ(bytes[4 * i + 1], 77);
            ASSERT_EQ(bytes[4 * i + 2], 49);
            ASSERT_EQ(bytes[4 * i + 3], 255);
        }
        texture->release();
    }
    // Depth is reversed: the engine's clear depth 1 is Metal's 0.
    float storedDepth = -1.0f;
    // Copies the first depth texel only. The start value of -1 cannot be mistaken for the expected
    // 0.
    memcpy(&storedDepth, shell.depth.texture->imageBytes(0, 0), 4);
    EXPECT_EQ(storedDepth, 0.0f);
    EXPECT_EQ(GetCompletedFrameIndex(), 2);
}

TEST_F(MetalFramesTest, DrawsWithoutATargetChangeShareOneEncoderAndLoadActionsComeFromTheSet)
{
    device->BeginFrame();
    RenderSurfaceBase* target = NewTarget(16, 8);
    RenderTargetSetup setup = SetupOf(target);
    // Only the action is set, not a colour, which is the case the zero clear colour below depends
    // on.
    setup.colorLoadAction[0] = kGfxLoadActionClear;
    device->SetRenderTargets(setup);
    MTLRenderCommandEncoder* encoder = device->EnsureRenderEncoder();
    ASSERT_NE(encoder, nullptr);
    EXPECT_EQ(device->EnsureRenderEncoder(), encoder);
    // Taken after the first bind, so the comparison below counts only what the repeated
    // SetRenderTargets call adds, which must be nothing.
    const int changes = device->GetRenderTargetChangeCount();
    device->SetRenderTargets(setup);  // the same set: the pass stays open
    EXPECT_EQ(device->GetRenderEncoder(), encoder);
    EXPECT_EQ(device->GetRenderTargetChangeCount(), changes);
    // The newest record in the command buffer belongs to the encoder just opened. Counting from
    // the end keeps this right if earlier passes were recorded.
    MTLRenderPassRecord* pass = device->GetCommandBuffer()->renderPass(device->GetCommandBuffer()->renderPasses().size() - 1);
    // A clear load action with no stored colour given clears to zeros.
    EXPECT_EQ(pass->descriptor->colorAttachments(0)->loadAction, MTLLoadActionClear);
    EXPECT_EQ(pass->descriptor->colorAttachments(0)->clearColor.red, 0.0);
    EXPECT_EQ(pass->descriptor->colorAttachments(0)->clearColor.alpha, 0.0);
    // The pass ends: the back buffer is the target again with its whole viewport.
    device->EndPass(false);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());
    EXPECT_EQ(device->GetViewport().width, 64);
    EXPECT_EQ(device->GetViewport().height, 32);
    // The target goes only after EndPass has put the back buffer in its place, so the device no
    // longer has it bound.
    DestroyTarget(target);
    device->EndFrame();
    device->PresentFrame();
}

// A colour surface carries its render-texture format, sRGB by its flag (as render textures make
// them): each gets the pixel format of the table, so a pass can open on it.
TEST_F(MetalFramesTest, ColourSurfacesTakeThePixelFormatOfTheirRenderTextureFormat)
{
    struct Case
    {
        int renderTextureFormat;
        // The value 4 selects the sRGB form: render-texture format 0 gives BGRA8Unorm with flags 0
        // and BGRA8Unorm_sRGB with flags 4.
        uint32_t flags;
        uint64_t pixelFormat;
    };
    const Case cases[] = {{0, 0, MTLPixelFormatBGRA8Unorm}, {0, 4, MTLPixelFormatBGRA8Unorm_sRGB}, {2, 0, MTLPixelFormatRGBA16Float}};
    device->BeginFrame();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.renderTextureFormat);
        RenderSurfaceBase* target = device->CreateRenderColorSurface(TextureID(), 16, 8, 1, 1, c.renderTextureFormat, 0, c.flags);
        const RenderSurfaceMetal& surface = *static_cast<RenderSurfaceMetal*>(target);
        ASSERT_NE(surface.texture, nullptr);
        EXPECT_EQ(uint64_t(surface.texture->pixelFormat()), c.pixelFormat);
        device->SetRenderTargets(SetupOf(target));
        EXPECT_NE(device->EnsureRenderEncoder(), nullptr);
        // Ends this case's pass before its target is destroyed and the next one is bound.
        device->EndPass(false);
        DestroyTarget(target);
    }
    device->EndFrame();
    device->PresentFrame();
}

TEST_F(MetalFramesTest, StoreActionsFollowTheTableAndTheCaps)
{
    GraphicsCaps& caps = GraphicsCaps::Instance();
    const struct
    {
        bool storeAndResolve;
        int action;
        uint32_t flags;
        // Without a resolve, actions 0 and 1 store and actions 3 and 7 discard. With one, and with
        // the capability present, 0 and 2 keep the samples as well, while 1, 3 and 7 only resolve.
        bool resolve;
        // Flag 4 matters only without the capability: action 3 with a resolve then gives Store,
        // but with the capability it gives the same MultisampleResolve as flags 0. Action 0 with a
        // resolve falls back to MultisampleResolve when the capability is absent.
        uint64_t expected;
    } cases[] = {
        {true, 0, 0, false, MTLStoreActionStore},
        {true, 0, 0, true, MTLStoreActionStoreAndMultisampleResolve},
        {true, 1, 0, false, MTLStoreActionStore},
        {true, 1, 0, true, MTLStoreActionMultisampleResolve},
        {true, 2, 0, true, MTLStoreActionStoreAndMultisampleResolve},
        {true, 3, 0, false, MTLStoreActionDontCare},
        {true, 3, 0, true, MTLStoreActionMultisampleResolve},
        {true, 7, 0, false, MTLStoreActionDontCare},
        {true, 7, 0, true, MTLStoreActionMultisampleResolve},
        {false, 0, 0, true, MTLStoreActionMultisampleResolve},
        {false, 3, 4, true, MTLStoreActionStore},
        {true, 3, 4, true, MTLStoreActionMultisampleResolve},
    };
    for (const auto& c : cases)
    {
        // The capabilities are one shared object, so the flag is set for each row before the
        // lookup reads it.
        caps.metalHasStoreAndResolve = c.storeAndResolve;
        EXPECT_EQ(StoreActionFor(c.action, c.flags, c.resolve), c.expected)
            << c.storeAndResolve << " " << c.action << " " << c.flags << " " << c.resolve;
    }
}

TEST_F(MetalFramesTest, DeferredStoreActionsAreDecidedWhenThePassEnds)
{
    // Both flags are set before any pass opens, so they hold when the passes are set up as well as
    // when they end.
    GraphicsCaps::Instance().metalHasDeferredStoreActions = true;
    GraphicsCaps::Instance().metalHasStoreAndResolve = true;
    device->BeginFrame();
    RenderSurfaceBase* multisampled = NewTarget(8, 8, 4);
    RenderSurfaceBase* single = NewTarget(8, 8, 1);
    for (RenderSurfaceBase* target : {multisampled, single})
    {
        RenderTargetSetup setup = SetupOf(target);
        setup.colorStoreAction[0] = kGfxStoreActionDontCare;
        device->SetRenderTargets(setup);
        device->EnsureRenderEncoder();
        device->EndPass(true);
    }
    // Retained because the buffer is inspected after EndFrame and PresentFrame, when the device
    // has moved on from it.
    MTLCommandBuffer* buffer = Retain(device->GetCommandBuffer());
    device->EndFrame();
    device->PresentFrame();
    // The executed store actions are a record of what ran, so they are read only after completion.
    buffer->waitUntilCompleted();
    const size_t passes = buffer->renderPasses().size();
    ASSERT_GE(passes, 2u);
    // DontCare on the four-sample target still resolves, since only the samples may be dropped.
    // The single-sample target has nothing to resolve and is discarded. The two passes are the
    // last in the buffer, in loop order.
    EXPECT_EQ(buffer->renderPass(passes - 2)->executedColorStore[0], MTLStoreActionMultisampleResolve);
    EXPECT_EQ(buffer->renderPass(passes - 1)->executedColorStore[0], MTLStoreActionDontCare);
    buffer->release();
    DestroyTarget(multisampled);
    DestroyTarget(single);
}

TEST_F(MetalFramesTest, ScissorViewportAndMipmapsOfAPass)
{
    device->BeginFrame();
    RenderSurfaceBase* target = NewTarget(16, 8);
    static_cast<RenderSurfaceMetal*>(target)->surfaceFlags = 0x82;  // mipmaps generated at pass end
    device->SetRenderTargets(SetupOf(target));
    MTLRenderCommandEncoder* encoder = device->EnsureRenderEncoder();
    GfxDisplayRect rect;
    rect.x = 2, rect.y = 1, rect.width = 4, rect.height = 3;
    device->SetScissorRect(rect);
    EXPECT_EQ(encoder->currentState().scissor.width, 4u);
    device->DisableScissor();  // mid-pass: the encoder keeps a full-target scissor
    EXPECT_FALSE(device->IsScissorEnabled());
    // Back to the 16 by 8 size of the bound target, not the 64 by 32 of the back buffer.
    EXPECT_EQ(encoder->currentState().scissor.width, 16u);
    EXPECT_EQ(encoder->currentState().scissor.height, 8u);
    // Counted before the pass ends, so the one extra blit can only come from the mipmap work in
    // EndPass.
    const size_t blitsBefore = device->GetCommandBuffer()->blitCount();
    device->EndPass(true);
    EXPECT_EQ(device->GetCommandBuffer()->blitCount(), blitsBefore + 1);
    // A mip level outside 0-31 keeps the viewport's shift defined.
    RenderTargetSetup deep = SetupOf(target);
    deep.mipLevel = 40;
    device->SetRenderTargets(deep);
    // Shifting a 32-bit integer by 40 is undefined in C++. The expected width is 0, as any valid
    // shift of 16 by 5 or more gives.
    EXPECT_EQ(device->GetViewport().width, 0);
    deep.mipLevel = -3;
    device->SetRenderTargets(deep);
    // A negative level behaves like level 0 and keeps the full width of 16.
    EXPECT_EQ(device->GetViewport().width, 16);
    DestroyTarget(target);
    device->EndFrame();
    device->PresentFrame();
}

TEST_F(MetalFramesTest, SubpassesPackTheirAttachmentsIntoRemapWordsAndRefuseWhatDoesNotFit)
{
    device->BeginFrame();
    RenderSurfaceBase* colors[3] = {NewTarget(8, 8), NewTarget(8, 8), NewTarget(8, 8)};
    RenderSurfaceBase* depth = device->CreateRenderDepthSurface(TextureID(), 8, 8, 1, 1, 2, 0, 0);
    RenderPassAttachment attachments[4] = {};
    attachments[0].surface = colors[0];
    attachments[1].surface = depth;
    attachments[2].surface = colors[1];
    attachments[3].surface = colors[2];
    // These are indices into attachments, not colour slots. Index 1 is skipped because it holds
    // the depth surface, which the subpass reads as its input.
    const int32_t outputs[3] = {0, 2, 3};
    const int32_t inputs[1] = {1};
    RenderSubPass sub = {inputs, 1, outputs, 3, 0};
    // The last value, 1, is the position of the depth surface in attachments. The wide pass
    // further down has no depth surface and gives -1.
    RenderPassSetup pass = {attachments, 4, &sub, 1, 1};
    device->BeginRenderPass(pass);
    // Each hex digit is a 4-bit entry, lowest first, so here entry n holds n. Outputs 0, 2 and 3
    // fill entries 0, 1 and 2 without a gap for the depth attachment.
    EXPECT_EQ(device->GetOutputRemap(), 0x76543210u);
    EXPECT_EQ(device->GetInputRemap(), 0x76543216u);  // the depth as input reads entry 6
    device->EndRenderPass();
    // Outside a render pass the word reads in reverse, with entry 0 holding 7. The refused pass
    // below must leave this same value.
    EXPECT_EQ(device->GetOutputRemap(), 0x01234567u);

    // 17 attachments: index 16 does not fit a 4-bit entry.
    RenderSurfaceBase* many[17];
    RenderPassAttachment wide[17] = {};
    for (int i = 0; i < 17; ++i)
    {
        many[i] = NewTarget(8, 8);
        wide[i].surface = many[i];
    }
    const int32_t far[1] = {16};
    RenderSubPass farSub = {nullptr, 0, far, 1, 0};
    RenderPassSetup farPass = {wide, 17, &farSub, 1, -1};
    // Starts after the surfaces exist, so the single entry expected below comes from the refused
    // BeginRenderPass.
    LogCapture log;
    device->BeginRenderPass(farPass);
    EXPECT_EQ(device->GetOutputRemap(), 0x01234567u);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(device->GetActiveRenderColorSurface(0), many[16]);
    // EndRenderPass is called even though the begin was refused, so the pair must stay balanced
    // without upsetting the device.
    device->EndRenderPass();
    for (RenderSurfaceBase* surface : many)
        DestroyTarget(surface);
    for (RenderSurfaceBase* surface : colors)
        DestroyTarget(surface);
    device->DestroyRenderSurface(&depth);
    device->EndFrame();
    device->PresentFrame();
}

TEST_F(MetalFramesTest, TheFifthFrameInFlightWaitsUntilTheGpuCompletesOne)
{
    // With the timeline held no frame completes, so each of the four frames below keeps its slot
    // and the semaphore count falls to 0.
    HoldTimeline();
    for (int i = 0; i < 4; ++i)
    {
        device->BeginFrame();
        device->EndFrame();
        device->PresentFrame();
    }
    EXPECT_EQ(device->GetFrameSemaphore().GetCount(), 0);
    // Atomic because the new thread writes it while this one polls. It stays 0 until that thread
    // has started.
    std::atomic<pid_t> thread{0};
    std::atomic<bool> through{false};
    // The device is driven from the other thread only while this one waits.
    std::thread fifth([&] {
        thread.store(CurrentKernelThreadID());
        // Autorelease pools belong to a thread, so the new thread needs its own for objects
        // autoreleased during its frame.
        NSAutoreleasePool threadPool;
        device->BeginFrame();
        device->EndFrame();
        device->PresentFrame();
        through.store(true);
    });
    EXPECT_TRUE(WaitUntilThreadSleeps(thread, [&] { return through.load(); }));
    // Still false, so the thread is asleep inside its frame and has not simply finished.
    EXPECT_FALSE(through.load());
    // One completion frees one slot, which is all the fifth frame needs. Without it, join would
    // never return.
    ReleaseTimeline(1);
    fifth.join();
    EXPECT_TRUE(through.load());
    // Checked before ResumeTimeline, while the later frames are still held, so exactly one has
    // completed.
    EXPECT_EQ(GetCompletedFrameIndex(), 1);
    ResumeTimeline();
}

TEST_F(MetalFramesTest, ComputeBufferOperationsStayInsideTheBufferAndWaitForTheirWriters)
{
    device->BeginFrame();
    GfxBufferDesc description;
    description.size = 16;
    description.target = 0x10;  // compute with a counter
    description.id = 77;
    GfxBuffer* buffer = device->CreateBuffer(description);
    // Gives the buffer its storage without source data. The first read below finds sixteen zeros.
    device->UpdateBuffer(buffer, nullptr, 0);
    ASSERT_EQ(device->GetComputeBuffers().count(77u), 1u);
    const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    {
        LogCapture log;
        device->SetComputeBufferData(buffer, bytes, 8, 12);  // 12 + 8 > 16: refused
        EXPECT_EQ(log.Entries().size(), 1u);
        // The offset is three below the wrap point, so adding 4 gives 1. A plain test of offset
        // plus size against 16 would let it through.
        device->SetComputeBufferData(buffer, bytes, 4, ~size_t(0) - 2);  // wraps: refused
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    uint8_t back[16] = {};
    // Reads the whole buffer to show that neither refused write changed a byte.
    device->GetComputeBufferData(buffer, back, 16, 0);
    EXPECT_TRUE(std::all_of(back, back + 16, [](uint8_t b) { return b == 0; }));
    // The buffer's last GPU writer is the current command buffer: the write commits it and waits.
    BufferMetal* own = static_cast<BufferMetal*>(buffer);
    // Retained so that its status can still be read after the device has replaced it.
    MTLCommandBuffer* writer = Retain(device->GetCommandBuffer());
    own->SetLastContentWriter(writer);
    device->SetComputeBufferData(buffer, bytes, 16, 0);
    EXPECT_EQ(writer->status(), MTLCommandBufferStatusCompleted);
    EXPECT_NE(device->GetCommandBuffer(), writer);  // a new one is open
    EXPECT_EQ(own->GetLastContentWriter(), nullptr);
    writer->release();
    // Reads copy what lies inside the data, nothing from an offset past it.
    memset(back, 0xEE, sizeof(back));
    // Only 4 of the 16 requested bytes lie inside the data from offset 12, so 13 to 16 are copied
    // and the rest of the destination keeps its 0xEE fill.
    device->GetComputeBufferData(buffer, back, 16, 12);
    EXPECT_EQ(back[0], 13);
    EXPECT_EQ(back[3], 16);
    EXPECT_EQ(back[4], 0xEE);
    memset(back, 0xEE, sizeof(back));
    device->GetComputeBufferData(buffer, back, 4, 16);
    EXPECT_EQ(back[0], 0xEE);
    device->SetComputeBufferCounter(buffer, 0x01020304u);
    uint32_t counter = 0;
    // The counter is found at the start of the buffer's allocation. The allocation's offset has to
    // be added, as contents alone does not include it.
    memcpy(&counter, own->GetAllocation().contents + own->GetAllocation().offset, 4);
    EXPECT_EQ(counter, 0x01020304u);
    // A count copied where fewer than 4 bytes are left copies nothing.
    GfxBuffer* target = device->CreateBuffer(description);
    device->UpdateBuffer(target, nullptr, 0);
    // 14 plus 4 is 18, past the 16-byte end, so no GPU write may become pending. Offset 12 ends
    // exactly at 16 and is accepted.
    device->CopyComputeBufferCount(buffer, target, 14);
    EXPECT_FALSE(static_cast<BufferMetal*>(target)->IsGpuWritePending());
    device->CopyComputeBufferCount(buffer, target, 12);
    EXPECT_TRUE(static_cast<BufferMetal*>(target)->IsGpuWritePending());
    device->GetComputeBufferData(target, back, 4, 12);  // waits for the copy's command buffer
    memcpy(&counter, back, 4);
    EXPECT_EQ(counter, 0x01020304u);
    device->DeleteBuffer(buffer);
    device->DeleteBuffer(target);
    // Deleting a buffer must also remove its entry from the map keyed by id, which would otherwise
    // hold a dangling pointer.
    EXPECT_TRUE(device->GetComputeBuffers().empty());
    device->EndFrame();
    device->PresentFrame();
}

// A shell surface's texture goes under its texture id: a surface without one gets a new id of the
// device, one with an id keeps it and its texture is replaced; no surface gives 0.
TEST_F(MetalFramesTest, AShellSurfaceRegistersItsTextureUnderItsOwnOrANewId)
{
    EXPECT_EQ(uint32_t(RegisterShellSurfaceTexture(nullptr, nullptr)), 0u);
    RenderSurfaceBase* surface = CreateShellBackBufferSurface(true, 16, 8, 1);
    EXPECT_EQ(uint32_t(RegisterShellSurfaceTexture(surface, nullptr)), 0u) << "no texture, no id";
    metalsw::MTLTextureDescriptor d;
    d.width = 16;
    d.height = 8;
    metalsw::MTLTexture* first = shell.device->newTextureWithDescriptor(&d);
    metalsw::MTLTexture* second = shell.device->newTextureWithDescriptor(&d);
    // The earlier call without a texture left the surface without an id, so this one allocates it
    // and writes it back into the surface.
    const TextureID id = RegisterShellSurfaceTexture(surface, first);
    ASSERT_NE(uint32_t(id), 0u);
    EXPECT_EQ(surface->textureID, id);
    ASSERT_NE(GetMetalTextureRecord(id), nullptr);
    EXPECT_EQ(GetMetalTextureRecord(id)->texture, first);
    // The id stays the same, so anything that refers to the surface by id sees the second texture
    // without being updated.
    EXPECT_EQ(RegisterShellSurfaceTexture(surface, second), id);
    EXPECT_EQ(GetMetalTextureRecord(id)->texture, second);
    DeleteTextureRecord(id);
    DestroyShellSurface(surface);
    // The test holds its own references from newTextureWithDescriptor and gives them up last,
    // after the record and the surface are gone.
    first->release();
    second->release();
}
