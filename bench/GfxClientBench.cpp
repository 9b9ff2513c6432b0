// The cost of the device client: a frame of 2,000 typical device calls (viewport, four state
// objects, a world matrix, 256 bytes of constant-buffer values and a DrawBuffers with two streams
// and one range, 250 times). ClientPassThrough: through the pass-through client onto the null
// device, against the same calls on the null device directly. ClientRecord: the main thread's
// time to record the frame through the threaded client while its worker replays it onto a null
// device, against pushing the same calls as std::function objects onto a mutex-guarded deque that
// a second thread drains onto a second null device. The client allocates nothing per call (the
// "allocations" counter, from the second frame on).
#include <benchmark/benchmark.h>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "bench/AllocationCounter.h"

// ratio-target: ClientPassThrough <= 1.6
// ratio-target: ClientRecord <= 0.5

namespace
{
const int kDrawGroups = 250;

// The objects a frame draws with, made once on the device the frame goes to.
struct FrameObjects
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceRasterState* raster = nullptr;
    GfxBuffer* vertices = nullptr;
    uint8_t constants[256] = {};
};

FrameObjects MakeFrameObjects(GfxDevice& device)
{
    FrameObjects objects;
    objects.blend = device.CreateBlendState(GfxBlendState());
    objects.depth = device.CreateDepthState(GfxDepthState());
    objects.stencil = device.CreateStencilState(GfxStencilState());
    objects.raster = device.CreateRasterState(GfxRasterState());
    GfxBufferDesc desc;
    desc.size = 4096;
    desc.target = 1;
    desc.stride = 32;
    objects.vertices = device.CreateBuffer(desc);
    return objects;
}

// The draw's two streams over the frame's buffer and its one range.
std::array<VertexStreamSource, 2> FrameStreams(const FrameObjects& objects)
{
    std::array<VertexStreamSource, 2> streams;
    streams[0].buffer = objects.vertices;
    streams[0].stride = 32;
    streams[1].buffer = objects.vertices;
    streams[1].stride = 16;
    return streams;
}

DrawBuffersRange FrameRange()
{
    DrawBuffersRange range;
    range.vertexCount = 36;
    return range;
}

void DrawFrame(GfxDevice& device, const FrameObjects& objects)
{
    const std::array<VertexStreamSource, 2> streams = FrameStreams(objects);
    const DrawBuffersRange range = FrameRange();
    Matrix4x4f world = Matrix4x4f::identity;
    for (int i = 0; i < kDrawGroups; ++i)
    {
        device.SetViewport(GfxDisplayRect{0, 0, 640 + (i & 1), 480});
        device.SetBlendState(objects.blend);
        device.SetDepthState(objects.depth);
        device.SetStencilState(objects.stencil, i & 3);
        device.SetRasterState(objects.raster);
        world.Get(0, 3) = float(i);
        device.SetWorldMatrix(world);
        device.UpdateConstantBuffer(1, objects.constants, int(sizeof(objects.constants)));
        device.DrawBuffers(nullptr, streams.data(), 2, &range, 1, nullptr, 3);
    }
}

void RunFrames(benchmark::State& state, GfxDevice& device)
{
    const FrameObjects objects = MakeFrameObjects(device);
    DrawFrame(device, objects);
    StartCountingAllocations();
    for (auto _ : state)
        DrawFrame(device, objects);
    state.counters["allocations"] = double(StopCountingAllocations());
    device.DeleteBuffer(objects.vertices);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDrawGroups * 8);
}
}

static void BM_ClientPassThrough_Ours(benchmark::State& state)
{
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)());
    RunFrames(state, *client);
    ZELKO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_ClientPassThrough_Ours);

static void BM_ClientPassThrough_Anchor(benchmark::State& state)
{
    NullGfxDevice* device = ZELKO_NEW(NullGfxDevice, kMemGfxDevice)();
    RunFrames(state, *device);
    ZELKO_DELETE(device, kMemGfxDevice);
}
BENCHMARK(BM_ClientPassThrough_Anchor);

static void BM_ClientRecord_Ours(benchmark::State& state)
{
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)(), true);
    RunFrames(state, *client);
    // The worker's last frames are not the main thread's time.
    client->FinishRendering();
    ZELKO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_ClientRecord_Ours)->UseRealTime();

namespace
{
// The plain way to hand calls to another thread: each call a std::function in a locked deque.
class FunctionQueueDevice
{
public:
    explicit FunctionQueueDevice(GfxDevice& target) : m_Target(target), m_Drainer([this] { Drain(); }) {}
    ~FunctionQueueDevice()
    {
        Push([this](GfxDevice&) { m_Stop = true; });
        m_Drainer.join();
    }
    void Push(std::function<void(GfxDevice&)> call)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Calls.push_back(std::move(call));
        }
        m_Ready.notify_one();
    }

private:
    void Drain()
    {
        while (!m_Stop)
        {
            std::function<void(GfxDevice&)> call;
            {
                std::unique_lock<std::mutex> lock(m_Mutex);
                m_Ready.wait(lock, [this] { return !m_Calls.empty(); });
                call = std::move(m_Calls.front());
                m_Calls.pop_front();
            }
            call(m_Target);
        }
    }

    GfxDevice& m_Target;
    std::mutex m_Mutex;
    std::condition_variable m_Ready;
    std::deque<std::function<void(GfxDevice&)>> m_Calls;
    bool m_Stop = false;
    std::thread m_Drainer;
};

void QueueFrame(FunctionQueueDevice& queue, const FrameObjects& objects)
{
    const std::array<VertexStreamSource, 2> streams = FrameStreams(objects);
    const DrawBuffersRange range = FrameRange();
    Matrix4x4f world = Matrix4x4f::identity;
    for (int i = 0; i < kDrawGroups; ++i)
    {
        const GfxDisplayRect viewport{0, 0, 640 + (i & 1), 480};
        queue.Push([viewport](GfxDevice& d) { d.SetViewport(viewport); });
        queue.Push([&objects](GfxDevice& d) { d.SetBlendState(objects.blend); });
        queue.Push([&objects](GfxDevice& d) { d.SetDepthState(objects.depth); });
        queue.Push([&objects, i](GfxDevice& d) { d.SetStencilState(objects.stencil, i & 3); });
        queue.Push([&objects](GfxDevice& d) { d.SetRasterState(objects.raster); });
        world.Get(0, 3) = float(i);
        queue.Push([world](GfxDevice& d) { d.SetWorldMatrix(world); });
        std::array<uint8_t, 256> constants;
        memcpy(constants.data(), objects.constants, constants.size());
        queue.Push([constants](GfxDevice& d) { d.UpdateConstantBuffer(1, constants.data(), int(constants.size())); });
        queue.Push([streams, range](GfxDevice& d) { d.DrawBuffers(nullptr, streams.data(), 2, &range, 1, nullptr, 3); });
    }
}
}

static void BM_ClientRecord_Anchor(benchmark::State& state)
{
    NullGfxDevice* device = ZELKO_NEW(NullGfxDevice, kMemGfxDevice)();
    const FrameObjects objects = MakeFrameObjects(*device);
    {
        FunctionQueueDevice queue(*device);
        for (auto _ : state)
            QueueFrame(queue, objects);
        state.SetItemsProcessed(int64_t(state.iterations()) * kDrawGroups * 8);
    }
    device->DeleteBuffer(objects.vertices);
    ZELKO_DELETE(device, kMemGfxDevice);
}
BENCHMARK(BM_ClientRecord_Anchor)->UseRealTime();
