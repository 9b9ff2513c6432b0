/*
 * Caches the world positions of the transforms that renderers use as reflection probe anchors, one
 * counted entry per transform instance ID. An anchor that is not in memory, or whose hierarchy has
 * changed, waits in a pending set. UpdateChangedAnchors first settles the pending ones, then lets
 * the transform change dispatch report moved anchors to jobs that write the new positions into the
 * map. Position queries use the cache for settled anchors and ask the transform otherwise.
 * InitializeClass must run before an anchor is registered through the global manager.
 */
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
ReflectionProbeAnchorManager* s_AnchorManager = nullptr;
// For both handles -1 means not registered; they are tested for that before use.
TransformChangeSystemHandle s_AnchorChangeSystem = -1;
TransformHierarchyChangeSystemHandle s_AnchorHierarchySystem = -1;

// The cache holds nothing but positions, so translation is the only change asked for.
constexpr uint32_t kAnchorMoveMask = 1u << kTransformChangeTranslation;
constexpr uint32_t kAnchorHierarchyInterest = 8;

// Null when no such object is in memory or it is not a Transform; callers treat both as an anchor
// that is not there yet.
Transform* LiveAnchorTransform(int32_t instanceID)
{
    return dynamic_pptr_cast<Transform>(Object::FindObjectInMemory(instanceID));
}

// Interest belongs to a slot, a hierarchy plus an index, and not to the transform itself. Both
// systems are switched together so that moves and hierarchy changes are watched for the same
// anchors.
void SetAnchorInterest(Transform& transform, bool on)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_AnchorChangeSystem >= 0)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, s_AnchorChangeSystem, on);
    if (s_AnchorHierarchySystem >= 0)
        TransformHierarchyChangeDispatch::SetSystemInterested(*access.hierarchy, access.index, s_AnchorHierarchySystem, on);
}

bool IsInterestedInAnchorMoves(Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    return access.hierarchy != nullptr && dispatch != nullptr && s_AnchorChangeSystem >= 0 &&
           dispatch->IsSystemInterested(*access.hierarchy, access.index, s_AnchorChangeSystem);
}

// Takes the interest off the reported slots and hands the transforms' IDs to the manager as
// pending. UpdateChangedAnchors later sets the interest again wherever each transform then lives.
void OnAnchorHierarchyChanged(const TransformAccess* accesses, uint32_t count)
{
    if (s_AnchorManager == nullptr)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        if (transform == nullptr)
            continue;
        // Uses the reported slot directly, because SetAnchorInterest would ask the transform for
        // its current one.
        if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_AnchorChangeSystem >= 0)
            dispatch->SetSystemInterested(*accesses[i].hierarchy, accesses[i].index, s_AnchorChangeSystem, false);
        if (s_AnchorHierarchySystem >= 0)
            TransformHierarchyChangeDispatch::SetSystemInterested(*accesses[i].hierarchy, accesses[i].index, s_AnchorHierarchySystem, false);
        ids.push_back(transform->GetInstanceID());
    }
    s_AnchorManager->OnHierarchyChanged(ids.data(), uint32_t(ids.size()));
}
}

void ReflectionProbeAnchorManager::InitializeClass()
{
    if (s_AnchorManager != nullptr)
        return;
    s_AnchorManager = ZELKO_NEW(ReflectionProbeAnchorManager, kMemRenderer)();
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        s_AnchorChangeSystem = dispatch->RegisterSystem("ReflectionProbeAnchorManager::kChangeSystem", kAnchorMoveMask);
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr())
        s_AnchorHierarchySystem =
            hierarchy->RegisterSystem("ReflectionProbeAnchorManager::kHierarchyChangeSystem", kAnchorHierarchyInterest, &OnAnchorHierarchyChanged);
}

void ReflectionProbeAnchorManager::CleanupClass()
{
    if (s_AnchorManager == nullptr)
        return;
    ZELKO_DELETE(s_AnchorManager, kMemRenderer);
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr(); dispatch != nullptr && s_AnchorChangeSystem >= 0)
        dispatch->UnregisterSystem(s_AnchorChangeSystem);
    if (TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr(); hierarchy != nullptr && s_AnchorHierarchySystem >= 0)
        hierarchy->UnregisterSystem(s_AnchorHierarchySystem);
    // With -1 restored, interest changes and position updates skip the systems until
    // InitializeClass registers them again.
    s_AnchorChangeSystem = -1;
    s_AnchorHierarchySystem = -1;
}

ReflectionProbeAnchorManager& GetReflectionProbeAnchorManager()
{
    Assert(s_AnchorManager != nullptr);
    return *s_AnchorManager;
}

// Returns null before InitializeClass, where the reference version asserts.
ReflectionProbeAnchorManager* GetReflectionProbeAnchorManagerPtr()
{
    return s_AnchorManager;
}

void ReflectionProbeAnchorManager::RegisterAnchor(int32_t anchorTransform)
{
    if (anchorTransform == 0)
        return;
    Anchor& anchor = m_Anchors.FindOrInsert(anchorTransform);
    // Only the first registration looks the transform up; later ones just count. Three calls for
    // one ID leave a count of 3 and need three UnregisterAnchor calls before the entry goes.
    if (anchor.referenceCount == 0)
    {
        if (Transform* transform = LiveAnchorTransform(anchorTransform))
        {
            SetAnchorInterest(*transform, true);
            anchor.position = transform->GetPosition();
        }
        else
            m_PendingAnchors.Insert(anchorTransform);
    }
    // Counted last, so the test above still sees 0 for a new entry.
    ++anchor.referenceCount;
}

void ReflectionProbeAnchorManager::UnregisterAnchor(int32_t anchorTransform)
{
    if (anchorTransform == 0)
        return;
    auto found = m_Anchors.Find(anchorTransform);
    // A removal without its addition is ignored rather than counted below zero.
    if (found == m_Anchors.end())
        return;
    if (--found->second.referenceCount > 0)
        return;
    m_Anchors.Erase(found);
    Transform* transform = LiveAnchorTransform(anchorTransform);
    if (transform != nullptr)
    {
        // OnAnchorHierarchyChanged may already have cleared the interest, in which case there is
        // nothing to take back.
        if (IsInterestedInAnchorMoves(*transform))
            SetAnchorInterest(*transform, false);
    }
    // An ID left pending would be inserted into m_Anchors again by the next UpdateChangedAnchors,
    // with no renderer counting it.
    m_PendingAnchors.Erase(anchorTransform);
}

// Until the next UpdateChangedAnchors, GetAnchorPosition bypasses the cache for these anchors.
void ReflectionProbeAnchorManager::OnHierarchyChanged(const int32_t* transformIDs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        m_PendingAnchors.Insert(transformIDs[i]);
}

void ReflectionProbeAnchorManager::UpdateChangedAnchors()
{
    if (!m_PendingAnchors.Empty())
    {
        // Settled IDs are collected and erased after the loop, since erasing from the set while
        // iterating over it could upset the iteration.
        dynamic_array<int32_t> registered(kMemTempAlloc);
        for (int32_t id : m_PendingAnchors)
        {
            Transform* transform = LiveAnchorTransform(id);
            // Not in memory yet: the ID stays pending and is tried again at the next update.
            if (transform == nullptr)
                continue;
            SetAnchorInterest(*transform, true);
            m_Anchors.FindOrInsert(id).position = transform->GetPosition();
            registered.push_back(id);
        }
        for (int32_t id : registered)
            m_PendingAnchors.Erase(id);
    }
    // Runs after the pending anchors have their interest back, so the collection works with their
    // current slots.
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (dispatch == nullptr || s_AnchorChangeSystem < 0)
        return;
    // The collection's jobs recompute the positions of their own transforms from the hierarchies;
    // the map only gains entries on the main thread, so each job finds and writes its entries alone.
    dispatch->GetChangedInJobs(uint64_t(1) << s_AnchorChangeSystem, &StoreChangedAnchorPositions, this, nullptr);
}

// Called from jobs with the moved transforms; userData is the manager passed to GetChangedInJobs.
void ReflectionProbeAnchorManager::StoreChangedAnchorPositions(void* userData, int, const TransformAccess* accesses, const uint64_t*, int count)
{
    ReflectionProbeAnchorManager& manager = *static_cast<ReflectionProbeAnchorManager*>(userData);
    for (int i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        const Transform* transform = access.hierarchy->transforms[access.index];
        if (transform == nullptr)
            continue;
        // Find and not FindOrInsert: an insertion here could rearrange the map under other jobs. A
        // transform without an entry is skipped.
        auto found = manager.m_Anchors.Find(transform->GetInstanceID());
        if (found != manager.m_Anchors.end())
            found->second.position = CalculateGlobalPosition(*access.hierarchy, int32_t(access.index));
    }
}

// Three outcomes. Without an anchor the renderer's own bounds are returned with no probe; an
// anchor carrying a listed cube probe names that probe directly; another anchor moves the box to
// its position.
void ReflectionProbeAnchorManager::GetAnchorProbeData(Transform* anchor, const AABB& rendererBounds, AABB& probeBox, uint16_t& probeIndex,
                                                      uint16_t& importance) const
{
    probeBox = rendererBounds;
    // 0xFFFF in both outputs means that no probe was named.
    probeIndex = 0xFFFF;
    importance = 0xFFFF;
    if (anchor == nullptr)
        return;
    GameObject* owner = anchor->GetGameObjectPtr();
    const ReflectionProbe* probe = owner != nullptr ? owner->QueryComponent<ReflectionProbe>() : nullptr;
    // A flat probe, or one with data index -1, does not count, and the anchor then acts as a plain
    // position.
    if (probe != nullptr && probe->GetProbeType() == ReflectionProbe::kTypeCube && probe->GetDataIndex() != -1)
    {
        probeIndex = uint16_t(probe->GetDataIndex());
        importance = uint16_t(probe->GetImportance());
        return;
    }
    // Keeps the renderer's size around the anchor: extents (1, 1, 1) with an anchor at (5, 0, 0)
    // give a box from (4, -1, -1) to (6, 1, 1).
    probeBox = AABB(GetAnchorPosition(anchor), rendererBounds.m_Extent);
}

Vector3f ReflectionProbeAnchorManager::GetAnchorPosition(Transform* anchor) const
{
    if (anchor == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // A pending anchor's cached position may be outdated or never filled, so it is read from the
    // transform, as for one that was never registered.
    if (const Anchor* cached = m_Anchors.FindValue(anchor->GetInstanceID()); cached != nullptr && !IsPending(anchor->GetInstanceID()))
        return cached->position;
    return anchor->GetPosition();
}

// Counts registrations not yet undone, so a renderer that registers twice counts twice; 0 for an
// unknown ID.
int ReflectionProbeAnchorManager::GetRendererCount(int32_t anchorTransform) const
{
    const Anchor* anchor = m_Anchors.FindValue(anchorTransform);
    return anchor != nullptr ? anchor->referenceCount : 0;
}

// Both containers are emptied together, because a remaining pending ID would bring its entry back.
// The counts are lost too, so a later UnregisterAnchor for a cleared ID is ignored.
void ReflectionProbeAnchorManager::Clear()
{
    m_Anchors.Clear();
    m_PendingAnchors.Clear();
}
