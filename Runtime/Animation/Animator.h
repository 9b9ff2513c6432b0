#pragma once
// The Animator component as far as the skinned meshes and the animation interface need it: its
// stored fields, whether its hierarchy keeps transforms, and the fence skinning jobs wait for. It
// plays nothing yet: it has no avatar constant and keeps no skeleton pose. Main thread, but for
// the fence and the pose, which skinning jobs read.
#include <cstdint>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialization/SerializeTraits.h"

namespace Morvane::animation { struct AvatarConstant; }

// The controller the Animator refers to, named in its stored form before its code exists.
class RuntimeAnimatorController;
template<>
struct SerializeTraits<RuntimeAnimatorController>
{
    static const char* GetTypeString() { return "RuntimeAnimatorController"; }
};

class Animator : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Animator(MemLabelId label, ObjectCreationMode mode);
    ~Animator() override;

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
};
