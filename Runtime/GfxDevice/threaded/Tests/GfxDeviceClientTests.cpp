#include <gtest/gtest.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/DrawBuffersBatch.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBoundPass.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientRenderSurfaces.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/Tests/ClientDeviceScope.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Graphics/Mesh/GPUSkinPoseBuffer.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/SharedTextureDataRelease.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Threading/Semaphore.h"
#include "Runtime/Utilities/ShellPresentTag.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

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

// The batches the engine counts on the client reach the device that draws, which reports them
// with its frame (the present lines of a draw trace); the client reports them too.
TEST(GfxDeviceClient, BatchesCountedOnTheClientReachTheRealDeviceInEveryMode)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        client.ResetFrameStats();
        client.BeginFrameStats();
        for (int i = 0; i < 3; ++i)
            client.AddBatchStatistic();
        client.EndFrameStats();
        EXPECT_EQ(client.GetFrameStats().batches, 3);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->GetFrameStats().batches, 3);
        client.ReleaseThreadOwnership();
        // Synchronised, the client reports what the real device counted.
        client.SynchronizeFrameStats();
        client.FinishRendering();
        client.SynchronizeFrameStats();
        EXPECT_EQ(client.GetFrameStats().batches, 3);
    }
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

// A shell whose answer changes from present to present, and a device that notes the tag each
// present carries when it is made.
struct ChangingPresentTags
{
    static ZelkoPresentTag Answer()
    {
        if (!pthread_equal(pthread_self(), testThread))
            askedOffTheTestThread = true;
        ZelkoPresentTag tag;
        tag.frame = frame;
        tag.suppressed = suppressed;
        tag.given = true;
        return tag;
    }
    static inline int64_t frame = 0;
    static inline bool suppressed = false;
    static inline pthread_t testThread;
    static inline std::atomic<bool> askedOffTheTestThread{false};
};

class PresentTagNotingDevice : public RecordingGfxDevice
{
public:
    void PresentFrame() override
    {
        RecordingGfxDevice::PresentFrame();
        tags.push_back(TakeZelkoPresentTag());
    }
    std::vector<ZelkoPresentTag> tags;
};

// What the shell said of a present when the main thread asked for it is what the present carries
// when it is made, in every mode: the worker makes it later, when the shell's answer has moved on,
// and never asks the shell itself.
TEST(GfxDeviceClient, EachPresentCarriesTheShellsTagFromWhereItWasAskedForInEveryMode)
{
    GraphicsCapsScope caps;
    ChangingPresentTags::testThread = pthread_self();
    SetZelkoPresentTagSource(&ChangingPresentTags::Answer);
    const struct
    {
        int64_t frame;
        bool suppressed;
    } presents[] = {{195, false}, {196, true}, {-1, false}, {500, false}};
    for (int mode = 0; mode < 3; ++mode)
    {
        ChangingPresentTags::askedOffTheTestThread = false;
        PresentTagNotingDevice* real = ZELKO_NEW(PresentTagNotingDevice, kMemGfxDevice)();
        GfxDeviceClient* client = mode != 0 ? ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(real, mode == 2) : nullptr;
        GfxDevice& device = client != nullptr ? static_cast<GfxDevice&>(*client) : *real;
        for (const auto& present : presents)
        {
            ChangingPresentTags::frame = present.frame;
            ChangingPresentTags::suppressed = present.suppressed;
            device.BeginFrame();
            device.EndFrame();
            device.PresentFrame();
            // The shell moves on before the worker gets to the present.
            ChangingPresentTags::frame = 9999;
            ChangingPresentTags::suppressed = false;
        }
        device.FinishRendering();
        device.AcquireThreadOwnership();
        ASSERT_EQ(real->tags.size(), 4u) << mode;
        for (size_t i = 0; i < real->tags.size(); ++i)
        {
            EXPECT_TRUE(real->tags[i].given) << mode << " " << i;
            EXPECT_EQ(real->tags[i].frame, presents[i].frame) << mode << " " << i;
            EXPECT_EQ(real->tags[i].suppressed, presents[i].suppressed) << mode << " " << i;
            // The worker's present also carries the loop's timing from the main thread.
            EXPECT_EQ(real->tags[i].timed, mode == 2) << mode << " " << i;
        }
        EXPECT_FALSE(ChangingPresentTags::askedOffTheTestThread) << mode;
        device.ReleaseThreadOwnership();
        if (client != nullptr)
            ZELKO_DELETE(client, kMemGfxDevice);
        else
            ZELKO_DELETE(real, kMemGfxDevice);
    }
    SetZelkoPresentTagSource(nullptr);
    // Without a source a present is untagged: the shell answers for itself when it arrives.
    EXPECT_FALSE(TakeZelkoPresentTag().given);
}

// A device whose first texture upload waits at a gate the test opens, and which keeps the bytes
// of every upload; and a shared object that says when its last reference went.
class GatedUploadDevice : public RecordingGfxDevice
{
public:
    GatedUploadDevice() { gate.Create(); }
    ~GatedUploadDevice() override { gate.Destroy(); }
    void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                         int mipCount, uint32_t uploadFlags) override
    {
        if (uploads.empty())
            gate.WaitForSignal();
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        uploads.emplace_back(bytes, bytes + dataSize);
        RecordingGfxDevice::UploadTexture2D(texture, dimension, format, data, dataSize, width, height, mipCount, uploadFlags);
    }
    PlatformSemaphore gate;
    std::vector<std::vector<uint8_t>> uploads;
};

struct NotedSharedObject : GfxThreadSharedObject
{
    explicit NotedSharedObject(std::atomic<bool>* gone) : m_Gone(gone) { memLabel = kMemGfxThread.identifier; }
    ~NotedSharedObject() override { *m_Gone = true; }
    std::atomic<bool>* m_Gone;
};

// A shared object released through the device goes after the commands before it: with the worker
// held inside an upload that names its bytes by address, the caller's last reference to the
// texture data is gone, the data is not, and the upload reads the caller's bytes; without a worker
// the release is immediate.
TEST(GfxDeviceClient, SharedReleasesRunAfterTheCommandsBeforeThemSoByAddressUploadsReadLiveBytes)
{
    GraphicsCapsScope caps;
    for (const bool threaded : {false, true})
    {
        GatedUploadDevice* real = ZELKO_NEW(GatedUploadDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        if (!threaded)
            real->gate.Signal();
        SharedTextureData* data = SharedTextureData::Create(kMemTexture, 4, 4, 4, 64, 1, 1, false, true);
        for (int i = 0; i < 64; ++i)
            data->GetData()[i] = uint8_t(i * 3 + 1);
        std::atomic<bool> objectGone{false};
        client.UploadTexture2D(TextureID(77), 2, GraphicsFormat(4), data->GetData(), 64, 4, 4, 1, 1u);
        SharedTextureDataRelease::ReleaseAfterDevice(client, data);
        client.ReleaseSharedObject(ZELKO_NEW(NotedSharedObject, kMemGfxThread)(&objectGone));
        client.ReleaseSharedMeshData(nullptr);
        // The worker is still held in the upload: nothing after it has run.
        EXPECT_EQ(objectGone.load(), !threaded);
        if (threaded)
            real->gate.Signal();
        client.FinishRendering();
        EXPECT_TRUE(objectGone.load());
        client.AcquireThreadOwnership();
        ASSERT_EQ(real->uploads.size(), 1u);
        ASSERT_EQ(real->uploads[0].size(), 64u);
        for (int i = 0; i < 64; ++i)
            EXPECT_EQ(real->uploads[0][size_t(i)], uint8_t(i * 3 + 1)) << i;
        client.ReleaseThreadOwnership();
    }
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

namespace
{
// A recording device that makes recorded programs and notes whether one was made off the
// thread that started the test.
class ProgramThreadDevice : public OwnershipCountingDevice
{
public:
    ProgramThreadDevice() { SetCreatesRecordedPrograms(true); }
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs) override
    {
        madeOffMainThread = pthread_equal(pthread_self(), mainThread) == 0;
        return OwnershipCountingDevice::CreateGpuProgram(programType, source, sourceLength, outputs);
    }
    pthread_t mainThread = pthread_self();
    std::atomic<bool> madeOffMainThread{false};
};

// What the client answers from its own records after the program calls.
struct ProgramCallResults
{
    GpuProgram* program = nullptr;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f deviceProjection;
    GfxDisplayRect viewport = {};
    GfxDisplayRect scissor = {};
    bool scissorEnabled = false;
    float bias = 0.0f;
    float slopeBias = 0.0f;
    int cullMode = 0;
    bool backfaceFlip = false;
    bool invertProjection = false;
    int eyeMask = 0;
    int maxBufferedFrames = 0;
};

// A program's creation, binds with parameter streams, property sheets (one empty, one shared and
// let go of at once), built-in and world matrices, and the setters whose values the client keeps.
void MakeProgramCalls(GfxDevice& device, ProgramCallResults& results)
{
    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    GpuProgramCreateRecord outputs;
    const char code[] = "vertex program";
    results.program = device.CreateGpuProgram(1, code, sizeof(code), outputs);
    GfxShaderSet shaders;
    shaders.programs[kShaderVertex] = results.program;
    // A bind without streams (the program alone), then one with its stream.
    threadable.SetShadersThreadable(shaders, nullptr);
    const uint8_t values[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    shaders.streamSizes[kShaderVertex] = sizeof(values);
    const uint8_t* streams[kShaderTypeCount] = {};
    streams[kShaderVertex] = values;
    threadable.SetShadersThreadable(shaders, streams);

    ShaderPropertySheet sheet;
    sheet.SetFloat(FastPropertyName(3), 0, 2.5f);
    sheet.SetVector(FastPropertyName(4), Vector4f(1.0f, 2.0f, 3.0f, 4.0f), 0);
    device.SetShaderProperties(sheet);
    ShaderPropertySheet* shared = ZELKO_NEW(ShaderPropertySheet, kMemShader)();
    shared->SetFloat(FastPropertyName(5), 0, 7.0f);
    device.SetShaderPropertiesShared(*shared);
    shared->Release();

    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f inverse;
    inverse.SetTranslate(Vector3f(-1.0f, -2.0f, -3.0f));
    const int buffers[2] = {11, 12};
    const int bindings[2] = {0, 2};
    device.SetConstantBuffers(2, buffers, bindings);
    const uint64_t declared[2] = {0xA1, 0xA2}, replacements[2] = {0xB1, 0xB2};
    device.SetInstancingConstantBuffers(declared, replacements, 2, 32);
    device.SetBuiltinMatrixParam(kShaderMatView + 1, world);
    device.SetWorldMatrixAndType(world, 4);
    device.SetWorldMatrixWithInverse(world, inverse, 0);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(world);
    device.SetViewport(GfxDisplayRect{2, 4, 60, 40});
    device.SetScissorRect(GfxDisplayRect{1, 1, 9, 9});
    device.SetGlobalDepthBias(0.5f, 1.5f);
    device.SetForceCullMode(1);
    device.SetUserBackfaceMode(true);
    device.SetInvertProjectionMatrix(true);
    device.SetInvertProjectionMatrix(true);
    device.SetStereoEyeMask(1);
    device.SetMaxBufferedFrames(2);
    device.SetSinglePassStereoMode(0);

    results.world = device.GetWorldMatrix();
    results.view = device.GetViewMatrix();
    results.deviceProjection = device.GetDeviceProjectionMatrix();
    results.viewport = device.GetViewport();
    results.scissor = device.GetScissorRect();
    results.scissorEnabled = device.IsScissorEnabled();
    device.GetGlobalDepthBias(results.bias, results.slopeBias);
    results.cullMode = device.GetForceCullMode();
    results.backfaceFlip = device.GetUserBackfaceFlip();
    results.invertProjection = device.GetInvertProjectionMatrix();
    results.eyeMask = device.GetStereoEyeMask();
    results.maxBufferedFrames = device.GetMaxBufferedFrames();
    device.DestroyGpuProgramParameters(nullptr);
    device.DestroyGpuProgram(results.program);
}

void ExpectSameProgramResults(const ProgramCallResults& results, const ProgramCallResults& direct)
{
    EXPECT_EQ(memcmp(&results.world, &direct.world, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(memcmp(&results.view, &direct.view, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(memcmp(&results.deviceProjection, &direct.deviceProjection, sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(memcmp(&results.viewport, &direct.viewport, sizeof(GfxDisplayRect)), 0);
    EXPECT_EQ(memcmp(&results.scissor, &direct.scissor, sizeof(GfxDisplayRect)), 0);
    EXPECT_EQ(results.scissorEnabled, direct.scissorEnabled);
    EXPECT_EQ(results.bias, direct.bias);
    EXPECT_EQ(results.slopeBias, direct.slopeBias);
    EXPECT_EQ(results.cullMode, direct.cullMode);
    EXPECT_EQ(results.backfaceFlip, direct.backfaceFlip);
    EXPECT_EQ(results.invertProjection, direct.invertProjection);
    EXPECT_EQ(results.eyeMask, direct.eyeMask);
    EXPECT_EQ(results.maxBufferedFrames, direct.maxBufferedFrames);
}
}

// Programs are made by the real device (on the worker, through its queue, while recording),
// binds carry their parameter streams, property sheets their values, and the setters whose
// values the engine reads back are answered by the client: in every mode the real device sees
// the same calls and the same records, and recording never hands the device over.
TEST(ClientStateObjects, ProgramsBindsSheetsAndKeptSettersLeaveTheDirectCallsInEveryMode)
{
    GraphicsCapsScope caps;
    std::string direct;
    GfxDeviceState directState;
    ProgramCallResults directResults;
    {
        RecordingGfxDevice device;
        device.SetCreatesRecordedPrograms(true);
        GfxDeviceScope scope(device);
        MakeProgramCalls(device, directResults);
        device.FinishRendering();
        direct = device.CallsText();
        device.SaveDeviceState(directState);
    }
    ASSERT_NE(direct.find("SetShadersThreadable(1:12)"), std::string::npos);
    ASSERT_NE(direct.find("SetShaderProperties(2)"), std::string::npos);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ProgramThreadDevice* real = ZELKO_NEW(ProgramThreadDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        const int handOvers = real->acquires.load();
        ProgramCallResults results;
        MakeProgramCalls(client, results);
        client.FinishRendering();
        EXPECT_EQ(real->acquires.load(), handOvers);
        EXPECT_NE(results.program, nullptr);
        EXPECT_EQ(real->madeOffMainThread.load(), threaded);
        ExpectSameProgramResults(results, directResults);
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CallsText(), direct);
        EXPECT_EQ(real->GetDestroyedProgramCount(), 1);
        // The stream's bytes reached the bind, and the sheets' values the property calls.
        const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        EXPECT_EQ(real->GetLastShaderStream(kShaderVertex), expected);
        ASSERT_EQ(real->GetShaderPropertyCalls().size(), 2u);
        EXPECT_EQ(real->GetShaderPropertyCalls()[0].at(3), std::vector<float>{2.5f});
        EXPECT_EQ(real->GetShaderPropertyCalls()[1].at(5), std::vector<float>{7.0f});
        GfxDeviceState state;
        real->SaveDeviceState(state);
        EXPECT_EQ(memcmp(&state.world, &directState.world, sizeof(state.world)), 0);
        EXPECT_EQ(memcmp(&state.builtins.matrices, &directState.builtins.matrices, sizeof(state.builtins.matrices)), 0);
        EXPECT_EQ(state.forceCullMode, directState.forceCullMode);
        EXPECT_EQ(state.globalSlopeDepthBias, directState.globalSlopeDepthBias);
        EXPECT_EQ(state.invertProjection, directState.invertProjection);
        EXPECT_EQ(real->GetMaxBufferedFrames(), 2);
        client.ReleaseThreadOwnership();
    }
}

// While recording the client answers IsShaderActive from the last bind: a program of a stage's
// own kind makes that stage active, a linked one (kind 6) the vertex and fragment stages. An
// empty property sheet writes nothing and never reaches the real device.
TEST(ClientStateObjects, RecordedBindsSetTheStagesIsShaderActiveAnswers)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    GpuProgram vertex;
    vertex.m_Kind = kShaderVertex;
    GpuProgram linked;
    linked.m_Kind = 6;
    GfxShaderSet shaders;
    shaders.programs[kShaderVertex] = &vertex;
    client.SetShadersThreadable(shaders, nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    EXPECT_FALSE(client.IsShaderActive(kShaderFragment));
    shaders.programs[kShaderVertex] = &linked;
    client.SetShadersThreadable(shaders, nullptr);
    EXPECT_TRUE(client.IsShaderActive(kShaderVertex));
    EXPECT_TRUE(client.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(client.IsShaderActive(kShaderGeometry));
    // Empty property sheets travel nowhere: no command, no call.
    const uint32_t written = client.GetCommandWriter().GetStream().GetWriteTotal();
    ShaderPropertySheet empty;
    client.SetShaderProperties(empty);
    client.SetShaderPropertiesShared(empty);
    EXPECT_EQ(client.GetCommandWriter().GetStream().GetWriteTotal(), written);
    // A program in another stage's slot leaves it inactive.
    shaders.programs[kShaderVertex] = nullptr;
    shaders.programs[kShaderFragment] = &vertex;
    client.SetShadersThreadable(shaders, nullptr);
    EXPECT_FALSE(client.IsShaderActive(kShaderFragment));
    EXPECT_FALSE(client.IsShaderActive(kShaderVertex));
    client.FinishRendering();
    client.AcquireThreadOwnership();
    EXPECT_EQ(real->CountCalls("SetShaderProperties"), 0);
    client.ReleaseThreadOwnership();
}

namespace
{
std::atomic<int> s_PluginEvents{0};
std::atomic<bool> s_PluginEventOffMainThread{false};
pthread_t s_TestMainThread;

void CountPluginEvent(int eventID)
{
    s_PluginEvents += eventID;
    s_PluginEventOffMainThread = pthread_equal(pthread_self(), s_TestMainThread) == 0;
}

void CountPluginCallback(int eventID, void* data)
{
    s_PluginEvents += eventID * *static_cast<int*>(data);
}

// What the resource side of a frame sends besides draws: texture uploads of every form, copies
// and names, sparse tiles, immediate-mode geometry, procedural draws, compute data, targets and
// dispatches, plug-in events and a few render-state calls.
struct ResourceCallResults
{
    int tileWidth = 0;
    int tileHeight = 0;
    uint8_t readBack[8] = {};
    bool readbackImage = true;
    bool readPixels = true;
};

void MakeResourceCalls(GfxDevice& device, GfxBuffer* buffer, ResourceCallResults& results)
{
    uint8_t bytes[96];
    for (int i = 0; i < 96; ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    const GraphicsFormat format = GraphicsFormat(4);
    device.UploadTexture2D(TextureID(9101), 2, format, bytes, 16, 2, 2, 1, 0);
    device.UploadTextureSubData2D(TextureID(9101), format, bytes + 40, 4, 0, 1, 1, 1, 1);
    device.UploadTextureCube(TextureID(9102), format, bytes, 24, 4, 1, 1, 0);
    // By address: the bytes outlive the command.
    device.UploadTexture3D(TextureID(9103), format, bytes, 32, 2, 2, 2, 1, 1);
    device.UploadTexture2DArray(TextureID(9104), format, bytes, 32, 2, 2, 2, 1, 0);
    device.UploadTextureCubeArray(TextureID(9105), format, bytes, 96, 1, 2, 1, 0);
    device.UploadTexture2D(TextureID(9106), 2, format, nullptr, 0, 4, 4, 1, 0);
    GfxTextureParams params;
    params.filterMode = 1;
    params.anisoLevel = 2;
    device.SetTextureParams(TextureID(9101), params);
    device.SetTextureName(TextureID(9101), "Atlas");
    static int nativeTexture = 0;
    device.RegisterNativeTexture(TextureID(9107), &nativeTexture);
    device.UnregisterNativeTexture(TextureID(9107));
    device.GenerateMips(TextureID(9101));
    device.CopyTexture(TextureID(9101), TextureID(9106));
    device.CopyTextureElement(TextureID(9104), 1, 0, TextureID(9106), 0, 0);
    device.CopyTextureRegion(TextureID(9101), 0, 0, 1, 0, 1, 2, TextureID(9106), 0, 0, 3, 2);
    device.CreateSparseTexture(TextureID(9108), 256, 256, 4, 1, results.tileWidth, results.tileHeight);
    device.UploadSparseTextureTile(TextureID(9108), 1, 2, 0, bytes, 16, 8);
    TextureBinding binding;
    binding.textureIndex = 1;
    binding.samplerIndex = 2;
    binding.multisampled = 0;
    binding.textureID = TextureID(9101);
    device.SetTextures(kShaderFragment, 1, &binding);

    device.ImmediateBegin(kDynamicVBOTriangles, 3);
    device.ImmediateColor(0.5f, 0.25f, 1.0f, 0.75f);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
    device.ImmediateTexCoord(1, 0.25f, 0.75f, 0.0f);
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateEnd();
    device.DrawProcedural(0, 3, 2);
    device.DrawProceduralIndirect(0, buffer, 4);
    device.DrawProceduralIndexed(buffer, 1, 6, 1);
    device.DrawProceduralIndexedIndirect(buffer, 1, buffer, 8);

    device.SetComputeBufferData(buffer, bytes, 8, 4);
    device.GetComputeBufferData(buffer, results.readBack, 8, 4);
    device.SetComputeBufferCounter(buffer, 7);
    device.CopyComputeBufferCount(buffer, buffer, 16);
    device.SetRandomWriteTargetTexture(1, TextureID(9101));
    device.SetRandomWriteTargetBuffer(2, buffer);
    device.ClearRandomWriteTargets();
    device.DispatchComputeProgram(nullptr, 1, 2, 3);
    device.DispatchComputeProgramIndirect(nullptr, buffer, 12);
    device.IssuePluginEvent(&CountPluginEvent, 5);
    static int pluginData = 3;
    device.InvokePluginCallback(&CountPluginCallback, 2, &pluginData);

    device.SetBufferName(buffer, "Particles");
    device.SetGpuProgramName(nullptr, "Blit");
    uint8_t image[16] = {};
    results.readbackImage = device.ReadbackImage(0, 0, 2, 2, image);
    results.readPixels = device.ReadPixels(image, 0, 0, 2, 2, 0, 0);

    device.SetWireframe(true);
    device.SetSRGBWrite(true);
    device.BlendBarrier();
    device.SetInvertFrontFace(true);
    Matrix4x4f eye;
    eye.SetTranslate(Vector3f(0.5f, 0.0f, 0.0f));
    device.SetStereoMatrix(1, 0, eye);
    device.SetStereoViewport(1, GfxDisplayRect{4, 4, 16, 16});
    const GfxDisplayRect scissors[2] = {{0, 0, 8, 8}, {8, 0, 8, 8}};
    device.SetStereoScissorRects(scissors);
    device.UpdateStereoViewProjection(1);
    device.SaveStereoConstants();
    device.RestoreStereoConstants();
    device.UpdateViewProjectionMatrix();
}

GfxBuffer* MakeComputeBuffer(GfxDevice& device)
{
    GfxBufferDesc desc;
    desc.size = 32;
    desc.target = 0x10;
    desc.stride = 4;
    return device.CreateBuffer(desc);
}
}

// The resource, immediate-mode, compute and plug-in calls leave the same calls, bytes and answers
// on the real device in every mode; threaded, they travel as commands (the device is never handed
// over for them), the waiting ones answer through the caller's memory, and plug-in events run on
// the worker.
TEST(GfxDeviceClient, ResourceAndComputeCallsLeaveTheSameCallsInEveryModeAndRunOnTheWorker)
{
    GraphicsCapsScope caps;
    s_TestMainThread = pthread_self();
    std::string direct;
    ResourceCallResults directResults;
    std::vector<uint8_t> directTexture;
    {
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        GfxBuffer* buffer = MakeComputeBuffer(device);
        MakeResourceCalls(device, buffer, directResults);
        device.FinishRendering();
        device.DeleteBuffer(buffer);
        direct = device.CallsText();
        directTexture = device.GetTexture(TextureID(9105))->bytes;
    }
    EXPECT_EQ(directResults.tileWidth, 1);
    EXPECT_EQ(directResults.readBack[0], 1);
    EXPECT_EQ(directResults.readBack[7], 22);
    ASSERT_EQ(directTexture.size(), 96u);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        s_PluginEvents = 0;
        s_PluginEventOffMainThread = false;
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        // Without a worker the calling thread keeps the device (and its context) from creation on.
        if (!threaded)
        {
            EXPECT_EQ(real->releases.load(), 0);
        }
        GfxBuffer* buffer = MakeComputeBuffer(client);
        const int handOvers = real->acquires.load();
        ResourceCallResults results;
        MakeResourceCalls(client, buffer, results);
        client.FinishRendering();
        EXPECT_EQ(real->acquires.load(), handOvers);
        EXPECT_EQ(results.tileWidth, directResults.tileWidth);
        EXPECT_EQ(results.tileHeight, directResults.tileHeight);
        EXPECT_EQ(memcmp(results.readBack, directResults.readBack, sizeof(results.readBack)), 0);
        EXPECT_EQ(results.readbackImage, directResults.readbackImage);
        EXPECT_EQ(results.readPixels, directResults.readPixels);
        EXPECT_EQ(s_PluginEvents.load(), 5 + 2 * 3);
        EXPECT_EQ(s_PluginEventOffMainThread.load(), threaded);
        client.DeleteBuffer(buffer);
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CallsText(), direct);
        ASSERT_NE(real->GetTexture(TextureID(9105)), nullptr);
        EXPECT_EQ(real->GetTexture(TextureID(9105))->bytes, directTexture);
        client.ReleaseThreadOwnership();
    }
}

// An upload above the ring's inline limit (4 MiB + 4 bytes) streams through the 8 MiB ring in
// pieces the worker hands back as it reads them, and arrives whole; deleting the texture then
// reaches the real device after the upload.
TEST(GfxDeviceClient, ThreadedUploadAboveTheInlineLimitStreamsThroughTheRingIntact)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    ClientDeviceScope scope(client);
    const size_t size = 4u * 1024u * 1024u + 4u;
    std::vector<uint8_t> pixels(size);
    for (size_t i = 0; i < size; ++i)
        pixels[i] = uint8_t((i * 7) ^ (i >> 12));
    client.UploadTexture2D(TextureID(9201), 2, GraphicsFormat(4), pixels.data(), size, 1025, 1024, 1, 0);
    // The caller's memory may change at once: the command holds its own copy.
    std::fill(pixels.begin(), pixels.begin() + 4096, uint8_t(0xEE));
    client.UploadTexture2D(TextureID(9202), 2, GraphicsFormat(4), pixels.data(), 8, 2, 1, 1, 0);
    client.DeleteTexture(TextureID(9202));
    client.AcquireThreadOwnership();
    const RecordingGfxDevice::Texture* texture = real->GetTexture(TextureID(9201));
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->bytes.size(), size);
    for (size_t i = 0; i < size; i += 4093)
        ASSERT_EQ(texture->bytes[i], uint8_t((i * 7) ^ (i >> 12))) << i;
    EXPECT_EQ(texture->bytes[size - 1], uint8_t(((size - 1) * 7) ^ ((size - 1) >> 12)));
    EXPECT_EQ(real->GetTexture(TextureID(9202)), nullptr);
    EXPECT_EQ(real->CountCalls("UploadTexture2D"), 2);
    EXPECT_EQ(real->CountCalls("DeleteTexture"), 1);
    client.ReleaseThreadOwnership();
}

namespace
{
// A recording device that is lost until it handles its invalid state.
class LostRecordingDevice : public RecordingGfxDevice
{
public:
    bool IsValidState() const override { return !lost; }
    bool HandleInvalidState() override
    {
        Record("HandleInvalidState");
        lost = false;
        return true;
    }
    std::atomic<bool> lost{true};
};
}

// A lost device is brought back between frames in both modes: the open frame ends, the real device
// handles its state, and a new frame begins; a valid device answers at once and nothing is sent.
TEST(GfxDeviceClient, HandlingAnInvalidStateEndsTheFrameRecoversTheDeviceAndBeginsAnother)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        LostRecordingDevice* real = ZELKO_NEW(LostRecordingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        client.BeginFrame();
        EXPECT_TRUE(client.HandleInvalidState());
        EXPECT_TRUE(client.IsInsideFrame());
        EXPECT_TRUE(client.HandleInvalidState());
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CallsText(), "BeginFrame()\nEndFrame()\nHandleInvalidState()\nBeginFrame()\n");
        client.ReleaseThreadOwnership();
    }
}

namespace
{
RenderSurfaceBase MakeTargetRecord(bool color, uint32_t width, uint32_t height)
{
    RenderSurfaceBase surface;
    memset(&surface, 0, sizeof(surface));
    surface.isColor = color ? 1 : 0;
    surface.width = width;
    surface.height = height;
    surface.samples = 1;
    return surface;
}
}

// Recording, the client answers the active-target queries from its mirror of the last set-up:
// fewer targets clear the higher slots, an index outside 0-7 and a refused count (outside 0-8)
// leave nothing to read and change nothing, the target size is colour target 0's, and a colour
// target of another size than the depth target is reported; the real device sees each set-up as
// a direct run does, without a hand-over.
TEST(ClientRenderSurfaces, TheTargetMirrorAnswersRecordingQueriesAndRefusesWhatItCannotHold)
{
    GraphicsCapsScope caps;
    RenderSurfaceBase colorA = MakeTargetRecord(true, 64, 32);
    RenderSurfaceBase colorB = MakeTargetRecord(true, 64, 32);
    RenderSurfaceBase depth = MakeTargetRecord(false, 64, 32);
    RenderSurfaceBase smallDepth = MakeTargetRecord(false, 16, 16);
    OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    ClientDeviceScope scope(client);
    const int handOvers = real->acquires.load();

    RenderTargetSetup two = OneTarget(&colorA, &depth, 0);
    two.color[1] = &colorB;
    two.colorCount = 2;
    {
        LogCapture log;
        client.SetRenderTargets(two);
        EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(client.GetActiveRenderColorSurface(1), &colorB);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), &depth);
    EXPECT_EQ(client.GetCurrentTargetWidth(), 64);
    EXPECT_EQ(client.GetCurrentTargetHeight(), 32);
    EXPECT_FALSE(client.IsRenderingToBackBuffer());
    for (int index : {-1, 8, 9, 1000})
        EXPECT_EQ(client.GetActiveRenderColorSurface(index), nullptr) << index;

    client.SetRenderTargets(OneTarget(&colorB, &depth, 1));
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), &colorB);
    EXPECT_EQ(client.GetActiveRenderColorSurface(1), nullptr);
    RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* activeDepth = nullptr;
    EXPECT_EQ(client.GetActiveRenderSurfaces(colors, &activeDepth), 1);
    EXPECT_EQ(colors[0], &colorB);
    EXPECT_EQ(activeDepth, &depth);

    RenderTargetSetup tooMany = two;
    tooMany.colorCount = 9;
    {
        LogCapture log;
        client.SetRenderTargets(tooMany);
        EXPECT_EQ(log.Text(), "SetRenderTargets: Color target count 9 is outside 0-8\n");
    }
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), &colorB);
    {
        LogCapture log;
        client.SetRenderTargets(OneTarget(&colorA, &smallDepth, 0));
        EXPECT_EQ(log.Text(), "Dimensions of color surface does not match dimensions of depth surface\n");
    }
    // The targets are set all the same.
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), &smallDepth);

    client.FinishRendering();
    EXPECT_EQ(real->acquires.load(), handOvers);
    client.AcquireThreadOwnership();
    EXPECT_EQ(real->CountCalls("SetRenderTargetsImpl"), 3);
    EXPECT_EQ(real->GetActiveRenderDepthSurface(), &smallDepth);
    client.ReleaseThreadOwnership();
    // After a hand-over the mirror holds what the real device holds.
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), &colorA);
}

// What the engine asks and sends every frame needs no hand-over while recording: the state and
// present-timing queries are asked of the real device as it stands, a frame's statistics start
// over on both records, pass binds travel as commands, and with no upload pending the upload
// step has nothing to hand the device over for.
namespace
{
class PassCountingDevice : public OwnershipCountingDevice
{
public:
    void BindPassForDraw(const GfxBoundPass& pass) override
    {
        passIndices += std::to_string(pass.passIndex);
        OwnershipCountingDevice::BindPassForDraw(pass);
    }
    std::string passIndices;
};
}

TEST(GfxDeviceClient, ThreadedPerFrameQueriesAndHooksNeedNoHandOver)
{
    GraphicsCapsScope caps;
    PassCountingDevice* real = ZELKO_NEW(PassCountingDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, true);
    ClientDeviceScope scope(client);
    const int handOvers = real->acquires.load();
    const int resetsBefore = client.GetFrameStatsResetCount();
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(client.IsValidState());
        EXPECT_EQ(client.GetPresentTiming(), real->GetPresentTiming());
        client.ResetFrameStats();
        client.BindPassForDraw(GfxBoundPass{nullptr, nullptr, frame, nullptr});
        client.ProcessAsyncTextureUploads(2, 4);
    }
    EXPECT_EQ(client.GetFrameStatsResetCount(), resetsBefore + 3);
    client.FinishRendering();
    EXPECT_EQ(real->acquires.load(), handOvers);
    client.AcquireThreadOwnership();
    EXPECT_EQ(real->passIndices, "012");
    EXPECT_EQ(real->GetFrameStatsResetCount(), client.GetFrameStatsResetCount());
    client.ReleaseThreadOwnership();
}

namespace
{
// Surface operations a post effect makes on surfaces it made before: names, a discard, resolves
// and a grab.
struct PostEffectSurfaces
{
    explicit PostEffectSurfaces(GfxDevice& d) : device(d)
    {
        color = device.CreateRenderColorSurface(TextureID(9301), 32, 16, 1, 1, 0, 0, 0);
        resolved = device.CreateRenderColorSurface(TextureID(9302), 32, 16, 1, 1, 0, 0, 0);
        depth = device.CreateRenderDepthSurface(TextureID(9303), 32, 16, 1, 1, 2, 0, 0);
    }
    ~PostEffectSurfaces()
    {
        device.DestroyRenderSurface(&color);
        device.DestroyRenderSurface(&resolved);
        device.DestroyRenderSurface(&depth);
    }
    void Operate()
    {
        device.SetRenderSurfaceName(color, "Glow");
        device.DiscardContents(&color);
        device.ResolveColorSurface(color, resolved);
        device.ResolveDepthIntoTexture(color, depth);
        device.SetRenderTargets(OneTarget(color, depth, 0));
        device.GrabIntoRenderTexture(resolved, 1, 2, 3, 4);
        device.FinishRendering();
    }

    GfxDevice& device;
    RenderSurfaceBase* color;
    RenderSurfaceBase* resolved;
    RenderSurfaceBase* depth;
};
}

// Names, discards, resolves and grabs of existing surfaces travel to the worker as commands: the
// real device sees the calls a direct run makes, and only the surfaces' creation and destruction
// hand the device over.
TEST(ClientRenderSurfaces, OperationsOnExistingSurfacesLeaveTheDirectCallsWithoutAHandOver)
{
    GraphicsCapsScope caps;
    std::string direct;
    {
        RecordingGfxDevice device;
        GfxDeviceScope scope(device);
        {
            PostEffectSurfaces surfaces(device);
            surfaces.Operate();
        }
        direct = device.CallsText();
    }
    ASSERT_NE(direct.find("GrabIntoRenderTexture("), std::string::npos);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        {
            PostEffectSurfaces surfaces(client);
            const int handOvers = real->acquires.load();
            surfaces.Operate();
            EXPECT_EQ(real->acquires.load(), handOvers);
        }
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CallsText(), direct);
        client.ReleaseThreadOwnership();
    }
}

// The client hands out its own surface records in every mode: a 64-byte proxy, at once, whose
// real surface the real device makes (the worker, while recording) with the proxy's description;
// targets set with proxies reach the real device as its own surfaces and are answered as proxies;
// a copied description is the proxy's before the worker has run it; destruction frees both.
TEST(ClientRenderSurfaces, ProxiesStandForTheRealSurfacesAndAnswerForThemInBothModes)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        real->SetBackBufferSize(320, 200);
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        const int handOvers = real->acquires.load();
        EXPECT_EQ(client.GetRenderSurfaceRecordSize(true), 64u);
        RenderSurfaceBase* color = client.CreateRenderColorSurface(TextureID(9401), 48, 24, 1, 1, 0, 0, 0);
        RenderSurfaceBase* depth = client.CreateRenderDepthSurface(TextureID(9402), 48, 24, 1, 1, 2, 0, 0);
        RenderSurfaceBase* other = client.CreateRenderColorSurface(TextureID(9403), 16, 8, 1, 1, 0, 0, 0);
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->isClientSurface, 1);
        EXPECT_EQ(color->width, 48u);
        EXPECT_EQ(color->loadAction, kGfxLoadActionClear);

        client.SetRenderTargets(OneTarget(color, depth, 0));
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(client.GetActiveRenderDepthSurface(), depth);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 48);
        EXPECT_FALSE(client.IsRenderingToBackBuffer());
        // The description of another surface, on the proxy before the worker has run the copy.
        client.CopyRenderSurfaceDesc(color, other);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 16);
        EXPECT_EQ(client.GetCurrentTargetHeight(), 8);
        client.FinishRendering();
        EXPECT_EQ(real->acquires.load(), handOvers) << "no hand-over for surfaces and targets";

        client.AcquireThreadOwnership();
        RenderSurfaceBase* realColor = ClientRenderSurfaces::Backing(color);
        ASSERT_NE(realColor, nullptr);
        ASSERT_NE(realColor, color);
        EXPECT_EQ(realColor->isClientSurface, 0);
        EXPECT_EQ(realColor->width, 16u) << "the real surface took the copied description";
        EXPECT_EQ(real->GetActiveRenderColorSurface(0), realColor);
        EXPECT_EQ(real->GetActiveRenderDepthSurface(), ClientRenderSurfaces::Backing(depth));
        // Asked in a bracket, the client answers with its proxies for the real device's surfaces.
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);
        client.ReleaseThreadOwnership();
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), color);

        // The back buffer is the client's proxy in front of the real one.
        client.SetBackBufferActive();
        RenderSurfaceBase* backBuffer = client.GetBackBufferColorSurface();
        ASSERT_NE(backBuffer, nullptr);
        EXPECT_EQ(backBuffer->isClientSurface, 1);
        EXPECT_EQ(backBuffer->width, 320u);
        EXPECT_EQ(client.GetActiveRenderColorSurface(0), backBuffer);
        EXPECT_TRUE(client.IsRenderingToBackBuffer());
        client.FinishRendering();
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->GetActiveRenderColorSurface(0), real->GetBackBufferColorSurface());
        client.ReleaseThreadOwnership();

        client.DestroyRenderSurface(&color);
        client.DestroyRenderSurface(&depth);
        client.DestroyRenderSurface(&other);
        EXPECT_EQ(color, nullptr);
        client.FinishRendering();
        EXPECT_EQ(real->CountCalls("DestroyRenderSurfacePlatform"), 3);
    }
}

// A target entry that is null, or a proxy whose real surface is not made, stands for the real
// device's back buffer; a platform creation that fails marks the proxy and the real surface as
// made without storage in both modes (the worker's creation returned true to the caller).
TEST(ClientRenderSurfaces, BackBufferEntriesAndFailedCreationsReachBothRecords)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        real->SetBackBufferSize(64, 64);
        real->SetPlatformSurfaceFails(true);
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        RenderSurfaceBase* color = client.CreateRenderColorSurface(TextureID(9411), 8, 8, 1, 1, 0, 0, 0);
        client.FinishRendering();
        EXPECT_NE(color->flags & kSurfaceCreateFailed, 0u);
        client.AcquireThreadOwnership();
        EXPECT_NE(ClientRenderSurfaces::Backing(color)->flags & kSurfaceCreateFailed, 0u);
        client.ReleaseThreadOwnership();

        RenderTargetSetup none = OneTarget(nullptr, nullptr, 0);
        if (threaded)
        {
            // The base's validation refuses a null colour entry: the worker's replay sees it raw.
            client.GetCommandWriter().WriteCommand(kGfxCmd_SetRenderTargets);
            client.GetCommandWriter().WriteAligned(none);
            client.GetCommandWriter().EndCommand(kGfxCmd_SetRenderTargets);
            client.FinishRendering();
            client.AcquireThreadOwnership();
            EXPECT_EQ(real->GetActiveRenderColorSurface(0), real->GetBackBufferColorSurface());
            EXPECT_EQ(real->GetActiveRenderDepthSurface(), real->GetBackBufferDepthSurface());
            client.ReleaseThreadOwnership();
        }
        client.DestroyRenderSurface(&color);
    }
}

// Usage marks change only while the frame statistics are gathered: a clear marks the targets it
// clears 1, a draw marks every target 2, a target that leaves its slot becomes 3, a discard and a
// reset bring a mark back to 0, and the back buffer's marks start over at each present.
TEST(ClientRenderSurfaces, UsageMarksFollowClearsDrawsAndTargetChangesInsideTheStatisticsInterval)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        real->SetBackBufferSize(64, 64);
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        RenderSurfaceBase* a = client.CreateRenderColorSurface(TextureID(9421), 8, 8, 1, 1, 0, 0, 0);
        RenderSurfaceBase* b = client.CreateRenderColorSurface(TextureID(9422), 8, 8, 1, 1, 0, 0, 0);
        RenderSurfaceBase* depth = client.CreateRenderDepthSurface(TextureID(9423), 8, 8, 1, 1, 2, 0, 0);
        auto mark = [](RenderSurfaceBase* s) { return static_cast<ClientRenderSurface*>(s)->usageMark; };

        client.SetRenderTargets(OneTarget(a, depth, 0));
        client.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(mark(a), kSurfaceUsageNone) << "outside the interval";

        client.BeginFrameStats();
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(mark(a), kSurfaceUsageCleared);
        EXPECT_EQ(mark(depth), kSurfaceUsageNone);
        client.Clear(kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(mark(depth), kSurfaceUsageCleared);
        client.BeforeDrawCall();
        EXPECT_EQ(mark(a), kSurfaceUsageDrawn);
        EXPECT_EQ(mark(depth), kSurfaceUsageDrawn);
        client.SetRenderTargets(OneTarget(b, depth, 0));
        EXPECT_EQ(mark(a), kSurfaceUsageLeft);
        EXPECT_EQ(mark(depth), kSurfaceUsageDrawn) << "the depth target stays";
        EXPECT_EQ(mark(b), kSurfaceUsageNone) << "an unmarked surface that leaves stays unmarked";
        client.DiscardContents(&a);
        EXPECT_EQ(mark(a), kSurfaceUsageNone);
        EXPECT_EQ(a->loadAction, kGfxLoadActionClear);
        client.ResetActiveSurfaceMarks();
        EXPECT_EQ(mark(depth), kSurfaceUsageNone);

        client.SetBackBufferActive();
        client.ImmediateEnd();
        EXPECT_EQ(mark(client.GetBackBufferColorSurface()), kSurfaceUsageDrawn);
        client.PresentFrame();
        EXPECT_EQ(mark(client.GetBackBufferColorSurface()), kSurfaceUsageNone);
        client.EndFrameStats();
        client.SetRenderTargets(OneTarget(b, depth, 0));
        client.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        EXPECT_EQ(mark(b), kSurfaceUsageNone) << "the interval is closed";

        client.FinishRendering();
        client.DestroyRenderSurface(&a);
        client.DestroyRenderSurface(&b);
        client.DestroyRenderSurface(&depth);
    }
}

// The target size is colour target 0's own, or its real surface's when the proxy's is 0.
TEST(ClientRenderSurfaces, AZeroWidthProxyReportsItsRealSurfacesSize)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        EXPECT_EQ(client.GetCurrentTargetWidth(), 0) << "no colour target";
        RenderSurfaceBase* color = client.CreateRenderColorSurface(TextureID(9431), 40, 30, 1, 1, 0, 0, 0);
        client.SetRenderTargets(OneTarget(color, nullptr, 0));
        client.FinishRendering();
        color->width = 0;
        color->height = 0;
        EXPECT_EQ(client.GetCurrentTargetWidth(), 40);
        EXPECT_EQ(client.GetCurrentTargetHeight(), 30);
        client.DestroyRenderSurface(&color);
    }
}

namespace
{
void NoPluginEvent(int, void*) {}
void NoIssuedEvent(int) {}
// The first word of the record the last texture update handed its callback.
std::atomic<uint64_t> s_UpdatedRecordWord{0};
void NoteUpdatedRecord(int, void* data)
{
    s_UpdatedRecordWord = data != nullptr ? *static_cast<const uint64_t*>(data) : 0;
}

// The recording device that executes the calls: the direct device, or the one behind a client.
RecordingGfxDevice& ExecutingDevice(GfxDevice& device)
{
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&device);
    return static_cast<RecordingGfxDevice&>(client != nullptr ? client->GetRealDevice() : device);
}

// One device operation (with the objects it needs made and released around it, through the same
// device), for the table of every command the client writes, and the hand-overs it still makes
// while recording: one per buffer made (the real device makes it at once), one per texture
// deleted or surface destroyed (the asynchronous jobs are synchronised first).
struct EquivalenceCase
{
    const char* name;
    int handOvers;
    void (*call)(GfxDevice& device);
};

GfxBuffer* MakeSmallBuffer(GfxDevice& device, int target)
{
    GfxBufferDesc desc;
    desc.size = 64;
    desc.target = target;
    desc.stride = 16;
    return device.CreateBuffer(desc);
}

const uint8_t kSampleBytes[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                  33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64};

const EquivalenceCase kEquivalenceCases[] = {
    {"BlendBarrier", 0, [](GfxDevice& d) { d.BlendBarrier(); }},
    {"SetWireframe", 0, [](GfxDevice& d) { d.SetWireframe(true); }},
    {"SetSRGBWrite", 0, [](GfxDevice& d) { d.SetSRGBWrite(true); }},
    {"SetInvertFrontFace", 0, [](GfxDevice& d) { d.SetInvertFrontFace(true); }},
    {"States", 0,
     [](GfxDevice& d) {
         GfxBlendState blend = {};
         blend.targets[0].writeMask = 7;
         GfxDepthState depth = {};
         depth.depthWrite = 0;
         GfxStencilState stencil = {};
         stencil.stencilEnable = 1;
         GfxRasterState raster = {};
         raster.cullMode = 1;
         d.SetBlendState(d.CreateBlendState(blend));
         d.SetDepthState(d.CreateDepthState(depth));
         d.SetStencilState(d.CreateStencilState(stencil), 5);
         d.SetRasterState(d.CreateRasterState(raster));
     }},
    {"Immediate", 0,
     [](GfxDevice& d) {
         d.ImmediateBegin(0, 0x1F);
         d.ImmediateNormal(0.0f, 1.0f, 0.0f);
         d.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
         d.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
         d.ImmediateTexCoord(1, 0.25f, 0.75f, 0.0f);
         d.ImmediateVertex(1.0f, 2.0f, 3.0f);
         d.ImmediateEnd();
     }},
    {"DrawProcedural", 2,
     [](GfxDevice& d) {
         GfxBuffer* indices = MakeSmallBuffer(d, 2);
         GfxBuffer* args = MakeSmallBuffer(d, 0x100);
         d.DrawProcedural(4, 6, 2);
         d.DrawProceduralIndirect(4, args, 16);
         d.DrawProceduralIndexed(indices, 4, 12, 3);
         d.DrawProceduralIndexedIndirect(indices, 4, args, 32);
         d.DeleteBuffer(indices);
         d.DeleteBuffer(args);
     }},
    {"UpdateConstantBuffer", 0, [](GfxDevice& d) { d.UpdateConstantBuffer(3, kSampleBytes, 48); }},
    {"Buffers", 1,
     [](GfxDevice& d) {
         GfxBuffer* buffer = MakeSmallBuffer(d, 1);
         d.SetBufferName(buffer, "Vertices");
         d.UpdateBuffer(buffer, kSampleBytes, 0);
         const GfxBufferRange range{8, 16};
         d.UpdateBufferRanges(buffer, kSampleBytes, &range, 1);
         void* memory = d.BeginBufferWrite(buffer, 16, 16);
         if (memory != nullptr)
             memcpy(memory, kSampleBytes, 16);
         d.EndBufferWrite(buffer, 16);
         d.DeleteBuffer(buffer);
     }},
    {"ComputeData", 2,
     [](GfxDevice& d) {
         GfxBuffer* buffer = MakeSmallBuffer(d, 0x10);
         GfxBuffer* other = MakeSmallBuffer(d, 0x10);
         d.SetComputeBufferData(buffer, kSampleBytes, 32, 8);
         d.SetComputeBufferCounter(buffer, 9);
         d.CopyComputeBufferCount(buffer, other, 4);
         uint8_t back[16] = {};
         d.GetComputeBufferData(buffer, back, 16, 8);
         d.SetRandomWriteTargetTexture(1, TextureID(9501));
         d.SetRandomWriteTargetBuffer(2, other);
         d.ClearRandomWriteTargets();
         d.DeleteBuffer(buffer);
         d.DeleteBuffer(other);
     }},
    {"Textures", 7,
     [](GfxDevice& d) {
         d.UploadTexture2D(TextureID(9511), 2, GraphicsFormat(4), kSampleBytes, 16, 2, 2, 1, 0);
         d.UploadTextureSubData2D(TextureID(9511), GraphicsFormat(4), kSampleBytes + 4, 4, 0, 1, 1, 1, 1);
         d.UploadTextureCube(TextureID(9512), GraphicsFormat(4), kSampleBytes, 24, 4, 1, 1, 0);
         d.UploadTexture3D(TextureID(9513), GraphicsFormat(4), kSampleBytes, 32, 2, 2, 2, 1, 0);
         d.UploadTexture2DArray(TextureID(9514), GraphicsFormat(4), kSampleBytes, 32, 2, 2, 2, 1, 0);
         d.UploadTextureCubeArray(TextureID(9515), GraphicsFormat(4), kSampleBytes, 48, 1, 2, 1, 0);
         d.SetTextureName(TextureID(9511), "Mask");
         d.GenerateMips(TextureID(9511));
         d.CopyTexture(TextureID(9511), TextureID(9516));
         d.CopyTextureElement(TextureID(9511), 0, 0, TextureID(9516), 0, 0);
         d.CopyTextureRegion(TextureID(9511), 0, 0, 0, 0, 1, 1, TextureID(9516), 0, 0, 1, 1);
         TextureBinding binding = {0, 1, 0, TextureID(9511)};
         d.SetTextures(kShaderFragment, 1, &binding);
         GfxTextureParams params = {};
         d.SetTextureParams(TextureID(9511), params);
         int tileWidth = 0, tileHeight = 0;
         d.CreateSparseTexture(TextureID(9517), 64, 64, 4, 1, tileWidth, tileHeight);
         d.UploadSparseTextureTile(TextureID(9517), 0, 0, 0, kSampleBytes, 64, 16);
         d.RegisterNativeTexture(TextureID(9518), reinterpret_cast<void*>(uintptr_t(0x1000)));
         d.UnregisterNativeTexture(TextureID(9518));
         for (TextureID id : {9511, 9512, 9513, 9514, 9515, 9516, 9517})
             d.DeleteTexture(TextureID(id));
     }},
    {"PluginEvents", 0,
     [](GfxDevice& d) {
         d.InvokePluginCallback(&NoPluginEvent, 3, nullptr);
         d.IssuePluginEvent(&NoIssuedEvent, 4);
         d.SendPluginDeviceEvent(nullptr);
     }},
    {"ListsProfilesRetainedOperationsAndSettings", 0,
     [](GfxDevice& d) {
         static uint64_t first = 81, second = 82;
         void* items[2] = {&first, &second};
         d.SetResourceList(1, 2, items);
         // The list is the caller's for the call only.
         items[0] = nullptr;
         d.DeclareStereoConstantBuffers(11, 12, 13, 1088);
         d.BeginProfileEvent(5, -6);
         d.EndProfileEvent(0x100000007ull, &first, 8);
         GfxThreadSharedObject retained;
         d.ExecuteRetainedOpA(&retained, 9);
         d.ExecuteRetainedOpB(&retained, 10);
         d.BindDefaultFramebuffer(1);
         d.SetComputeOption(4);
         d.SynchronizeFrameStats();
         // Every reference a command took is given back once the commands have run.
         d.FinishRendering();
         EXPECT_EQ(retained.refCount, 1);
     }},
    {"BatchDraw", 0,
     [](GfxDevice& d) {
         // One item on one geometry record, no textures; the arrays are overwritten once the
         // call returns, as a caller's stack is.
         DrawBuffersBatchItem item;
         item.rangeCount = 2;
         DrawBuffersRange ranges[2] = {};
         ranges[0].indexCount = 3;
         ranges[1].indexCount = 9;
         DrawBuffersBatchGeometry geometry;
         geometry.streamCount = 1;
         uint8_t constants[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
         DrawBuffersBatch batch;
         batch.itemCount = 1;
         batch.items = &item;
         batch.ranges = ranges;
         batch.geometry = &geometry;
         batch.itemConstants = constants;
         batch.itemConstantSize = 12;
         d.DrawBatchedItems(&batch);
         item.rangeCount = 0;
         ranges[0].indexCount = 0;
         geometry.streamCount = 0;
         memset(constants, 0, sizeof(constants));
     }},
    {"DynamicBatch", 0,
     [](GfxDevice& d) {
         static const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
         static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
         Matrix4x4f world;
         world.SetIdentity();
         d.BeginDynamicBatch(1, 1, 12, nullptr, 8, 12, kDynamicVBOTriangles);
         for (float x : {2.0f, 5.0f})
         {
             world[12] = x;
             d.AddDynamicBatchGeometry(world, reinterpret_cast<const uint8_t*>(quad), 0, 4, indices, 6, PackBatchSourceLayout(0, 0, 0, 12), 0, 0xFFFFFFFFu);
         }
         d.EndDynamicBatch(0);
     }},
    {"IndirectDrawScaleBackBufferVRAndComputeProgram", 1,
     [](GfxDevice& d) {
         static const DynamicScaleRecord scale = {0.5f, 0.25f, 1};
         GfxBuffer* args = MakeSmallBuffer(d, 0x100);
         const VertexStreamSource streams[2] = {{nullptr, 12}, {nullptr, 8}};
         d.DrawBuffersIndirect(nullptr, streams, 2, 1, args, 16, nullptr, 0x3);
         d.DeleteBuffer(args);
         d.SetDynamicScaleRecord(&scale);
         d.InvalidateBackBuffer();
         d.ForwardToVRDevice(7, nullptr);
         d.SetComputeProgram(nullptr);
     }},
    {"GPUSkinning", 1,
     [](GfxDevice& d) {
         ExecutingDevice(d).SetMakesSkinPoseBuffers(true);
         GPUSkinPoseBuffer* pose = d.NewGPUSkinPoseBuffer();
         d.UpdateSkinPoseBuffer(pose, CreateMatrixArrayJobOutput(3, kMemTempJobAllocId));
         const VertexStreamSource streams[2] = {{nullptr, 32}, {nullptr, 16}};
         d.SkinOnGPU(streams, 2, pose, nullptr, 24, 2, nullptr, 3, true);
         d.UpdateSkinBonePosesCompute(nullptr, CreateMatrixArrayJobOutput(2, kMemTempJobAllocId));
         d.DeleteGPUSkinPoseBuffer(pose);
     }},
    {"PluginTextureEvents", 1,
     [](GfxDevice& d) {
         RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(9541), 8, 4, 1, 1, 0, 0, 0);
         GfxPluginTextureEvent event;
         event.value = 5;
         event.surface = color;
         event.words[0] = 6;
         d.InvokePluginTextureEvent(nullptr, event);
         // The callback reads the record after the caller's block is gone (on the worker).
         s_UpdatedRecordWord = 0;
         {
             uint64_t block[4] = {0x5151, 2, 3, 4};
             d.UpdateTextureByPluginCallback(TextureID(9541), reinterpret_cast<void*>(&NoteUpdatedRecord), 0, block);
             block[0] = 0;
         }
         d.FinishRendering();
         EXPECT_EQ(s_UpdatedRecordWord.load(), 0x5151u);
         d.DestroyRenderSurface(&color);
     }},
    {"ComputeResources", 0,
     [](GfxDevice& d) {
         ComputeResourceBindings bindings;
         bindings.textures = {{11, 0, 21, 2}, {12, 1, 22, 3}};
         bindings.images = {{41, 6, -1}, {42, 7, 9}, {43, 8, 10}};
         d.UpdateComputeResources(bindings);
         // A second set after the first shows the first was read to its end.
         bindings.textures.clear();
         bindings.buffers = {{31, 4, MakeComputeCounterWord(5, 16)}};
         d.UpdateComputeResources(bindings);
     }},
    {"Surfaces", 3,
     [](GfxDevice& d) {
         RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(9521), 32, 16, 1, 1, 0, 0, 0);
         RenderSurfaceBase* resolved = d.CreateRenderColorSurface(TextureID(9522), 32, 16, 1, 1, 0, 0, 0);
         RenderSurfaceBase* depth = d.CreateRenderDepthSurface(TextureID(9523), 32, 16, 1, 1, 2, 0, 0);
         d.SetRenderSurfaceName(color, "Glow");
         d.SetRenderTargets(OneTarget(color, depth, 1));
         d.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 0.0f, 1.0f), 1.0f, 0);
         d.ResolveColorSurface(color, resolved);
         d.ResolveDepthIntoTexture(color, depth);
         d.GrabIntoRenderTexture(resolved, 0, 0, 8, 8);
         d.DiscardContents(&color);
         d.CopyRenderSurfaceDesc(resolved, color);
         d.SetBackBufferActive();
         d.DestroyRenderSurface(&color);
         d.DestroyRenderSurface(&resolved);
         d.DestroyRenderSurface(&depth);
     }},
    {"SurfaceSettings", 3,
     [](GfxDevice& d) {
         RenderSurfaceBase* color = d.CreateRenderColorSurface(TextureID(9531), 16, 8, 1, 1, 0, 0, 0);
         RenderSurfaceBase* depth = d.CreateRenderDepthSurface(TextureID(9532), 16, 8, 1, 1, 2, 0, 0);
         d.SetColorSurfaceOption(color, true);
         d.SetDepthSurfaceOption(depth, false);
         d.SetRenderSurfaceParamsA(color, 3, -4, true, 0x3F000000);
         d.SetRenderSurfaceParamsB(depth, true, 5, 6, false, -7);
         d.SetRenderSurfaceFlags(color, 0x104);
         d.GenerateSurfaceMips(color);
         // Storage shared under a second texture id: the copy is described, then updated.
         RenderSurfaceBase* alias = d.CreateAliasRenderSurface(TextureID(9533), color);
         d.DestroyRenderSurface(&alias);
         d.DestroyRenderSurface(&color);
         d.DestroyRenderSurface(&depth);
     }},
    {"BackBuffer", 0,
     [](GfxDevice& d) {
         EXPECT_TRUE(d.ReconfigureBackBuffer(2));
         d.ResyncStateFromContext();
         d.SetBackBufferActive();
         d.Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
     }},
    {"Frame", 0,
     [](GfxDevice& d) {
         d.BeginFrame();
         d.ResetFrameStats();
         d.BeginFrameStats();
         d.SetViewport(GfxDisplayRect{0, 0, 64, 32});
         d.SetScissorRect(GfxDisplayRect{1, 2, 3, 4});
         d.DisableScissor();
         d.EndFrameStats();
         d.EndFrame();
         d.PresentFrame();
         d.Flush();
     }},
};
}

// Every command the client writes, one operation at a time in a table: the worker's replay (and
// the pass-through client) leave on the recording device the calls a direct run leaves, with the
// client's surface and state records turned into the real ones, and recording hands the device
// over only where the table says.
namespace
{
// A device that takes a bind's values from the sheets itself.
class SheetBindingDevice : public RecordingGfxDevice
{
public:
    bool SetShadersFromSheets(const GfxShaderSet&, uint32_t stages, const ShaderPropertySheet*, const ShaderPropertySheet*, bool) override
    {
        Record("SetShadersFromSheets", std::to_string(stages));
        return true;
    }
};
}

// A bind from the sheets reaches a device that takes it only where the calling thread holds the
// device: recording, the client answers that it has no such way (the sheets may change before the
// worker binds), and the caller sends the bind with its streams instead. No command carries it.
TEST(GfxDeviceClient, ABindFromTheSheetsReachesTheRealDeviceOnlyWithoutRecording)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        SheetBindingDevice* real = ZELKO_NEW(SheetBindingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        const GfxShaderSet shaders;
        EXPECT_EQ(client.SetShadersFromSheets(shaders, 2, nullptr, nullptr, false), !threaded);
        LogCapture log;
        client.FinishRendering();
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CountCalls("SetShadersFromSheets"), threaded ? 0 : 1);
        EXPECT_TRUE(client.SetShadersFromSheets(shaders, 2, nullptr, nullptr, true));
        EXPECT_EQ(real->CountCalls("SetShadersFromSheets"), threaded ? 1 : 2);
        client.ReleaseThreadOwnership();
        EXPECT_EQ(log.Text().find("not handled"), std::string::npos);
    }
}

TEST(ThreadedClientEquivalence, EveryOperationLeavesTheDirectCallsInEveryMode)
{
    GraphicsCapsScope caps;
    for (const EquivalenceCase& c : kEquivalenceCases)
    {
        SCOPED_TRACE(c.name);
        std::string direct;
        {
            RecordingGfxDevice device;
            device.SetBackBufferSize(64, 32);
            GfxDeviceScope scope(device);
            c.call(device);
            device.FinishRendering();
            direct = device.CallsText();
        }
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(threaded ? "threaded" : "pass-through");
            OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
            real->SetBackBufferSize(64, 32);
            GfxDeviceClient client(real, threaded);
            ClientDeviceScope scope(client);
            const int handOvers = real->acquires.load();
            c.call(client);
            client.FinishRendering();
            // A hand-over gives the device to this thread and back: two acquisitions.
            EXPECT_EQ(real->acquires.load(), handOvers + (threaded ? 2 * c.handOvers : 0));
            client.AcquireThreadOwnership();
            EXPECT_EQ(real->CallsText(), direct);
            client.ReleaseThreadOwnership();
        }
    }
}

namespace
{
// A device whose back buffer changes size when it is rebuilt or its context is taken up again, as
// a shell's does when its drawable changes.
class ResizingBackBufferDevice : public RecordingGfxDevice
{
public:
    bool ReconfigureBackBuffer(int value) override
    {
        RecordingGfxDevice::ReconfigureBackBuffer(value);
        SetBackBufferSize(value, value / 2);
        return true;
    }
    void ResyncStateFromContext() override
    {
        RecordingGfxDevice::ResyncStateFromContext();
        SetBackBufferSize(48, 24);
    }
};
}

// The back-buffer records the client hands out follow the real device's back buffer through a
// resynchronisation (which the client waits for) and a rebuild (which it does not); a target set
// on them reaches the real back buffer in every mode.
TEST(ClientRenderSurfaces, BackBufferRecordsFollowAResyncAndARebuildOfTheRealBackBuffer)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        ResizingBackBufferDevice* real = ZELKO_NEW(ResizingBackBufferDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        EXPECT_EQ(client.GetBackBufferColorSurface(), nullptr) << "the real device has no back buffer yet";
        client.ResyncStateFromContext();
        RenderSurfaceBase* color = client.GetBackBufferColorSurface();
        ASSERT_NE(color, nullptr);
        EXPECT_NE(color->isClientSurface, 0);
        EXPECT_EQ(color->width, 48u);
        EXPECT_EQ(client.GetBackBufferDepthSurface()->height, 24u);
        client.SetBackBufferActive();
        EXPECT_TRUE(client.IsRenderingToBackBuffer());
        EXPECT_EQ(client.GetCurrentTargetWidth(), 48);

        EXPECT_TRUE(client.ReconfigureBackBuffer(64));
        // A bracket is where the client learns what the worker did since.
        client.AcquireThreadOwnership();
        client.ReleaseThreadOwnership();
        EXPECT_EQ(client.GetBackBufferColorSurface(), color) << "the same record, described anew";
        EXPECT_EQ(color->width, 64u);
        EXPECT_EQ(color->height, 32u);
        client.SetBackBufferActive();
        client.FinishRendering();
        client.AcquireThreadOwnership();
        EXPECT_EQ(real->CountCalls("ResyncStateFromContext"), 1);
        EXPECT_EQ(real->CountCalls("ReconfigureBackBuffer"), 1);
        const std::vector<RecordingGfxDevice::Call> targets = real->FindCalls("SetRenderTargetsImpl");
        ASSERT_FALSE(targets.empty());
        EXPECT_NE(targets.back().args.find("color 64x32"), std::string::npos) << targets.back().args;
        client.ReleaseThreadOwnership();
    }
}

// Wrappers are client records in front of surfaces the client did not make: the description
// copied, the surface behind, the caller's value, no usage; freeing clears the caller's pointer.
TEST(ClientRenderSurfaces, WrappersStandInFrontOfAnotherDevicesSurface)
{
    GraphicsCapsScope caps;
    RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
    GfxDeviceClient client(real, false);
    ClientDeviceScope scope(client);
    RenderSurfaceBase* wrapper = client.AllocSurfaceWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->width, 0u);
    EXPECT_EQ(wrapper->samples, 1u);
    EXPECT_EQ(wrapper->dimension, 2);
    EXPECT_NE(wrapper->isClientSurface, 0);
    RenderSurfaceBase surface = {};
    surface.width = 20;
    surface.height = 10;
    surface.textureID = TextureID(77);
    static_cast<ClientRenderSurface*>(wrapper)->usageMark = kSurfaceUsageDrawn;
    client.InitSurfaceWrapper(&wrapper, &surface, 5);
    const ClientRenderSurface* proxy = static_cast<const ClientRenderSurface*>(wrapper);
    EXPECT_EQ(proxy->width, 20u);
    EXPECT_EQ(proxy->textureID, TextureID(77));
    EXPECT_EQ(proxy->realSurface, &surface);
    EXPECT_EQ(proxy->extraValue, 5);
    EXPECT_EQ(proxy->usageMark, kSurfaceUsageNone);
    EXPECT_NE(proxy->isClientSurface, 0);
    EXPECT_EQ(ClientRenderSurfaces::Backing(wrapper), &surface);
    client.FreeSurfaceWrapper(&wrapper);
    EXPECT_EQ(wrapper, nullptr);
    client.FreeSurfaceWrapper(&wrapper);
}

namespace
{
// A two-subpass pass over a colour, a second colour read as input by the second subpass, and
// depth; what the targets answer inside it is noted into the device's own log line.
void RunSamplePass(GfxDevice& device, std::string& answers)
{
    RenderSurfaceBase* color = device.CreateRenderColorSurface(TextureID(9541), 32, 16, 1, 1, 0, 0, 0);
    RenderSurfaceBase* gbuffer = device.CreateRenderColorSurface(TextureID(9542), 32, 16, 1, 1, 0, 0, 0);
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(TextureID(9543), 32, 16, 1, 1, 2, 0, 0);
    RenderPassAttachment attachments[3] = {};
    attachments[0] = RenderPassAttachment{color, kGfxLoadActionClear, kGfxStoreActionStore, {0.5f, 0.25f, 0.0f, 1.0f}, 0};
    attachments[1] = RenderPassAttachment{gbuffer, kGfxLoadActionDontCare, kGfxStoreActionDontCare, {}, 0};
    attachments[2] = RenderPassAttachment{depth, kGfxLoadActionClear, kGfxStoreActionDontCare, {1.0f, 0.0f, 0.0f, 0.0f}, 0};
    const int32_t first[2] = {0, 1};
    const int32_t second[1] = {0};
    const int32_t input[1] = {1};
    const RenderSubPass subpasses[2] = {{nullptr, 0, first, 2, 0}, {input, 1, second, 1, 1}};
    device.BeginRenderPass(RenderPassSetup{attachments, 3, subpasses, 2, 2});
    answers += std::to_string(device.GetActiveRenderTargetCount()) + " " + std::to_string(device.GetActiveRenderColorSurface(1) == gbuffer);
    device.NextSubPass();
    answers += " " + std::to_string(device.GetActiveRenderTargetCount()) + " " + std::to_string(device.GetActiveRenderDepthSurface() == depth);
    device.EndRenderPass();
    device.DestroyRenderSurface(&color);
    device.DestroyRenderSurface(&gbuffer);
    device.DestroyRenderSurface(&depth);
}
}

// Render passes on a device without native passes are the client's own emulation (target set-ups
// and clears, recorded or forwarded); with native passes they travel whole as the three pass
// commands and reach the real device as passes. Either way every mode leaves the direct calls,
// and the targets answer the subpass's attachments inside the pass.
TEST(ClientRenderSurfaces, RenderPassesAreEmulatedOnTheClientOrSentWholeToANativeDevice)
{
    for (bool native : {false, true})
    {
        SCOPED_TRACE(native ? "native" : "emulated");
        GraphicsCapsScope caps;
        caps.Caps().hasNativeRenderPasses = native;
        std::string direct, directAnswers;
        {
            RecordingGfxDevice device;
            GfxDeviceScope scope(device);
            RunSamplePass(device, directAnswers);
            device.FinishRendering();
            direct = device.CallsText();
        }
        EXPECT_EQ(directAnswers, "2 1 1 1");
        EXPECT_EQ(direct.find("BeginRenderPass(") != std::string::npos, native) << direct;
        EXPECT_EQ(direct.find("flags 32") != std::string::npos, !native) << direct;
        for (bool threaded : {false, true})
        {
            SCOPED_TRACE(threaded ? "threaded" : "pass-through");
            RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
            GfxDeviceClient client(real, threaded);
            ClientDeviceScope scope(client);
            std::string answers;
            RunSamplePass(client, answers);
            client.FinishRendering();
            EXPECT_EQ(answers, directAnswers);
            client.AcquireThreadOwnership();
            EXPECT_EQ(real->CallsText(), direct);
            client.ReleaseThreadOwnership();
        }
    }
}

// A dynamically scaled target reports its scaled size (rounded up) from the client's own record,
// and the real surface hears of the scale, in every mode; a plain surface keeps its size.
TEST(ClientRenderSurfaces, AScaledTargetReportsItsSizeTimesTheScaleRoundedUp)
{
    GraphicsCapsScope caps;
    struct ScaleReset
    {
        ~ScaleReset() { GetRenderTargetScaler().SetScale(1.0f, 1.0f); }
    } reset;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        RecordingGfxDevice* real = ZELKO_NEW(RecordingGfxDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        RenderSurfaceBase* scaled = client.CreateRenderColorSurface(TextureID(9551), 101, 33, 1, 1, 0, 0, kSurfaceCreateDynamicScale);
        RenderSurfaceBase* plain = client.CreateRenderColorSurface(TextureID(9552), 101, 33, 1, 1, 0, 0, 0);
        GetRenderTargetScaler().SetScale(0.5f, 0.25f);
        client.SetRenderTargets(OneTarget(scaled, nullptr, 0));
        EXPECT_EQ(client.GetCurrentTargetWidth(), 51);
        EXPECT_EQ(client.GetCurrentTargetHeight(), 9);
        client.SetRenderTargets(OneTarget(plain, nullptr, 0));
        EXPECT_EQ(client.GetCurrentTargetWidth(), 101);
        client.DestroyRenderSurface(&scaled);
        client.DestroyRenderSurface(&plain);
        GetRenderTargetScaler().SetScale(1.0f, 1.0f);
        client.FinishRendering();
        client.AcquireThreadOwnership();
        const std::vector<RecordingGfxDevice::Call> scales = real->FindCalls("ScaleRenderSurface");
        ASSERT_EQ(scales.size(), 1u) << "the change alone: destruction restores nothing, the reset finds no surface";
        EXPECT_EQ(scales[0].args, "color 101x33, 0.5, 0.25");
        EXPECT_EQ(real->FindCalls("SetDynamicScaleRecord").back().args, "1, 1, 0");
        client.ReleaseThreadOwnership();
    }
    LogCapture log;
    GetRenderTargetScaler().SetScale(0.0f, 1.0f);
    EXPECT_EQ(log.Text(), "RenderTargetScaler: scale factors must be positive and finite\n");
    EXPECT_EQ(GetRenderTargetScaler().GetWidthScale(), 1.0f);
}

namespace
{
// What the geometry-job callbacks saw: on which thread the caller heard of each fence, and what
// the jobs were handed.
struct JobNotes
{
    static JobNotes& Get()
    {
        static JobNotes notes;
        return notes;
    }
    std::vector<JobFence> fences;
    int heardElsewhere = 0;
    pthread_t caller = pthread_self();
};

void HearFence(const JobFence& fence, void*)
{
    JobNotes& notes = JobNotes::Get();
    notes.fences.push_back(fence);
    if (!pthread_equal(pthread_self(), notes.caller))
        ++notes.heardElsewhere;
}

// A temporary-memory job: fills the 16 bytes its slot names with 0x5A.
void FillTempMemory(void* memoryOut)
{
    void* memory = *static_cast<void**>(memoryOut);
    if (memory != nullptr)
        memset(memory, 0x5A, 16);
}

struct ChunkJobs
{
    DynamicVBOGeometryJob jobs[2];
    std::atomic<int> ran{0};
    std::atomic<int> combined{0};
};

void FillChunkJob(void* userData, unsigned index)
{
    ChunkJobs& batch = *static_cast<ChunkJobs*>(userData);
    if (batch.jobs[index].vertexData != nullptr)
        memset(batch.jobs[index].vertexData, int(0x30 + index), batch.jobs[index].vertexCount * batch.jobs[index].vertexStride);
    ++batch.ran;
}

void CombineChunkJobs(void* userData)
{
    ++static_cast<ChunkJobs*>(userData)->combined;
}
}

// Geometry jobs into temporary memory and into a dynamic-buffer chunk: threaded, the worker
// schedules them on the real device while the caller waits (no hand-over), the caller's records
// are filled as a direct schedule fills them, and the caller hears of each fence on its own
// thread; the temporary memory reaches its compute buffer when the job completes.
TEST(ClientResources, TempMemoryAndChunkJobsAreScheduledByTheWorkerAndReportedToTheCaller)
{
    GraphicsCapsScope caps;
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded ? "threaded" : "pass-through");
        JobNotes& notes = JobNotes::Get();
        notes = JobNotes();
        OwnershipCountingDevice* real = ZELKO_NEW(OwnershipCountingDevice, kMemGfxDevice)();
        GfxDeviceClient client(real, threaded);
        ClientDeviceScope scope(client);
        GfxBufferDesc desc;
        desc.size = 16;
        desc.target = 0x10;
        desc.stride = 4;
        GfxBuffer* compute = client.CreateBuffer(desc);
        const int handOvers = real->acquires.load();

        void* slots[2] = {};
        GeometryJobTempInstruction temp[2];
        temp[0] = GeometryJobTempInstruction{21, &slots[0], compute, 16};
        // No compute buffer: the schedule takes no memory and reports no fence for it.
        temp[1] = GeometryJobTempInstruction{22, &slots[1], nullptr, 16};
        client.ScheduleGeometryJobsTempMemory(&FillTempMemory, &HearFence, temp, 2);
        EXPECT_NE(slots[0], nullptr) << "the memory's address is the caller's once the call returns";
        EXPECT_EQ(slots[1], nullptr);
        ASSERT_EQ(notes.fences.size(), 1u);

        ChunkJobs batch;
        batch.jobs[0].vertexCount = 3;
        batch.jobs[0].vertexStride = 8;
        batch.jobs[1].vertexCount = 2;
        batch.jobs[1].vertexStride = 8;
        GeometryJobChunk chunk;
        client.ScheduleDynamicVBOGeometryJobs(&FillChunkJob, &CombineChunkJobs, &HearFence, &batch, batch.jobs, 2, kDynamicVBOTriangles, &chunk);
        EXPECT_NE(chunk.device, nullptr);
        EXPECT_NE(batch.jobs[0].vertexData, nullptr);
        EXPECT_NE(batch.jobs[1].vertexData, nullptr);
        ASSERT_EQ(notes.fences.size(), 2u);
        EXPECT_EQ(notes.heardElsewhere, 0);
        for (JobFence& fence : notes.fences)
            SyncFence(fence);
        EXPECT_EQ(batch.ran.load(), 2);
        EXPECT_EQ(batch.combined.load(), 1);
        EXPECT_EQ(real->acquires.load(), handOvers) << "no hand-over for either schedule";

        client.CompleteGeometryJob(21);
        client.CompleteAllGeometryJobs();
        client.FinishRendering();
        client.AcquireThreadOwnership();
        const std::vector<uint8_t>& bytes = real->GetBuffer(compute)->bytes;
        ASSERT_GE(bytes.size(), 16u);
        EXPECT_EQ(bytes[0], 0x5A);
        EXPECT_EQ(bytes[15], 0x5A);
        EXPECT_FALSE(real->GetGeometryJobTable().IsJobInUse(21));
        client.ReleaseThreadOwnership();
        client.DeleteBuffer(compute);
    }
}
