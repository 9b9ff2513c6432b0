#include "Runtime/GameCode/SortingGroupsManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"

RTTI SortingGroup::s_TypeRecord;

namespace
{
SortingGroupsManager* s_SortingGroupsManager = nullptr;

void SortingGroupsUpdateStep()
{
    if (s_SortingGroupsManager != nullptr)
        s_SortingGroupsManager->Update();
}

void CreateSortingGroupsManager(void*)
{
    s_SortingGroupsManager = ZELKO_NEW(SortingGroupsManager, kMemManager)();
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateSortingGroupsUpdate, &SortingGroupsUpdateStep);
}

void DestroySortingGroupsManager(void*)
{
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateSortingGroupsUpdate, nullptr);
    ZELKO_DELETE(s_SortingGroupsManager, kMemManager);
    s_SortingGroupsManager = nullptr;
}

InitCleanupRegistry::Node s_SortingGroupsNode;
RegisterInitCleanup s_SortingGroupsRegistration(s_SortingGroupsNode, &CreateSortingGroupsManager, &DestroySortingGroupsManager, 0);

bool GroupCounts(const SortingGroup& group)
{
    return group.GetEnabled() && group.IsAddedToManager() && group.GetSortingGroupIndex() != SortingGroup::kNoGroup;
}

// The nearest group on the game object of the transform or above it.
SortingGroup* FindGroupFrom(const Transform* transform)
{
    for (; transform != nullptr; transform = transform->GetParent())
        if (SortingGroup* group = transform->GetGameObject().QueryComponent<SortingGroup>())
            return group;
    return nullptr;
}
}

SortingGroupsManager* GetSortingGroupsManager()
{
    return s_SortingGroupsManager;
}

SortingGroup::~SortingGroup()
{
    m_DirtyNode.RemoveFromList();
}

void SortingGroup::Update()
{
    m_Dirty = false;
    m_DirtyNode.RemoveFromList();
}

void SortingGroup::AddToManager()
{
    if (SortingGroupsManager* manager = GetSortingGroupsManager())
        manager->AddGroup(*this);
}

void SortingGroup::RemoveFromManager()
{
    if (SortingGroupsManager* manager = GetSortingGroupsManager())
        manager->RemoveGroup(*this);
}

SortingGroupsManager::SortingGroupsManager() : groups(kMemDynamicArray), records(kMemDynamicArray)
{
}

SortingGroup* SortingGroupsManager::FindGroupForRenderer(const Renderer& renderer) const
{
    SortingGroup* group = FindGroupFrom(renderer.GetTransform());
    while (group != nullptr && !GroupCounts(*group))
        group = FindGroupFrom(group->GetGameObject().GetTransformPtr()->GetParent());
    return group;
}

void SortingGroupsManager::MarkDirty(SortingGroup& group)
{
    if (group.GetSortingGroupIndex() == SortingGroup::kNoGroup)
        return;
    group.SetDirty(true);
    if (dirtyGroups.First() != &group.GetDirtyNode())
        dirtyGroups.PushFront(group.GetDirtyNode());
}

void SortingGroupsManager::UpdateRendererGroup(Renderer& renderer)
{
    uint32_t index = renderer.GetSortingGroupIndex(0);
    if (index == BaseRenderer::kNoSortingGroup)
    {
        if (SortingGroup* group = FindGroupForRenderer(renderer))
            MarkDirty(*group);
        else
            ClearRendererGroup(renderer);
        return;
    }
    if (index < groups.size())
        MarkDirty(*groups[index]);
}

void SortingGroupsManager::ClearRendererGroup(BaseRenderer& renderer)
{
    for (int entry = 0; entry < renderer.GetSortingEntryCount(); ++entry)
        renderer.SetSortingGroupIndex(entry, BaseRenderer::kNoSortingGroup);
}

void SortingGroupsManager::CopyRecords(dynamic_array<SortingGroupRecord>& out) const
{
    out.assign(records.begin(), records.end());
}

int32_t SortingGroupsManager::ComputeSortKey(uint32_t layerAndOrder)
{
    return int32_t((layerAndOrder >> 16) + layerAndOrder * 65536u - 0x7FFF8000u);
}

void SortingGroupsManager::Update()
{
    if (groups.empty())
        return;
    for (ListElement* element = dirtyGroups.First(); element != dirtyGroups.GetHead();)
    {
        ListElement* next = element->GetNext();
        static_cast<ListNode<SortingGroup>*>(element)->GetData()->Update();
        element = next;
    }
    records.resize_initialized(groups.size(), SortingGroupRecord{AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), 0});
    for (size_t i = 0; i < groups.size(); ++i)
    {
        SortingGroup& group = *groups[i];
        if (group.GetNestingIndex() != SortingGroup::kNoGroup)
            continue;
        Transform* transform = group.GetGameObject().GetTransformPtr();
        records[i] = SortingGroupRecord{AABB(transform->GetPosition(), Vector3f(0, 0, 0)), uint32_t(ComputeSortKey(group.GetSortingLayerAndOrder()))};
    }
}

void SortingGroupsManager::AddGroup(SortingGroup& group)
{
    group.SetSortingGroupIndex(uint32_t(groups.size()));
    groups.push_back(&group);
    MarkDirty(group);
}

void SortingGroupsManager::RemoveGroup(SortingGroup& group)
{
    uint32_t index = group.GetSortingGroupIndex();
    if (index >= groups.size() || groups[index] != &group)
        return;
    groups.erase(groups.begin() + index);
    if (index < records.size())
        records.erase(records.begin() + index);
    for (size_t i = index; i < groups.size(); ++i)
        groups[i]->SetSortingGroupIndex(uint32_t(i));
    group.SetSortingGroupIndex(SortingGroup::kNoGroup);
    group.GetDirtyNode().RemoveFromList();
}
