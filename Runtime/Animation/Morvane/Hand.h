#pragma once
// The hand of a humanoid rig: which skeleton node carries each of the fifteen finger phalanges,
// the names of fingers, phalanges and finger muscles, and the conversion of a hand pose's finger
// muscles into those nodes' local rotations. Plain records and free functions without state: the
// conversion works in place on the caller's pose and may run on any thread.
#include <cstddef>
#include <cstdint>
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Serialization/StaticArrayRef.h"

namespace Morvane::hand
{
using human::HandPose;

constexpr int32_t kFingerCount = 5;
constexpr int32_t kPhalangesPerFinger = 3;
constexpr int32_t kMusclesPerFinger = 4;
// Bone b is finger b / 3, phalange b % 3; muscle m is finger m / 4, finger muscle m % 4.
constexpr int32_t kHandBoneCount = kFingerCount * kPhalangesPerFinger;
static_assert(int32_t(HandPose::kDoFCount) == kFingerCount * kMusclesPerFinger);

// Which node of the human skeleton each phalange is (finger-major); -1 where the rig has none.
// Every entry is -1 or a node of the skeleton it was built for: readers enforce that.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    Hand();

    // A new record from the allocator a reader carries as its user data.
    static Hand* CreateForTransfer(void* allocator);
    static const char* GetTypeString() { return "Hand"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
};
static_assert(sizeof(Hand) == 60);

// Indices 0-4, 0-2 and 0-3; not guarded.
const char* FingerName(int32_t finger);
const char* PhalangeName(int32_t phalange);
const char* FingerDoFName(int32_t muscle);

void InitHand(Hand& hand);
void InitHandPose(HandPose& pose);
// The twenty finger muscles only; the grab transform and the four controls stay.
void CopyHandPoseDoF(const HandPose& src, HandPose& dst);
// Sets the local rotation of each present phalange node from its finger muscles; a node outside
// the pose, or without a place in the skeleton, is skipped.
void HandPoseToSkeletonPose(const Hand& hand, const skeleton::Skeleton& skeleton, const HandPose& pose, skeleton::SkeletonPose& localPose);
} // namespace Morvane::hand
