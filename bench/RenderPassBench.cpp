// DepthPassFill: the camera's depth pass for 5,000 nodes over the recording device, its entries
// filled from the scene (queue, subshader and caster-pass tests, the sort key from each node's
// bounds in view space), sorted by the sort job and split into drawing jobs, against a plain loop
// that computes the same keys from the same node fields into a std::vector and std::sorts it. The
// device takes the jobs and draws nothing, so both sides do the same work: fill, sort, split.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/SerializedShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tests/Support/RuntimeShaderFactory.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <vector>

namespace
{
constexpr int kNodes = 5000;

// The recording device that waits for the sort and leaves the drawing jobs out.
class FillOnlyDevice : public RecordingGfxDevice
{
public:
    void ExecuteAsyncJobs(int count, GfxAsyncJobFunc, GfxDeviceAsyncCommand::ArgScratch* const*, const GfxDeviceAsyncCommand::Arg*,
                          const JobFence& dependsOn) override
    {
        WaitForFence(dependsOn);
        jobs += count;
    }
    int jobs = 0;
};

struct DepthPassScene
{
    Shader* shader = nullptr;
    SharedMaterialData* material = nullptr;
    SharedRendererScene* scene = nullptr;
    RenderNodeMaterial slot{};

    DepthPassScene()
    {
        shader = CreateObject<Shader>();
        shader->SetName("Bench/Depth caster");
        SerializedShader& form = *shader->GetParsedForm();
        FillShaderFormWithPasses(form, "Bench/Depth caster", 2, {});
        form.m_SubShaders[0].m_Passes[1].m_State.m_Tags.tags[GetShaderTagID("LIGHTMODE")] = GetShaderTagID("SHADOWCASTER");
        BuildRuntimeModel(*shader);
        material = ZELKO_NEW(SharedMaterialData, kMemShader)(kMemShader);
        material->shader = shader;
        material->owningMaterial = 1234;
        slot = RenderNodeMaterial{material, -1};
        scene = ZELKO_NEW(SharedRendererScene, kMemTempJobAlloc)(kMemTempJobAlloc);
        uint32_t seed = 0x9E3779B9u;
        for (int i = 0; i < kNodes; ++i)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            RenderNode node;
            node.worldAABB = AABB(Vector3f(float(seed % 97), float(seed % 13), 1.0f + float(seed % 1000) * 0.1f), Vector3f(0.5f, 0.5f, 0.5f));
            node.meshHandle = seed % 64;
            node.firstSubMesh = uint16_t(seed % 3);
            node.materials = &slot;
            node.materialCount = 1;
            scene->renderNodes.AppendNode(node);
        }
        scene->renderNodes.SetPreparedNodeCount(scene->renderNodes.GetSize());
    }
    ~DepthPassScene()
    {
        scene->Release();
        material->Release();
        DestroyObjectImmediately(shader);
    }
};

void BM_DepthPassFill_Ours(benchmark::State& state)
{
    FillOnlyDevice device;
    GfxDeviceScope scope(device);
    DepthPassScene input;
    ShaderContext context;
    for (auto _ : state)
        RenderDepthPassForScene(input.scene, ReplacementShaderRecord(), false, context);
    if (device.jobs != int(state.iterations()))
        state.SkipWithError("the depth pass did not reach the device once a run");
}

void BM_DepthPassFill_Anchor(benchmark::State& state)
{
    DepthPassScene input;
    const Matrix4x4f view = Matrix4x4f::identity;
    const RenderNode* nodes = input.scene->renderNodes.GetNodes();
    const int subShader = input.shader->GetActiveSubShaderIndex();
    for (auto _ : state)
    {
        std::vector<DepthPassEntry> entries;
        entries.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            const RenderNode& node = nodes[i];
            const Vector3f c = node.worldAABB.m_Center;
            const float z = view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
            entries.push_back(DepthPassEntry{MakeDrawSortKey(node, input.material->owningMaterial, z, subShader), uint32_t(i), subShader, input.shader, 0});
        }
        std::sort(entries.begin(), entries.end(), DepthEntryOrder());
        benchmark::DoNotOptimize(entries.data());
    }
}
}

BENCHMARK(BM_DepthPassFill_Ours);
BENCHMARK(BM_DepthPassFill_Anchor);
// ratio-target: DepthPassFill <= 1.5
