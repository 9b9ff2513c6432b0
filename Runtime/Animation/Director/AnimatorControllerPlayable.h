#pragma once
// The playable that runs an animator controller. Given a controller with a runtime constant it
// makes the controller's memory, input and workspace from its embedded allocator and builds the
// fixed sub-graph the state machines steer (a layer mixer; per layer a state-machine mixer over
// two blend-tree playables of clip inputs and a pose, and a pose); each frame it evaluates every
// layer's state machine, resets the triggers they consumed and applies the layer weights. It holds
// the per-Animator instances of the controller's state-machine behaviours and is the sender of
// their messages, and it answers the Animator's parameter, layer and state queries. A controller
// without a constant leaves it invalid: no sub-graph, parameter operations answer 8. A controller
// with behaviours keeps the graph on the main thread. Main thread but for the passes.
#include <cstdint>
#include "Runtime/Animation/AnimatorStateInfo.h"
#include "Runtime/Animation/Director/AnimationPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourSender.h"

class AnimationLayerMixerPlayable;
class AnimationStateMachineMixerPlayable;
class RuntimeAnimatorController;
namespace Morvane::animation
{
struct ControllerConstant;
struct ControllerInput;
struct ControllerMemory;
struct ControllerWorkspace;
struct StateMachineConstant;
struct StateMachineMemory;
struct StateMachineInput;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;
}

// The result codes of the parameter operations.
enum AnimatorParameterResult : int32_t
{
    kParameterSuccess = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterControllerInvalid = 8,
    kParameterControlledByCurve = 16
};

class AnimatorControllerPlayable : public AnimationPlayable, public IStateMachineBehaviourSender
{
public:
    static constexpr uint32_t kCreationTag = 3;
    static constexpr uint32_t kSubGraphCreationTag = 7;

    // The controller's runtime records; the constant belongs to the asset.
    class Memory
    {
    public:
        virtual ~Memory() = default;
        const Morvane::animation::ControllerConstant* constant = nullptr;
        Morvane::animation::ControllerInput* input = nullptr;
        Morvane::animation::ControllerMemory* memory = nullptr;
        Morvane::animation::ControllerWorkspace* workspace = nullptr;
        // 0 while the memory is a tree of allocations, else the size of its one block.
        uint32_t blockSize = 0;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    bool CanEvaluateInJob() const override { return m_EvaluatesOffMainThread != 0; }
    void PrepareFrame(const FrameData& frameData, const VisitContext& context) override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;
    void OnDestroy() override;
    void CollectAnimationClips(dynamic_array<AnimationClip*>& clips) override;
    void PropagateBinding(const AnimatorBindingRecord& bindings, Morvane::animation::AnimationNodeOutput* context) override;
    void CollectAnimationEvents(dynamic_array<AnimationClipEventRecord>& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void RegisterAssetUsers(UserList& users) override;
    void Bind(const AnimatorBindingRecord& bindings) override;
    void Unbind() override;
    // Parameters an animation curve of the Animator drives take the curve's value in the first
    // pass; the second pass leaves those values out.
    void EvaluateFirstPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, Morvane::animation::AnimationNodeOutput& output) override;
    void EvaluateSecondPass(const AnimatorBindingRecord& bindings, const AnimationPassInput& input, AnimationPassOutput& output) override;
    Object* GetAnimationAsset() const override;
    // The sub-graph holds only the controller's own mixers, trees, clips and poses, none of which
    // writes the root directly: only the inputs beside it are asked (walking the sub-graph every
    // frame cost as much as a good part of the first pass).
    bool WritesRootDirectly(float weight) const override;

    virtual bool InstantiateBehaviours();
    virtual void DestroyBehaviours();
    virtual int32_t GetFloat(uint32_t id, float& value) const;
    virtual int32_t SetFloat(uint32_t id, float value);
    virtual int32_t GetInteger(uint32_t id, int32_t& value) const;
    virtual int32_t SetInteger(uint32_t id, int32_t value);
    virtual int32_t GetBool(uint32_t id, bool& value) const;
    virtual int32_t SetBool(uint32_t id, bool value);
    virtual int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
    virtual int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }
    bool HasBehaviours() const override { return !m_Behaviours.empty(); }
    const dynamic_array<InstanceID>& GetBehaviours() const override { return m_Behaviours; }
    const StateMachineBehaviourTable* GetBehaviourTable() const override;
    bool IsValid() const override { return m_Memory.memory != nullptr; }

    // No effect for the controller already set.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }
    void Rebuild();
    void EvaluateStateMachines(float deltaTime);
    void AssignClips();
    void AcknowledgeFirstEvaluation();
    void SetAnimator(Animator* animator) { m_Context.animator = animator; }
    StateMachineMessageContext& GetMessageContext() { return m_Context; }

    // Layer and state queries; the caller validates the layer before the three that take it.
    bool ValidateLayerIndex(int32_t layer) const;
    int32_t GetLayerCount() const;
    const Morvane::animation::StateMachineConstant* GetLayerStateMachineConstant(int32_t layer) const;
    Morvane::animation::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    // which: 0 current, 1 next (only in a transition), 2 exit, 3 interrupted.
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& info) const;

    // The recorder's snapshot support: the memory as one block of the allocator (which must free
    // as the playable's own does), and a recorded memory put back in its place, after which
    // frames leave the state machines alone until a new memory is made.
    void CompactMemory(RuntimeBaseAllocator& allocator);
    void RestoreMemory(const Morvane::animation::ControllerMemory& recorded, RuntimeBaseAllocator& allocator);

    // The Animator's float binding that drives the parameter (by its index in the controller's
    // value constant), -1 when none or while unbound.
    int32_t GetCurveDrivingParameter(uint32_t parameter) const;

    const Memory& GetMemory() const { return m_Memory; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t synchronizedLayer) const;

private:
    struct MixerArray
    {
        AnimationStateMachineMixerPlayable** mixers = nullptr;
        uint32_t count = 0;
    };

    void CreateMemory();
    void ReleaseMemory();
    void DestroySubGraph();
    void BuildSubGraph();
    // The input of one machine's evaluation, with its workspace and output made ready; false when its records are missing.
    bool PrepareStateMachineInput(uint32_t stateMachine, float deltaTime, Morvane::animation::StateMachineInput& input);
    void ApplyLayerWeights();
    void ReleaseCurveBindings();
    // The float index in the bound layout of a binding, -1 when the layout holds no float there.
    int32_t BoundFloatOf(int32_t binding) const;
    // Copies between the float parameters and a pass's values at their driving bindings:
    // toParameters into the controller memory, else into the values from the memory or, with
    // constantDefaults, from the constant's defaults.
    void CopyCurveDrivenValues(Morvane::animation::ValueArray& values, bool toParameters, bool constantDefaults) const;
    void MarkCurveDrivenFloats(Morvane::animation::ValueArrayMask& mask, bool marked) const;
    // The parameter's value-constant entry; a result code other than success when there is none.
    // Setters are refused a parameter a curve drives.
    int32_t FindParameter(uint32_t id, uint32_t type, bool setter, uint32_t& index) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    dynamic_array<InstanceID> m_Behaviours;
    StateMachineMessageContext m_Context;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    // The graph may free the sub-graph before this playable when it goes as a whole: the handle
    // tells whether the layer mixer still stands.
    HPlayable m_LayerMixerHandle;
    MixerArray* m_StateMachineMixers = nullptr;
    uint32_t m_StateMachineCount = 0;
    uint8_t m_EvaluatesOffMainThread = 1;
    // Made at binding: per controller parameter the driving float binding or -1, how many are
    // driven, the Animator's value layout with its defaults, and the passes' mask with the
    // driven values marked or cleared (the pass's own mask is the caller's).
    int32_t* m_CurveDrivenMap = nullptr;
    uint32_t m_CurveDrivenMapCount = 0;
    uint32_t m_CurveDrivenCount = 0;
    const Morvane::animation::ValueArrayConstant* m_BoundConstant = nullptr;
    Morvane::animation::ValueArray* m_BoundValues = nullptr;
    Morvane::animation::ValueArrayMask* m_PassMask = nullptr;
};

// Frees a one-layer, one-state constant the Animator assembled at run time, nested records first.
void DestroyRuntimeControllerConstant(Morvane::animation::ControllerConstant* constant, RuntimeBaseAllocator& allocator);
