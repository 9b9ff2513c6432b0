#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include <algorithm>
#include "Runtime/Animation/AnimatedTransformWriter.h"
#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Animation/Constraints/ScaleConstraint.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformWorldSpace.h"

namespace
{
LazyStaticObject<ConstraintManager> s_ConstraintManager(kMemAnimation, "Animation", "ConstraintManager");

// The fewest constraints a job range of a level takes (where the level has that many).
constexpr uint32_t kConstraintsPerRange = 128;

// The six constraint classes, in the order the records' type checks take them.
bool IsConstraintType(const Behaviour& behaviour)
{
    const RTTI* type = behaviour.GetType();
    return type == PositionConstraint::GetTypeStatic() || type == RotationConstraint::GetTypeStatic() || type == ScaleConstraint::GetTypeStatic() ||
           type == AimConstraint::GetTypeStatic() || type == ParentConstraint::GetTypeStatic() || type == LookAtConstraint::GetTypeStatic();
}
// The index's probe start for a GameObject: its address without the allocation alignment, mixed.
uint32_t IndexHash(const GameObject* gameObject)
{
    const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(gameObject)) >> 4;
    return uint32_t((bits * 0x9E3779B97F4A7C15ull) >> 32);
}
} // namespace

ConstraintManager& GetConstraintManager()
{
    return s_ConstraintManager.GetOrCreate();
}

ConstraintManager::ConstraintManager()
    : m_Items(kMemAnimation), m_GameObjectIndex(kMemAnimation), m_ItemsByGameObject(kMemAnimation), m_SlotOfItem(kMemAnimation), m_DirectDependencies(kMemAnimation), m_ResolvedSources(kMemAnimation), m_ResolvedWeights(kMemAnimation), m_WorkList(kMemAnimation), m_Visited(kMemAnimation),
      m_TransformWalk(kMemAnimation), m_Records(kMemAnimation), m_Sources(kMemAnimation), m_SourceWeights(kMemAnimation),
      m_SourceTranslationOffsets(kMemAnimation), m_SourceRotationOffsets(kMemAnimation), m_LocalOutput(kMemAnimation), m_WorldOutput(kMemAnimation),
      m_Written(kMemAnimation)
{
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateConstraintManagerUpdate, &ConstraintManager::UpdateStep);
}

ConstraintManager::~ConstraintManager()
{
    InstallPlayerLoopStep(kPlayerLoopPreLateUpdateConstraintManagerUpdate, nullptr);
}

void ConstraintManager::UpdateStep()
{
    GetConstraintManager().Update();
}

void ConstraintManager::IndexGameObjects()
{
    const uint32_t itemCount = uint32_t(m_Items.size());
    uint32_t capacity = 16;
    while (capacity < itemCount * 2)
        capacity <<= 1;
    m_GameObjectIndex.resize_uninitialized(capacity);
    std::fill(m_GameObjectIndex.begin(), m_GameObjectIndex.end(), GameObjectSlot{nullptr, 0, 0});
    m_GameObjectIndexMask = capacity - 1;
    m_SlotOfItem.resize_uninitialized(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        const GameObject* gameObject = m_Items[i].gameObject;
        uint32_t slot = IndexHash(gameObject) & m_GameObjectIndexMask;
        while (m_GameObjectIndex[slot].gameObject != nullptr && m_GameObjectIndex[slot].gameObject != gameObject)
            slot = (slot + 1) & m_GameObjectIndexMask;
        m_GameObjectIndex[slot].gameObject = gameObject;
        ++m_GameObjectIndex[slot].itemCount;
        m_SlotOfItem[i] = slot;
    }
    // Each GameObject's run of item indices, in list order.
    uint32_t at = 0;
    for (GameObjectSlot& slot : m_GameObjectIndex)
    {
        slot.firstItem = at;
        at += slot.itemCount;
        slot.itemCount = 0;
    }
    m_ItemsByGameObject.resize_uninitialized(itemCount);
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        GameObjectSlot& slot = m_GameObjectIndex[m_SlotOfItem[i]];
        m_ItemsByGameObject[slot.firstItem + slot.itemCount++] = i;
    }
}

const ConstraintManager::GameObjectSlot* ConstraintManager::FindGameObject(const GameObject* gameObject) const
{
    if (gameObject == nullptr || m_GameObjectIndex.empty())
        return nullptr;
    for (uint32_t slot = IndexHash(gameObject) & m_GameObjectIndexMask;; slot = (slot + 1) & m_GameObjectIndexMask)
    {
        const GameObjectSlot& entry = m_GameObjectIndex[slot];
        if (entry.gameObject == gameObject)
            return &entry;
        if (entry.gameObject == nullptr)
            return nullptr;
    }
}

void ConstraintManager::Gather()
{
    m_Items.clear();
    m_ResolvedSources.clear();
    m_ResolvedWeights.clear();
    ForEachBehaviour([this](Behaviour& behaviour) {
        if (!IsConstraintType(behaviour) || behaviour.GetGameObjectPtr() == nullptr)
            return;
        Constraint& constraint = static_cast<Constraint&>(behaviour);
        if (!constraint.IsActive() || constraint.GetSources().empty())
            return;
        // Each reference is looked up once a frame.
        const uint32_t firstSource = uint32_t(m_ResolvedSources.size());
        // Their weights are taken on the same pass: the records of the levels read them flat.
        for (const ConstraintSource& source : constraint.GetSources())
        {
            m_ResolvedSources.push_back(Constraint::ResolveTransform(source.m_SourceTransform));
            m_ResolvedWeights.push_back(source.m_Weight);
        }
        GameObject* gameObject = behaviour.GetGameObjectPtr();
        m_Items.push_back(Item{&constraint, gameObject, gameObject->GetTransformPtr(), 0, 0, 0, 0, firstSource, uint32_t(m_Items.size())});
    });
}

void ConstraintManager::OrderByDependency()
{
    const uint32_t itemCount = uint32_t(m_Items.size());
    IndexGameObjects();

    // On one GameObject the first-listed constraint gets the largest key: 1 + those listed after it.
    // Then each adds the constraints on the active GameObjects below its own.
    for (const GameObjectSlot& slot : m_GameObjectIndex)
    {
        if (slot.gameObject == nullptr)
            continue;
        int64_t below = 0;
        m_TransformWalk.clear();
        if (Transform* top = m_Items[m_ItemsByGameObject[slot.firstItem]].transform)
        {
            for (int c = 0; c < top->GetChildrenCount(); ++c)
                m_TransformWalk.push_back(&top->GetChild(c));
        }
        while (!m_TransformWalk.empty())
        {
            Transform* transform = m_TransformWalk.back();
            m_TransformWalk.pop_back();
            GameObject* gameObject = transform->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActive())
                continue;
            if (const GameObjectSlot* found = FindGameObject(gameObject))
                below += found->itemCount;
            for (int c = 0; c < transform->GetChildrenCount(); ++c)
                m_TransformWalk.push_back(&transform->GetChild(c));
        }
        for (uint32_t p = 0; p < slot.itemCount; ++p)
        {
            Item& item = m_Items[m_ItemsByGameObject[slot.firstItem + p]];
            item.key = int64_t(slot.itemCount - p) + below;
            item.descendantKey = item.key;
        }
    }

    // The direct dependencies: the constraints on each resolving source's GameObject and above it.
    m_DirectDependencies.clear();
    for (Item& item : m_Items)
    {
        item.firstDependency = uint32_t(m_DirectDependencies.size());
        for (uint32_t s = 0; s < uint32_t(item.constraint->GetSources().size()); ++s)
        {
            for (Transform* at = m_ResolvedSources[item.firstSource + s]; at != nullptr; at = at->GetParent())
            {
                if (const GameObjectSlot* found = FindGameObject(at->GetGameObjectPtr()))
                    for (uint32_t k = 0; k < found->itemCount; ++k)
                        m_DirectDependencies.push_back(m_ItemsByGameObject[found->firstItem + k]);
            }
        }
        item.dependencyCount = uint32_t(m_DirectDependencies.size()) - item.firstDependency;
    }

    // Every constraint an item depends on, at any remove, runs before it: a work list, not a
    // recursion, so a long chain cannot exhaust the stack; a stamp per item ends cycles.
    m_Visited.resize_initialized(itemCount, 0);
    for (uint32_t i = 0; i < itemCount; ++i)
    {
        if (++m_VisitStamp == 0)
        {
            std::fill(m_Visited.begin(), m_Visited.end(), 0u);
            m_VisitStamp = 1;
        }
        m_WorkList.clear();
        m_WorkList.push_back(i);
        while (!m_WorkList.empty())
        {
            const Item& from = m_Items[m_WorkList.back()];
            m_WorkList.pop_back();
            for (uint32_t d = 0; d < from.dependencyCount; ++d)
            {
                const uint32_t dependency = m_DirectDependencies[from.firstDependency + d];
                if (m_Visited[dependency] == m_VisitStamp)
                    continue;
                m_Visited[dependency] = m_VisitStamp;
                m_Items[dependency].key += m_Items[i].descendantKey;
                m_WorkList.push_back(dependency);
            }
        }
    }
    // Largest key first; equal keys in list order (a sort that needs no buffer of its own).
    std::sort(m_Items.begin(), m_Items.end(), [](const Item& a, const Item& b) { return a.key != b.key ? a.key > b.key : a.order < b.order; });
}

void ConstraintManager::EvaluateLevel(uint32_t first, uint32_t count)
{
    m_Records.resize_uninitialized(count);
    m_Sources.clear();
    m_SourceWeights.clear();
    m_SourceTranslationOffsets.clear();
    m_SourceRotationOffsets.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        const Item& item = m_Items[first + i];
        const Constraint& constraint = *item.constraint;
        ConstraintJobRecord& record = m_Records[i];
        record = ConstraintJobRecord();
        constraint.FillJobRecord(record);
        record.constrained = item.transform->GetTransformAccess();
        record.firstSource = uint32_t(m_Sources.size());
        const uint32_t sourceCount = uint32_t(constraint.GetSources().size());
        for (uint32_t s = 0; s < sourceCount; ++s)
        {
            Transform* transform = m_ResolvedSources[item.firstSource + s];
            if (transform == nullptr)
                continue;
            Vector3f translation, rotation;
            constraint.GetSourceOffsets(s, translation, rotation);
            m_Sources.push_back(transform->GetTransformAccess());
            m_SourceWeights.push_back(m_ResolvedWeights[item.firstSource + s]);
            m_SourceTranslationOffsets.push_back(ConstraintVector(translation));
            m_SourceRotationOffsets.push_back(ConstraintVector(rotation));
        }
        record.sourceCount = uint32_t(m_Sources.size()) - record.firstSource;
    }
    m_LocalOutput.resize_uninitialized(count);
    m_WorldOutput.resize_uninitialized(count);
    m_Written.resize_uninitialized(count);

    ConstraintJobContext context;
    context.records = m_Records.data();
    context.sources = m_Sources.data();
    context.sourceWeights = m_SourceWeights.data();
    context.sourceTranslationOffsets = m_SourceTranslationOffsets.data();
    context.sourceRotationOffsets = m_SourceRotationOffsets.data();
    context.localOutput = m_LocalOutput.data();
    context.worldOutput = m_WorldOutput.data();
    context.written = m_Written.data();
    // Handing a range to a worker (its taking it, the records and storage crossing to its core)
    // costs about as much as evaluating a hundred constraints (ConstraintUpdate), so a level is
    // cut into ranges of at least kConstraintsPerRange (up to 16 of them), and the set goes to
    // the ready stack at once: the main thread waits for it right away, and a pass through the
    // pending queue would only add a worker's hop to each of the frame's levels.
    const int ranges = std::clamp<int>(int(count / kConstraintsPerRange), 1, ConstraintJobContext::kMaxRanges);
    context.rangeCount = ConfigureBlockRanges(context.ranges, count, ranges);
    JobFence fence;
    ScheduleJobForEach(fence, &ConstraintEvaluationJob, &context, context.rangeCount, nullptr, kScheduleJobsImmediately);
    SyncFence(fence);

    // Only what changed is stored and marked, with the node's descendants, for the interested systems.
    AnimatedTransformWriter writer(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransformAccess& access = m_Records[i].constrained;
        Transform* transform = access.hierarchy->transforms[access.index];
        const ConstraintPose& pose = m_LocalOutput[i];
        const int32_t written = m_Written[i];
        const Quaternionf rotation = NormalizeSafeRotation(pose.rotation);
        writer.Write(*transform, (written & kConstraintWrotePosition) != 0 ? &pose.position : nullptr,
                     (written & kConstraintWroteRotation) != 0 ? &rotation : nullptr, (written & kConstraintWroteScale) != 0 ? &pose.scale : nullptr);
    }
}

void ConstraintManager::Update()
{
    Gather();
    if (m_Items.empty())
        return;
    // Sleeping workers take tens of microseconds to wake: they start now, while the levels are
    // ordered, and watch for the first level's jobs.
    WakeIdleJobWorkers();
    OrderByDependency();
    for (uint32_t first = 0; first < uint32_t(m_Items.size());)
    {
        uint32_t end = first + 1;
        while (end < uint32_t(m_Items.size()) && m_Items[end].key == m_Items[first].key)
            ++end;
        EvaluateLevel(first, end - first);
        first = end;
    }
}
