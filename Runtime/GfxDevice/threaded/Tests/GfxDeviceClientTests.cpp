#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

namespace
{
// A recording device that says when it is destroyed, so a test sees who destroys it and when.
class TrackedRecordingDevice : public RecordingGfxDevice
{
public:
    explicit TrackedRecordingDevice(bool* destroyed) : m_Destroyed(destroyed) {}
    ~TrackedRecordingDevice() override { *m_Destroyed = true; }

private:
    bool* m_Destroyed;
};

// The client as the engine's current device over its real one, for one test.
class ClientDeviceScope
{
public:
    explicit ClientDeviceScope(GfxDeviceClient& client)
    {
        SetRealGfxDevice(&client.GetRealDevice());
        SetCurrentGfxDevice(&client);
    }
    ~ClientDeviceScope() { SetGfxDevice(nullptr); }
};

RenderTargetSetup OneTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth, int mipLevel)
{
    RenderTargetSetup setup;
    memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = -1;
    return setup;
}

// A frame of the calls a camera and the GUI make, through the device's interfaces only, with
// fixed texture handles so that two devices see the same arguments.
void DrawSampleFrame(GfxDevice& device)
{
    device.BeginFrame();
    device.BeginFrameStats();
    device.SetInvertProjectionMatrix(true);
    device.SetViewport(GfxDisplayRect{0, 0, 320, 200});
    device.SetScissorRect(GfxDisplayRect{8, 8, 100, 50});
    device.DisableScissor();
    GfxBlendState blend = {};
    GfxDepthState depth = {};
    GfxStencilState stencil = {};
    GfxRasterState raster = {};
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(stencil), 3);
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetForceCullMode(2);
    device.SetUserBackfaceMode(true);
    device.SetGlobalDepthBias(1.5f, 2.0f);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    device.SetWorldMatrix(world);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(world);

    RenderSurfaceBase* color = device.CreateRenderColorSurface(TextureID(9001), 64, 32, 1, 1, 0, 0, 0);
    RenderSurfaceBase* depthSurface = device.CreateRenderDepthSurface(TextureID(9002), 64, 32, 1, 1, 2, 0, 0);
    device.SetRenderTargets(OneTarget(color, depthSurface, 2));
    device.Clear(kGfxClearColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 0);

    const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    device.UploadTexture2D(TextureID(9003), 2, GraphicsFormat(4), pixels, sizeof(pixels), 2, 2, 1, 0);
    GfxBufferDesc desc;
    desc.size = 96;
    desc.target = 1;
    desc.stride = 24;
    GfxBuffer* vertices = device.CreateBuffer(desc);
    const uint8_t vertexBytes[96] = {};
    device.UpdateBuffer(vertices, vertexBytes, 0);
    VertexStreamSource streams[2];
    streams[0].buffer = vertices;
    streams[0].stride = 24;
    streams[1].buffer = vertices;
    streams[1].stride = 12;
    DrawBuffersRange range;
    range.vertexCount = 4;
    const uint8_t values[20] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    device.UpdateConstantBuffer(7, values, int(sizeof(values)));
    device.UpdateConstantBuffer(8, nullptr, 0);
    device.DrawBuffers(nullptr, streams, 2, &range, 1, nullptr, 3);

    device.SetBackBufferActive();
    device.EndFrameStats();
    device.EndFrame();
    device.PresentFrame();
    device.DeleteBuffer(vertices);
    device.DestroyRenderSurface(&color);
    device.DestroyRenderSurface(&depthSurface);
}
}

TEST(GfxDeviceClient, PassThroughLeavesTheSameCallsOnTheRealDeviceAsADirectFrame)
{
    GraphicsCapsScope caps;
    std::string direct;
    GfxDeviceState directState;
    {
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        DrawSampleFrame(device);
        direct = device.CallsText();
        device.SaveDeviceState(directState);
    }
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real);
    ClientDeviceScope scope(client);
    DrawSampleFrame(client);
    EXPECT_EQ(real->CallsText(), direct);
    EXPECT_NE(direct.find("DrawBuffers("), std::string::npos);
    // The operations whose bodies the base gives leave no call text: their record must match.
    GfxDeviceState state;
    client.SaveDeviceState(state);
    EXPECT_EQ(memcmp(&state.world, &directState.world, sizeof(state.world)), 0);
    EXPECT_EQ(memcmp(&state.projection, &directState.projection, sizeof(state.projection)), 0);
    EXPECT_EQ(memcmp(&state.builtins.matrices, &directState.builtins.matrices, sizeof(state.builtins.matrices)), 0);
    EXPECT_EQ(state.invertProjection, directState.invertProjection);
    EXPECT_EQ(state.globalDepthBias, directState.globalDepthBias);
    EXPECT_EQ(state.mipLevel, directState.mipLevel);
    EXPECT_NE(direct.find("SetRenderTargetsImpl("), std::string::npos);
}

TEST(GfxDeviceClient, PassThroughKeepsTheRecordsCallersReadOnTheClientInStep)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    real->SetRendererForTests(kGfxRendererNull);
    GfxDeviceClient client(real);
    ClientDeviceScope scope(client);
    EXPECT_EQ(client.GetRenderer(), real->GetRenderer());
    EXPECT_EQ(client.IsThreadable(), real->IsThreadable());
    EXPECT_FALSE(client.IsThreaded());

    client.BeginFrame();
    EXPECT_TRUE(client.IsInsideFrame());
    client.SetInvertProjectionMatrix(true);
    client.SetForceCullMode(1);
    client.SetUserBackfaceMode(true);
    client.SetSinglePassStereoMode(0);
    client.SetStereoEyeMask(1);
    client.SetStencilRef(7);
    client.SetMaxBufferedFrames(3);
    client.SetGlobalDepthBias(0.5f, 0.25f);
    EXPECT_EQ(client.GetInvertProjectionMatrix(), real->GetInvertProjectionMatrix());
    EXPECT_EQ(client.GetForceCullMode(), 1);
    EXPECT_TRUE(client.GetUserBackfaceFlip());
    EXPECT_EQ(client.GetStereoEyeMask(), 1);
    EXPECT_EQ(client.GetStencilRef(), 7);
    EXPECT_EQ(client.GetMaxBufferedFrames(), 3);
    float bias = 0.0f, slope = 0.0f;
    client.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.5f);
    EXPECT_EQ(slope, 0.25f);
    client.InvalidateState();
    EXPECT_EQ(client.GetForceCullMode(), real->GetForceCullMode());

    // Statistics counted on the real device are what the client reports once the interval ends.
    client.ResetFrameStats();
    client.BeginFrameStats();
    real->AddBatchStatistic();
    real->AddBatchStatistic();
    client.EndFrameStats();
    EXPECT_EQ(client.GetFrameStats().batches, 2);
    EXPECT_EQ(client.GetFrameStatsResetCount(), real->GetFrameStatsResetCount());
    client.EndFrame();
    EXPECT_FALSE(client.IsInsideFrame());

    // Without a worker every fence is 0 and waiting returns at once.
    EXPECT_EQ(client.InsertCPUFence(), 0u);
    EXPECT_EQ(client.GetNextCPUFence(), 0u);
    client.WaitOnCPUFence(5);
}

TEST(GfxDeviceClient, PassThroughRefusesABadTargetSetupOnceAndLeavesTheRealDeviceAlone)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real);
    ClientDeviceScope scope(client);
    RenderSurfaceBase color;
    memset(&color, 0, sizeof(color));
    color.isColor = 1;
    RenderTargetSetup setup = OneTarget(&color, nullptr, 0);
    setup.colorCount = 9;
    {
        LogCapture log;
        client.SetRenderTargets(setup);
        EXPECT_EQ(log.Text(), "SetRenderTargets: Color target count 9 is outside 0-8\n");
    }
    EXPECT_EQ(real->CountCalls("SetRenderTargetsImpl"), 0);
    // A good set-up reaches the real device's own record (its draws read the sub-resource there).
    setup.colorCount = 1;
    setup.mipLevel = 4;
    client.SetRenderTargets(setup);
    EXPECT_EQ(real->CountCalls("SetRenderTargetsImpl"), 1);
    EXPECT_EQ(real->GetActiveMipLevel(), 4);
}

TEST(GfxDeviceClient, DestroyingTheClientDestroysTheRealDeviceAndForgetsIt)
{
    GraphicsCapsScope caps;
    bool destroyed = false;
    TrackedRecordingDevice* real = ZELKO_NEW(TrackedRecordingDevice, kMemGfxDevice)(&destroyed);
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(real);
    SetRealGfxDevice(real);
    SetCurrentGfxDevice(client);
    // The client's dynamic buffer is made by the real device and must go before it.
    client->GetDynamicVBO();
    EXPECT_FALSE(destroyed);
    SetCurrentGfxDevice(nullptr);
    ZELKO_DELETE(client, kMemGfxDevice);
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(IsRealGfxDevicePresent());
}

namespace
{
// A recording device that counts the hand-overs of its ownership.
class OwnershipCountingDevice : public RecordingGfxDevice
{
public:
    void AcquireThreadOwnership() override { ++acquires; }
    void ReleaseThreadOwnership() override { ++releases; }
    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
};
}

TEST(GfxDeviceClient, ThreadedLeavesTheSameCallsOnTheRealDeviceAsADirectFrame)
{
    GraphicsCapsScope caps;
    std::string direct;
    {
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        DrawSampleFrame(device);
        direct = device.CallsText();
    }
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    ClientDeviceScope scope(client);
    ASSERT_TRUE(client.IsThreaded());
    EXPECT_TRUE(client.IsRecording());
    DrawSampleFrame(client);
    // Read while the worker is idle.
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsRecording());
    EXPECT_EQ(real->CallsText(), direct);
    // The constant-buffer bytes travelled in the stream.
    ASSERT_FALSE(real->GetConstantBufferUploads().empty());
    const std::vector<uint8_t>& bytes = real->GetConstantBufferUploads().front().bytes;
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(bytes[19], 20);
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsRecording());
}

TEST(GfxDeviceClient, ThreadedNestedOwnershipBracketsHandTheDeviceOverOnce)
{
    GraphicsCapsScope caps;
    OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    // Creation: the starter gives the device up, the worker takes it, the attach bracket moves it
    // there and back.
    const int acquiresBefore = real->acquires.load();
    const int releasesBefore = real->releases.load();
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsRecording());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsRecording());
    // Worker lets go, main takes it; main lets go, worker takes it again.
    EXPECT_EQ(real->acquires.load() - acquiresBefore, 2);
    EXPECT_EQ(real->releases.load() - releasesBefore, 2);
}

TEST(GfxDeviceClient, ThreadedPresentsRunAtMostOneAheadAndFencesCountAndWait)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    client.BeginFrame();
    client.EndFrame();
    client.PresentFrame();
    client.PresentFrame();
    // The first present asked to be heard of and the frame waits for it; the second did not ask.
    client.BeginFrame();
    client.FinishRendering();
    EXPECT_FALSE(client.GetWorker().GetPresentSemaphore().TryWaitForSignal());

    EXPECT_EQ(client.GetNextCPUFence(), 1u);
    const uint32_t first = client.InsertCPUFence();
    const uint32_t second = client.InsertCPUFence();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    client.WaitOnCPUFence(second);
    EXPECT_EQ(client.GetWorker().GetCompletedCpuFence(), 2u);
    {
        LogCapture log;
        client.WaitOnCPUFence(7);
        EXPECT_EQ(log.Text(), "CPU fence is invalid or very old!\n");
    }
    client.AcquireThreadOwnership();
    EXPECT_EQ(real->CountCalls("PresentFrame"), 2);
    EXPECT_EQ(real->CountCalls("BeginFrame"), 2);
    client.ReleaseThreadOwnership();
}

TEST(GfxDeviceClient, ThreadedDestructionStopsTheWorkerAndDestroysTheRealDevice)
{
    GraphicsCapsScope caps;
    bool destroyed = false;
    TrackedRecordingDevice* real = ZELKO_NEW(TrackedRecordingDevice, kMemGfxDevice)(&destroyed);
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(real, true);
    client->SetViewport(GfxDisplayRect{0, 0, 8, 8});
    EXPECT_TRUE(client->GetWorker().HasThread());
    ZELKO_DELETE(client, kMemGfxDevice);
    EXPECT_TRUE(destroyed);
}

TEST(ClientStateObjects, OneRecordAndOneRealObjectPerDistinctValueInBothModes)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        GfxBlendState opaque = {};
        GfxBlendState additive = {};
        additive.alphaToMask = 1;
        const DeviceBlendState* first = client.CreateBlendState(opaque);
        const DeviceBlendState* again = client.CreateBlendState(opaque);
        const DeviceBlendState* other = client.CreateBlendState(additive);
        GfxStencilState stencil = {};
        stencil.stencilEnable = 1;
        const DeviceStencilState* stencilRecord = client.CreateStencilState(stencil);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, other);
        // The records read as the device's own objects.
        EXPECT_EQ(other->sourceState.alphaToMask, 1);
        EXPECT_EQ(stencilRecord->sourceState.stencilEnable, 1);
        EXPECT_EQ(client.GetStateRecordCount(), 3u);
        client.SetBlendState(again);
        client.SetStencilState(stencilRecord, 5);
        client.SetDepthState(nullptr);

        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CountCalls("CreateBlendState"), 2);
        EXPECT_EQ(real->CountCalls("CreateStencilState"), 1);
        // The real objects behind the records are the real device's, passed on by the setters.
        EXPECT_EQ(static_cast<const ClientBlendState*>(first)->realState, real->CreateBlendState(opaque));
        EXPECT_NE(static_cast<const ClientStencilState*>(stencilRecord)->realState, nullptr);
        EXPECT_EQ(real->FindCalls("SetBlendState").back().args, "1");
        EXPECT_EQ(real->FindCalls("SetStencilState").back().args, "1, 5");
        EXPECT_EQ(real->FindCalls("SetDepthState").back().args, "0");
        client.ReleaseThreadOwnership();
    }
}
