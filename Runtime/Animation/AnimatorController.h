#pragma once
// The project's animator controller asset: parameters, layers, state machines with their states,
// transitions and selectors, blend trees and state-machine behaviours as plain stored records. On
// first use it assembles from them the runtime ControllerConstant (identifiers are the CRC-32 of
// the names), its string table, behaviour table, clip constants and animation set, and frees them
// with the runtime's destroy functions when it changes or goes. Indices in the records are checked
// while assembling: a record that names a state, selector, clip, tree, machine, layer or parameter
// that does not exist leaves the controller without a constant (not usable), with one error. It
// links itself to its clips while assembled: a clip that changes or goes drops the assembly (its
// clip constants may have moved) and the users hear of it. Main thread.
#include <cstdint>
#include <map>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

class AnimationClip;
class MonoBehaviour;
namespace Morvane::animation
{
struct ClipMuscleConstant;
}

struct AnimatorControllerParameter
{
    core::string m_Name;
    // 1 float, 3 int, 4 bool, 9 trigger.
    int32_t m_Type = 1;
    float m_DefaultFloat = 0.0f;
    int32_t m_DefaultInt = 0;
    bool m_DefaultBool = false;

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimatorConditionRecord
{
    int32_t m_ConditionMode = 1;
    core::string m_Parameter;
    float m_Threshold = 0.0f;

    static const char* GetTypeString() { return "AnimatorCondition"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Destinations: a state index of the machine, 30000 + a selector index, or -1 for none.
struct AnimatorTransitionRecord
{
    int32_t m_Destination = -1;
    dynamic_array<AnimatorConditionRecord> m_Conditions;
    float m_Duration = 0.0f;
    float m_Offset = 0.0f;
    float m_ExitTime = 0.0f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = false;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "AnimatorStateTransition"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One synchronized layer's motion: a clip of the controller's list or one of its blend trees.
struct AnimatorMotionRecord
{
    int32_t m_Clip = -1;
    int32_t m_BlendTree = -1;

    static const char* GetTypeString() { return "AnimatorMotion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimatorStateRecord
{
    core::string m_Name;
    core::string m_Tag;
    float m_Speed = 1.0f;
    core::string m_SpeedParameter;
    bool m_Mirror = false;
    core::string m_MirrorParameter;
    float m_CycleOffset = 0.0f;
    core::string m_CycleOffsetParameter;
    core::string m_TimeParameter;
    bool m_Loop = false;
    bool m_WriteDefaultValues = true;
    // One per synchronized layer of the machine, in layer order.
    dynamic_array<AnimatorMotionRecord> m_Motions;
    dynamic_array<AnimatorTransitionRecord> m_Transitions;

    static const char* GetTypeString() { return "AnimatorState"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimatorSelectorTransitionRecord
{
    int32_t m_Destination = -1;
    dynamic_array<AnimatorConditionRecord> m_Conditions;

    static const char* GetTypeString() { return "AnimatorSelectorTransition"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The entry or exit of the sub-state machine of the name.
struct AnimatorSelectorRecord
{
    core::string m_StateMachine;
    bool m_IsEntry = true;
    dynamic_array<AnimatorSelectorTransitionRecord> m_Transitions;

    static const char* GetTypeString() { return "AnimatorSelector"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct AnimatorStateMachineRecord
{
    core::string m_Name;
    int32_t m_DefaultState = 0;
    dynamic_array<AnimatorStateRecord> m_States;
    dynamic_array<AnimatorTransitionRecord> m_AnyStateTransitions;
    dynamic_array<AnimatorSelectorRecord> m_Selectors;

    static const char* GetTypeString() { return "AnimatorStateMachine"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A layer runs its own state machine, or, synchronized, the machine of the layer it names.
struct AnimatorLayerRecord
{
    core::string m_Name;
    int32_t m_StateMachine = 0;
    int32_t m_SyncedLayerIndex = -1;
    float m_DefaultWeight = 0.0f;
    // 0 override, 1 additive.
    int32_t m_BlendingMode = 0;
    bool m_IKPass = false;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "AnimatorControllerLayer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A child plays a clip of the list or an inner tree (a later entry of the tree list).
struct AnimatorBlendTreeChildRecord
{
    int32_t m_Clip = -1;
    int32_t m_BlendTree = -1;
    float m_Threshold = 0.0f;
    float m_TimeScale = 1.0f;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
    core::string m_DirectParameter;
    // Where a two-dimensional tree places the child in its parameter plane.
    Vector2f m_Position;

    static const char* GetTypeString() { return "ChildMotion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// 0 one-dimensional (thresholds ascending), 1 simple directional, 2 freeform directional and
// 3 freeform cartesian over (m_Parameter, m_ParameterY) and the children's positions, 4 direct.
struct AnimatorBlendTreeRecord
{
    int32_t m_BlendType = 0;
    core::string m_Parameter;
    core::string m_ParameterY;
    bool m_Normalize = false;
    dynamic_array<AnimatorBlendTreeChildRecord> m_Children;

    static const char* GetTypeString() { return "BlendTree"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A behaviour attached to a state of a machine, or to the machine itself (state -1).
struct AnimatorBehaviourRecord
{
    PPtr<MonoBehaviour> m_Behaviour;
    int32_t m_Layer = 0;
    int32_t m_StateMachine = 0;
    int32_t m_State = -1;

    static const char* GetTypeString() { return "AnimatorBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class AnimatorController : public RuntimeAnimatorController
{
public:
    struct Records
    {
        dynamic_array<AnimatorControllerParameter> parameters{kMemAnimation};
        dynamic_array<AnimatorLayerRecord> layers{kMemAnimation};
        dynamic_array<AnimatorStateMachineRecord> machines{kMemAnimation};
        dynamic_array<AnimatorBlendTreeRecord> trees{kMemAnimation};
        dynamic_array<PPtr<AnimationClip>> clips{kMemAnimation};
        dynamic_array<AnimatorBehaviourRecord> behaviours{kMemAnimation};
    };

    ZELKO_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int32_t kClassID = 1106;

    AnimatorController(MemLabelId label, ObjectCreationMode mode);
    ~AnimatorController() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    const Morvane::animation::ControllerConstant* GetControllerConstant(bool create = true) override;
    const AnimationSetBindings* GetAnimationSetBindings() override;
    dynamic_array<int32_t> GetAnimationClips() const override;
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<int32_t>& GetBehaviours() const override { return m_BehaviourIDs; }
    const StateMachineBehaviourTable* GetBehaviourTable() const override;
    bool CanEvaluateOffMainThread() const override { return m_Records.behaviours.empty(); }
    dynamic_array<int32_t> GetDependencyClips() const override { return GetAnimationClips(); }

    // The clip constants of the list, by clip index (null where a clip has none); valid with the
    // controller constant.
    const Morvane::animation::ClipMuscleConstant* const* GetClipConstants() const override { return m_ClipConstants.data(); }
    uint32_t GetClipConstantCount() const override { return uint32_t(m_ClipConstants.size()); }

    // The records; a change through the setter drops what was assembled and tells the users.
    const Records& GetRecords() const { return m_Records; }
    void SetRecords(Records records);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // A clip of the list changed or went: what was assembled from it is dropped.
    void OnClipChanged() { Changed(); }
    static void InitializeClass();

private:
    // Builds the constant and the tables; false, with one error, when the records do not hold.
    bool Assemble();
    void ReleaseAssembly();
    void Changed();

    Records m_Records;

    // What Assemble made.
    Morvane::memory::HeapAllocator m_Allocator;
    Morvane::animation::ControllerConstant* m_Constant = nullptr;
    bool m_Assembled = false;
    std::map<uint32_t, core::string> m_StringTable;
    StateMachineBehaviourTable m_BehaviourTable;
    dynamic_array<int32_t> m_BehaviourIDs;
    dynamic_array<const Morvane::animation::ClipMuscleConstant*> m_ClipConstants;
    AnimationSetBindings* m_SetBindings = nullptr;
    // Every record the constant holds that no destroy function frees, in allocation order.
    dynamic_array<void*> m_LeafRecords;
};
