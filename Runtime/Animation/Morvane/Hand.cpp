/*
 * Spreads a hand pose's finger muscles over the skeleton nodes of the phalanges, rewriting local
 * rotations in the caller's pose. HandPoseToSkeletonPose goes finger by finger, packs the four
 * muscles into one vector per phalange and hands each to the muscle space. The name tables and
 * initialisers stand beside that path and share no changing state with it.
 */
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"

namespace Morvane::hand
{
namespace
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalangeNames[kPhalangesPerFinger] = {"Proximal", "Intermediate", "Distal"};
const char* const kFingerDoFNames[kMusclesPerFinger] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};

// The finger muscles of each phalange, by their place in a finger's four.
enum
{
    kProximalStretch = 0,
    kProximalSpread = 1,
    kIntermediateStretch = 2,
    kDistalStretch = 3
};
} // namespace

Hand::Hand() { InitHand(*this); }
Hand* Hand::CreateForTransfer(void* allocator) { return NewBlobRecord<Hand>(allocator); }

const char* FingerName(int32_t finger) { return kFingerNames[finger]; }
const char* PhalangeName(int32_t phalange) { return kPhalangeNames[phalange]; }
const char* FingerDoFName(int32_t muscle) { return kFingerDoFNames[muscle]; }

void InitHand(Hand& hand)
{
    // -1 is what HandPoseToSkeletonPose skips, so a hand that has not been filled in moves
    // nothing.
    for (int32_t& index : hand.m_HandBoneIndex)
        index = -1;
}

void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = math::XformIdentity();
    for (float& value : pose.m_DoFArray)
        value = 0.0f;
    pose.m_Override = 0.0f;
    pose.m_CloseOpen = 0.0f;
    pose.m_InOut = 0.0f;
    pose.m_Grab = 0.0f;
}

void CopyHandPoseDoF(const HandPose& src, HandPose& dst)
{
    for (size_t i = 0; i < HandPose::kDoFCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
}

void HandPoseToSkeletonPose(const Hand& hand, const skeleton::Skeleton& skeleton, const HandPose& pose, skeleton::SkeletonPose& localPose)
{
    for (int32_t finger = 0; finger < kFingerCount; ++finger)
    {
        // For finger 2 this points at muscles 8 to 11, and the inner loop reads bone slots 6 to 8.
        const float* dof = pose.m_DoFArray + kMusclesPerFinger * finger;
        // The components are joint axes: spread goes on y, stretch on z. Only the proximal
        // phalange has a spread muscle, and x, the twist axis, stays 0 for all three.
        const math::float4 muscles[kPhalangesPerFinger] = {
            {0.0f, dof[kProximalSpread], dof[kProximalStretch], 0.0f},
            {0.0f, 0.0f, dof[kIntermediateStretch], 0.0f},
            {0.0f, 0.0f, dof[kDistalStretch], 0.0f},
        };
        for (int32_t phalange = 0; phalange < kPhalangesPerFinger; ++phalange)
        {
            const int32_t bone = hand.m_HandBoneIndex[kPhalangesPerFinger * finger + phalange];
            // The index comes from data; a node the pose or skeleton lacks is not written.
            if (bone < 0 || uint32_t(bone) >= localPose.m_Count || uint32_t(bone) >= skeleton.m_Count)
                continue;
            skeleton::AxesMusclesToRotation(skeleton, localPose, muscles[phalange], bone);
        }
    }
}
} // namespace Morvane::hand
