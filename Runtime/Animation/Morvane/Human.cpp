/*
 * Holds the constant tables of the human body and the code that ties them to one rig. Callers go
 * from a bone or goal number through a table to a parent, mass or limb, and through
 * m_HumanBoneIndex to a skeleton node, where -1 means the rig lacks the bone. Indices are checked
 * against the skeleton once, after reading, so later code need only test for -1. The tables rely
 * on the order of the enums and on each other's numbers, so they have to change together.
 */
#include "Runtime/Animation/Morvane/Human.h"
#include <initializer_list>
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include "Runtime/Logging/LogAssert.h"

namespace Morvane::human
{
namespace
{
const char* const kBoneNames[kHumanBoneCount] = {
    "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot",
    "Spine", "Chest", "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder",
    "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand",
    "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw",
};

// A name's position is the muscle number that kBoneTable refers to. The spine's row there is {2,
// 1, 0}: twist on x, left-right on y, front-back on z.
const char* const kMuscleNames[kMuscleCount] = {
    "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right",
    "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right",
    "UpperChest Front-Back", "UpperChest Left-Right", "UpperChest Twist Left-Right",
    "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right",
    "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up", "Right Eye In-Out",
    "Jaw Close", "Jaw Left-Right",
    "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out",
    "Right Lower Leg Stretch", "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out",
    "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out",
    "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out",
    "Right Forearm Stretch", "Right Forearm Twist In-Out", "Right Hand Down-Up", "Right Hand In-Out",
};

// Muscles as (x, y, z): the joint's twist axis first, as the muscle space takes them.
const HumanBoneInfo kBoneTable[kHumanBoneCount] = {
    {{-1, -1, -1}, -1, 12.0f},
    {{23, 22, 21}, kHips, 10.0f},
    {{31, 30, 29}, kHips, 10.0f},
    {{25, -1, 24}, kLeftUpperLeg, 4.0f},
    {{33, -1, 32}, kRightUpperLeg, 4.0f},
    {{-1, 27, 26}, kLeftLowerLeg, 0.8f},
    {{-1, 35, 34}, kRightLowerLeg, 0.8f},
    {{2, 1, 0}, kHips, 2.5f},
    {{5, 4, 3}, kSpine, 12.0f},
    {{8, 7, 6}, kChest, 12.0f},
    {{11, 10, 9}, kUpperChest, 1.0f},
    {{14, 13, 12}, kNeck, 4.0f},
    {{-1, 38, 37}, kUpperChest, 0.5f},
    {{-1, 47, 46}, kUpperChest, 0.5f},
    {{41, 40, 39}, kLeftShoulder, 2.0f},
    {{50, 49, 48}, kRightShoulder, 2.0f},
    {{43, -1, 42}, kLeftUpperArm, 1.5f},
    {{52, -1, 51}, kRightUpperArm, 1.5f},
    {{-1, 45, 44}, kLeftLowerArm, 0.5f},
    {{-1, 54, 53}, kRightLowerArm, 0.5f},
    {{-1, -1, 28}, kLeftFoot, 0.2f},
    {{-1, -1, 36}, kRightFoot, 0.2f},
    {{-1, 16, 15}, kHead, 0.0f},
    {{-1, 18, 17}, kHead, 0.0f},
    {{-1, 20, 19}, kHead, 0.0f},
};

// The children lists, each in its fixed order, packed one after the other.
const int32_t kChildren[] = {
    kLeftUpperLeg, kRightUpperLeg, kSpine, kLeftLowerLeg, kRightLowerLeg, kLeftFoot, kRightFoot, kLeftToes, kRightToes,
    kChest, kUpperChest, kNeck, kLeftShoulder, kRightShoulder, kHead, kLeftEye, kRightEye, kJaw,
    kLeftUpperArm, kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand, kRightHand,
};
// A slice of kChildren. For kUpperChest it is {11, 3}, which selects kNeck, kLeftShoulder and
// kRightShoulder.
struct ChildRange
{
    int32_t m_First;
    int32_t m_Count;
};
// Must agree with the parents in kBoneTable, since HumanBoneSubtreeMass walks down by these slices
// alone. From kLeftHand on the count is 0, and the pointer handed out for such a bone must not be
// read.
const ChildRange kChildRanges[kHumanBoneCount] = {
    {0, 3}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 3}, {14, 1}, {15, 3},
    {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
};

// Entry i belongs to mask bit 62 + i, so kHead at 4 is bit 66. The hips, both eyes and the jaw
// have no entry.
const int32_t kTDoFBones[kTDoFCount] = {
    kSpine, kChest, kUpperChest, kNeck, kHead,
    kLeftUpperLeg, kLeftLowerLeg, kLeftFoot, kLeftToes,
    kRightUpperLeg, kRightLowerLeg, kRightFoot, kRightToes,
    kLeftShoulder, kLeftUpperArm, kLeftLowerArm, kLeftHand,
    kRightShoulder, kRightUpperArm, kRightLowerArm, kRightHand,
};

// Rows follow HumanGoalIndex: left foot, right foot, left hand, right hand. The middle bone is the
// knee or elbow from which HumanGoalHintPosition starts.
const HumanGoalLimb kGoalLimbs[kGoalCount] = {
    {kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
    {kRightUpperLeg, kRightLowerLeg, kRightFoot},
    {kLeftUpperArm, kLeftLowerArm, kLeftHand},
    {kRightUpperArm, kRightLowerArm, kRightHand},
};

// 0.70710701 is the stored single-precision constant, a little above the square root of one half.
const math::float4 kGoalAxes[kGoalCount] = {
    {0.5f, -0.5f, 0.5f, 0.5f},
    {0.5f, -0.5f, 0.5f, 0.5f},
    {0.70710701f, 0.0f, 0.70710701f, 0.0f},
    {0.0f, 0.70710701f, 0.0f, 0.70710701f},
};
} // namespace

Human::Human()
    : m_RootX(math::XformIdentity()), m_Scale(1.0f), m_ArmTwist(0.5f), m_ForeArmTwist(0.5f), m_UpperLegTwist(0.5f), m_LegTwist(0.5f),
      m_ArmStretch(0.05f), m_LegStretch(0.05f), m_FeetSpacing(0.0f), m_HasLeftHand(false), m_HasRightHand(false), m_HasTDoF(false)
{
    for (int32_t i = 0; i < kHumanBoneCount; ++i)
    {
        m_HumanBoneIndex[i] = -1;
        // A fraction of the whole body: the hips get 12 / 82.5, about 0.145. Over all 25 bones the
        // fractions add up to 1; the eyes and jaw weigh 0.
        m_HumanBoneMass[i] = kBoneTable[i].m_Mass / kHumanBodyMass;
    }
}

Human* Human::CreateForTransfer(void* allocator) { return NewBlobRecord<Human>(allocator, 16); }

void Human::InsertUpperChestOfVersion1()
{
    // Runs from the top down so that each entry is copied before it is overwritten: slot 23 goes
    // to 24, and at the end slot 9, the old neck, goes to 10. Running upward would spread slot 9
    // over everything above it.
    for (int32_t i = kHumanBoneCount - 1; i > kUpperChest; --i)
        m_HumanBoneIndex[i] = m_HumanBoneIndex[i - 1];
    m_HumanBoneIndex[kUpperChest] = -1;
}

void Human::CheckAfterRead()
{
    // Later operations index the skeleton and the poses made from it with these, unchecked.
    const uint32_t nodes = m_Skeleton.IsNull() ? 0 : m_Skeleton->m_Count;
    bool dropped = false;
    auto check = [nodes, &dropped](int32_t& index) {
        // -1 passes as the regular mark for an absent bone. Without a skeleton nodes is 0, so any
        // other index is dropped; with 30 nodes, 29 stays and 30 becomes -1.
        if (index != -1 && (index < 0 || uint32_t(index) >= nodes))
        {
            index = -1;
            dropped = true;
        }
    };
    for (int32_t& index : m_HumanBoneIndex)
        check(index);
    // Both hands index the body's skeleton, so their phalanges take the same test. Either pointer
    // may be null.
    for (hand::Hand* h : {m_LeftHand.Get(), m_RightHand.Get()})
    {
        if (h != nullptr)
        {
            for (int32_t& index : h->m_HandBoneIndex)
                check(index);
        }
    }
    if (dropped)
        ErrorString("A stored Human has a bone index outside its skeleton; that bone is read as absent.");
}

const char* HumanBoneName(int32_t bone) { return kBoneNames[bone]; }
const char* HumanMuscleName(int32_t muscle) { return kMuscleNames[muscle]; }

int32_t HumanTDoFBone(int32_t index)
{
    // The cast turns a negative index into a large unsigned number, so one comparison rejects both
    // ends of the range.
    return uint32_t(index) < uint32_t(kTDoFCount) ? kTDoFBones[index] : -1;
}

const HumanBoneInfo& HumanBoneTable(int32_t bone) { return kBoneTable[bone]; }

const int32_t* HumanBoneChildren(int32_t bone, int32_t& childCount)
{
    childCount = kChildRanges[bone].m_Count;
    return kChildren + kChildRanges[bone].m_First;
}

const HumanGoalLimb& HumanGoalLimbBones(int32_t goal) { return kGoalLimbs[goal]; }
math::float4 HumanGoalAxis(int32_t goal) { return kGoalAxes[goal]; }

HumanPoseMask FullBodyMask()
{
    // Every pass input starts from it: the bits are set once, not for each copy.
    static const HumanPoseMask s_Full = [] {
        HumanPoseMask mask;
        // Bits 83 to 127 stay clear, so a mask that has those set as well is not bitwise equal to
        // this one.
        for (int32_t bit = 0; bit < HumanPoseMask::kBitCount; ++bit)
            mask.Set(bit, true);
        return mask;
    }();
    return s_Full;
}

bool MaskHasLeftFootGoal(const HumanPoseMask& mask) { return mask.Test(HumanPoseMask::kFirstGoalBit + kLeftFootGoal); }
bool MaskHasRightFootGoal(const HumanPoseMask& mask) { return mask.Test(HumanPoseMask::kFirstGoalBit + kRightFootGoal); }

// Sums the table's masses, not the rig's m_HumanBoneMass, so bones the rig lacks count too.
// Entries of out outside the sub-tree are left untouched. For kLeftShoulder the sum is 0.5 + 2 +
// 1.5 + 0.5 = 4.5.
float HumanBoneSubtreeMass(int32_t bone, float* out)
{
    out[bone] = kBoneTable[bone].m_Mass;
    int32_t count;
    const int32_t* children = HumanBoneChildren(bone, count);
    for (int32_t i = 0; i < count; ++i)
        out[bone] += HumanBoneSubtreeMass(children[i], out);
    return out[bone];
}

math::float3 HumanGoalHintPosition(const Human& human, const skeleton::SkeletonPose& globalPose, int32_t goal)
{
    const HumanGoalLimb& limb = kGoalLimbs[goal];
    const int32_t middle = human.m_HumanBoneIndex[limb.m_Middle];
    if (middle < 0 || uint32_t(middle) >= globalPose.m_Count)
        return math::float3{0.0f, 0.0f, 0.0f, 0.0f};
    const math::xform* global = globalPose.m_X.Get();
    if (goal == kLeftHandGoal || goal == kRightHandGoal)
        return global[middle].t;

    math::float3 hint = global[middle].t;
    const int32_t end = human.m_HumanBoneIndex[limb.m_End];
    if (end < 0 || uint32_t(end) >= globalPose.m_Count)
        return hint;
    // The post-rotation takes the node's rotation into its joint frame, whose y axis is used
    // below. An end node without a place in the skeleton keeps its plain global rotation.
    math::vec frame = math::Load(global[end].q);
    const skeleton::Skeleton* skeleton = human.m_Skeleton.Get();
    if (skeleton != nullptr && uint32_t(end) < skeleton->m_Count)
        frame = Float4Ops::QuatMul(frame, math::Load(skeleton::NodePostQ(*skeleton, end)));
    const math::vec y = math::QuatRotate(math::QuatNormalize(frame), Float4Ops::Set(0.0f, 1.0f, 0.0f, 0.0f));
    // With m_Scale 1 the hint lies 0.25 units from the knee, and the distance grows with the rig's
    // scale.
    math::Store(hint, Float4Ops::Sub(math::Load(hint), Float4Ops::Mul(Float4Ops::Splat(0.25f * human.m_Scale), y)));
    return hint;
}
} // namespace Morvane::human
