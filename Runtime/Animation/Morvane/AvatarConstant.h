#pragma once
// The read-only runtime description of one rig: its full skeleton with bind and default poses,
// the optional humanoid description, the mapping between the human skeleton and the full one and
// the root-motion setup. Built once (by CreateAvatarConstant or a reader, into an allocator that
// the owner frees at once) and read-only afterwards, so any number of threads may read it. The
// index arrays hold -1 or a node of the skeleton they map into.
#include <cstdint>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Serialization/OffsetPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace Morvane::animation
{
struct alignas(16) AvatarConstant
{
    OffsetPtr<skeleton::Skeleton> m_AvatarSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<skeleton::SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    // Null for a generic rig.
    OffsetPtr<human::Human> m_Human;
    // Per human-skeleton node, the full-skeleton node with its ID.
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    // Per full-skeleton node, the human node mapped onto it.
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    math::xform m_RootMotionBoneX = math::XformIdentity();
    OffsetPtr<skeleton::Skeleton> m_RootMotionSkeleton;
    OffsetPtr<skeleton::SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    AvatarConstant() = default;
    AvatarConstant(const AvatarConstant&) = delete;
    AvatarConstant& operator=(const AvatarConstant&) = delete;

    static AvatarConstant* CreateForTransfer(void* allocator);
    static const char* GetTypeString() { return "AvatarConstant"; }
    // The old names of the two full-skeleton fields, accepted by the tolerant reader.
    static void RegisterFieldRenames();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Version 1 kept no root-motion skeleton: the full skeleton served.
    void BuildRootMotionSkeletonOfVersion1(RuntimeBaseAllocator* allocator);
    // Version 2 and older may hold a reverse array that does not match the forward one.
    void RebuildHumanReverseIndexOfVersion2(RuntimeBaseAllocator* allocator);
};

// Keeps the given references (each may be null); builds the human index arrays when a human is
// given, else the root-motion index array when a root-motion bone is.
AvatarConstant* CreateAvatarConstant(skeleton::Skeleton* avatarSkeleton, skeleton::SkeletonPose* avatarSkeletonPose, skeleton::SkeletonPose* defaultPose,
                                     human::Human* human, skeleton::Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const math::xform& rootMotionBoneX, RuntimeBaseAllocator& allocator);
// Frees the record and its index arrays; what it refers to belongs to the caller. Null is ignored.
void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator);

template<class TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_SkeletonNameIDCount, "m_SkeletonNameIDCount", m_SkeletonNameIDArray, "m_SkeletonNameIDArray", uint32_t(0), 4);
    transfer.Transfer(m_Human, "m_Human");
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexCount", m_HumanSkeletonIndexArray,
                                               "m_HumanSkeletonIndexArray", int32_t(0), 4);
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexCount",
                                               m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray", int32_t(0), 4);
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferCountedArray<RuntimeBaseAllocator>(transfer, m_RootMotionSkeletonIndexCount, "m_RootMotionSkeletonIndexCount", m_RootMotionSkeletonIndexArray,
                                               "m_RootMotionSkeletonIndexArray", int32_t(0), 4);
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        RuntimeBaseAllocator* allocator = static_cast<RuntimeBaseAllocator*>(transfer.GetUserData());
        if (transfer.IsStoredVersionAtMost(1) && m_RootMotionBoneIndex != -1)
            BuildRootMotionSkeletonOfVersion1(allocator);
        if (transfer.IsStoredVersionAtMost(2))
            RebuildHumanReverseIndexOfVersion2(allocator);
    }
}
} // namespace Morvane::animation
