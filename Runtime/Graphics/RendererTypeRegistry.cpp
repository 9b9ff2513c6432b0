/*
 * Keeps each renderer type's transform-derived data current by sending changed transforms to that
 * type's job callback. Register ties a type to a system in the transform change dispatch, whose id
 * is the type's bit in the masks of every transform hierarchy. UpdateAll and UpdateType process
 * changes in batches, UpdateRendererIfNeeded handles one renderer at once, and
 * MarkTransformChanged raises the bits by hand. AdvanceFrame moves the frame counter that decides
 * when previous matrices are copied.
 */
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
RendererTypeRegistry* s_Registry = nullptr;

// Change kinds 0-3: translation, rotation, scale and the renderer kind MarkTransformChanged raises.
constexpr uint32_t kRendererSystemKinds = 15;
// RefreshCombinedMask uses this to ask the dispatch which systems listen for the renderer kind.
constexpr uint32_t kRendererChangeKindMask = 1u << kTransformChangeRendererKind;

// What the dispatch's batch callback needs to reach one type's job callback.
struct TypeJob
{
    // Neither pointer is owned. The struct lives on the stack of UpdateTypes for the length of one
    // dispatch call.
    RendererTypeRegistry::JobCallback job;
    RendererJobDataHeader* data;
};

// Adapts the dispatch's untyped user data to the typed job callback; accesses and masks run in
// parallel, count entries each.
void RunTypeJob(void* userData, int jobIndex, const TransformAccess* accesses, const uint64_t* masks, int count)
{
    const TypeJob& typeJob = *static_cast<const TypeJob*>(userData);
    typeJob.job(typeJob.data, jobIndex, accesses, masks, count);
}

void CreateRegistry(void*)
{
    if (s_Registry != nullptr)
        return;
    s_Registry = ZELKO_NEW(RendererTypeRegistry, kMemRenderer)();
    // The step is installed once the instance exists and removed before it is deleted, so it is
    // never left installed without a registry.
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAllRenderers, &RenderManager::UpdateAllRenderersStep);
}

void DestroyRegistry(void*)
{
    if (s_Registry == nullptr)
        return;
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateUpdateAllRenderers, nullptr);
    ZELKO_DELETE(s_Registry, kMemRenderer);
}

// After the transform dispatches (order -2), so types can register while classes initialise.
InitCleanupRegistry::Node s_RegistryNode;
RegisterInitCleanup s_RegistryRegistration(s_RegistryNode, &CreateRegistry, &DestroyRegistry, -1);

// The renderer's transform and its access; false without one.
bool GetRendererTransformAccess(const Renderer& renderer, TransformAccess& out)
{
    Transform* transform = renderer.GetTransform();
    if (transform == nullptr)
        return false;
    // The output is overwritten even when the result is false, so callers may use it only after
    // true.
    out = transform->GetTransformAccess();
    return out.hierarchy != nullptr;
}
}

RendererTypeRegistry* GetRendererTypeRegistryPtr()
{
    return s_Registry;
}

void InitializeRendererJobDataHeader(RendererJobDataHeader& header, RendererScene& scene)
{
    header.sceneBounds = scene.GetBounds();
    header.sceneStamps = scene.GetTransformStamps();
    header.frame = -1;
    header.systemBit = 0;
}

RendererTypeRegistry::RendererTypeRegistry() = default;

RendererTypeRegistry::~RendererTypeRegistry()
{
    // Gives each system back to the dispatch; types that were never registered return at once.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        Unregister(type);
}

bool RendererTypeRegistry::Register(uint32_t type, uint64_t extraInterest, JobCallback job,
                                    CreateBatchJobDataCallback createBatch, CreateSingleJobDataCallback createSingle,
                                    FinishCallback finish)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (type >= kRendererTypeCount || dispatch == nullptr)
        return false;
    TypeEntry& entry = m_Types[type];
    // A second registration succeeds but changes nothing: the first set of callbacks stays in
    // force.
    if (entry.registered)
        return true;
    const int32_t id = dispatch->RegisterSystem(GetRendererTypeName(type), kRendererSystemKinds);
    if (id < 0)
    {
        // No bit to shift: the type stays out of every loop rather than corrupting the masks.
        ErrorString(Format("Renderer type \"%s\" could not register its transform change system and is not updated",
                           GetRendererTypeName(type)).c_str());
        return false;
    }
    entry.job = job;
    entry.createBatch = createBatch;
    entry.createSingle = createSingle;
    entry.finish = finish;
    entry.systemID = id;
    // The id is a bit position. With id 5 and an extra interest of 0x3 the mask is 0x23, so
    // changes for those other systems also bring a transform to this type's job.
    entry.interestMask = extraInterest | (uint64_t(1) << id);
    entry.registered = true;
    RefreshCombinedMask();
    return true;
}

void RendererTypeRegistry::Unregister(uint32_t type)
{
    if (type >= kRendererTypeCount || !m_Types[type].registered)
        return;
    TypeEntry& entry = m_Types[type];
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(entry.systemID);
    // The frame callback is set apart from registration, so it outlives the reset of the entry and
    // is still there if the type registers again.
    FrameCallback frameCallback = entry.frameCallback;
    entry = TypeEntry();
    entry.frameCallback = frameCallback;
    RefreshCombinedMask();
}

void RendererTypeRegistry::RefreshCombinedMask()
{
    // Systems come and go with the types, so the mask is fetched again after each change. Without
    // a dispatch it is 0 and matches nothing.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    m_CombinedMask = dispatch != nullptr ? dispatch->GetSystemsForChangeTypes(kRendererChangeKindMask) : 0;
}

void RendererTypeRegistry::SetFrameCallback(uint32_t type, FrameCallback callback)
{
    if (type < kRendererTypeCount)
        m_Types[type].frameCallback = callback;
}

void RendererTypeRegistry::RunFrameCallbacks(RendererScene& scene)
{
    // Registration is not tested here: a type with a frame callback runs it even when it has no
    // system.
    for (const TypeEntry& entry : m_Types)
        if (entry.frameCallback != nullptr)
            entry.frameCallback(scene, m_CurrentFrame);
}

void RendererTypeRegistry::UpdateTypes(RendererScene& scene, uint32_t typeMask)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr)
        return;
    // A null entry marks a type that the later passes skip, whether it was filtered out or its
    // callback made no data.
    RendererJobDataHeader* data[kRendererTypeCount] = {};
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        const TypeEntry& entry = m_Types[type];
        if (!entry.registered || ((typeMask >> type) & 1) == 0 || entry.createBatch == nullptr)
            continue;
        data[type] = entry.createBatch(scene, 1);
        if (data[type] == nullptr)
            continue;
        // Written after creation, because the shared header fill leaves frame at -1 and the system
        // bit at 0.
        data[type]->frame = m_CurrentFrame;
        data[type]->systemBit = uint64_t(1) << entry.systemID;
    }
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        if (data[type] == nullptr)
            continue;
        TypeJob typeJob{m_Types[type].job, data[type]};
        // All job data exists before the first dispatch, and finishing starts after the last one.
        // The dispatch must be done with typeJob when it returns, since the struct ends with this
        // iteration.
        dispatch->GetChangedInJobs(m_Types[type].interestMask, &RunTypeJob, &typeJob, nullptr);
    }
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (data[type] != nullptr && m_Types[type].finish != nullptr)
            m_Types[type].finish(data[type], 1);
}

void RendererTypeRegistry::UpdateAll(RendererScene& scene)
{
    UpdateTypes(scene, ~0u);
    // Runs after the jobs, so renderers that moved already carry the new stamp. With the last copy
    // at frame 4 and the current frame 5, the first call copies for 4 and stores 5; a second call
    // in that frame only dispatches.
    if (m_LastCopiedFrame < m_CurrentFrame)
    {
        // Renderers stamped last frame that did not move since: previous matrix = current.
        scene.CopyPreviousMatrices(m_LastCopiedFrame);
        m_LastCopiedFrame = m_CurrentFrame;
        m_TypesDone = 0;
    }
}

void RendererTypeRegistry::UpdateType(RendererScene& scene, uint32_t type)
{
    if (!IsRegistered(type))
        return;
    UpdateTypes(scene, 1u << type);
    // Each type has its own done bit, for example 0x4 for type 2. m_LastCopiedFrame stays as it
    // is, because the other types still need their copy from that frame.
    if (m_LastCopiedFrame < m_CurrentFrame && ((m_TypesDone >> type) & 1) == 0)
    {
        scene.CopyPreviousMatricesOfType(m_LastCopiedFrame, type);
        m_TypesDone |= 1u << type;
    }
}

// False also covers a renderer whose state cannot be known: no registered type or no transform in
// a hierarchy.
bool RendererTypeRegistry::IsRendererUpToDate(const Renderer& renderer) const
{
    const uint32_t type = renderer.GetRendererType();
    if (!IsRegistered(type))
        return false;
    TransformAccess access;
    if (!GetRendererTransformAccess(renderer, access))
        return false;
    const TypeEntry& entry = m_Types[type];
    // Without interest, changes to this transform are not recorded for the system, so clear change
    // bits would prove nothing.
    if (((access.hierarchy->interestMask[access.index] >> entry.systemID) & 1) == 0)
        return false;
    return (access.hierarchy->changedMask[access.index] & entry.interestMask) == 0;
}

void RendererTypeRegistry::UpdateRendererIfNeeded(Renderer& renderer, RendererScene& scene)
{
    if (IsRendererUpToDate(renderer))
        return;
    const uint32_t type = renderer.GetRendererType();
    if (!IsRegistered(type))
        return;
    const TypeEntry& entry = m_Types[type];
    TransformAccess access;
    if (entry.createSingle == nullptr || entry.job == nullptr || !GetRendererTransformAccess(renderer, access))
        return;
    RendererJobDataHeader* data = entry.createSingle(scene, renderer, 1);
    if (data == nullptr)
        return;
    data->frame = m_CurrentFrame;
    data->systemBit = uint64_t(1) << entry.systemID;
    // With both pointers null, the job has no scene arrays to write for a renderer that is outside
    // the scene.
    if (!renderer.IsInScene())
    {
        data->sceneBounds = nullptr;
        data->sceneStamps = nullptr;
    }
    uint64_t& changed = access.hierarchy->changedMask[access.index];
    // The type's own bit is always added, so the job sees a non-zero mask even if no change was
    // recorded.
    const uint64_t mask = (changed & entry.interestMask) | data->systemBit;
    // Clears only the bits this type handles, so the next batch does not repeat the work. With
    // changes 0b1010 and interest 0b0010, 0b1000 remains for the other systems.
    changed &= ~entry.interestMask;
    // Called directly on this thread as slice 0 with one transform, without going through the
    // dispatch.
    entry.job(data, 0, &access, &mask, 1);
    if (entry.finish != nullptr)
        entry.finish(data, 1);
}

void RendererTypeRegistry::MarkTransformChanged(Renderer& renderer)
{
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    TransformAccess access;
    if (dispatch == nullptr || !GetRendererTransformAccess(renderer, access))
        return;
    TransformHierarchy& block = *access.hierarchy;
    // Raises bits only for systems that both listen for the renderer kind and follow this
    // transform: 0b0110 and 0b0011 leave 0b0010.
    const uint64_t bits = m_CombinedMask & block.interestMask[access.index];
    block.changedMask[access.index] |= bits;
    // The summary covers the whole hierarchy and must gain the same bits as the single transform.
    block.changedSummary |= bits;
    dispatch->QueueHierarchyAccess(access);
}

void RendererTypeRegistry::SetRendererInterest(Renderer& renderer, bool on)
{
    const uint32_t type = renderer.GetRendererType();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    TransformAccess access;
    if (!IsRegistered(type) || dispatch == nullptr || !GetRendererTransformAccess(renderer, access))
        return;
    dispatch->SetSystemInterested(*access.hierarchy, access.index, m_Types[type].systemID, on);
    // Makes the next update compute a renderer that has not moved. It has to follow the interest
    // change, because marking keeps only bits already in the interest mask.
    if (on)
        MarkTransformChanged(renderer);
}

void RendererTypeRegistry::AdvanceFrame()
{
    // The counter now runs ahead of m_LastCopiedFrame, which allows one more previous-matrix copy;
    // clearing the done bits allows it for each type.
    ++m_CurrentFrame;
    m_TypesDone = 0;
}
