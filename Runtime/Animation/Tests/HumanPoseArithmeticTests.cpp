/*
 * Checks the arithmetic on whole human poses: masked copy and reset, mirroring, weighted sums,
 * layer blends, and difference, sum and scaling. A seed fills the input poses, so the expected
 * numbers can be worked out from the same seed. Outputs often start from another seed, which makes
 * stale fields visible. Rotations are compared up to sign, muscle values within a tolerance, and
 * untouched parts bit for bit. A weighted sum needs three steps in order: clear, accumulate each
 * pose, then finish with the sum of the weights.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Morvane/Human.h"

// One namespace per test file: the test programs build their files as one unit.
namespace HumanPoseArithmeticTests
{
namespace human = Morvane::human;
using Morvane::math::float4;
using Morvane::math::xform;

namespace
{
// A pose with a value of its own in every field, unit rotations and non-unit scales.
human::HumanPose Filled(float seed)
{
    human::HumanPose p;
    // Normalises (a, b, c, 1). The 1 keeps the length at or above 1, so there is no division by
    // zero and w stays positive. Seed 1 gives the root (0.1, 0.2, -0.3, 1) / sqrt(1.14).
    auto rotation = [](float a, float b, float c) {
        const float n = std::sqrt(a * a + b * b + c * c + 1.0f);
        return float4{a / n, b / n, c / n, 1.0f / n};
    };
    p.m_RootX = xform{{seed, 1 + seed, 2, 0}, rotation(0.1f * seed, 0.2f, -0.3f), {1, 1, 1, 1}};
    p.m_LookAtPosition = {seed, 2, 3, 0};
    p.m_LookAtWeight = {0.5f, 0.25f, 0.125f, seed};
    // The goal frames depend on the seed and the goal number; the weights and hints depend on the
    // goal number alone.
    for (int g = 0; g < 4; ++g)
    {
        human::HumanGoal& goal = p.m_GoalArray[g];
        goal.m_X = xform{{float(g) + seed, -1, 0.5f, 0}, rotation(0.3f, -0.1f * float(g), 0.2f * seed), {1, 1, 1, 1}};
        goal.m_WeightT = 0.1f * float(g + 1);
        goal.m_WeightR = 0.2f * float(g + 1);
        goal.m_HintT = {1, 2, float(g), 0};
        goal.m_HintWeightT = 0.3f;
    }
    // Seed 1 gives 1.01 for the first muscle and 1.55 for the last, so a value read from the wrong
    // slot or the wrong pose shows.
    for (int i = 0; i < 55; ++i)
        p.m_DoFArray[i] = 0.01f * float(i + 1) + seed;
    for (int i = 0; i < 20; ++i)
    {
        // The hands run in opposite directions, so swapping them changes the values: at seed 0.5,
        // entry 3 is 0.44 on the left and -0.41 on the right.
        p.m_LeftHandPose.m_DoFArray[i] = -0.02f * float(i) + seed;
        p.m_RightHandPose.m_DoFArray[i] = 0.03f * float(i) - seed;
    }
    p.m_LeftHandPose.m_Grab = seed;
    // The fourth component is 0.5 rather than 0, so that a reset or a mirror clearing it can be
    // seen.
    for (int i = 0; i < 21; ++i)
        p.m_TDoFArray[i] = {0.1f * float(i) + seed, -0.05f * float(i), 0.02f, 0.5f};
    return p;
}

// q and -q are the same rotation, hence the absolute dot product. For unit quaternions it is the
// cosine of half the angle between them, so a tolerance of 1e-5 lets through about 0.009 radians.
void ExpectRotation(const float4& a, const float4& b, float tolerance = 1e-5f)
{
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance);
}

// Compares body muscles, finger muscles and the x, y and z of the translations. Root, goals,
// look-at, the hands' own controls and the translations' w are left out, so tests check those
// separately.
bool SameValues(const human::HumanPose& a, const human::HumanPose& b, float tolerance)
{
    for (int i = 0; i < 55; ++i)
        if (std::fabs(a.m_DoFArray[i] - b.m_DoFArray[i]) > tolerance)
            return false;
    for (int i = 0; i < 20; ++i)
        if (std::fabs(a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i]) > tolerance ||
            std::fabs(a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i]) > tolerance)
            return false;
    for (int i = 0; i < 21; ++i)
        if (std::fabs(a.m_TDoFArray[i].x - b.m_TDoFArray[i].x) > tolerance || std::fabs(a.m_TDoFArray[i].y - b.m_TDoFArray[i].y) > tolerance ||
            std::fabs(a.m_TDoFArray[i].z - b.m_TDoFArray[i].z) > tolerance)
            return false;
    return true;
}

// A comparison of bytes, stricter than ==: 0 and -0 differ. It suits only plain types without
// pointers to follow.
template<class T>
bool Same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
} // namespace

TEST(HumanPoseArithmetic, CopiesAndResets)
{
    const human::HumanPose src = Filled(1);
    // Full mask: everything, look-at and goal weights too. One bit clear: neither, and the cleared
    // part reset.
    human::HumanPose full = Filled(5);
    human::HumanPoseCopyMasked(full, src, human::FullBodyMask());
    EXPECT_TRUE(Same(full.m_LookAtWeight, src.m_LookAtWeight));
    EXPECT_EQ(full.m_GoalArray[2].m_WeightR, src.m_GoalArray[2].m_WeightR);
    EXPECT_TRUE(SameValues(full, src, 0));
    EXPECT_EQ(full.m_LeftHandPose.m_Grab, 5.0f) << "the hand's own controls are not values";

    // Bit 0 is the root, 1 to 55 the body muscles, 56 to 59 the goal frames, 60 and 61 the left
    // and right hand, and 62 to 82 the 21 translations. The list takes the first and last bit of
    // each block.
    const int bits[] = {0, 1, 55, 56, 59, 60, 61, 62, 82};
    for (int bit : bits)
    {
        SCOPED_TRACE(bit);
        human::HumanPoseMask mask = human::FullBodyMask();
        mask.Set(bit, false);
        human::HumanPose dst = Filled(5);
        const human::HumanPose before = dst;
        human::HumanPoseCopyMasked(dst, src, mask);
        EXPECT_TRUE(Same(dst.m_LookAtWeight, before.m_LookAtWeight));
        EXPECT_TRUE(Same(dst.m_LookAtPosition, before.m_LookAtPosition));
        EXPECT_EQ(dst.m_GoalArray[1].m_WeightT, before.m_GoalArray[1].m_WeightT);
        EXPECT_TRUE(Same(dst.m_GoalArray[1].m_HintT, before.m_GoalArray[1].m_HintT));
        // Each line allows for one cleared bit: that part is reset, to identity for a frame and to
        // zero for a value, while the others come from src. Muscle bits are one above the array
        // index, so bit 55 governs entry 54.
        EXPECT_EQ(dst.m_RootX.q.w, bit == 0 ? 1.0f : src.m_RootX.q.w);
        EXPECT_EQ(dst.m_DoFArray[0], bit == 1 ? 0.0f : src.m_DoFArray[0]);
        EXPECT_EQ(dst.m_DoFArray[54], bit == 55 ? 0.0f : src.m_DoFArray[54]);
        EXPECT_TRUE(Same(dst.m_GoalArray[0].m_X, bit == 56 ? Morvane::math::XformIdentity() : src.m_GoalArray[0].m_X));
        EXPECT_TRUE(Same(dst.m_GoalArray[3].m_X, bit == 59 ? Morvane::math::XformIdentity() : src.m_GoalArray[3].m_X));
        EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[19], bit == 60 ? 0.0f : src.m_LeftHandPose.m_DoFArray[19]);
        EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[0], bit == 61 ? 0.0f : src.m_RightHandPose.m_DoFArray[0]);
        EXPECT_EQ(dst.m_TDoFArray[0].x, bit == 62 ? 0.0f : src.m_TDoFArray[0].x);
        EXPECT_EQ(dst.m_TDoFArray[20].w, bit == 82 ? 0.0f : src.m_TDoFArray[20].w);

        human::HumanPose reset = Filled(2);
        // The reset alone has no source: parts whose bit is set keep what they held, such as the
        // root x of 2 from the seed.
        human::HumanPoseResetUnmasked(reset, mask);
        EXPECT_EQ(reset.m_DoFArray[0], bit == 1 ? 0.0f : Filled(2).m_DoFArray[0]);
        EXPECT_EQ(reset.m_RootX.t.x, bit == 0 ? 0.0f : 2.0f);
        EXPECT_EQ(reset.m_TDoFArray[20].x, bit == 82 ? 0.0f : Filled(2).m_TDoFArray[20].x);
    }

    human::HumanPose values = Filled(5);
    // With true as the last argument only the values are copied; the root frame and the goals stay
    // as they were.
    human::HumanPoseCopy(values, src, true);
    EXPECT_TRUE(SameValues(values, src, 0));
    EXPECT_TRUE(Same(values.m_RootX, Filled(5).m_RootX));
    EXPECT_EQ(values.m_GoalArray[0].m_WeightT, Filled(5).m_GoalArray[0].m_WeightT);

    human::HumanPose r = Filled(3);
    // Goal frames go to identity and the look-at weight to zero, but the goal weights survive.
    human::HumanPoseResetValues(r);
    EXPECT_TRUE(SameValues(r, human::HumanPose(), 0));
    EXPECT_TRUE(Same(r.m_GoalArray[2].m_X, Morvane::math::XformIdentity()));
    EXPECT_EQ(r.m_GoalArray[2].m_WeightT, Filled(3).m_GoalArray[2].m_WeightT);
    EXPECT_EQ(r.m_LookAtWeight.x, 0.0f);

    // The rotation is cleared to all zeros, not to identity, so that a weighted sum starts from
    // nothing. Scales stay 1 because they are not part of the sum.
    human::HumanPoseClearForBlend(r);
    EXPECT_EQ(r.m_RootX.q.w, 0.0f);
    EXPECT_EQ(r.m_GoalArray[1].m_X.s.y, 1.0f);
}

TEST(HumanPoseArithmetic, MirrorTwiceRestoresAndOnceSwapsSides)
{
    const human::HumanPose original = Filled(0.5f);
    human::HumanPose p = original;
    human::HumanPoseMirror(p);
    // Some muscles of the trunk keep their sign and others flip, while limb muscles trade places
    // with the other side: 37 with 46, 29 with 21. Translations swap sides too, with x negated and
    // y kept.
    EXPECT_EQ(p.m_DoFArray[0], original.m_DoFArray[0]);
    EXPECT_EQ(p.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(p.m_DoFArray[20], -original.m_DoFArray[20]);
    EXPECT_EQ(p.m_DoFArray[37], original.m_DoFArray[46]);
    EXPECT_EQ(p.m_DoFArray[29], original.m_DoFArray[21]);
    EXPECT_EQ(p.m_LeftHandPose.m_DoFArray[3], original.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(p.m_TDoFArray[13].x, -original.m_TDoFArray[17].x);
    EXPECT_EQ(p.m_TDoFArray[9].y, original.m_TDoFArray[5].y);
    EXPECT_EQ(p.m_TDoFArray[0].w, 0.0f);
    // Frames change goal and are reflected in x: goal 1 lies at x = 1.5, so goal 0 ends up at
    // -1.5.
    EXPECT_EQ(p.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(p.m_GoalArray[0].m_WeightT, original.m_GoalArray[0].m_WeightT) << "weights stay with their goal";
    EXPECT_EQ(p.m_RootX.q.y, -original.m_RootX.q.y);

    // Mirroring undoes itself for the values compared here. The translations' w, cleared by the
    // first pass, does not come back, and SameValues does not look at it.
    human::HumanPoseMirror(p);
    EXPECT_TRUE(SameValues(p, original, 1e-6f));
    // Entry 0 is the root, and 1 to 4 are the goals.
    for (int f = 0; f < 5; ++f)
    {
        SCOPED_TRACE(f);
        const xform& a = f == 0 ? p.m_RootX : p.m_GoalArray[f - 1].m_X;
        const xform& b = f == 0 ? original.m_RootX : original.m_GoalArray[f - 1].m_X;
        EXPECT_NEAR(a.t.x, b.t.x, 1e-6f);
        EXPECT_NEAR(a.t.y, b.t.y, 1e-6f);
        ExpectRotation(a.q, b.q);
    }
}

TEST(HumanPoseArithmetic, AccumulateAndFinish)
{
    struct Case
    {
        const char* what;
        std::vector<float> weights;
        float sum;
    };
    const Case cases[] = {{"one pose", {1.0f}, 1.0f}, {"none", {}, 0.0f}, {"two halves", {0.5f, 0.5f}, 1.0f}, {"a quarter", {0.25f}, 0.25f}};
    const human::HumanPose pose = Filled(1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts from unrelated values, so anything that the clear or the finish leaves behind
        // shows up in the result.
        human::HumanPose acc = Filled(9);
        human::HumanPoseClearForBlend(acc);
        for (float w : c.weights)
        {
            human::HumanPose in = pose;
            // The second half stored with its rotations negated: the same rotations.
            if (&w != &c.weights.front())
                for (human::HumanGoal& g : in.m_GoalArray)
                    g.m_X.q = {-g.m_X.q.x, -g.m_X.q.y, -g.m_X.q.z, -g.m_X.q.w};
            human::HumanPoseAccumulate(acc, in, w);
        }
        // Finishing takes the sum of the weights because the accumulated pose has to be topped up
        // with identity rotation when the sum is below 1.
        human::HumanPoseFinishBlend(acc, c.sum);
        if (c.weights.empty())
        {
            // With nothing accumulated, the zero rotations left by the clear have to become
            // identity, not be normalised by a zero length.
            EXPECT_TRUE(SameValues(acc, human::HumanPose(), 0));
            EXPECT_TRUE(Same(acc.m_RootX.q, Morvane::math::QuatIdentity()));
            EXPECT_TRUE(Same(acc.m_GoalArray[3].m_X.q, Morvane::math::QuatIdentity()));
            continue;
        }
        const float total = c.sum;
        // Values are not divided by the sum: at weight 0.25 muscle 10 goes from 1.11 to 0.2775.
        EXPECT_NEAR(acc.m_DoFArray[10], total * pose.m_DoFArray[10], 1e-6f);
        EXPECT_NEAR(acc.m_TDoFArray[4].x, total * pose.m_TDoFArray[4].x, 1e-6f);
        EXPECT_NEAR(acc.m_GoalArray[2].m_X.t.x, total * pose.m_GoalArray[2].m_X.t.x, 1e-6f);
        if (total == 1.0f)
        {
            ExpectRotation(acc.m_RootX.q, pose.m_RootX.q);
            ExpectRotation(acc.m_GoalArray[1].m_X.q, pose.m_GoalArray[1].m_X.q);
        }
        else
        {
            // The missing 0.75 is the identity rotation.
            const float4 q = pose.m_RootX.q;
            // Mixes component by component, with identity adding only to w, then normalises.
            const float4 mixed = {0.25f * q.x, 0.25f * q.y, 0.25f * q.z, 0.25f * q.w + 0.75f};
            const float n = std::sqrt(mixed.x * mixed.x + mixed.y * mixed.y + mixed.z * mixed.z + mixed.w * mixed.w);
            EXPECT_NEAR(acc.m_RootX.q.x, mixed.x / n, 1e-5f);
            EXPECT_NEAR(acc.m_RootX.q.w, mixed.w / n, 1e-5f);
        }
    }
}

TEST(HumanPoseArithmetic, LayerBlends)
{
    const human::HumanPoseMask all = human::FullBodyMask();
    // Bit 0 is the root, bit 3 is muscle 2 and bit 60 the left hand. Muscle 40 and the right hand
    // stay out, which the checks below rely on.
    human::HumanPoseMask some;
    some.Set(0, true);
    some.Set(3, true);
    some.Set(60, true);
    struct Case
    {
        const char* what;
        float w;
        human::HumanPoseMask mask;
    };
    const Case cases[] = {{"half, full mask", 0.5f, all}, {"past one copies", 1.7f, all}, {"exactly one", 1.0f, some}, {"zero", 0.0f, all},
                          {"negative", -0.5f, all}, {"NaN", std::nanf(""), all}, {"half, three bits", 0.5f, some}};
    const human::HumanPose pose = Filled(1);
    human::HumanPose other = Filled(2);
    // q and -q at the root: a half blend keeps the rotation instead of passing through zero.
    other.m_RootX.q = {-pose.m_RootX.q.x, -pose.m_RootX.q.y, -pose.m_RootX.q.z, -pose.m_RootX.q.w};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        human::HumanPose p = pose;
        human::HumanPoseBlendMasked(p, other, c.mask, c.w);
        // Written as a negation so that NaN, for which each comparison is false, falls in with
        // zero and negative weights: the pose must not change by a single bit.
        if (!(c.w > 0))
        {
            EXPECT_TRUE(Same(p, pose));
            continue;
        }
        const bool copies = c.w >= 1;
        // Both masks include muscle 2, so no mask test is needed: 1.03 and 2.03 give 1.53 at half
        // weight, and 2.03 from weight 1 upwards.
        const float expected3 = copies ? other.m_DoFArray[2] : 0.5f * (pose.m_DoFArray[2] + other.m_DoFArray[2]);
        EXPECT_EQ(p.m_DoFArray[2], expected3);
        EXPECT_EQ(p.m_DoFArray[40], c.mask.Test(41) ? (copies ? other.m_DoFArray[40] : 0.5f * (pose.m_DoFArray[40] + other.m_DoFArray[40])) : pose.m_DoFArray[40]);
        EXPECT_EQ(p.m_RightHandPose.m_DoFArray[5], c.mask.Test(61) ? (copies ? other.m_RightHandPose.m_DoFArray[5] : 0.5f * (pose.m_RightHandPose.m_DoFArray[5] + other.m_RightHandPose.m_DoFArray[5])) : pose.m_RightHandPose.m_DoFArray[5]);
        if (copies)
            EXPECT_TRUE(Same(p.m_RootX, other.m_RootX));
        else
            ExpectRotation(p.m_RootX.q, pose.m_RootX.q);
        // Unlike the masked copy, a layer blend leaves goal weights and look-at alone even with
        // the full mask and a weight past 1.
        EXPECT_EQ(p.m_GoalArray[0].m_WeightT, pose.m_GoalArray[0].m_WeightT);
        EXPECT_TRUE(Same(p.m_LookAtPosition, pose.m_LookAtPosition));
    }

    // Additive: values += w * other, frames composed by the weighted rotation; nothing at w = 0.
    human::HumanPose p = pose;
    human::HumanPoseAddMasked(p, other, some, 0.0f);
    EXPECT_TRUE(Same(p, pose));
    // The root is identity but the muscles are not, so one call shows both effects: muscle 2 goes
    // from 1.03 to 1.03 + 0.5 * 0.03 = 1.045, and the root must come back bit for bit.
    human::HumanPose identity = Filled(0);
    identity.m_RootX = Morvane::math::XformIdentity();
    human::HumanPoseAddMasked(p, identity, some, 0.5f);
    EXPECT_NEAR(p.m_DoFArray[2], pose.m_DoFArray[2] + 0.5f * identity.m_DoFArray[2], 1e-6f);
    // Muscle 3 belongs to bit 4, which is not in the mask.
    EXPECT_EQ(p.m_DoFArray[3], pose.m_DoFArray[3]);
    EXPECT_TRUE(Same(p.m_RootX.q, pose.m_RootX.q));
    EXPECT_TRUE(Same(p.m_RootX.t, pose.m_RootX.t));
}

TEST(HumanPoseArithmetic, SubThenAddAndWeight)
{
    const human::HumanPose a = Filled(1);
    const human::HumanPose b = Filled(-2);
    human::HumanPose delta = Filled(7);
    // The difference is a minus b, and adding takes the base first and the difference second. The
    // order matters for the frames, since rotations do not commute. Muscle 0 goes 1.01 - (-1.99) =
    // 3, then -1.99 + 3 = 1.01.
    human::HumanPoseSub(delta, a, b);
    EXPECT_EQ(delta.m_GoalArray[0].m_WeightT, Filled(7).m_GoalArray[0].m_WeightT) << "only frames and values are written";
    EXPECT_EQ(delta.m_RootX.s.x, 1.0f);
    human::HumanPose back = Filled(7);
    human::HumanPoseAdd(back, b, delta);
    EXPECT_TRUE(SameValues(back, a, 1e-5f));
    for (int f = 0; f < 5; ++f)
    {
        SCOPED_TRACE(f);
        const xform& x = f == 0 ? back.m_RootX : back.m_GoalArray[f - 1].m_X;
        const xform& y = f == 0 ? a.m_RootX : a.m_GoalArray[f - 1].m_X;
        EXPECT_NEAR(x.t.x, y.t.x, 1e-5f);
        EXPECT_NEAR(x.t.y, y.t.y, 1e-5f);
        EXPECT_NEAR(x.t.z, y.t.z, 1e-5f);
        ExpectRotation(x.q, y.q);
    }

    // In place, out the same as the input.
    human::HumanPose w = a;
    human::HumanPoseWeight(w, w, 0.5f);
    EXPECT_NEAR(w.m_DoFArray[7], 0.5f * a.m_DoFArray[7], 1e-7f);
    EXPECT_NEAR(w.m_RootX.t.y, 0.5f * a.m_RootX.t.y, 1e-7f);
    const float4 q = a.m_RootX.q;
    // A weight scales x, y and z of a rotation, keeps w and then normalises. Relative to w, the
    // root's (0.1, 0.2, -0.3) becomes (0.05, 0.1, -0.15).
    const float n = std::sqrt(0.25f * (q.x * q.x + q.y * q.y + q.z * q.z) + q.w * q.w);
    EXPECT_NEAR(w.m_RootX.q.x, 0.5f * q.x / n, 1e-5f);
    EXPECT_NEAR(w.m_RootX.q.w, q.w / n, 1e-5f);
    human::HumanPose none = a;
    // At weight 0 only w is left, which normalises to identity, whatever the rotation was.
    human::HumanPoseWeight(none, a, 0.0f);
    EXPECT_EQ(none.m_GoalArray[1].m_X.q.x, 0.0f);
    EXPECT_NEAR(none.m_GoalArray[1].m_X.q.w, 1.0f, 1e-6f);
    EXPECT_EQ(none.m_TDoFArray[3].x, 0.0f);
}
} // namespace HumanPoseArithmeticTests
