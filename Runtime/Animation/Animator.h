#pragma once
// The Animator component as far as the skinned meshes, the animation interface and the animation
// outputs need it: its stored fields, whether its hierarchy keeps transforms, the fence skinning
// jobs wait for, the list of animation outputs that target it and the binding record its
// playables are bound with. It plays nothing yet: it has no avatar constant, keeps no skeleton
// pose and its record stays the one of an Animator without bindings. Main thread, but for the
// fence, the pose and the binding record, which jobs read.
#include <cstdint>
#include "Runtime/Animation/AnimatorBindingRecord.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StreamBindings.h"
#include "Runtime/Director/Core/PlayableHandle.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationPlayableOutput;
class Playable;
class PlayableOutput;

namespace Morvane::animation { struct AvatarConstant; }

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

    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;
    // The stream bindings drop their clip and registrations; every output still listed drops the
    // Animator as its target.
    void CleanupBeforeDestroy() override;

    void AddToManager() override {}
    void RemoveFromManager() override {}

    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    int32_t GetCullingMode() const { return m_CullingMode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    const PPtr<Avatar>& GetAvatar() const { return m_Avatar; }

    // Null until the Animator plays an avatar.
    const Morvane::animation::AvatarConstant* GetAvatarConstant() const { return nullptr; }
    // The global skeleton pose as matrices and the root bone's global rotation; false while the
    // Animator keeps no pose.
    bool GetSkinningPose(const Matrix4x4f*& outPose, int32_t& outCount, Quaternionf& outRootRotation) const;
    JobFence& GetJobFence() { return m_JobFence; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }

    // The outputs' bookkeeping: an output lists itself after its target, source or port changed and
    // unlists itself before; listing twice does nothing, and the order of the list is kept.
    void AddOutput(AnimationPlayableOutput* output);
    void RemoveOutput(AnimationPlayableOutput* output);
    // The output's source changed below it. The binding work joins the Animator's evaluation.
    void RebindOutput(Playable* playable, int port);
    const dynamic_array<AnimatorOutputRecord>& GetOutputs() const { return m_Outputs; }
    const AnimatorBindingRecord& GetBindingRecord() const { return m_BindingRecord; }
    StreamBindings& GetStreamBindings() { return m_StreamBindings; }

    // The director's callbacks for the outputs that target Animators: the first animation pass
    // (with events and root motion) and the second (with inverse kinematics and the write-back).
    // They evaluate nothing until the Animator's evaluation exists.
    static void PrepareStage(const dynamic_array<PlayableOutput*>& outputs);
    static void ProcessStage(const dynamic_array<PlayableOutput*>& outputs);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = 0;
    int32_t m_UpdateMode = 0;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    JobFence m_JobFence;
    dynamic_array<AnimatorOutputRecord> m_Outputs{kMemDynamicArray};
    AnimatorBindingRecord m_BindingRecord;
    StreamBindings m_StreamBindings;
};
