#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include <cstring>
#include <initializer_list>
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace Morvane::animation
{
namespace
{
int32_t* NewIndexArray(uint32_t count, RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(size_t(count) * sizeof(int32_t), 4);
    if (memory != nullptr)
        memset(memory, 0, size_t(count) * sizeof(int32_t));
    return static_cast<int32_t*>(memory);
}

// out[0 .. outCount) = -1, then out[index[i]] = i for each i below indexCount; an index outside
// out (which came from data) leaves its slot alone.
void FillReverseIndex(int32_t* out, uint32_t outCount, const int32_t* index, uint32_t indexCount)
{
    for (uint32_t j = 0; j < outCount; ++j)
        out[j] = -1;
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        if (index[i] >= 0 && uint32_t(index[i]) < outCount)
            out[index[i]] = int32_t(i);
    }
}

// The first node of to with each node of from's ID; all -1 without a skeleton to match against.
void FillIndexArray(int32_t* out, const skeleton::Skeleton& from, const skeleton::Skeleton* to)
{
    if (to != nullptr)
    {
        skeleton::SkeletonBuildIndexArray(out, from, *to);
        return;
    }
    for (uint32_t i = 0; i < from.m_Count; ++i)
        out[i] = -1;
}
} // namespace

AvatarConstant* AvatarConstant::CreateForTransfer(void* allocator) { return NewBlobRecord<AvatarConstant>(allocator, 16); }

void AvatarConstant::RegisterFieldRenames()
{
    RegisterAllowedFieldRename("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterAllowedFieldRename("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

void AvatarConstant::BuildRootMotionSkeletonOfVersion1(RuntimeBaseAllocator* allocator)
{
    const skeleton::Skeleton* full = m_AvatarSkeleton.Get();
    if (allocator == nullptr || full == nullptr)
        return;
    skeleton::Skeleton* copy = skeleton::CreateSkeleton(full->m_Count, full->m_AxesCount, *allocator);
    if (copy == nullptr)
        return;
    skeleton::CopySkeleton(*full, *copy);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose(*copy, *allocator);
    if (pose != nullptr && !m_AvatarSkeletonPose.IsNull())
        skeleton::SkeletonPoseCopy(*m_AvatarSkeletonPose, *pose);
    int32_t* index = NewIndexArray(full->m_Count, *allocator);
    m_RootMotionSkeleton.Set(copy);
    m_RootMotionSkeletonPose.Set(pose);
    m_RootMotionSkeletonIndexArray.Set(index);
    m_RootMotionSkeletonIndexCount = index != nullptr ? full->m_Count : 0;
    for (uint32_t i = 0; i < m_RootMotionSkeletonIndexCount; ++i)
        index[i] = int32_t(i);
}

void AvatarConstant::RebuildHumanReverseIndexOfVersion2(RuntimeBaseAllocator* allocator)
{
    const human::Human* human = m_Human.Get();
    if (allocator == nullptr || human == nullptr || human->m_Skeleton.IsNull() || human->m_Skeleton->m_Count == 0)
        return;
    const uint32_t fullCount = m_AvatarSkeleton.IsNull() ? 0 : m_AvatarSkeleton->m_Count;
    int32_t* reverse = NewIndexArray(fullCount, *allocator);
    m_HumanSkeletonReverseIndexArray.Set(reverse);
    m_HumanSkeletonReverseIndexCount = reverse != nullptr ? fullCount : 0;
    if (reverse != nullptr)
        FillReverseIndex(reverse, fullCount, m_HumanSkeletonIndexArray.Get(), m_HumanSkeletonIndexCount);
}

AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose, skeleton::SkeletonPose* defaultPose,
                                     human::Human* human, skeleton::Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, RuntimeBaseAllocator& allocator)
{
    AvatarConstant* constant = NewBlobRecord<AvatarConstant>(&allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    if (human != nullptr)
    {
        const skeleton::Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanCount = humanSkeleton != nullptr ? humanSkeleton->m_Count : 0;
        int32_t* index = NewIndexArray(humanCount, allocator);
        if (index != nullptr)
        {
            FillIndexArray(index, *humanSkeleton, avatarSkeleton);
            constant->m_HumanSkeletonIndexArray.Set(index);
            constant->m_HumanSkeletonIndexCount = humanCount;
        }
        const uint32_t fullCount = avatarSkeleton != nullptr ? avatarSkeleton->m_Count : 0;
        int32_t* reverse = NewIndexArray(fullCount, allocator);
        if (reverse != nullptr)
        {
            FillReverseIndex(reverse, fullCount, constant->m_HumanSkeletonIndexArray.Get(), constant->m_HumanSkeletonIndexCount);
            constant->m_HumanSkeletonReverseIndexArray.Set(reverse);
            constant->m_HumanSkeletonReverseIndexCount = fullCount;
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        int32_t* index = NewIndexArray(rootMotionSkeleton->m_Count, allocator);
        if (index != nullptr)
        {
            FillIndexArray(index, *rootMotionSkeleton, avatarSkeleton);
            constant->m_RootMotionSkeletonIndexArray.Set(index);
            constant->m_RootMotionSkeletonIndexCount = rootMotionSkeleton->m_Count;
        }
    }
    return constant;
}

void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    for (OffsetPtr<int32_t>* array : {&constant->m_HumanSkeletonIndexArray, &constant->m_HumanSkeletonReverseIndexArray, &constant->m_RootMotionSkeletonIndexArray})
    {
        if (!array->IsNull())
            allocator.Deallocate(array->Get());
    }
    constant->~AvatarConstant();
    allocator.Deallocate(constant);
}
} // namespace Morvane::animation
