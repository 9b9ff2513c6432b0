/*
 * Pins down the constant tables, default values and pose conversions of the human and hand models,
 * so that a renumbered bone, muscle, goal or mask bit fails here. The HumanVocabulary tests mostly
 * compare lookups with literal rows and cross-check the bone table against itself. The HandPose
 * tests run muscles through HandPoseToSkeletonPose and read them back with AxesRotationToMuscles.
 * Tests that need a skeleton build a fresh HintRig or HandRig, whose own allocator holds the
 * skeleton and pose, so no state passes between tests. Bone slots left at -1 stand for absent
 * bones throughout.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"

// One namespace per test file: the test programs build their files as one unit.
namespace HumanVocabularyTests
{
namespace human = Morvane::human;
namespace hand = Morvane::hand;
namespace sk = Morvane::skeleton;
using Morvane::math::float4;
using Morvane::memory::ChainedAllocator;

TEST(HumanVocabulary, NamesAtTheirBoundaries)
{
    EXPECT_STREQ(human::HumanBoneName(0), "Hips");
    EXPECT_STREQ(human::HumanBoneName(9), "UpperChest");
    EXPECT_STREQ(human::HumanBoneName(24), "Jaw");
    EXPECT_STREQ(human::HumanMuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(human::HumanMuscleName(20), "Jaw Left-Right");
    EXPECT_STREQ(human::HumanMuscleName(42), "Left Forearm Stretch");
    EXPECT_STREQ(human::HumanMuscleName(54), "Right Hand In-Out");
}

TEST(HumanVocabulary, TranslationBonesAndOutOfRangeIndices)
{
    // Valid indices are 0 to 20, so 21 is the first one past the end. Negative indices, down to
    // INT32_MIN, must also give -1 instead of reaching into a table.
    const struct
    {
        int32_t index, bone;
    } cases[] = {{0, human::kSpine}, {4, human::kHead}, {7, human::kLeftFoot}, {12, human::kRightToes},
                 {13, human::kLeftShoulder}, {20, human::kRightHand}, {21, -1}, {-1, -1}, {INT32_MIN, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(human::HumanTDoFBone(c.index), c.bone) << c.index;
}

// Every row's muscles are its own (each muscle belongs to exactly one bone), parents come before
// their children, and the children lists are the parent column reversed.
TEST(HumanVocabulary, BoneTableIsConsistent)
{
    // Maps each muscle to the bone that claimed it, with -1 for unclaimed. A second claim fails
    // inside the loop, and a muscle nobody claimed fails in the last loop over the muscles.
    int owner[human::kMuscleCount];
    std::fill(owner, owner + human::kMuscleCount, -1);
    for (int32_t bone = 0; bone < human::kHumanBoneCount; ++bone)
    {
        const human::HumanBoneInfo& info = human::HumanBoneTable(bone);
        for (int32_t muscle : info.m_Muscle)
        {
            // A negative entry is a joint axis without a muscle. It has to be skipped before it is
            // used as an index into owner.
            if (muscle < 0)
                continue;
            // An assertion that ends the test, because the next lines would otherwise index past
            // the end of owner.
            ASSERT_LT(muscle, human::kMuscleCount);
            EXPECT_EQ(owner[muscle], -1) << "muscle " << muscle << " on two bones";
            owner[muscle] = bone;
        }
        // With parents at lower indices, one ascending pass over the bones meets a parent before
        // its children. The hips pass too, since their parent is -1 and -1 < 0.
        EXPECT_LT(info.m_Parent, bone);
        int32_t count;
        const int32_t* children = human::HumanBoneChildren(bone, count);
        int32_t expected = 0;
        // Counts the children from the parent column alone, adding 1 for each bone whose parent is
        // this one.
        for (int32_t other = 0; other < human::kHumanBoneCount; ++other)
            expected += human::HumanBoneTable(other).m_Parent == bone;
        EXPECT_EQ(count, expected) << bone;
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(human::HumanBoneTable(children[i]).m_Parent, bone);
            // Strictly ascending order also rules out duplicates. Together with the matching count
            // and the parent check above, this proves that the list holds exactly the bone's
            // children.
            if (i > 0)
            {
                EXPECT_LT(children[i - 1], children[i]);
            }
        }
    }
    // No muscle was claimed twice, so finding none unclaimed here means the bones divide the
    // muscles completely between them.
    for (int32_t muscle = 0; muscle < human::kMuscleCount; ++muscle)
        EXPECT_NE(owner[muscle], -1) << muscle;

    // The columns in the joint's (x, y, z) order: the twist muscle on x.
    const struct
    {
        // A -1 under x, y or z means that the joint has no muscle on that axis: the left lower leg
        // has 25 on x and 24 on z but nothing on y. The hips have no muscles and no parent.
        int32_t bone, x, y, z, parent;
    } rows[] = {{human::kHips, -1, -1, -1, -1}, {human::kLeftUpperLeg, 23, 22, 21, 0}, {human::kLeftLowerLeg, 25, -1, 24, 1},
                {human::kLeftFoot, -1, 27, 26, 3}, {human::kLeftShoulder, -1, 38, 37, 9}, {human::kRightToes, -1, -1, 36, 6},
                {human::kJaw, -1, 20, 19, 11}};
    for (const auto& r : rows)
    {
        const human::HumanBoneInfo& info = human::HumanBoneTable(r.bone);
        EXPECT_EQ(info.m_Muscle[0], r.x) << r.bone;
        EXPECT_EQ(info.m_Muscle[1], r.y) << r.bone;
        EXPECT_EQ(info.m_Muscle[2], r.z) << r.bone;
        EXPECT_EQ(info.m_Parent, r.parent) << r.bone;
    }
}

TEST(HumanVocabulary, GoalsAndTheirAxes)
{
    const struct
    {
        // Rows are in goal order, left foot, right foot, left hand, right hand, because the loop
        // uses the goal number as the row index. Both feet share one axis rotation, while the two
        // hands differ.
        int32_t top, middle, end;
        float4 axis;
    } goals[] = {{1, 3, 5, {0.5f, -0.5f, 0.5f, 0.5f}}, {2, 4, 6, {0.5f, -0.5f, 0.5f, 0.5f}},
                 {14, 16, 18, {0.70710701f, 0, 0.70710701f, 0}}, {15, 17, 19, {0, 0.70710701f, 0, 0.70710701f}}};
    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        const human::HumanGoalLimb& limb = human::HumanGoalLimbBones(g);
        EXPECT_EQ(limb.m_Top, goals[g].top);
        EXPECT_EQ(limb.m_Middle, goals[g].middle);
        EXPECT_EQ(limb.m_End, goals[g].end);
        const float4 axis = human::HumanGoalAxis(g);
        // Compares bytes, which is stricter than comparing floats: even a zero of the other sign
        // would fail.
        EXPECT_EQ(std::memcmp(&axis, &goals[g].axis, sizeof(axis)), 0) << g;
    }
    // The stored constant, not the exact square root of one half.
    EXPECT_GT(human::HumanGoalAxis(2).x, std::sqrt(0.5f));
}

TEST(HumanVocabulary, NewHumanAndNewPoseDefaults)
{
    const human::Human h;
    // Masses are stored as fractions of the whole body: the hips' 12 of 82.5 is about 0.145.
    // HumanBoneSubtreeMass, by contrast, returns unscaled values that add up to 82.5.
    EXPECT_FLOAT_EQ(h.m_HumanBoneMass[0], 12.0f / 82.5f);
    EXPECT_EQ(h.m_HumanBoneMass[human::kLeftEye], 0.0f);
    EXPECT_EQ(h.m_HumanBoneMass[human::kRightEye], 0.0f);
    EXPECT_EQ(h.m_HumanBoneMass[human::kJaw], 0.0f);
    float sum = 0;
    for (int32_t i = 0; i < human::kHumanBoneCount; ++i)
    {
        sum += h.m_HumanBoneMass[i];
        // -1 means that the bone has no skeleton node yet. A default of 0 would instead map every
        // bone to the root node.
        EXPECT_EQ(h.m_HumanBoneIndex[i], -1);
    }
    // Adding rounded fractions leaves a small error, hence the tolerance.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_TRUE(h.m_Skeleton.IsNull() && h.m_SkeletonPose.IsNull() && h.m_LeftHand.IsNull() && h.m_RightHand.IsNull());
    EXPECT_EQ(h.m_RootX.q.w, 1.0f);
    EXPECT_EQ(h.m_RootX.s.x, 1.0f);
    EXPECT_EQ(h.m_Scale, 1.0f);
    EXPECT_EQ(h.m_ArmTwist, 0.5f);
    EXPECT_EQ(h.m_ForeArmTwist, 0.5f);
    EXPECT_EQ(h.m_UpperLegTwist, 0.5f);
    EXPECT_EQ(h.m_LegTwist, 0.5f);
    EXPECT_EQ(h.m_ArmStretch, 0.05f);
    EXPECT_EQ(h.m_LegStretch, 0.05f);
    EXPECT_EQ(h.m_FeetSpacing, 0.0f);
    EXPECT_FALSE(h.m_HasLeftHand || h.m_HasRightHand || h.m_HasTDoF);

    const human::HumanPose pose;
    for (const human::HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(goal.m_X.q.x, 0.0f);
        // A zeroed quaternion would pass the x check but is no rotation, so w is checked as well.
        EXPECT_EQ(goal.m_X.q.w, 1.0f);
        EXPECT_EQ(goal.m_WeightT, 0.0f);
        EXPECT_EQ(goal.m_WeightR, 0.0f);
        EXPECT_EQ(goal.m_HintWeightT, 0.0f);
    }
}

TEST(HumanVocabulary, FullBodyMaskWords)
{
    const human::HumanPoseMask mask = human::FullBodyMask();
    EXPECT_EQ(mask.m_Word[0], 0xFFFFFFFFu);
    EXPECT_EQ(mask.m_Word[1], 0xFFFFFFFFu);
    // The layout ends after 32 + 32 + 19 = 83 bits. The translation bones start at bit 62, and
    // their 21 entries end at bit 82, which is bit 18 of this word.
    EXPECT_EQ(mask.m_Word[2], (1u << 19) - 1);
    EXPECT_EQ(mask.m_Word[3], 0u);
    EXPECT_TRUE(human::MaskHasLeftFootGoal(mask));
    EXPECT_TRUE(human::MaskHasRightFootGoal(mask));

    human::HumanPoseMask one;
    // Bit 57 is the second goal bit, the right foot. It falls in word 57 / 32 = 1 at position 57 %
    // 32 = 25, and the comparison of the whole word shows that no neighbouring bit was set.
    one.Set(57, true);
    EXPECT_FALSE(human::MaskHasLeftFootGoal(one));
    EXPECT_TRUE(human::MaskHasRightFootGoal(one));
    EXPECT_EQ(one.m_Word[1], 1u << 25);
    one.Set(57, false);
    EXPECT_EQ(one.m_Word[1], 0u);
    // The bit ranges of the layout.
    EXPECT_EQ(human::HumanPoseMask::kFirstGoalBit, 56);
    // The four goals take bits 56 to 59, and the two bits from 60 lie before the translation bones
    // at 62.
    EXPECT_EQ(human::HumanPoseMask::kLeftHandBit, 60);
    EXPECT_EQ(human::HumanPoseMask::kFirstTDoFBit, 62);
}

TEST(HumanVocabulary, SubtreeMasses)
{
    float out[human::kHumanBoneCount];
    // A mass is never negative, so an entry still at -1 was not written by the call.
    std::fill(out, out + human::kHumanBoneCount, -1.0f);
    EXPECT_FLOAT_EQ(human::HumanBoneSubtreeMass(human::kHips, out), 82.5f);
    const struct
    {
        // Each value is the bone's own mass plus everything below it. For the hips that is 12 of
        // their own + 40.5 for the spine + 15 for each leg = 82.5.
        int32_t bone;
        float mass;
    } cases[] = {{human::kHips, 82.5f}, {human::kSpine, 40.5f}, {human::kUpperChest, 26.0f}, {human::kLeftUpperLeg, 15.0f},
                 {human::kRightUpperLeg, 15.0f}, {human::kHead, 4.0f}, {human::kLeftUpperArm, 4.0f}, {human::kJaw, 0.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(out[c.bone], c.mass) << c.bone;
    // Shows that the call from the hips reached every bone, since an untouched entry would still
    // hold -1.
    for (float m : out)
        EXPECT_GE(m, 0.0f);

    // A call below the hips fills only that sub-tree.
    std::fill(out, out + human::kHumanBoneCount, -1.0f);
    EXPECT_FLOAT_EQ(human::HumanBoneSubtreeMass(human::kLeftLowerLeg, out), 5.0f);
    // The parent side keeps its marker, while the toes, two levels below the starting bone, are
    // filled.
    EXPECT_EQ(out[human::kHips], -1.0f);
    EXPECT_FLOAT_EQ(out[human::kLeftToes], 0.2f);
}

namespace
{
// The three-node leg of a humanoid (upper leg, knee, foot) in a skeleton of its own, globally posed.
struct HintRig
{
    // Has to stay the first member: members are initialised in declaration order, and the skeleton
    // and pose below allocate from it.
    ChainedAllocator allocator{4096, kMemAnimation};
    human::Human human;
    // Node 0 is the root, nodes 1 to 3 are the leg and nodes 4 to 6 the arm. The single axes
    // record is left for the test to attach to the foot.
    sk::Skeleton* skeleton = RigBuilders::MakeSkeleton({-1, 0, 1, 2, 0, 4, 5}, 1, allocator);
    sk::SkeletonPose* global = sk::CreateSkeletonPose(*skeleton, allocator);

    HintRig()
    {
        human.m_Skeleton.Set(skeleton);
        // Makes a quarter of the scale 0.5, the same as the knee's height, so the unturned offset
        // brings the knee to y = 0.
        human.m_Scale = 2.0f;
        const int32_t bones[] = {human::kLeftUpperLeg, human::kLeftLowerLeg, human::kLeftFoot, human::kLeftUpperArm, human::kLeftLowerArm, human::kLeftHand};
        // The order of the list matters: entry i goes to node i + 1, which puts the knee on node 2
        // and the elbow on node 5.
        for (int32_t i = 0; i < 6; ++i)
            human.m_HumanBoneIndex[bones[i]] = i + 1;
        global->m_X.Get()[2].t = {0.0f, 0.5f, 0.1f, 0.0f};
        global->m_X.Get()[5].t = {0.4f, 1.2f, 0.0f, 0.0f};
    }
};
} // namespace

TEST(HumanVocabulary, GoalHintPositions)
{
    HintRig rig;
    // The elbow's own position for a hand goal.
    const Morvane::math::float3 elbow = human::HumanGoalHintPosition(rig.human, *rig.global, human::kLeftHandGoal);
    EXPECT_EQ(elbow.x, 0.4f);
    EXPECT_EQ(elbow.y, 1.2f);
    // The knee moved back a quarter of the scale along the foot frame's y: identity foot, no axes.
    Morvane::math::float3 knee = human::HumanGoalHintPosition(rig.human, *rig.global, human::kLeftFootGoal);
    EXPECT_NEAR(knee.x, 0.0f, 1e-6f);
    // 0.5 - 0.25 * 2 = 0, and z keeps the knee's own 0.1.
    EXPECT_NEAR(knee.y, 0.0f, 1e-6f);
    EXPECT_NEAR(knee.z, 0.1f, 1e-6f);
    // The foot's axes turn the frame: a post rotation of 90 degrees about z takes y to -x.
    rig.skeleton->m_Node.Get()[3].m_AxesId = 0;
    const float h = std::sqrt(0.5f);
    // Sine and cosine of the half angle, 45 degrees, are both h. Moving back along -x adds 0.5 to
    // x and leaves y alone, so the knee goes from (0, 0.5) to (0.5, 0.5).
    rig.skeleton->m_AxesArray.Get()[0].m_PostQ = {0.0f, 0.0f, h, h};
    knee = human::HumanGoalHintPosition(rig.human, *rig.global, human::kLeftFootGoal);
    EXPECT_NEAR(knee.x, 0.5f, 1e-5f);
    EXPECT_NEAR(knee.y, 0.5f, 1e-5f);
    // A rig without the right leg has no hint.
    knee = human::HumanGoalHintPosition(rig.human, *rig.global, human::kRightFootGoal);
    // The right leg's bones are still at -1 in the rig, and the result is then zero.
    EXPECT_EQ(knee.x, 0.0f);
    EXPECT_EQ(knee.y, 0.0f);
}

TEST(HandPose, NamesAndNumbering)
{
    EXPECT_STREQ(hand::FingerName(0), "Thumb");
    EXPECT_STREQ(hand::FingerName(4), "Little");
    EXPECT_STREQ(hand::PhalangeName(0), "Proximal");
    EXPECT_STREQ(hand::PhalangeName(2), "Distal");
    EXPECT_STREQ(hand::FingerDoFName(0), "1 Stretched");
    EXPECT_STREQ(hand::FingerDoFName(1), "Spread");
    EXPECT_STREQ(hand::FingerDoFName(3), "3 Stretched");
    // Muscle 5 is Index Spread, bone 7 Middle Intermediate.
    EXPECT_STREQ(hand::FingerName(5 / hand::kMusclesPerFinger), "Index");
    // The quotient picks the finger and the remainder the part: 5 = 4 * 1 + 1 for the muscle, 7 =
    // 3 * 2 + 1 for the bone.
    EXPECT_STREQ(hand::FingerDoFName(5 % hand::kMusclesPerFinger), "Spread");
    EXPECT_STREQ(hand::FingerName(7 / hand::kPhalangesPerFinger), "Middle");
    EXPECT_STREQ(hand::PhalangeName(7 % hand::kPhalangesPerFinger), "Intermediate");
}

TEST(HandPose, InitAndCopy)
{
    hand::Hand h;
    for (int32_t index : h.m_HandBoneIndex)
        EXPECT_EQ(index, -1);
    // Dirties one slot, so that the check after InitHand proves a reset and not just the
    // constructor's default.
    h.m_HandBoneIndex[3] = 7;
    hand::InitHand(h);
    EXPECT_EQ(h.m_HandBoneIndex[3], -1);

    hand::HandPose src, dst;
    // Every slot gets its own non-zero value, so a copy that is shifted or cut short shows up in
    // the byte comparison.
    for (size_t i = 0; i < hand::HandPose::kDoFCount; ++i)
        src.m_DoFArray[i] = 0.05f * float(i + 1);
    src.m_Override = 1;
    src.m_CloseOpen = 2;
    src.m_InOut = 3;
    src.m_Grab = 4;
    src.m_GrabX.t = {1, 2, 3, 0};
    hand::CopyHandPoseDoF(src, dst);
    EXPECT_EQ(std::memcmp(dst.m_DoFArray, src.m_DoFArray, sizeof(src.m_DoFArray)), 0);
    // All four source values are positive, so if any were copied the sum could not be zero.
    EXPECT_EQ(dst.m_Override + dst.m_CloseOpen + dst.m_InOut + dst.m_Grab, 0.0f);
    EXPECT_EQ(dst.m_GrabX.t.x, 0.0f);

    hand::InitHandPose(src);
    const hand::HandPose fresh;
    // Compares the whole object, so the reset has to cover the grab transform and the four scalars
    // as well as the muscles.
    EXPECT_EQ(std::memcmp(&src, &fresh, sizeof(fresh)), 0);
}

namespace
{
// A hand of three fingers (thumb, index, little), each with three phalanges under a wrist node 0,
// every phalange with an axes record of its own so that the muscles turn it.
struct HandRig
{
    ChainedAllocator allocator{16384, kMemAnimation};
    // Node 0 is the wrist. Nodes 1 to 3, 4 to 6 and 7 to 9 are the finger chains, with nine axes
    // records for the nine phalanges.
    sk::Skeleton* skeleton = RigBuilders::MakeSkeleton({-1, 0, 1, 2, 0, 4, 5, 0, 7, 8}, 9, allocator);
    sk::SkeletonPose* pose = RigBuilders::MakeRandomPose(*skeleton, 7, allocator);
    hand::Hand hand;

    HandRig()
    {
        const int32_t fingers[] = {0, 1, 4};
        for (int32_t f = 0; f < 3; ++f)
        {
            for (int32_t p = 0; p < 3; ++p)
            {
                const int32_t node = 1 + 3 * f + p;
                // Slots are numbered by finger, nodes by position in the rig: the little finger is
                // f = 2 but finger 4, so its slots 12 to 14 hold nodes 7 to 9. The middle and ring
                // slots stay at -1.
                hand.m_HandBoneIndex[3 * fingers[f] + p] = node;
                sk::Axes& axes = skeleton->m_AxesArray.Get()[node - 1];
                axes.m_Type = 1;
                axes.m_Limit.m_Min = {-1.0f, -0.5f, -1.5f, 0};
                axes.m_Limit.m_Max = {1.0f, 0.5f, 1.5f, 0};
                skeleton->m_Node.Get()[node].m_AxesId = node - 1;
            }
        }
    }
};
} // namespace

TEST(HandPose, FingerMusclesBecomePhalangeRotations)
{
    // All bones absent: nothing changes.
    {
        HandRig rig;
        hand::Hand none;
        std::vector<Morvane::math::xform> before(rig.pose->m_X.Get(), rig.pose->m_X.Get() + rig.pose->m_Count);
        hand::HandPose pose;
        // A non-zero muscle, so that an unchanged pose can only come from the missing bones.
        pose.m_DoFArray[0] = 0.5f;
        hand::HandPoseToSkeletonPose(none, *rig.skeleton, pose, *rig.pose);
        EXPECT_EQ(std::memcmp(before.data(), rig.pose->m_X.Get(), before.size() * sizeof(before[0])), 0);
    }
    // A zero pose sets every present phalange to the rotation of zero muscles; t and s stay.
    {
        HandRig rig;
        // Saved before the call: the wrist has no muscles and must stay as it was entirely, and
        // the index proximal may change only in rotation.
        const Morvane::math::xform wrist = rig.pose->m_X.Get()[0];
        const Morvane::math::xform index = rig.pose->m_X.Get()[4];
        hand::HandPose pose;
        hand::InitHandPose(pose);
        hand::HandPoseToSkeletonPose(rig.hand, *rig.skeleton, pose, *rig.pose);
        // Starts at 1 because node 0, the wrist, is not driven by finger muscles.
        for (uint32_t node = 1; node < rig.skeleton->m_Count; ++node)
        {
            const float4 muscles = sk::AxesRotationToMuscles(*rig.skeleton, *rig.pose, int32_t(node));
            EXPECT_NEAR(muscles.x, 0.0f, 1e-5f);
            EXPECT_NEAR(muscles.y, 0.0f, 1e-5f);
            EXPECT_NEAR(muscles.z, 0.0f, 1e-5f);
        }
        EXPECT_EQ(std::memcmp(&rig.pose->m_X.Get()[0], &wrist, sizeof(wrist)), 0);
        EXPECT_EQ(std::memcmp(&rig.pose->m_X.Get()[4].t, &index.t, sizeof(index.t)), 0);
        EXPECT_EQ(std::memcmp(&rig.pose->m_X.Get()[4].s, &index.s, sizeof(index.s)), 0);
    }
    // Each phalange reads its own muscles: proximal (0, spread, stretch 1), then stretch 2 and 3.
    {
        HandRig rig;
        hand::HandPose pose;
        // The finger term stays below 0.1, so all twenty values differ and a phalange reading the
        // wrong muscle is noticed. The absent middle and ring fingers get values too, which must
        // go nowhere.
        for (int32_t f = 0; f < hand::kFingerCount; ++f)
            for (int32_t m = 0; m < hand::kMusclesPerFinger; ++m)
                pose.m_DoFArray[4 * f + m] = 0.1f * float(m + 1) + 0.02f * float(f);
        hand::HandPoseToSkeletonPose(rig.hand, *rig.skeleton, pose, *rig.pose);
        const int32_t fingers[] = {0, 1, 4};
        for (int32_t f = 0; f < 3; ++f)
        {
            const float* dof = pose.m_DoFArray + 4 * fingers[f];
            // Stretch goes to z and spread to y, so the first two muscles swap places. For the
            // index proximal, dof[0] = 0.12 and dof[1] = 0.22 give (0, 0.22, 0.12).
            const float4 expected[3] = {{0, dof[1], dof[0], 0}, {0, 0, dof[2], 0}, {0, 0, dof[3], 0}};
            for (int32_t p = 0; p < 3; ++p)
            {
                SCOPED_TRACE(testing::Message() << "finger " << fingers[f] << " phalange " << p);
                const float4 m = sk::AxesRotationToMuscles(*rig.skeleton, *rig.pose, 1 + 3 * f + p);
                EXPECT_NEAR(m.x, expected[p].x, 1e-4f);
                EXPECT_NEAR(m.y, expected[p].y, 1e-4f);
                EXPECT_NEAR(m.z, expected[p].z, 1e-4f);
            }
        }
    }
}

TEST(HandPose, BoneOutsideThePoseIsSkipped)
{
    HandRig rig;
    std::vector<Morvane::math::xform> before(rig.pose->m_X.Get(), rig.pose->m_X.Get() + rig.pose->m_Count);
    hand::Hand bad;
    // The pose has nodes 0 to 9, so its count, 10, is the first index out of range. The second
    // bone is far beyond it, and neither may cause a write.
    bad.m_HandBoneIndex[0] = int32_t(rig.pose->m_Count);
    bad.m_HandBoneIndex[1] = 1 << 30;
    hand::HandPose pose;
    pose.m_DoFArray[0] = 0.5f;
    hand::HandPoseToSkeletonPose(bad, *rig.skeleton, pose, *rig.pose);
    EXPECT_EQ(std::memcmp(before.data(), rig.pose->m_X.Get(), before.size() * sizeof(before[0])), 0);
}
} // namespace HumanVocabularyTests
