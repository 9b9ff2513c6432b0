#pragma once
// Evaluates every enabled, active constraint with a source once per frame in the player-loop step
// "PreLateUpdate/ConstraintManagerUpdate": gathers them from its behaviour lists, orders them so
// that a constraint runs after the constraints that move its sources or its ancestors, runs each
// dependency level as one job set on the job workers and writes the level back into the transform
// storage before the next level gathers. One global instance (GetConstraintManager), made at
// start-up and destroyed at shut-down; its scratch arrays keep their capacity from frame to frame.
// Main thread.
#include <cstdint>
#include "Runtime/Animation/Constraints/ConstraintEvaluation.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Utilities/DynamicArray.h"

class Constraint;
class GameObject;
class Transform;

class ConstraintManager : public BaseBehaviourManager
{
public:
    // Installs the manager's update in its player-loop step; the destructor clears the step.
    ConstraintManager();
    ~ConstraintManager() override;

    void Update() override;
    // The step's callback: the global manager's Update.
    static void UpdateStep();

private:
    struct Item
    {
        Constraint* constraint;
        GameObject* gameObject;
        Transform* transform;
        int64_t key;
        int64_t descendantKey;
        // The item's direct dependencies in m_DirectDependencies.
        uint32_t firstDependency;
        uint32_t dependencyCount;
        // Its sources' transforms in m_ResolvedSources (null where a reference names none) and
        // their weights in m_ResolvedWeights.
        uint32_t firstSource;
        // Its place in the list: equal keys keep it.
        uint32_t order;
    };
    // A slot of the frame's GameObject index: a GameObject that carries items, and where its
    // items' indices stand in m_ItemsByGameObject (in list order).
    struct GameObjectSlot
    {
        const GameObject* gameObject;
        uint32_t firstItem;
        uint32_t itemCount;
    };

    void Gather();
    void OrderByDependency();
    // The items [first, first + count) of one level: records, the job set, the write-back.
    void EvaluateLevel(uint32_t first, uint32_t count);
    // The frame's index of the GameObjects that carry items: open addressing over their
    // addresses, each slot naming its run of m_ItemsByGameObject.
    void IndexGameObjects();
    // The slot of gameObject in the index, or null when it carries no item.
    const GameObjectSlot* FindGameObject(const GameObject* gameObject) const;

    dynamic_array<Item> m_Items;
    dynamic_array<GameObjectSlot> m_GameObjectIndex;
    uint32_t m_GameObjectIndexMask = 0;
    dynamic_array<uint32_t> m_ItemsByGameObject;
    dynamic_array<uint32_t> m_SlotOfItem;
    dynamic_array<uint32_t> m_DirectDependencies;
    dynamic_array<Transform*> m_ResolvedSources;
    dynamic_array<float> m_ResolvedWeights;
    dynamic_array<uint32_t> m_WorkList;
    dynamic_array<uint32_t> m_Visited;
    dynamic_array<Transform*> m_TransformWalk;
    uint32_t m_VisitStamp = 0;
    dynamic_array<ConstraintJobRecord> m_Records;
    dynamic_array<TransformAccess> m_Sources;
    dynamic_array<float> m_SourceWeights;
    dynamic_array<ConstraintVector> m_SourceTranslationOffsets;
    dynamic_array<ConstraintVector> m_SourceRotationOffsets;
    dynamic_array<ConstraintPose> m_LocalOutput;
    dynamic_array<ConstraintPose> m_WorldOutput;
    dynamic_array<int32_t> m_Written;
};

// The global manager, made on first use when start-up has not made it yet.
ConstraintManager& GetConstraintManager();
