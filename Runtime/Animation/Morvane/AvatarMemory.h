#pragma once
// The per-instance state an avatar is evaluated against and its scratch records: the memory (avatar
// and feet transforms, the feet pivot; relocatable, cloned as a blob), the input the Animator fills
// each frame, the workspace of human-skeleton poses and the output (values, skeleton poses, root
// motion, human poses). Made from an AvatarConstant in the caller's allocator and freed through the
// matching destroy, which ignores null and frees nested storage first. One evaluation at a time.
#include <cstdint>
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"

namespace Morvane::animation
{
struct AvatarConstant;
struct MotionOutput;
struct ValueArray;
struct ValueArrayConstant;
struct ValueArrayMask;

struct alignas(16) AvatarMemory
{
    math::xform m_AvatarX = math::XformIdentity();
    math::xform m_LeftFootX = math::XformIdentity();
    math::xform m_RightFootX = math::XformIdentity();
    math::float3 m_Pivot = {0, 0, 0, 0};
    float m_PivotWeight = 0.5f;
    // True until the first evaluation with a non-zero time step.
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    static const char* GetTypeString() { return "AvatarMemory"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};
static_assert(sizeof(AvatarMemory) == 176 && offsetof(AvatarMemory, m_PivotWeight) == 160);

// The flag bytes of AvatarInput the avatar steps read; the others are the Animator's.
enum AvatarInputFlag : uint32_t
{
    kAvatarInputLimitFeetGoals = 0,
    kAvatarInputFeetGoals = 3,
    kAvatarInputFlagCount = 8
};

struct AvatarInput
{
    float m_DeltaTime = 0;
    // The match target (-1 none) and the normalized time it is sampled at.
    int32_t m_TargetIndex = -1;
    float m_TargetTime = 1;
    float m_FeetPivotScale = 1;
    uint8_t m_Flags[kAvatarInputFlagCount] = {};
};
static_assert(sizeof(AvatarInput) == 24);

// The flag bytes of AvatarWorkspace.
enum AvatarWorkspaceFlag : uint32_t
{
    kAvatarWorkspaceForceGoalHints = 0,
    kAvatarWorkspaceIKEnabled = 1,
    kAvatarWorkspaceFlagCount = 4
};

struct alignas(16) AvatarWorkspace
{
    // Poses of the human skeleton: local (W1), global (W2) and scratch (W3); null without a human.
    skeleton::SkeletonPose* m_BodySkeletonPoseLocal = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseGlobal = nullptr;
    skeleton::SkeletonPose* m_BodySkeletonPoseScratch = nullptr;
    // The avatar transform of this frame.
    math::xform m_AvatarX = math::XformIdentity();
    uint8_t m_Flags[kAvatarWorkspaceFlagCount] = {};
};

struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    skeleton::SkeletonPose* m_SkeletonPose = nullptr;
    skeleton::SkeletonMatrixPose* m_SkeletonMatrixPose = nullptr;
    MotionOutput* m_MotionOutput = nullptr;
    // The evaluated pose (H1), the pose that overrides its goals (H2) and the pose given to
    // inverse kinematics (H3).
    human::HumanPose* m_HumanPose = nullptr;
    human::HumanPose* m_HumanPoseOverride = nullptr;
    human::HumanPose* m_HumanPoseIK = nullptr;
};

// Whether the constant has a human whose skeleton has a node: the humanoid steps need one.
bool AvatarHasHumanSkeleton(const AvatarConstant& avatar);

AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, RuntimeBaseAllocator& allocator);
// Also frees a clone made from the blob form (one block).
void DestroyAvatarMemory(AvatarMemory* memory, RuntimeBaseAllocator& allocator);
// m_FirstEval stays set only while every evaluated step was exactly 0.
void ClearFirstEvaluation(AvatarMemory& memory, float deltaTime);

AvatarInput* CreateAvatarInput(const AvatarConstant& avatar, RuntimeBaseAllocator& allocator);
void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator);

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, RuntimeBaseAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator);

// The skeleton pose when the full skeleton has nodes and either hasTransformHierarchy is clear or the
// avatar is human; the matrix-form pose when hasTransformHierarchy is clear and there are nodes; the
// three human poses with a human. Null when the allocator has no room.
AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, RuntimeBaseAllocator& allocator);
// The root-motion record when withMotion is set, then the values and their mask.
bool CreateAvatarOutputValues(AvatarOutput& output, bool withMotion, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator);

// Records shared with the node outputs: a reset root-motion record and a default human pose
// (alignment 16); null when the allocator has no room.
MotionOutput* CreateMotionOutputRecord(RuntimeBaseAllocator& allocator);
human::HumanPose* CreateHumanPoseRecord(RuntimeBaseAllocator& allocator);
} // namespace Morvane::animation
