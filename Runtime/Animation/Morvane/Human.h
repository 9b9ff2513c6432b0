#pragma once
// The humanoid description: the fixed vocabulary of 25 human bones, 55 muscles, 21 translation
// bones and 4 limb goals with their tables, the Human record that maps that vocabulary onto one
// rig's own skeleton, and the mask that selects parts of a human pose. The tables are constant
// data and the lookups keep no state, so any thread may call them. A Human is built when its avatar
// loads and is read-only afterwards; every m_HumanBoneIndex entry is -1 or a node of m_Skeleton.
#include <cstdint>
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Serialization/OffsetPtr.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace Morvane::human
{
enum HumanBone
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kHumanBoneCount
};

enum HumanGoalIndex
{
    kLeftFootGoal = 0,
    kRightFootGoal,
    kLeftHandGoal,
    kRightHandGoal,
    kGoalCount
};

constexpr int32_t kMuscleCount = int32_t(HumanPose::kDoFCount);
constexpr int32_t kTDoFCount = int32_t(HumanPose::kTDoFCount);
static_assert(kGoalCount == int32_t(HumanPose::kGoalCount));
// The sum of the bones' own masses, which the stored fractions are relative to.
constexpr float kHumanBodyMass = 82.5f;

// One row of the bone table: the muscle on each joint axis (x, y, z; -1 for none), the human
// parent (-1 for the hips) and the bone's own mass before normalisation.
struct HumanBoneInfo
{
    int32_t m_Muscle[3];
    int32_t m_Parent;
    float m_Mass;
};
// The limb a goal moves: top, middle and end bone (the end bone is the goal's own).
struct HumanGoalLimb
{
    int32_t m_Top;
    int32_t m_Middle;
    int32_t m_End;
};

// Bit k selects, in word k / 32 at position k % 32: 0 the root, 1..55 muscle k - 1, 56..59 goal
// k - 56, 60 and 61 the left and right hand's finger muscles, 62..82 translation k - 62.
struct HumanPoseMask
{
    static constexpr int32_t kRootBit = 0;
    static constexpr int32_t kFirstMuscleBit = 1;
    static constexpr int32_t kFirstGoalBit = kFirstMuscleBit + kMuscleCount;
    static constexpr int32_t kLeftHandBit = kFirstGoalBit + kGoalCount;
    static constexpr int32_t kRightHandBit = kLeftHandBit + 1;
    static constexpr int32_t kFirstTDoFBit = kRightHandBit + 1;
    static constexpr int32_t kBitCount = kFirstTDoFBit + kTDoFCount;
    static constexpr int32_t kWordCount = 4;
    static_assert(kBitCount == 83 && kBitCount <= kWordCount * 32);

    uint32_t m_Word[kWordCount] = {};

    bool Test(int32_t bit) const { return (m_Word[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(int32_t bit, bool value)
    {
        const uint32_t flag = 1u << (bit & 31);
        m_Word[bit >> 5] = value ? (m_Word[bit >> 5] | flag) : (m_Word[bit >> 5] & ~flag);
    }
};
static_assert(sizeof(HumanPoseMask) == 16);

// One rig's humanoid mapping, masses and retargeting settings, with its own skeleton and
// reference pose (local) and its hands. The offset pointers may be null until a reader or a
// builder fills them.
struct alignas(16) Human
{
    math::xform m_RootX;
    OffsetPtr<skeleton::Skeleton> m_Skeleton;
    OffsetPtr<skeleton::SkeletonPose> m_SkeletonPose;
    OffsetPtr<hand::Hand> m_LeftHand;
    OffsetPtr<hand::Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    float m_Scale;
    float m_ArmTwist;
    float m_ForeArmTwist;
    float m_UpperLegTwist;
    float m_LegTwist;
    float m_ArmStretch;
    float m_LegStretch;
    float m_FeetSpacing;
    bool m_HasLeftHand;
    bool m_HasRightHand;
    bool m_HasTDoF;

    Human();
    Human(const Human&) = delete;
    Human& operator=(const Human&) = delete;

    // A new record from the allocator a reader carries as its user data.
    static Human* CreateForTransfer(void* allocator);
    static const char* GetTypeString() { return "Human"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Version 1 had no UpperChest: its bones from 9 on sat one place lower.
    void InsertUpperChestOfVersion1();
    // What a reader does after the fields: a bone or phalange index outside the human skeleton
    // becomes -1, with one error for the record.
    void CheckAfterRead();
};

template<class TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_Skeleton, "m_Skeleton");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(m_LeftHand, "m_LeftHand");
    transfer.Transfer(m_RightHand, "m_RightHand");
    const int64_t storedBones = TransferStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
    TransferStaticArray(transfer, m_HumanBoneMass, "m_HumanBoneMass");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(m_LegTwist, "m_LegTwist");
    transfer.Transfer(m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(m_LegStretch, "m_LegStretch");
    transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(m_HasRightHand, "m_HasRightHand");
    transfer.Transfer(m_HasTDoF, "m_HasTDoF");
    transfer.Align();
    if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
    {
        if (transfer.IsStoredVersionAtMost(1) && storedBones >= 0 && storedBones < kHumanBoneCount)
            InsertUpperChestOfVersion1();
    }
    if constexpr (TransferFunction::kIsReading)
        CheckAfterRead();
}

// Index below 25, below 55.
const char* HumanBoneName(int32_t bone);
const char* HumanMuscleName(int32_t muscle);
// The bone of translation index 0..20; -1 for any other index.
int32_t HumanTDoFBone(int32_t index);
// Bone below 25.
const HumanBoneInfo& HumanBoneTable(int32_t bone);
// The bone's children in the human tree (count through childCount).
const int32_t* HumanBoneChildren(int32_t bone, int32_t& childCount);
// Goal 0..3.
const HumanGoalLimb& HumanGoalLimbBones(int32_t goal);
// The constant turning a stored goal orientation into the reported one (goal.q * axis).
math::float4 HumanGoalAxis(int32_t goal);

HumanPoseMask FullBodyMask();
bool MaskHasLeftFootGoal(const HumanPoseMask& mask);
bool MaskHasRightFootGoal(const HumanPoseMask& mask);

// out[bone] = the bone's own mass plus its children's sub-tree masses, filled recursively; out
// holds at least 25 floats. Returns out[bone] (82.5 for the hips).
float HumanBoneSubtreeMass(int32_t bone, float* out);

// The knee or elbow target of a goal from the global pose of the human skeleton: the elbow's
// position, or the knee's moved back by a quarter of the human scale along the foot frame's y
// axis. The origin when the limb's middle bone is absent.
math::float3 HumanGoalHintPosition(const Human& human, const skeleton::SkeletonPose& globalPose, int32_t goal);

// Pose arithmetic. A pose's "values" are its 55 muscles, both hands' finger muscles and the 21
// translations (all four floats); its "frames" the root and each goal's m_X. Everything works in
// place on the caller's poses (out may be an input) and never fails.
//
// Values always; unless valuesOnly also the root, the look-at fields and each goal entirely.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly);
// The full mask: HumanPoseCopy(dst, src, false). Otherwise per bit: the part from src, or reset
// (0, identity) where clear; goal weights, hints and look-at untouched.
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask);
// Root, look-at and goal frames to their defaults, values to 0; goal weights and hints kept.
void HumanPoseResetValues(HumanPose& pose);
// The start of a weighted sum: values 0, frames with zero rotations (not identity).
void HumanPoseClearForBlend(HumanPose& pose);
// Frames base then delta (rotations not renormalised), values summed.
void HumanPoseAdd(HumanPose& out, const HumanPose& base, const HumanPose& delta);
// Frames a relative to b (scale 1), values a - b.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b);
// Frames and values scaled by w (a rotation by its vector part).
void HumanPoseWeight(HumanPose& out, const HumanPose& in, float w);
// Left and right exchanged, the body reflected in its x axis.
void HumanPoseMirror(HumanPose& pose);
// acc += w * pose, rotations kept in one hemisphere; FinishBlend fills the missing weight with
// the identity rotation and normalises.
void HumanPoseAccumulate(HumanPose& acc, const HumanPose& pose, float w);
void HumanPoseFinishBlend(HumanPose& acc, float weightSum);
// Override layer: the masked parts move toward other by w (w >= 1 copies them; w <= 0 or NaN
// leaves the pose).
void HumanPoseBlendMasked(HumanPose& pose, const HumanPose& other, const HumanPoseMask& mask, float w);
// Additive layer: other applied on top of the masked parts by w (only for w > 0).
void HumanPoseAddMasked(HumanPose& pose, const HumanPose& other, const HumanPoseMask& mask, float w);

// Retargeting onto the human's own skeleton. Node n(b) is m_HumanBoneIndex[b]; node 0 carries the
// body root and the hips node is expressed in the body frame. globalPose and localPose are poses
// of m_Skeleton owned by the caller.
//
// The centre of mass (over the present bones; the hips' position when their masses add up to 0)
// and HumanBodyOrientation.
math::xform HumanComputeBodyX(const Human& human, const skeleton::SkeletonPose& globalPose);
// The point a bone's mass sits at; a bone whose neighbours are missing uses its own position.
math::float3 HumanBoneCentre(const Human& human, const skeleton::SkeletonPose& globalPose, int32_t bone);
// The frame of hips-to-shoulders up and left-to-right, relative to m_RootX.
math::float4 HumanBodyOrientation(const Human& human, const skeleton::SkeletonPose& globalPose);
// Moves the muscles of missing neck, chests and shoulders onto the bones that take their motion.
void HumanFixMissingBones(const Human& human, HumanPose& pose);
void HumanSetBoneRotations(const Human& human, const HumanPose& pose, skeleton::SkeletonPose& localPose);
void HumanApplyTranslations(const Human& human, const HumanPose& pose, const skeleton::SkeletonPose& referencePose, skeleton::SkeletonPose& localPose,
                            skeleton::SkeletonPose& globalPose);
// The whole pose into localPose (globalPose and workPose are scratch); overridePose may be null.
void HumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* overridePose, const math::xform& avatarX, HumanPose& workPose,
                         skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose);
// Keeps weight of the bone's twist and hands the rest to the child, whose global orientation stays.
void HumanTransferTwist(const Human& human, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose, int32_t bone, int32_t child, float weight);
// The forearms, arms, lower and upper legs, in that order per side.
void HumanDistributeTwist(const Human& human, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose);

// Inverse kinematics and look-at on the human skeleton after retargeting: look-at turns spine,
// neck, head and eyes toward m_LookAtPosition; the goals pull feet and hands to their targets with
// knee and elbow hints. localPose and globalPose are current on entry; scratch is a third pose of
// the skeleton. Weights of 0 change nothing; a limb with a zero-length segment is left as it is.
void HumanEvaluateIK(const Human& human, const HumanPose& pose, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose,
                     skeleton::SkeletonPose& scratch);
// The rotation turning the ray from point along frame's -axis toward target, about pivot, its
// vector part scaled by weight.
math::float4 HumanLookAtRotation(const math::float3& pivot, const math::float3& point, const math::float4& frame, const math::float3& axis,
                                 const math::float3& target, float weight);
// Lengthens the limb's two segments by up to stretch when target lies beyond reach.
void HumanLimbStretch(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float3& target, float stretch,
                      skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose);
// The two-bone step: bends the middle joint and aims the top so that end reaches goal.t.
void HumanLimbSolve(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::xform& goal, skeleton::SkeletonPose& localPose,
                    skeleton::SkeletonPose& globalPose, float weight);
// Swivels the limb about its top-to-end axis toward the hint; fades in over the dead zone.
void HumanLimbHint(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float3& hint, skeleton::SkeletonPose& localPose,
                   skeleton::SkeletonPose& globalPose, float weight, float deadZone);
void HumanSetGoalRotation(const Human& human, const math::float4& rotation, int32_t goal, skeleton::SkeletonPose& localPose,
                          const skeleton::SkeletonPose& globalPose, skeleton::SkeletonPose& scratch);
// Moves the end bone's twist into the middle bone, the end keeping its orientation.
void HumanEndTwistSolve(const Human& human, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& scratch, int32_t middleBone, int32_t endBone,
                        int32_t iterations, float threshold);
} // namespace Morvane::human
