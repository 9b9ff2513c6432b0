// The per-draw cost of a mesh draw's buffers: PrepareMeshDrawBuffers for an uploaded three-stream
// mesh (positions, texture coordinates and a skin in streams 0-2) whose declaration is cached,
// against a hand-written fill of the same MeshBuffers and DrawBuffersRange that reads the same
// records and takes the declaration from a plain 16-entry array by the same key. Neither may
// allocate.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"

namespace
{
// A device that answers every declaration request with one fixed declaration, so the format's
// cache fills on the first draw.
class DeclaringDevice : public NullGfxDevice
{
public:
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override { return reinterpret_cast<VertexDeclaration*>(&m_Declaration); }

private:
    uint64_t m_Declaration = 0;
};

constexpr uint32_t kRequested = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0) | (1u << kShaderChannelBlendWeight) |
                                (1u << kShaderChannelBlendIndices);

struct Scene
{
    DeclaringDevice device;
    Mesh* mesh = nullptr;
    MeshRenderingData node;
    VertexDeclaration* declarations[16] = {};

    Scene()
    {
        SetGfxDevice(&device);
        mesh = CreateObject<Mesh>();
        const uint32_t count = 24;
        mesh->ResizeVertices(count, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0));
        std::vector<BoneWeights4> weights(count, BoneWeights4{{1, 0, 0, 0}, {0, 0, 0, 0}});
        mesh->SetBoneWeights(weights.data(), count);
        std::vector<uint32_t> indices;
        for (uint32_t i = 0; i + 2 < count; ++i)
            indices.insert(indices.end(), {i, i + 1, i + 2});
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0, 0);
        mesh->UploadToDevice();
        MeshRenderingData::Init(node, *mesh, nullptr, 1, nullptr, nullptr);
        MeshVertexFormat* format = mesh->GetSharedMeshRenderingData().GetVertexFormat();
        const int key = MeshVertexFormat::GetDeclarationKey(kRequested, format->GetAvailableChannels());
        declarations[key] = format->GetVertexDeclaration(device, kRequested);
    }
    ~Scene()
    {
        node.Release();
        DeleteObject(mesh);
        SetGfxDevice(nullptr);
    }
};

Scene* s_Scene = nullptr;

Scene& TheScene()
{
    return *s_Scene;
}

void ReportAllocations(benchmark::State& state, uint64_t allocations)
{
    state.counters["allocations"] = double(allocations);
    if (allocations != 0)
        state.SkipWithError("a draw allocated");
}
}

// ratio-target: PrepareMeshDrawBuffers <= 1.5
void BM_PrepareMeshDrawBuffers_Ours(benchmark::State& state)
{
    Scene& scene = TheScene();
    MeshBuffers buffers;
    DrawBuffersRange range;
    StartCountingAllocations();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PrepareMeshDrawBuffers(buffers, range, scene.device, scene.node, kRequested, 0, 0));
        benchmark::DoNotOptimize(buffers);
        benchmark::DoNotOptimize(range);
    }
    ReportAllocations(state, StopCountingAllocations());
}
BENCHMARK(BM_PrepareMeshDrawBuffers_Ours);

// The same fill by hand, a function of its own as a draw callback calls one.
[[gnu::noinline]] void FillByHand(const Scene& scene, MeshBuffers& buffers, DrawBuffersRange& range)
{
    const MeshRenderingData& node = scene.node;
    const SharedMeshRenderingData& rendering = *node.sharedRenderingData;
    const SharedMeshData& shared = *node.sharedMeshData;
    buffers.indexBuffer = rendering.GetIndexBuffer();
    buffers.streamCount = 0;
    for (int s = 0; s < 4 && rendering.GetStream(s).buffer != nullptr; ++s)
        buffers.streams[buffers.streamCount++] = rendering.GetStream(s);
    const int key = MeshVertexFormat::GetDeclarationKey(kRequested, shared.GetChannelMask());
    buffers.vertexDecl = scene.declarations[key];
    const SubMesh& subMesh = shared.m_SubMeshes[0];
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    range.instanceCount = 0;
}

void BM_PrepareMeshDrawBuffers_Anchor(benchmark::State& state)
{
    Scene& scene = TheScene();
    MeshBuffers buffers;
    DrawBuffersRange range;
    StartCountingAllocations();
    for (auto _ : state)
    {
        FillByHand(scene, buffers, range);
        benchmark::DoNotOptimize(buffers);
        benchmark::DoNotOptimize(range);
    }
    ReportAllocations(state, StopCountingAllocations());
}
BENCHMARK(BM_PrepareMeshDrawBuffers_Anchor);

int main(int argc, char** argv)
{
    EngineScope engine;
    {
        Scene scene;
        s_Scene = &scene;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        s_Scene = nullptr;
    }
    return 0;
}
