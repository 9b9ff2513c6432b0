// The cost of calling a display list: DisplayListCall. Ours calls, through the threaded client, a
// list recorded once of 40 device calls (eight groups of blend state, depth state, world matrix,
// a program bind whose three vector values come from the global sheet and a DrawBuffers), so 24
// patched values per call; the anchor records the same 40 calls with the same values through the
// same client again. Both are replayed by the client's worker onto a null device. What is timed
// is the main thread's: 64 calls at a time, the worker's catching up outside the timing.
#include <benchmark/benchmark.h>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// ratio-target: DisplayListCall <= 0.3

namespace
{
const int kGroups = 8;
const int kCallsPerBatch = 64;

// What the 40 calls draw with, made on the client before anything is timed.
struct ListObjects
{
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    GfxBuffer* vertices = nullptr;
    GpuProgram vertexProgram;
    GpuProgramParameters parameters;
    GfxShaderSet shaders;
    ShaderPropertySheet material;
    ShaderPropertySheet global;

    explicit ListObjects(GfxDevice& device)
    {
        blend = device.CreateBlendState(GfxBlendState());
        depth = device.CreateDepthState(GfxDepthState());
        GfxBufferDesc desc;
        desc.size = 4096;
        desc.target = 1;
        desc.stride = 32;
        vertices = device.CreateBuffer(desc);
        vertexProgram.m_Kind = kShaderVertex;
        const char* names[3] = {"_BenchTint", "_BenchScale", "_BenchOffset"};
        for (int i = 0; i < 3; ++i)
        {
            parameters.AddVectorParam(names[i], i * 16, 0, 0, 4, -1, -1, nullptr);
            global.SetVector(FastPropertyName(FastPropertyName::Make(names[i])), Vector4f(float(i), 1, 2, 3), 0);
        }
        parameters.PrepareLayout();
        shaders.programs[kShaderVertex] = &vertexProgram;
        shaders.params[kShaderVertex] = &parameters;
    }
};

void DrawGroups(GfxDevice& device, ListObjects& objects)
{
    VertexStreamSource stream;
    stream.buffer = objects.vertices;
    stream.stride = 32;
    DrawBuffersRange range = {};
    range.vertexCount = 36;
    Matrix4x4f world = Matrix4x4f::identity;
    for (int i = 0; i < kGroups; ++i)
    {
        device.SetBlendState(objects.blend);
        device.SetDepthState(objects.depth);
        world.Get(0, 3) = float(i);
        device.SetWorldMatrix(world);
        device.SetShadersMainThread(objects.shaders, &objects.material, &objects.global);
        device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, 1);
    }
}

// Times batches of calls, then lets the worker catch up untimed.
template<class Call>
void RunBatches(benchmark::State& state, GfxDeviceClient& client, Call call)
{
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerBatch; ++i)
            call();
        state.PauseTiming();
        client.FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerBatch);
}
}

static void BM_DisplayListCall_Ours(benchmark::State& state)
{
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)(), true);
    {
        ListObjects objects(*client);
        client->BeginRecordingDisplayList();
        DrawGroups(*client, objects);
        GfxDisplayList* list = nullptr;
        if (!client->EndRecordingDisplayList(list, &objects.global) || list == nullptr)
            state.SkipWithError("the recorded list is not reusable");
        else if (static_cast<ThreadedDisplayList*>(list)->GetPatches().GetCallBytes() != 24 * 16)
        {
            state.SkipWithError("the list does not patch 24 vectors");
            list->Release();
        }
        else
        {
            RunBatches(state, *client, [&] { list->Call(&objects.global); });
            list->Release();
        }
        client->FinishRendering();
        client->DeleteBuffer(objects.vertices);
    }
    ZELKO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_DisplayListCall_Ours)->UseRealTime();

static void BM_DisplayListCall_Anchor(benchmark::State& state)
{
    GfxDeviceClient* client = ZELKO_NEW(GfxDeviceClient, kMemGfxDevice)(ZELKO_NEW(NullGfxDevice, kMemGfxDevice)(), true);
    {
        ListObjects objects(*client);
        RunBatches(state, *client, [&] { DrawGroups(*client, objects); });
        client->FinishRendering();
        client->DeleteBuffer(objects.vertices);
    }
    ZELKO_DELETE(client, kMemGfxDevice);
}
BENCHMARK(BM_DisplayListCall_Anchor)->UseRealTime();
