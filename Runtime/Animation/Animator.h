#pragma once
// The component that animates a game object's hierarchy through a playable graph. It owns one
// graph named after its game object with one animation output that targets it, and, with a
// controller, the controller playable that is that output's source. It binds the animated values
// of every output that targets it (its own and other graphs') to the hierarchy through its avatar
// and the generic bindings, keeps those outputs listed in evaluation order, and is evaluated by the
// director through them in two stages a frame: the prepare stage (first pass, events, behaviour
// messages, root motion) and the process stage (second pass, humanoid retargeting and inverse
// kinematics, write-back), the passes and writes on job workers. Renderer visibility below it may
// cull the work. It owns its graph, output, controller playable and every runtime record made for
// it. Main thread, but for the evaluation jobs, which read the bindings while the main thread waits.
#include <cstdint>
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StreamBindings.h"
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/UserList.h"

class AnimationClip;
class AnimationPlayable;
class AnimationPlayableOutput;
class AnimatorControllerPlayable;
class Playable;
class PlayableOutput;
class Transform;
struct AnimationSetBindings;
struct AvatarBinding;
struct GenericBindingSet;
struct MessageDefinition;
struct TransformHierarchy;
struct AnimatorEvaluationEntry;

namespace Morvane::animation
{
struct AvatarConstant;
struct AvatarInput;
struct AvatarMemory;
struct AvatarOutput;
struct AvatarWorkspace;
struct ValueArrayMask;
}
namespace Morvane::skeleton
{
template<class T>
struct SkeletonPoseT;
struct MatrixColumns;
struct Skeleton;
}

// The messages of root motion and inverse kinematics the Animator sends its game object's scripts.
extern MessageDefinition kAnimatorMove;
extern MessageDefinition kAnimatorIK;

// The record of "OnAnimatorMoveBuiltin" as the physics components read it: the frame's world
// displacement, the target rotation, the gravity weight and the flag a component sets once it
// moved itself.
struct AnimatorRootMotionRecord
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    float gravityWeight = 0.0f;
    uint8_t handled = 0;
};

// One animation output that targets an Animator, with the source it was listed with.
struct AnimatorOutputRecord
{
    HPlayableOutput output;
    HPlayable source;
    int32_t sourceOutputPort;
};

class Animator : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    enum UpdateMode : int32_t
    {
        kUpdateNormal = 0,
        kUpdateAnimatePhysics = 1,
        kUpdateUnscaledTime = 2,
    };
    enum CullingMode : int32_t
    {
        kCullAlwaysAnimate = 0,
        kCullUpdateTransforms = 1,
        kCullCompletely = 2,
    };
    // The flag word's bits: the callbacks running, and the global rebuild.
    enum RunningFlag : uint32_t
    {
        kRunningRootMotion = 0x2,
        kRunningIK = 0x4,
        kRunningEvents = 0x8,
        kRunningPostWrite = 0x10,
        kRunningGlobalRebuild = 0x40,
    };

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void OnDeactivate(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The graph's phase follows the update mode (phase 0 for animate physics, else 3); a playing
    // graph ignores it.
    virtual void ApplyUpdateModeToGraph();
    // The controller playable's behaviours while the game object is active; null otherwise.
    virtual const dynamic_array<int32_t>* GetBehaviours() const;

    // ---- Stored fields ----
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool value) { m_KeepAnimatorControllerStateOnDisable = value; }
    const PPtr<Avatar>& GetAvatar() const { return m_Avatar; }
    void SetAvatar(Avatar* avatar) { m_Avatar = PPtr<Avatar>(avatar != nullptr ? avatar->GetInstanceID() : 0); }
    const PPtr<RuntimeAnimatorController>& GetController() const { return m_Controller; }
    // Stores the controller; the bindings are rebuilt with it.
    void SetController(RuntimeAnimatorController* controller);

    // ---- Bindings ----
    // Drops the bindings and builds them again (refused while the post-write step runs).
    void Rebind();
    void CreateBindings();
    void ClearBindings();
    // Builds the bindings when missing; true when they exist.
    bool EnsureBindings();
    bool IsBindingValid() const { return m_AvatarBindings.initialized && m_GenericBindings.set != nullptr; }
    // The avatar root: the cached one, else found below the Animator's transform.
    Transform& GetAvatarRoot();
    // The avatar constant, building the avatar bindings first when they are missing.
    const Morvane::animation::AvatarConstant* GetAvatarConstant();
    // The matrix-form global skeleton pose for skinning without a transform hierarchy, with the
    // global rotation of node (the identity for a node outside the pose). temporary receives a
    // pose made for the call (release it), else null. Null when the Animator keeps no such pose.
    const Morvane::skeleton::SkeletonPoseT<Morvane::skeleton::MatrixColumns>* GetSkinningPose(
        Morvane::skeleton::SkeletonPoseT<Morvane::skeleton::MatrixColumns>*& temporary, int32_t node, Quaternionf& outRotation,
        TransformHierarchy* rootHierarchy, uint32_t rootIndex);
    void ReleaseSkinningPose(Morvane::skeleton::SkeletonPoseT<Morvane::skeleton::MatrixColumns>* temporary);
    JobFence& GetJobFence() { return m_JobFence; }

    // ---- Outputs ----
    void AddOutput(AnimationPlayableOutput* output);
    void RemoveOutput(AnimationPlayableOutput* output);
    void RebindOutput(Playable* playable, int port);
    const dynamic_array<AnimatorOutputRecord>& GetOutputs() const { return m_Outputs; }
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    int32_t GetLargestLayerCount() const { return m_LargestLayerCount; }
    bool HasBehaviours() const { return m_HasBehaviours; }
    HPlayableGraph GetGraph() const { return m_Graph; }
    HPlayableOutput GetOwnOutput() const { return m_OwnOutput; }
    AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    const AnimatorBindingRecord& GetBindingRecord() const { return m_BindingRecord; }
    StreamBindings& GetStreamBindings() { return m_StreamBindings; }
    UserList& GetUserList() { return m_Users; }

    // ---- Evaluation ----
    static void PrepareStage(const dynamic_array<PlayableOutput*>& outputs);
    static void ProcessStage(const dynamic_array<PlayableOutput*>& outputs);
    static void EvaluateOutputs(const dynamic_array<PlayableOutput*>& outputs, bool prepare, bool process, bool forced);
    void WriteDefaultValues();
    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    void SetFireEvents(bool fire) { m_FireEvents = fire; }
    uint32_t GetRunningFlags() const { return m_Flags; }
    // The root-motion results of the last prepare stage, world space.
    const Vector3f& GetDeltaPosition() const { return m_DeltaPosition; }
    const Quaternionf& GetDeltaRotation() const { return m_DeltaRotation; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    const Vector3f& GetPivotPosition() const { return m_PivotPosition; }
    const Vector3f& GetBodyPosition() const { return m_BodyPosition; }
    const Quaternionf& GetBodyRotation() const { return m_BodyRotation; }
    Morvane::animation::AvatarMemory* GetAvatarMemory() const { return m_AvatarBindings.memory; }
    Morvane::animation::AvatarInput* GetAvatarInput() const { return m_AvatarBindings.input; }
    Morvane::animation::AvatarOutput* GetAvatarOutput() const { return m_AvatarBindings.output; }
    // The written masks of the two passes (scratch of the stages), for tests that show no frame
    // depends on what they held before it.
    Morvane::animation::ValueArrayMask* GetWrittenPassMaskForTests(bool firstPass) const
    {
        return m_GenericBindings.passMasks[firstPass ? kFirstPassWritten : kSecondPassWritten];
    }
    Morvane::animation::AvatarWorkspace* GetAvatarWorkspace() const { return m_AvatarBindings.workspace; }
    const GenericBindingSet* GetGenericBindingSet() const { return m_GenericBindings.set; }
    bool OwnsAvatarConstant() const { return m_AvatarBindings.ownsConstant; }

    // ---- Culling ----
    void InitializeCulling();
    void ClearCullingRenderers();
    static void OnRendererEvent(void* userData, Object* object, int eventCode);
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    void ApplyCullingToOutputs();
    const dynamic_array<int32_t>& GetCullingRenderers() const { return m_CullingRenderers; }

    // The message handlers (also used by the class initialisation's table).
    void OnControllerModified();
    void OnOverrideClipModified();
    void OnMotionModified();
    void OnAvatarModified();
    void OnComponentAdded(Object* component);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferSafeRead(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // Every Animator in memory rebinds (flag 0x40 while it does).
    static void RebuildAll();

private:
    friend struct AnimatorEvaluation;

    struct AvatarBindings
    {
        const Morvane::animation::AvatarConstant* constant = nullptr;
        Morvane::animation::AvatarInput* input = nullptr;
        Morvane::animation::AvatarOutput* output = nullptr;
        Morvane::animation::AvatarMemory* memory = nullptr;
        Morvane::animation::AvatarWorkspace* workspace = nullptr;
        AvatarBinding* skeleton = nullptr;
        bool ownsConstant = false;
        bool initialized = false;
    };
    struct GenericBindings
    {
        GenericBindingSet* set = nullptr;
        const AnimationSetBindings* animationSet = nullptr;
        // Set when the Animator built the set itself.
        bool ownsAnimationSet = false;
        // The masks the two passes evaluate under and write, made with the bindings so that the
        // frame's jobs allocate none; one job uses them at a time. The read masks depend on the
        // binding record's root and "GravityWeight" entries alone: they are filled with the record
        // and only read by the passes.
        Morvane::animation::ValueArrayMask* passMasks[4] = {};
    };
    enum PassMask
    {
        kFirstPassRead,
        kFirstPassWritten,
        kSecondPassRead,
        kSecondPassWritten,
        kPassMaskCount
    };

    void CreateAvatarBindings();
    void FreeAvatarBindings();
    void BuildGenericBindings();
    void FreeGenericBindings();
    void CollectAnimatedRenderers();
    void ReleaseAnimatedRenderers();
    void CreatePlayableGraph();
    void CreateControllerPlayable();
    void DestroyControllerPlayable();
    void BuildBindingRecord();
    // Fills a pass mask from the record: the root transform and "GravityWeight" alone (rootOnly)
    // or everything else. Null when the bindings made none.
    Morvane::animation::ValueArrayMask* FillPassMask(int which, bool rootOnly);
    void BindPlayables();
    void CollectControllerPlayables();
    void UnlinkClipUsers();
    AnimationPlayable* OutputAnimationPlayable(const AnimatorOutputRecord& record) const;
    bool IsActiveAndEnabled() const;

    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    dynamic_array<AnimatorOutputRecord> m_Outputs{kMemDynamicArray};
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemDynamicArray};
    int32_t m_LargestLayerCount = 0;
    bool m_HasBehaviours = false;
    HPlayableGraph m_Graph;
    HPlayableOutput m_OwnOutput;
    AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
    // The game object's transform and its storage place as the stages last found them, and the
    // transforms' storage version then: used while the version reads the same, else found again.
    Transform* m_KeptTransform = nullptr;
    TransformHierarchy* m_KeptHierarchy = nullptr;
    uint32_t m_KeptNode = 0;
    uint64_t m_KeptVersion = 0;
    // The world transform the stage jobs last computed for the Animator's node while it was a
    // tree's root, and the node's local pose (the storage record's bytes) it came from: a root's
    // world transform follows from that pose alone. Written by the job of the Animator's entry.
    alignas(16) unsigned char m_KeptRootPose[48] = {};
    Morvane::math::xform m_KeptRootWorld = Morvane::math::XformIdentity();
    bool m_HasKeptRootWorld = false;
    AvatarBindings m_AvatarBindings;
    GenericBindings m_GenericBindings;
    AnimatorBindingRecord m_BindingRecord;
    uint32_t m_BindingCounter = 0;
    StreamBindings m_StreamBindings;
    dynamic_array<AnimationClip*> m_Clips{kMemAnimation};
    bool m_Visible = false;
    dynamic_array<int32_t> m_CullingRenderers{kMemDynamicArray};
    dynamic_array<int32_t> m_AnimatedRenderers{kMemDynamicArray};
    uint32_t m_Flags = 0;
    Vector3f m_DeltaPosition = Vector3f(0, 0, 0);
    Quaternionf m_DeltaRotation = Quaternionf::identity();
    Vector3f m_Velocity = Vector3f(0, 0, 0);
    Vector3f m_AngularVelocity = Vector3f(0, 0, 0);
    Vector3f m_PivotPosition = Vector3f(0, 0, 0);
    Vector3f m_BodyPosition = Vector3f(0, 0, 0);
    Quaternionf m_BodyRotation = Quaternionf::identity();
    float m_Speed = 1.0f;
    bool m_FireEvents = true;
    int32_t m_CachedAvatarRoot = 0;
    UserListLink m_AvatarUser;
    UserList m_ControllerUser;
    UserList m_ClipUsers;
    UserList m_Users;
    ::AvatarPlayback m_RecordingBuffer;
    Morvane::memory::HeapAllocator m_AvatarAllocator;
    Morvane::memory::HeapAllocator m_BindingsAllocator;
    Morvane::memory::HeapAllocator m_ValuesAllocator;
    JobFence m_JobFence;
};

// The animation playable an output's source feeds, looking through playables of another kind
// along their ports; null when the chain ends without one or runs longer than any graph.
AnimationPlayable* FollowToAnimationPlayable(Playable* source, int port);

// The avatar-root search over the hierarchy below start: the first transform, parents before
// children, with the highest score (skeleton nodes matched below it with a hierarchy; direct
// children named by the name-ID array without); null when nothing scores.
Transform* FindAvatarRoot(const Morvane::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& start,
                          bool hasTransformHierarchy);
