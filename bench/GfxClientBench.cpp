// The cost of the device client's forward path: a frame of 2,000 typical device calls (viewport,
// four state objects, a world matrix, 256 bytes of constant-buffer values and a DrawBuffers with
// two streams and one range, 250 times) made through the pass-through client onto the null
// device, against the same calls made on the null device directly. The steady state allocates
// nothing per call (the "allocations" counter, from the second frame on).
#include <benchmark/benchmark.h>
#include <cstring>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "bench/AllocationCounter.h"

// ratio-target: ClientPassThrough <= 1.6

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

void DrawFrame(GfxDevice& device, const FrameObjects& objects)
{
    VertexStreamSource streams[2];
    streams[0].buffer = objects.vertices;
    streams[0].stride = 32;
    streams[1].buffer = objects.vertices;
    streams[1].stride = 16;
    DrawBuffersRange range;
    range.vertexCount = 36;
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
        device.DrawBuffers(nullptr, streams, 2, &range, 1, nullptr, 3);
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
