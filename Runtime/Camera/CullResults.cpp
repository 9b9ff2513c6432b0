/*
 * Gathers the visible renderers that want a callback before rendering, runs those callbacks, and
 * frees what one culling allocated. ScheduleSceneCulling starts the visibility jobs and hangs a
 * chain on their fence: a setup job notes which renderer types have callbacks, block jobs pick
 * positions from the visible lists, and one combine job copies the renderers into the results and
 * frees the shared header. FinishSceneCulling waits for these fences and runs callbacks and script
 * messages on the calling thread. The jobs hold raw pointers into the results, so the results must
 * stay at one address until the fences are done.
 */
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/JobSystem/JobBatchDispatcher.h"
#include "Runtime/JobSystem/JobRanges.h"
#include "Runtime/Memory/MemoryManager.h"
#include <algorithm>
#include <new>

// Sent only to scripts of game objects that handle it, so it is one of the masked messages.
MessageDefinition kWillRenderObjectMessage("OnWillRenderObject", kMessageSendToScripts | kMessageDontSendToDisabled | kMessageMask);

namespace
{
constexpr int32_t kMinRenderersPerCallbackJob = 500;
// Also the length of Kind::blocks, so the clamp in ScheduleSceneCullingJobs is what keeps every
// block index inside that array.
constexpr int kMaxCallbackBlocks = 16;

// The callback-gathering jobs of one scene culling: written by the main thread before the jobs
// run, then the setup job writes the offsets and type flags, each block job only its own
// positions, and the combine job alone the results' lists, freeing the header.
struct SceneCullingJobHeader
{
    struct Block
    {
        int32_t start = 0;
        int32_t count = 0;
        // Places in the kind's visible list, not node indices; the combine job looks the node up
        // again through the list. Each block fills its own array, so the block jobs need no lock.
        dynamic_array<int32_t> positions{kMemTempJobAlloc};
    };
    struct Kind
    {
        RendererCullData source;
        // Points at the list inside the results instead of copying it, because its size and
        // indices are not final until the visibility jobs have run.
        const IndexList* visible = nullptr;
        Block blocks[kMaxCallbackBlocks];
        // Stays 0 for a kind without nodes: no block job is scheduled for it, so the division by
        // this count never meets 0, and the combine loop passes over it.
        int32_t blockCount = 0;
        const SceneCullingJobHeader* header = nullptr;
    };

    Kind kinds[kVisibleListCount];
    int32_t prefixOffsets[kVisibleListCount] = {};
    int32_t kindCount = kVisibleListCount;
    CullResults* results = nullptr;
    bool typeFlags[kRendererTypeCount] = {};
    // Whether any type flag is set: without one, the gathering reads the scene nodes alone and
    // not the renderers, which lie all over memory.
    bool anyTypeFlag = false;
};

bool WantsCallback(const SceneCullingJobHeader& header, const SceneNode& node)
{
    if ((node.flags & SceneNode::kHandlesWillRenderObject) != 0)
        return true;
    if (!header.anyTypeFlag)
        return false;
    const uint32_t type = node.renderer != nullptr ? uint32_t(node.renderer->GetRendererType()) : kRendererTypeCount;
    return type < kRendererTypeCount && header.typeFlags[type];
}

// One block of a kind: its range of the kind's visible list, cut when the block runs (the list's
// size is known only after the scene visibility) into as many ranges as blocks were scheduled.
void GatherCallbackBlock(void* userData, unsigned blockIndex)
{
    SceneCullingJobHeader::Kind& kind = *static_cast<SceneCullingJobHeader::Kind*>(userData);
    SceneCullingJobHeader::Block& block = kind.blocks[blockIndex];
    const int32_t visibleCount = kind.visible->size;
    // Rounded up so the blocks cover the whole list; the clamps then shorten or empty the last
    // ones. With 5 visible nodes and 4 blocks each share is 2, the starts are 0, 2, 4 and 5, and
    // the counts 2, 2, 1 and 0.
    const int32_t perBlock = (visibleCount + kind.blockCount - 1) / kind.blockCount;
    block.start = std::min(visibleCount, int32_t(blockIndex) * perBlock);
    block.count = std::min(visibleCount - block.start, perBlock);
    const int32_t* indices = kind.visible->indices;
    for (int32_t i = block.start; i < block.start + block.count; ++i)
        if (WantsCallback(*kind.header, kind.source.nodes[indices[i]]))
            block.positions.push_back(i);
}

void CombineCallbackBlocks(void* userData)
{
    SceneCullingJobHeader* header = static_cast<SceneCullingJobHeader*>(userData);
    CullResults& results = *header->results;
    // Kinds, blocks and positions are walked in ascending order, so the gathered renderers keep
    // the order of the visible lists however the block jobs were interleaved.
    for (const SceneCullingJobHeader::Kind& kind : header->kinds)
        for (int32_t b = 0; b < kind.blockCount; ++b)
            for (int32_t position : kind.blocks[b].positions)
            {
                const SceneNode& node = kind.source.nodes[kind.visible->indices[position]];
                BaseRenderer* renderer = node.renderer;
                if ((node.flags & SceneNode::kHandlesWillRenderObject) != 0)
                    results.willRenderObjectRenderers.push_back(renderer);
                // Tested apart from the node flag, so a renderer that has the flag and is of a
                // type with callbacks lands in both lists.
                const uint32_t type = uint32_t(renderer->GetRendererType());
                if (type < kRendererTypeCount && header->typeFlags[type])
                    results.willRenderRenderersPerType[type].push_back(renderer);
            }
    // The header was built with placement new, so its destructor is called by hand to release the
    // blocks' arrays before the memory goes. Nothing may use the header after this, which is why
    // this job depends on all the others.
    header->~SceneCullingJobHeader();
    ZELKO_FREE(kMemTempJobAlloc, header);
}

// After the scene visibility: the kinds' prefix offsets and the per-type flags.
void SetupCallbackJobs(void* userData)
{
    SceneCullingJobHeader* header = static_cast<SceneCullingJobHeader*>(userData);
    int32_t offset = 0;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
    {
        header->prefixOffsets[kind] = offset;
        offset += header->kinds[kind].visible->size;
    }
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        // Sampled once per culling, so the block jobs and the combine job agree on the types; a
        // callback registered after this point is not seen until the next culling.
        header->typeFlags[type] = !GetGlobalCallbacks().rendererTypeCallbacks[type].IsEmpty();
        header->anyTypeFlag = header->anyTypeFlag || header->typeFlags[type];
    }
}
}

void CameraViewData::FromCamera(CameraViewData& data, const Camera& camera, const Matrix4x4f& view)
{
    data.cameraType = 0;
    data.viewMatrix = view;
    // Comes from the camera itself and not from the view argument, so the two matrices differ when
    // the caller passes another view.
    data.worldToCamera = camera.GetWorldToCameraMatrix();
    data.cullingMatrix = camera.GetWorldToClipMatrix();
    data.velocity = camera.GetVelocity();
    data.farPlaneWidth = camera.GetFarPlaneWidth();
    data.farClip = camera.GetFar();
    data.orthographic = camera.GetOrthographic();
}

CullResults::CullResults()
{
    for (dynamic_array<BaseRenderer*>& list : willRenderRenderersPerType)
        list.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // Must come first: jobs still running write into the lists freed below, and the shadow records
    // are themselves appended by a job.
    SyncFences();
    if (sharedRendererScene != nullptr)
        sharedRendererScene->Release();
    visibleLights.ReleaseLights();
    for (IndexList& list : visibleRenderers.visible)
        if (list.indices != nullptr)
            ZELKO_FREE(kMemTempJobAlloc, list.indices);
    for (LightShadowCasterCulling& record : shadowCasterCullings)
        for (IndexList& list : record.casterLists)
            if (list.indices != nullptr)
                ZELKO_FREE(kMemTempJobAlloc, list.indices);
    if (shadowCullData != nullptr)
    {
        shadowCullData->~ShadowCullData();
        ZELKO_FREE(kMemTempJobAlloc, shadowCullData);
    }
    if (occlusionVisibility != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, occlusionVisibility);
}

void CullResults::SyncFences()
{
    SyncFence(sceneVisibilityFence);
    SyncFence(cullingCallbacksFence);
    SyncFence(lightCullingFence);
    SyncFence(shadowCasterCullingFence);
    // The records are appended by the job behind the fence just waited for, so walking them
    // earlier could miss some or race with the append.
    for (LightShadowCasterCulling& record : shadowCasterCullings)
        SyncFence(record.fence);
    SyncFence(reflectionProbeCullingFence);
    SyncFence(shadowCullDataFence);
}

void CullResults::ReserveVisibleList(int kind, int32_t count)
{
    IndexList& list = visibleRenderers.visible[kind];
    // The old indices are dropped, never copied. A list with room for 100 keeps its buffer for a
    // request of 60 and gets a new one for 150.
    list.size = 0;
    if (count <= list.reservedSize)
        return;
    if (list.indices != nullptr)
        ZELKO_FREE(kMemTempJobAlloc, list.indices);
    list.indices = static_cast<int32_t*>(ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * size_t(count), 16));
    list.reservedSize = count;
}

int32_t CullResults::GetVisibleCount() const
{
    int32_t total = 0;
    for (const IndexList& list : visibleRenderers.visible)
        total += list.size;
    return total;
}

SharedRendererScene* CullResults::GetSharedRendererScene()
{
    if (sharedRendererScene == nullptr)
        sharedRendererScene = BuildSharedRendererScene(*this);
    return sharedRendererScene;
}

void ScheduleSceneCullingJobs(CullResults& results)
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SceneCullingJobHeader), 16);
    SceneCullingJobHeader* header = new (memory) SceneCullingJobHeader();
    header->results = &results;
    JobBatchDispatcher dispatcher(kScheduleJobsDefault, -1);
    JobFence setupFence;
    dispatcher.ScheduleJobDepends(setupFence, &SetupCallbackJobs, header, results.sceneVisibilityFence);
    JobFence kindFences[kVisibleListCount];
    int fenceCount = 0;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
    {
        SceneCullingJobHeader::Kind& record = header->kinds[kind];
        record.source = results.cullingContext.renderers[kind];
        record.visible = &results.visibleRenderers.visible[kind];
        record.header = header;
        // The blocks are sized by the kind's nodes, the most that can be visible.
        if (record.source.rendererCount <= 0)
            continue;
        record.blockCount = CalculateJobCountForItems(record.source.rendererCount, kMinRenderersPerCallbackJob);
        record.blockCount = std::clamp(record.blockCount, 1, kMaxCallbackBlocks);
        dispatcher.ScheduleJobForEachDepends(kindFences[fenceCount++], &GatherCallbackBlock, &record, record.blockCount, nullptr, setupFence);
    }
    // With no kind to gather, the combine job still runs, straight after the setup job, because it
    // is the one that frees the header.
    JobFence gathered = setupFence;
    if (fenceCount > 0)
        dispatcher.CombineDependencies(gathered, kindFences, fenceCount);
    dispatcher.ScheduleJobDepends(results.cullingCallbacksFence, &CombineCallbackBlocks, header, gathered);
}

void ScheduleSceneCulling(SceneCullingParameters& parameters, CullResults& results)
{
    ScheduleSceneCullingListJobs(results.cullingContext, results.sceneVisibilityFence, results.visibleRenderers, parameters);
    ScheduleSceneCullingJobs(results);
}

void FinishSceneCulling(CullResults& results)
{
    SyncFence(results.sceneVisibilityFence);
    if (!results.reflectionProbeCandidates.empty())
    {
        SyncFence(results.reflectionProbeCullingFence);
        if (ReflectionProbes* probes = ReflectionProbes::Get())
            ReflectionProbes::BuildVisibleProbes(results, probes->GetProbeData(), results.reflectionProbeCandidates.data(),
                                                 int32_t(results.reflectionProbeCandidates.size()), results.reflectionProbeVisibleIndices.data(),
                                                 results.reflectionProbeVisibleCount);
    }
    // The gathering jobs read each visible renderer's type from its flags word, which the
    // culling-finished callbacks write (the visible bit): they finish first.
    SyncFence(results.cullingCallbacksFence);
    GetGlobalCallbacks().cullingDone.Invoke(&results.visibleRenderers);

    if (!results.willRenderObjectRenderers.empty())
    {
        RendererScene& scene = GetRendererScene();
        // Stays set for the whole message loop, where scripts run while raw renderer pointers are
        // being walked; any exit added to the loop has to reach the reset below.
        scene.SetPreventAddRemove(true);
        for (BaseRenderer* base : results.willRenderObjectRenderers)
        {
            Renderer* renderer = dynamic_cast<Renderer*>(base);
            if (renderer == nullptr || renderer->GetGameObjectPtr() == nullptr)
                continue;
            MessageData none;
            renderer->GetGameObject().SendMessage(kWillRenderObjectMessage, none);
        }
        scene.SetPreventAddRemove(false);
    }
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->UpdateAll(GetRendererScene());
}
