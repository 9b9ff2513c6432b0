/*
 * Draws the depth of a scene or object list through shadow-caster passes, or redraws it with a
 * replacement shader. Both paths run alike: the calling thread tests node and material pairs and
 * appends the accepted ones as entries, then a shared tail schedules a sort of them, splits the
 * range between device jobs, waits and drops its references. The pass object is the state the jobs
 * share, while each job has its own scratch with a copied shader context. Entries refer to nodes
 * by index, so the scene's node array must not be reordered until the drawing jobs are done.
 */
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include <algorithm>
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerDrawStateCaches.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tessik/IntShader.h"
#include "Runtime/Shaders/Tessik/ShaderTagMap.h"
#include "Runtime/Shaders/Tessik/SubShader.h"
#include "Runtime/Shaders/ShaderReplacement.h"
#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"

namespace
{
// The highest render queue a depth entry may have; 2500 itself still passes the test.
constexpr int32_t kDepthPassLastQueue = 2500;
// Value of the two-bit cast-shadows field whose nodes the scene walk of the depth pass skips.
constexpr uint32_t kDepthPassShadowsOnlyMode = 3;
constexpr int32_t kDepthPassLightType = 1;
constexpr int32_t kDepthPassShadowType = 1;
// Entries one drawing job takes before a second one is worth making.
constexpr int32_t kDepthPassEntriesPerJob = 256;

// The shadow-caster pass an entry draws with, with its index in the subshader.
Tessik::Pass* DepthEntryCasterPass(const DepthPassEntry& entry, int& passIndex)
{
    return entry.shader != nullptr ? entry.shader->GetShadowCasterPass(entry.subShader, passIndex) : nullptr;
}

// What decides whether consecutive entries share one bind: material, shader, pass and the state
// word (subshader in bits 0-14, odd negative scale in bit 15, fading in bit 16).
struct DepthPassDrawState
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const Tessik::Pass* pass = nullptr;
    // Real words use bits 0 to 16 and are never negative, so -1 matches no entry and the first one
    // drawn always binds.
    int32_t word = -1;

    bool operator==(const DepthPassDrawState& other) const
    {
        return material == other.material && shader == other.shader && pass == other.pass && word == other.word;
    }
};

// Materials beyond the node's last submesh draw that last submesh again. With firstSubMesh 2 and
// subMeshCount 3, material 1 gives submesh 3 and material 5 gives 4. A count of 0 turns the clamp
// off.
int32_t DepthEntrySubMesh(const RenderNode& node, int32_t materialIndex)
{
    if (node.subMeshCount != 0 && materialIndex >= int32_t(node.subMeshCount))
        return int32_t(node.firstSubMesh) + int32_t(node.subMeshCount) - 1;
    return int32_t(node.firstSubMesh) + materialIndex;
}

// The current camera's view matrix, or the one set on the device when there is no render manager
// or no current camera.
Matrix4x4f DepthPassCameraView()
{
    if (const RenderManager* manager = GetRenderManagerPtr())
        if (const Camera* camera = manager->GetCurrentCamera())
            return camera->GetWorldToCameraMatrix();
    return GetGfxDevice().GetViewMatrix();
}

// A list names the nodes of its own scene; an object that names no node and material of this
// scene is left out.
bool ListObjectInScene(const RenderLoopObject& object, const SharedRendererScene& scene)
{
    // The index test has to come first, since the second half reads the node array at that index.
    return object.nodeIndex < uint32_t(scene.renderNodes.GetSize()) &&
           object.GetMaterialIndex() < scene.renderNodes.GetNodes()[object.nodeIndex].materialCount;
}

// Row 2 of the view: the bounds centre's view-space z.
float ViewSpaceZ(const Matrix4x4f& view, const RenderNode& node)
{
    // With row 2 as (0, 0, -1, 5) and a centre of (1, 2, 8) the result is -8 + 5 = -3.
    const Vector3f center = node.worldAABB.m_Center;
    return view.Get(2, 0) * center.x + view.Get(2, 1) * center.y + view.Get(2, 2) * center.z + view.Get(2, 3);
}

// Returns a pass with no entries that owns one reference on the scene. The caller must hand it to
// RenderDepthPass, which gives up the creator's reference; dropping the pointer instead would leak
// both the pass and the scene reference.
DepthPass* CreateDepthPass(SharedRendererScene* scene, bool noBatching)
{
    DepthPass* pass = ZELKO_NEW_ALIGNED(DepthPass, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    scene->AddRef();
    pass->scene = scene;
    pass->viewMatrix = DepthPassCameraView();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the projection falls back to 1.
    pass->shadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    const BuildSettings* build = FindBuildSettings();
    // Dynamic batching needs the build setting, and the caller can veto it; with no build settings
    // it stays off.
    pass->dynamicBatching = build != nullptr && build->enableDynamicBatching && !noBatching;
    pass->secondBatcherFlag = true;
    return pass;
}

// Same ownership as CreateDepthPass: RenderReplacementPass consumes the result.
ReplacementPass* CreateReplacementPass(SharedRendererScene* scene)
{
    ReplacementPass* pass = ZELKO_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    scene->AddRef();
    pass->scene = scene;
    pass->viewMatrix = DepthPassCameraView();
    const BuildSettings* build = FindBuildSettings();
    pass->dynamicBatching = build != nullptr && build->enableDynamicBatching;
    return pass;
}
}

template<class Entry>
ScenePassArg<Entry>::~ScenePassArg()
{
    // The drawing jobs are done with the entries once the device returned from them; the sort
    // job's fence is reset by then, but a pass dropped before execution still waits for it.
    SyncFence(sortFence);
    // Gives back the reference taken when the pass was created; a pass that never got a scene has
    // none to return.
    if (scene != nullptr)
        scene->Release();
}

// The destructor body is defined in this source file, so both entry types are instantiated here
// for other files to link against.
template class ScenePassArg<DepthPassEntry>;
template class ScenePassArg<ReplacementPassEntry>;

// Appends one entry, or silently nothing when a test fails. Neither index is checked here: the
// scene walk stays within the counts by its loops, and the list path filters with
// ListObjectInScene first.
void AddDepthPassObject(DepthPass& pass, uint32_t nodeIndex, int32_t materialIndex, const ReplacementShaderRecord& replacement, float sortValue)
{
    const RenderNode& node = pass.scene->renderNodes.GetNodes()[nodeIndex];
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    const SharedMaterialData* material = slot.sharedData;
    if (material == nullptr || material->shader == nullptr)
        return;
    // A queue set on the material slot wins; a negative one means unset, and the queue comes from
    // the material's own shader even when a replacement draws it.
    const int32_t queue = slot.renderQueue >= 0 ? slot.renderQueue : GetSubShaderRenderQueue(*material->shader, -1);
    if (queue > kDepthPassLastQueue)
        return;
    const int subShader = FindSubShaderForReplacement(material->shader, replacement.shader, replacement.tag, material);
    if (subShader < 0)
        return;
    // The subshader index is used with this shader from here on: the replacement if there is one,
    // else the material's own.
    Shader* shader = replacement.shader != nullptr ? replacement.shader : material->shader;
    int passIndex = 0;
    // Tested now so that objects without a caster pass cost no sorting or job time. The job looks
    // the pass up again, so the index found here is dropped.
    if (shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
        return;
    pass.entries.push_back(DepthPassEntry{MakeDrawSortKey(node, material->owningMaterial, sortValue, subShader), nodeIndex, subShader, shader, materialIndex});
}

void RenderDepthPassForScene(SharedRendererScene* scene, const ReplacementShaderRecord& replacement, bool noBatching, ShaderContext& context)
{
    if (scene == nullptr || scene->renderNodes.GetSize() == 0)
        return;
    DepthPass* pass = CreateDepthPass(scene, noBatching);
    const RenderNodeQueue& queue = scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    const int32_t nodeCount = queue.GetSize();
    // One slot per node is a first guess; nodes with several materials can make the array grow.
    pass->entries.reserve(size_t(nodeCount));
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        if (((node.rendererFlags >> BaseRenderer::kCastShadowsShift) & 3u) == kDepthPassShadowsOnlyMode)
            continue;
        // One depth per node, shared by the entries of all its materials.
        const float viewZ = ViewSpaceZ(pass->viewMatrix, node);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddDepthPassObject(*pass, uint32_t(i), j, replacement, viewZ);
    }
    RenderDepthPass(pass, context);
}

void RenderDepthPassForList(const dynamic_array<RenderLoopObject>& objects, SharedRendererScene* scene,
                            const ReplacementShaderRecord& replacement, bool noBatching, ShaderContext& context)
{
    if (objects.empty() || scene == nullptr)
        return;
    DepthPass* pass = CreateDepthPass(scene, noBatching);
    pass->entries.reserve(objects.size());
    // Sorts by the distance stored in the list instead of a view depth. Objects that do not fit
    // this scene are left out, because AddDepthPassObject indexes the nodes unchecked.
    for (const RenderLoopObject& object : objects)
        if (ListObjectInScene(object, *scene))
            AddDepthPassObject(*pass, object.nodeIndex, object.GetMaterialIndex(), replacement, object.sortDistance);
    RenderDepthPass(pass, context);
}

// Unlike the depth pass there is no queue limit and no need for a caster pass: a subshader
// matching the tag is enough. The indices must already be in range.
void AddReplacementPassObject(ReplacementPass& pass, uint32_t nodeIndex, int32_t materialIndex, const ReplacementShaderRecord& replacement,
                              float sortValue)
{
    const RenderNode& node = pass.scene->renderNodes.GetNodes()[nodeIndex];
    const SharedMaterialData* material = node.materials[materialIndex].sharedData;
    if (material == nullptr || replacement.shader == nullptr)
        return;
    const int subShader = FindSubShaderForReplacement(material->shader, replacement.shader, replacement.tag, material);
    if (subShader < 0)
        return;
    // The node's fade and sorting values are copied into the entry, and the job later takes the
    // fade from this copy.
    pass.entries.push_back(ReplacementPassEntry{MakeDrawSortKey(node, material->owningMaterial, sortValue, subShader), nodeIndex, subShader,
                                                replacement.shader, materialIndex, node.lodFade, int32_t(node.sortKey), node.sortingGroupWord,
                                                node.priority});
}

void RenderReplacementPassForScene(SharedRendererScene* scene, Shader* replacementShader, const char* tagName, ShaderContext& context)
{
    if (scene == nullptr || replacementShader == nullptr || scene->renderNodes.GetSize() == 0)
        return;
    // The tag name is resolved to its id once, before the loop.
    const ReplacementShaderRecord replacement{replacementShader, GetShaderTagID(tagName).id};
    ReplacementPass* pass = CreateReplacementPass(scene);
    const RenderNodeQueue& queue = scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    const int32_t nodeCount = queue.GetSize();
    pass->entries.reserve(size_t(nodeCount));
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        if (node.materialCount <= 0)
            continue;
        const float viewZ = ViewSpaceZ(pass->viewMatrix, node);
        for (int32_t j = 0; j < node.materialCount; ++j)
            AddReplacementPassObject(*pass, uint32_t(i), j, replacement, viewZ);
    }
    RenderReplacementPass(pass, context);
}

void RenderReplacementPassForList(const dynamic_array<RenderLoopObject>& objects, SharedRendererScene* scene,
                                  const ReplacementShaderRecord& replacement, ShaderContext& context)
{
    if (objects.empty() || scene == nullptr || replacement.shader == nullptr)
        return;
    ReplacementPass* pass = CreateReplacementPass(scene);
    pass->entries.reserve(objects.size());
    for (const RenderLoopObject& object : objects)
        if (ListObjectInScene(object, *scene))
            AddReplacementPassObject(*pass, object.nodeIndex, object.GetMaterialIndex(), replacement, object.sortDistance);
    RenderReplacementPass(pass, context);
}

// Divides the entries into consecutive ranges and returns how many. With 1000 entries and a limit
// of 3, 1000 / 256 + 1 = 4 is cut to 3 jobs of 333, 333 and 334: the last takes the remainder, so
// no entry is lost. With 600 entries and a limit of 8 there are 3 jobs of 200. No entries give one
// job with an empty range.
int32_t SplitPassEntries(int32_t entryCount, int32_t deviceJobLimit, dynamic_array<int32_t>& firsts, dynamic_array<int32_t>& counts)
{
    // A device answering no job still gets one: the entries are divided by the count.
    const int32_t jobs = std::max(1, std::min(deviceJobLimit, entryCount / kDepthPassEntriesPerJob + 1));
    const int32_t perJob = entryCount / jobs;
    firsts.resize_uninitialized(size_t(jobs));
    counts.resize_uninitialized(size_t(jobs));
    for (int32_t i = 0; i < jobs; ++i)
    {
        firsts[size_t(i)] = i * perJob;
        counts[size_t(i)] = i + 1 == jobs ? entryCount - firsts[size_t(i)] : perJob;
    }
    return jobs;
}

namespace
{
// Steps shared by both passes once filled: the sort job, the drawing jobs over the split entries,
// and the release of the scratch objects and of the caller's reference.
template<class Pass, class Order>
void ExecuteDepthOrReplacementPass(Pass* pass, const Order& order, GfxAsyncJobFunc job, ShaderContext& context)
{
    // The sort job works on these raw pointers, so nothing may be added to the entries from here
    // on; a reallocation would leave it writing to freed memory.
    auto* first = pass->entries.data();
    ScheduleSortRenderLoopEntries(pass->sortFence, first, first + pass->entries.size(), order);
    GfxDevice& device = GetGfxDevice();
    const int32_t count = int32_t(pass->entries.size());
    dynamic_array<int32_t> firsts(kMemTempAlloc), counts(kMemTempAlloc);
    // The split needs just the count, so it can run while the sort is still in progress.
    const int32_t jobs = SplitPassEntries(count, device.GetParallelRenderJobCount(count), firsts, counts);
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    for (int32_t i = 0; i < jobs; ++i)
    {
        DepthOrReplacementPassScratch* scratch = ZELKO_NEW(DepthOrReplacementPassScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
        // Each job switches keywords while it draws, so it gets its own copy of the context; the
        // caller's stays unchanged.
        scratch->shaderContext.CopyFrom(context);
        scratch->firstEntry = firsts[size_t(i)];
        scratch->entryCount = counts[size_t(i)];
        scratches.push_back(scratch);
    }
    // The sort fence goes along with the jobs because their ranges mean positions in sorted order.
    device.ExecuteAsyncJobs(jobs, job, scratches.data(), pass, pass->sortFence);
    SyncFence(pass->sortFence);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
    // Gives up the creator's reference, so callers must not touch the pass after this returns.
    pass->Release();
}
}

void RenderDepthPass(DepthPass* pass, ShaderContext& context)
{
    ExecuteDepthOrReplacementPass(pass, DepthEntryOrder(), &RunDepthPassJob, context);
}

void RenderReplacementPass(ReplacementPass* pass, ShaderContext& context)
{
    ExecuteDepthOrReplacementPass(pass, ReplacementEntryOrder(), &RunReplacementPassJob, context);
}

// Draws one range of the sorted entries. Consecutive entries with equal draw state share one bind
// and collect in the batch; a change of state, or a draw the batch cannot take, flushes it and
// binds anew.
void RunDepthPassJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(scratchBase);
    const DepthPass& pass = *static_cast<const DepthPass*>(argBase);
    if (scratch.device == nullptr || pass.scene == nullptr)
        return;
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = pass.scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& context = scratch.shaderContext;

    BatchRenderer batch(&scratch, queue, pass.dynamicBatching, pass.secondBatcherFlag, false);
    LODFadeCache lodFade;
    lodFade.Init(PerDrawStateTargetOf(batch));
    DepthPassDrawState previous;

    device.SetViewMatrix(pass.viewMatrix);
    int biasIndex = -1;
    // Caster passes can offset their output by the light's bias. This depth is wanted without an
    // offset, so the value is zeroed when the built-in tables know the name.
    if (FindBuiltinVector("zelko_LightShadowBias", biasIndex))
        device.GetBuiltinParamValues().vectors[biasIndex] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    // Selects the shadow variants of the caster passes; the keywords are cleared again after the
    // loop.
    SetShadowKeywords(context.m_Keywords, kDepthPassLightType, kDepthPassShadowType, pass.shadowProjection, false, false);
    const int lodFadeKeyword = GetShaderKeywordIndex("LOD_FADE_CROSSFADE");

    const int32_t end = scratch.firstEntry + scratch.entryCount;
    for (int32_t e = scratch.firstEntry; e < end; ++e)
    {
        const DepthPassEntry& entry = pass.entries[size_t(e)];
        const RenderNode& node = nodes[entry.nodeIndex];
        int passIndex = 0;
        Tessik::Pass* casterPass = DepthEntryCasterPass(entry, passIndex);
        const SharedMaterialData* material = node.materials[entry.materialIndex].sharedData;
        // A skipped entry leaves the previous state alone, so the next one can still join the open
        // batch.
        if (casterPass == nullptr || material == nullptr)
            continue;
        const int32_t subMesh = DepthEntrySubMesh(node, entry.materialIndex);
        DepthPassDrawState state;
        state.material = material;
        state.shader = entry.shader;
        state.pass = casterPass;
        // Subshader 5 with odd negative scale and a fade above 0 gives 5 + 32768 + 65536 = 98309.
        // The fade amount itself is not part of the word, just whether there is one.
        state.word = (entry.subShader & 0x7FFF) | (((node.transformType >> 2) & 1) << 15) | ((node.lodFade > 0.0f ? 1 : 0) << 16);
        lodFade.Set(node.lodFade);
        const bool sameState = state == previous;
        // The batch is asked only when the state is unchanged, since a new state forces a bind
        // anyway.
        if (!sameState || batch.BreaksBatch(entry.nodeIndex, subMesh))
        {
            // The pending draws belong to the old bind, so they must go out before the keyword,
            // the scale sign and the pass change.
            batch.Flush();
            previous = state;
            // The keyword has to be settled before the bind below, which is given this context.
            if ((state.word >> 16) & 1)
                context.m_Keywords.Enable(lodFadeKeyword);
            else
                context.m_Keywords.Disable(lodFadeKeyword);
            SetOddNegativeScaleSign(batch, ((state.word >> 15) & 1) != 0);
            batch.Bind(PassBind(context, *material, *casterPass, entry.shader, passIndex, node.typeFlags[0]));
        }
        batch.AddDraw(entry.nodeIndex, subMesh);
    }
    // Sends the draws still collected after the last entry; without it the end of the range would
    // be missing.
    batch.Flush();
    ClearShadowKeywords(context.m_Keywords);
    context.m_Keywords.Disable(lodFadeKeyword);
}

// Draws one range with the replacement subshader. Where the depth job compares states to share a
// bind, this one binds for every pass of every entry, and the bind itself names the node and
// submesh to draw.
void RunReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    DepthOrReplacementPassScratch& scratch = *static_cast<DepthOrReplacementPassScratch*>(scratchBase);
    const ReplacementPass& pass = *static_cast<const ReplacementPass*>(argBase);
    if (scratch.device == nullptr || pass.scene == nullptr)
        return;
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = pass.scene->renderNodes;
    const RenderNode* nodes = queue.GetNodes();
    ShaderContext& context = scratch.shaderContext;

    BatchRenderer batch(&scratch, queue, pass.dynamicBatching, true, false);
    device.SetViewMatrix(pass.viewMatrix);
    const int32_t end = scratch.firstEntry + scratch.entryCount;
    for (int32_t e = scratch.firstEntry; e < end; ++e)
    {
        const ReplacementPassEntry& entry = pass.entries[size_t(e)];
        const RenderNode& node = nodes[entry.nodeIndex];
        const SharedMaterialData* material = node.materials[entry.materialIndex].sharedData;
        const Tessik::IntShader* model = entry.shader != nullptr ? entry.shader->GetRuntimeShader() : nullptr;
        const Tessik::SubShader* subShader = model != nullptr ? model->GetSubShader(entry.subShader) : nullptr;
        // An entry whose material, runtime shader or subshader cannot be found is passed over.
        if (material == nullptr || subShader == nullptr)
            continue;
        // Fade and scale sign belong to the object, so they are set once before its passes are
        // bound.
        SetDeviceLODFade(batch.GetBuiltins(), context.m_Keywords, entry.lodFade);
        SetOddNegativeScaleSign(batch, ((node.transformType >> 2) & 1) != 0);
        const int32_t subMesh = DepthEntrySubMesh(node, entry.materialIndex);
        // All passes of an entry are issued in index order before the next entry starts, so the
        // sorted order holds between objects and not between passes.
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            batch.Bind(PassBind(context, *material, *subShader->GetPass(i), entry.shader, i, node.typeFlags[0]).Drawing(entry.nodeIndex, subMesh));
    }
    batch.Flush();
    // The fade of the last entry may have left this keyword on in the job's context.
    context.m_Keywords.Disable(GetShaderKeywordIndex("LOD_FADE_CROSSFADE"));
}
