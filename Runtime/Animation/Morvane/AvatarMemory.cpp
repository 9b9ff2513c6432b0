/*
 * Builds and releases the records that avatar evaluation works on: memory, input, workspace and
 * output. The avatar constant decides which poses a workspace or output receives, and a record may
 * validly come back without the optional ones. When a needed part of a workspace or output cannot
 * be created, the parts already made are released and the caller gets null. The output's values
 * and motion record have their own create and destroy pair, so they can be replaced while the
 * poses stay. Each record must be released through the allocator that made it.
 */
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
namespace
{
// Treats a skeleton without nodes like a missing one, so no poses are created for it.
const skeleton::Skeleton* FullSkeletonWithNodes(const AvatarConstant& avatar)
{
    const skeleton::Skeleton* full = avatar.m_AvatarSkeleton.Get();
    return full != nullptr && full->m_Count > 0 ? full : nullptr;
}
} // namespace

bool AvatarHasHumanSkeleton(const AvatarConstant& avatar)
{
    const human::Human* human = avatar.m_Human.Get();
    return human != nullptr && !human->m_Skeleton.IsNull() && human->m_Skeleton->m_Count > 0;
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<AvatarMemory>(&allocator, 16);
}

void DestroyAvatarMemory(AvatarMemory* memory, RuntimeBaseAllocator& allocator)
{
    memory::DeallocateIfAny(allocator, memory);
}

void ClearFirstEvaluation(AvatarMemory& memory, float deltaTime)
{
    // The flag can only go from true to false. A zero step leaves it set, so a paused start still
    // counts as the first evaluation; a step of 0.016 clears it, and later zero steps do not bring
    // it back.
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}

AvatarInput* CreateAvatarInput(const AvatarConstant&, RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<AvatarInput>(&allocator, 4);
}

void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator)
{
    memory::DeallocateIfAny(allocator, input);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, RuntimeBaseAllocator& allocator)
{
    AvatarWorkspace* workspace = NewBlobRecord<AvatarWorkspace>(&allocator, 16);
    // An avatar without both skeletons still gets a workspace, only without body poses. A null
    // result here is a failed allocation.
    if (workspace == nullptr || FullSkeletonWithNodes(avatar) == nullptr || !AvatarHasHumanSkeleton(avatar))
        return workspace;
    const skeleton::Skeleton& body = *avatar.m_Human->m_Skeleton;
    workspace->m_BodySkeletonPoseLocal = skeleton::CreateSkeletonPose(body, allocator);
    workspace->m_BodySkeletonPoseGlobal = skeleton::CreateSkeletonPose(body, allocator);
    workspace->m_BodySkeletonPoseScratch = skeleton::CreateSkeletonPose(body, allocator);
    // One missing pose discards the whole workspace, so a humanoid avatar gets all three or null.
    if (workspace->m_BodySkeletonPoseLocal == nullptr || workspace->m_BodySkeletonPoseGlobal == nullptr || workspace->m_BodySkeletonPoseScratch == nullptr)
    {
        DestroyAvatarWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator)
{
    if (workspace == nullptr)
        return;
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseLocal, allocator);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseGlobal, allocator);
    skeleton::DestroySkeletonPose(workspace->m_BodySkeletonPoseScratch, allocator);
    allocator.Deallocate(workspace);
}

MotionOutput* CreateMotionOutputRecord(RuntimeBaseAllocator& allocator)
{
    MotionOutput* record = NewBlobRecord<MotionOutput>(&allocator, 16);
    // The record gets its starting values from ResetMotionOutput, not from the allocation alone.
    if (record != nullptr)
        ResetMotionOutput(*record);
    return record;
}

human::HumanPose* CreateHumanPoseRecord(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<human::HumanPose>(&allocator, 16);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, RuntimeBaseAllocator& allocator)
{
    AvatarOutput* output = NewBlobRecord<AvatarOutput>(&allocator, 8);
    if (output == nullptr)
        return nullptr;
    bool complete = true;
    // Looks only at whether a human is present, which is weaker than AvatarHasHumanSkeleton: a
    // human with an empty skeleton still gets its three human poses.
    const bool human = !avatar.m_Human.IsNull();
    if (const skeleton::Skeleton* full = FullSkeletonWithNodes(avatar))
    {
        // With a transform hierarchy only a human needs the skeleton pose, as the target of
        // retargeting. Without one, both the skeleton pose and the matrix pose are created.
        if (!hasTransformHierarchy || human)
            complete &= (output->m_SkeletonPose = skeleton::CreateSkeletonPose(*full, allocator)) != nullptr;
        if (!hasTransformHierarchy)
            complete &= (output->m_SkeletonMatrixPose = skeleton::CreateSkeletonMatrixPose(*full, allocator)) != nullptr;
    }
    if (human)
    {
        // The assignment sits inside the test, so a pose is recorded in the output even after an
        // earlier failure, and the cleanup below can find it.
        complete &= (output->m_HumanPose = CreateHumanPoseRecord(allocator)) != nullptr;
        complete &= (output->m_HumanPoseOverride = CreateHumanPoseRecord(allocator)) != nullptr;
        complete &= (output->m_HumanPoseIK = CreateHumanPoseRecord(allocator)) != nullptr;
    }
    if (!complete)
    {
        DestroyAvatarOutput(output, allocator);
        return nullptr;
    }
    return output;
}

// Overwrites the three pointers without releasing what they held, so earlier values must be
// destroyed first. On failure nothing made here remains.
bool CreateAvatarOutputValues(AvatarOutput& output, bool withMotion, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator)
{
    if (withMotion && (output.m_MotionOutput = CreateMotionOutputRecord(allocator)) == nullptr)
        return false;
    output.m_Values = CreateValueArray(constant, allocator);
    output.m_ValueMask = CreateValueArrayMask(constant, allocator);
    if (output.m_Values == nullptr || output.m_ValueMask == nullptr)
    {
        DestroyAvatarOutputValues(output, allocator);
        return false;
    }
    return true;
}

void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator)
{
    DestroyValueArray(output.m_Values, allocator);
    DestroyValueArrayMask(output.m_ValueMask, allocator);
    memory::DeallocateIfAny(allocator, output.m_MotionOutput);
    // The output outlives its values, and DestroyAvatarOutput runs this function again; cleared
    // pointers keep that second pass from releasing the same memory twice.
    output.m_Values = nullptr;
    output.m_ValueMask = nullptr;
    output.m_MotionOutput = nullptr;
}

void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    // The parts go first, because their pointers live in the output record that is released last.
    DestroyAvatarOutputValues(*output, allocator);
    skeleton::DestroySkeletonPose(output->m_SkeletonPose, allocator);
    skeleton::DestroySkeletonMatrixPose(output->m_SkeletonMatrixPose, allocator);
    memory::DeallocateIfAny(allocator, output->m_HumanPose);
    memory::DeallocateIfAny(allocator, output->m_HumanPoseOverride);
    memory::DeallocateIfAny(allocator, output->m_HumanPoseIK);
    allocator.Deallocate(output);
}
} // namespace Morvane::animation
