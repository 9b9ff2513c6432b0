#pragma once
#include <cstdint>
#include "Runtime/Camera/SortingGroupRecord.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/ListNode.h"

class BaseRenderer;
class Renderer;

// A component that makes the renderers below it sort as one unit. It counts while enabled and in
// its managers with a group index other than 0xFFFFF. The engine's class table does not register
// it, so with the engine's own classes no group exists; a module that registers it plugs in.
// Main thread only.
class SortingGroup : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(SortingGroup, Behaviour)
public:
    static constexpr uint32_t kNoGroup = 0xFFFFF;

    SortingGroup(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_DirtyNode(this) {}
    ~SortingGroup() override;

    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    uint32_t GetSortingGroupIndex() const { return m_Index; }
    void SetSortingGroupIndex(uint32_t index) { m_Index = index & kNoGroup; }
    uint32_t GetNestingIndex() const { return m_NestingIndex; }
    void SetNestingIndex(uint32_t index) { m_NestingIndex = index & kNoGroup; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty(bool dirty) { m_Dirty = dirty; }
    // Layer value in the upper half, order in the lower half, as renderers pack theirs.
    uint32_t GetSortingLayerAndOrder() const { return m_SortingLayerAndOrder; }
    void SetSortingLayerAndOrder(uint32_t packed) { m_SortingLayerAndOrder = packed; }
    ListNode<SortingGroup>& GetDirtyNode() { return m_DirtyNode; }

private:
    uint32_t m_Index : 20 = kNoGroup;
    uint32_t m_NestingIndex : 20 = kNoGroup;
    bool m_Dirty = false;
    uint32_t m_SortingLayerAndOrder = 0;
    ListNode<SortingGroup> m_DirtyNode;
};

// The groups of the scene, the per-frame sort records of the top-level groups, and the search
// for the group that governs a renderer. A group's position in `groups` is its group index.
// One instance, made and released by the init and cleanup registry. Main thread only.
class SortingGroupsManager
{
public:
    SortingGroupsManager();

    SortingGroup* FindGroupForRenderer(const Renderer& renderer) const;
    void UpdateRendererGroup(Renderer& renderer);
    static void ClearRendererGroup(BaseRenderer& renderer);
    void CopyRecords(dynamic_array<SortingGroupRecord>& out) const;
    void Update();

    // Joining and leaving; a group leaving moves the later groups down one index.
    void AddGroup(SortingGroup& group);
    void RemoveGroup(SortingGroup& group);
    void MarkDirty(SortingGroup& group);
    size_t GetGroupCount() const { return groups.size(); }

    // The key renderers sort by, from a layer value (upper half) and order (lower half).
    static int32_t ComputeSortKey(uint32_t layerAndOrder);

private:
    dynamic_array<SortingGroup*> groups;
    dynamic_array<SortingGroupRecord> records;
    List dirtyGroups;
};

// Null before start-up and after shutdown.
SortingGroupsManager* GetSortingGroupsManager();
