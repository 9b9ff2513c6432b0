// Instance data and dynamic batches on the render path.
// InstanceFill: Instancing::FillInstanceBuffers (render-loop form, one thread) for 1,000 instances
// of world matrix, inverse world matrix and colour (the material's), against a plain loop that
// writes the same block per instance: the matrix copied, its inverse from the same
// Matrix4x4f::InvertAffine, the colour. The counter callerShare (on the job form,
// BM_InstanceFillJobs, reported without a pair) is the part of the fill's wall time the calling
// thread spends scheduling and waiting for four jobs of 250.
// DynamicBatch: a dynamic batch of 100 four-vertex quads (positions and normals) through
// BeginDynamicBatch, AddDynamicBatchGeometry per quad and EndDynamicBatch into the recording
// device's chunk, against a plain loop over the same chunk protocol (acquire, commit, submit of
// one chunk of the same size) that transforms each quad with the same batch transform and writes
// its indices rebased by the vertex offset. Both sides write byte-identical output, checked once.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <vector>
#include "Runtime/Camera/BatchItem.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/InstanceBufferFill.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/TransformBatchVertices.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// ratio-target: InstanceFill <= 1.5
// ratio-target: DynamicBatch <= 1.5

namespace
{
constexpr uint32_t kInstances = 1000;
constexpr uint32_t kInstanceStride = 144;

struct InstanceScene
{
    GpuProgramParameters program;
    InstancingProps props;
    std::vector<RenderNode> nodes;
    std::vector<Vector4f> items;
    ShaderPropertySheet material;
    Instancing::RenderLoopArgs args;
    Instancing::FillLayout layout;
    Vector4f color{0.25f, 0.5f, 0.75f, 1.0f};

    InstanceScene() : nodes(kInstances), items(kInstances)
    {
        const int cb = program.AddConstantBuffer("ZelkoInstancing_Bench", kInstanceStride * kInstances, 0, 1);
        const int s = program.AddStruct(cb, "BenchArray", 0, int(kInstanceStride), int(kInstances));
        program.AddValueParam("zelko_ObjectToWorldArray", 0, 1, 0, 4, 4, cb, s, 0, nullptr);
        program.AddValueParam("zelko_WorldToObjectArray", 64, 1, 0, 4, 4, cb, s, 0, nullptr);
        program.AddValueParam("_Color", 128, 1, 0, 1, 4, cb, s, 0, nullptr);
        const GpuProgramParameters* programs[1] = {&program};
        props.Build(programs, 1);
        material.SetVector(FastPropertyName(FastPropertyName::Make("_Color")), color, 0);
        props.materialSheet = &material;
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            Matrix4x4f& m = nodes[i].worldMatrix;
            m.SetIdentity();
            m[0] = 1.0f + float(i % 5);
            m[5] = 0.5f + float(i % 3);
            m[10] = 2.0f;
            m[12] = float(i);
            m[13] = -float(i) * 0.25f;
            BatchItem item;
            item.nodeIndex = i;
            memcpy(static_cast<void*>(&items[i]), &item, sizeof(item));
        }
        args.instanceItems = items.data();
        args.nodes = nodes.data();
        layout = Instancing::FillLayout{props.GetProperties().data(), uint32_t(props.GetProperties().size()), props.GetBlockMask()};
    }

    void FillOurs(uint8_t* out) const
    {
        void* buffers[1] = {out};
        Instancing::FillInstanceBuffers(layout, buffers, 0, kInstances, &material, args);
    }
    // The same inputs as the fill: each instance's node through its instance item, the colour
    // from a node's own custom properties when it has them, else the material's (looked up once).
    void FillAnchor(uint8_t* out) const
    {
        const FastPropertyName colorName(FastPropertyName::Make("_Color"));
        const int colorIndex = material.FindPropertyInRange(colorName, kShaderPropVector);
        const float* materialColor = material.GetValuePtr(colorIndex);
        const Vector4f* item = args.instanceItems;
        for (uint32_t i = 0; i < kInstances; ++i, out += kInstanceStride, item += args.itemStride)
        {
            const RenderNode& node = args.nodes[reinterpret_cast<const BatchItem*>(item)->nodeIndex];
            const Matrix4x4f& world = node.worldMatrix;
            memcpy(out, world.m_Data, 64);
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(world, inverse);
            memcpy(out + 64, inverse.m_Data, 64);
            const float* value = materialColor;
            if (node.customPropertyCount == 1 && node.customProperties != nullptr)
                if (const int own = node.customProperties->FindPropertyInRange(colorName, kShaderPropVector); own >= 0)
                    value = node.customProperties->GetValuePtr(own);
            memcpy(out + 128, value, 16);
        }
    }
};

void CheckSameInstances(benchmark::State& state, const InstanceScene& scene)
{
    std::vector<uint8_t> ours(kInstances * kInstanceStride, 0), anchor(kInstances * kInstanceStride, 0xFF);
    scene.FillOurs(ours.data());
    scene.FillAnchor(anchor.data());
    if (memcmp(ours.data(), anchor.data(), ours.size()) != 0)
        state.SkipWithError("the fill and the plain loop wrote different bytes");
}

void BM_InstanceFill_Ours(benchmark::State& state)
{
    InstanceScene scene;
    CheckSameInstances(state, scene);
    std::vector<uint8_t> out(kInstances * kInstanceStride);
    for (auto _ : state)
    {
        scene.FillOurs(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceFill_Ours)->Arg(0);

// The job form: four chunks, the calling thread only schedules and waits. It has no plain-loop
// counterpart (its figure is the caller's share), so its name keeps it out of the pairs.
void BM_InstanceFillJobs(benchmark::State& state)
{
    InstanceScene scene;
    CheckSameInstances(state, scene);
    std::vector<uint8_t> out(kInstances * kInstanceStride);
    double callerSeconds = 0, wallSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        JobFence fences[4];
        for (uint32_t c = 0; c < 4; ++c)
        {
            void* buffers[1] = {out.data() + size_t(c) * 250 * kInstanceStride};
            Instancing::RenderLoopArgs chunk = scene.args;
            chunk.instanceItems = scene.items.data() + c * 250;
            Instancing::ScheduleInstanceFill(scene.props, fences[c], buffers, 0, 250, chunk);
        }
        const auto scheduled = std::chrono::steady_clock::now();
        for (JobFence& fence : fences)
            SyncFence(fence);
        const auto end = std::chrono::steady_clock::now();
        callerSeconds += std::chrono::duration<double>(scheduled - start).count();
        wallSeconds += std::chrono::duration<double>(end - start).count();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["callerShare"] = wallSeconds > 0 ? callerSeconds / wallSeconds : 0;
}
BENCHMARK(BM_InstanceFillJobs)->UseRealTime();

void BM_InstanceFill_Anchor(benchmark::State& state)
{
    InstanceScene scene;
    std::vector<uint8_t> out(kInstances * kInstanceStride);
    for (auto _ : state)
    {
        scene.FillAnchor(out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InstanceFill_Anchor)->Arg(0);

constexpr uint32_t kQuads = 100;
constexpr uint32_t kQuadStride = 24;

struct QuadScene
{
    float vertices[4][6] = {{0, 0, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {0, 1, 0, 0, 0, -1}};
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::vector<Matrix4x4f> matrices;
    QuadScene() : matrices(kQuads)
    {
        for (uint32_t q = 0; q < kQuads; ++q)
        {
            matrices[q].SetIdentity();
            matrices[q][0] = 0.5f + float(q % 4) * 0.1f;
            matrices[q][12] = float(q % 10);
            matrices[q][13] = float(q / 10);
        }
    }
    const uint8_t* Source() const { return reinterpret_cast<const uint8_t*>(vertices); }
};

void BatchOurs(RecordingGfxDevice& device, const QuadScene& scene)
{
    device.BeginDynamicBatch(3, 3, kQuadStride, nullptr, int(4 * kQuads), int(6 * kQuads), 0);
    for (uint32_t q = 0; q < kQuads; ++q)
        device.AddDynamicBatchGeometry(scene.matrices[q], scene.Source(), 0, 4, scene.indices, 6, PackBatchSourceLayout(0, 0, 0, kQuadStride),
                                       kBatchSourceNormals, 0xFFFFFFFFu);
    device.EndDynamicBatch(0);
}

void BatchAnchor(RecordingGfxDevice& device, const QuadScene& scene)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.AcquireChunk16(kQuadStride, 4 * kQuads, 6 * kQuads, 0, chunk))
        return;
    uint8_t* vertices = static_cast<uint8_t*>(chunk.vertexPointer);
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexPointer);
    for (uint32_t q = 0; q < kQuads; ++q)
    {
        TransformBatchVertices(vertices + size_t(q) * 4 * kQuadStride, scene.matrices[q], 4, scene.Source(), kQuadStride, nullptr, 0, 0,
                               uint64_t(0xFFFFFFFFu) << 32 | kBatchSourceNormals);
        for (int i = 0; i < 6; ++i)
            indices[q * 6 + uint32_t(i)] = uint16_t(scene.indices[i] + q * 4);
    }
    vbo.CommitChunk(chunk, 4 * kQuads, 6 * kQuads);
    device.SetWorldMatrixAndType(identity, 0);
    vbo.SubmitChunk(chunk, nullptr, nullptr, 0);
}

void CheckSameBatch(benchmark::State& state, RecordingGfxDevice& device, const QuadScene& scene)
{
    device.ClearRecords();
    BatchOurs(device, scene);
    BatchAnchor(device, scene);
    const std::vector<RecordingGfxDevice::DynamicDraw>& draws = device.GetDynamicDraws();
    if (draws.size() != 2 || draws[0].vertices != draws[1].vertices || draws[0].indices != draws[1].indices ||
        draws[0].indices.size() != 6 * kQuads)
        state.SkipWithError("the batch and the plain loop wrote different bytes");
    device.ClearRecords();
}

template<void (*Batch)(RecordingGfxDevice&, const QuadScene&)>
void RunBatch(benchmark::State& state)
{
    RecordingGfxDevice device;
    GfxDeviceScope scope(device);
    QuadScene scene;
    CheckSameBatch(state, device, scene);
    uint32_t frame = 0;
    for (auto _ : state)
    {
        device.NewDynamicVBOFrame(++frame);
        Batch(device, scene);
        device.ClearRecords();
    }
}

void BM_DynamicBatch_Ours(benchmark::State& state)
{
    RunBatch<&BatchOurs>(state);
}
BENCHMARK(BM_DynamicBatch_Ours);

void BM_DynamicBatch_Anchor(benchmark::State& state)
{
    RunBatch<&BatchAnchor>(state);
}
BENCHMARK(BM_DynamicBatch_Anchor);
}
