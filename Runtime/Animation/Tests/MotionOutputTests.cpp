/*
 * Checks the arithmetic on motion records: the resets, copying and adding of selected parts,
 * weighted blending, interpolation, and the conversion between a frame's movement and velocities.
 * Records built from different seeds differ in their numbers, so a part that was written stands
 * out against an untouched copy. A weighted blend follows a fixed order: clear the sum, add each
 * source while totalling the weights, then normalize by that total. The velocity conversions
 * divide or multiply by the record's own time step, which therefore has to be set before they are
 * called.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Morvane/MotionOutput.h"

// One namespace per test file: the test programs build their files as one unit.
namespace MotionOutputTests
{
namespace anim = Morvane::animation;
namespace human = Morvane::human;
using Morvane::math::float4;
using Morvane::math::xform;

namespace
{
// A record whose every field holds a value of its own, from a seed.
anim::MotionOutput Filled(float seed)
{
    anim::MotionOutput r;
    // Gives every member a defined value before the assignments below, which matters because
    // transforms are later compared byte by byte.
    anim::ResetMotionOutput(r);
    r.deltaTime = seed;
    r.velocity = {seed + 1, seed + 2, seed + 3, 0};
    r.angularVelocity = {seed + 4, seed + 5, seed + 6, 0};
    xform* xs[] = {&r.rootX, &r.motionX, &r.leftFootX, &r.rightFootX, &r.leftFootDeltaX, &r.rightFootDeltaX, &r.targetX};
    float k = seed * 10;
    const float h = std::sqrt(0.5f);
    // The transforms differ only in their positions: with seed 1 rootX starts at 10, motionX at 11
    // and so on. Rotation and scale are the same in all of them and for every seed.
    for (xform* x : xs)
    {
        x->t = {k, k + 1, k + 2, 0};
        x->q = {0, h, 0, h};
        x->s = {2, 2, 2, 1};
        k += 1;
    }
    r.leftFootSpeed = seed + 7;
    r.leftFootAngularSpeed = seed + 8;
    r.rightFootSpeed = seed + 9;
    r.rightFootAngularSpeed = seed + 10;
    r.gravityWeight = seed + 11;
    r.motionXZWeight = seed + 12;
    return r;
}

// Compares all bytes, including the unused fourth components, so it suits values that are copied
// or left alone but not computed ones; even 0 and -0 would differ.
bool Same(const xform& a, const xform& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

human::HumanPoseMask MaskOf(std::initializer_list<int> bits)
{
    human::HumanPoseMask mask;
    for (int bit : bits)
        mask.Set(bit, true);
    return mask;
}
} // namespace

TEST(MotionOutput, Resets)
{
    anim::MotionOutput r = Filled(1);
    // This reset clears the time, the velocities, the feet and the target but leaves the root, the
    // motion transform and the two weights as they were.
    anim::ResetMotionOutputKeepPose(r);
    const anim::MotionOutput kept = Filled(1);
    EXPECT_EQ(r.deltaTime, 0.0f);
    EXPECT_EQ(r.velocity.x, 0.0f);
    EXPECT_TRUE(Same(r.rootX, kept.rootX));
    EXPECT_TRUE(Same(r.motionX, kept.motionX));
    EXPECT_TRUE(Same(r.leftFootX, Morvane::math::XformIdentity()));
    EXPECT_TRUE(Same(r.targetX, Morvane::math::XformIdentity()));
    // Both values are positive in the filled record, 8 and 11, so a sum of zero means that both
    // were cleared.
    EXPECT_EQ(r.leftFootSpeed + r.rightFootAngularSpeed, 0.0f);
    EXPECT_EQ(r.gravityWeight, kept.gravityWeight);
    EXPECT_EQ(r.motionXZWeight, kept.motionXZWeight);

    r = Filled(2);
    // Prepares a sum, not a pose: rotations become all zeros so that no identity is mixed in,
    // scales become 1 because adding does not touch them, and the time step stays.
    anim::ClearMotionOutputForBlend(r);
    EXPECT_EQ(r.deltaTime, 2.0f);
    EXPECT_EQ(r.motionX.q.w, 0.0f);
    EXPECT_EQ(r.motionX.t.x, 0.0f);
    EXPECT_EQ(r.motionX.s.x, 1.0f);
    EXPECT_EQ(r.gravityWeight + r.motionXZWeight + r.leftFootSpeed, 0.0f);

    anim::ResetMotionOutput(r);
    EXPECT_EQ(r.deltaTime, 0.0f);
    EXPECT_TRUE(Same(r.motionX, Morvane::math::XformIdentity()));
    EXPECT_EQ(r.motionXZWeight, 0.0f);
}

// Which parts the flags and mask bits 0, 56 and 57 select, for copy and add alike.
TEST(MotionOutput, FlagsAndMaskSelectTheParts)
{
    struct Case
    {
        bool root, isHuman;
        human::HumanPoseMask mask;
        bool rootPart, leftFoot, rightFoot, xzWeight;
    };
    // The root flag selects the root part whatever the mask says. The feet need the human flag as
    // well as their bit, so a full mask alone does not bring them in. For a human, bit 0 also
    // selects the root part, and the XZ weight goes along even with an empty mask.
    const Case cases[] = {
        {false, false, human::FullBodyMask(), false, false, false, false},
        {true, false, human::HumanPoseMask{}, true, false, false, false},
        {true, false, human::FullBodyMask(), true, false, false, false},
        {false, true, MaskOf({56}), false, true, false, true},
        {false, true, MaskOf({57}), false, false, true, true},
        {false, true, MaskOf({0, 57}), true, false, true, true},
        {false, true, human::HumanPoseMask{}, false, false, false, true},
        {true, true, MaskOf({56, 57}), true, true, true, true},
    };
    const anim::MotionOutput src = Filled(1);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        // The first pass copies and the second adds with weight 1; both have to select the same
        // parts.
        for (int op = 0; op < 2; ++op)
        {
            // Seeds 5 and 1 give different values in the compared fields, so any write shows: the
            // gravity weight goes from 16 to 12 when copied and to 28 when added.
            anim::MotionOutput dst = Filled(5);
            const anim::MotionOutput before = dst;
            if (op == 0)
                anim::CopyMotionOutput(dst, src, c.root, c.isHuman, c.mask);
            else
                anim::AddWeightedMotionOutput(dst, src, c.root, c.isHuman, c.mask, 1.0f);
            EXPECT_EQ(dst.deltaTime, before.deltaTime);
            EXPECT_EQ(dst.velocity.x != before.velocity.x, c.rootPart);
            EXPECT_EQ(dst.gravityWeight != before.gravityWeight, c.rootPart);
            EXPECT_EQ(!Same(dst.rootX, before.rootX), c.rootPart);
            EXPECT_EQ(!Same(dst.targetX, before.targetX), c.rootPart);
            EXPECT_EQ(!Same(dst.leftFootDeltaX, before.leftFootDeltaX), c.leftFoot);
            EXPECT_EQ(!Same(dst.rightFootX, before.rightFootX), c.rightFoot);
            EXPECT_EQ(dst.motionXZWeight != before.motionXZWeight, c.xzWeight);
        }
    }
}

TEST(MotionOutput, AccumulateNormalizeAndBlend)
{
    const human::HumanPoseMask all = human::FullBodyMask();
    // Of unit length, since 0.36 + 0.64 = 1, so it can be compared directly with a normalized
    // result.
    const float4 q = {0.0f, 0.6f, 0.0f, 0.8f};
    struct Weighted
    {
        float4 q;
        float weight;
    };
    struct Case
    {
        const char* what;
        std::vector<Weighted> inputs;
        float4 expected;
    };
    // Too little weight is filled up with the identity, while too much is only scaled back: twice
    // q normalizes to q. For a weight of 0.25, y is 0.25 * 0.6 = 0.15 and w is 0.25 * 0.8 + 0.75 =
    // 0.95 before normalizing.
    const Case cases[] = {
        // q and -q at 0.5 each: the sign fix keeps the sum in q's hemisphere.
        {"opposite signs", {{q, 0.5f}, {{-q.x, -q.y, -q.z, -q.w}, 0.5f}}, q},
        // A total of 0.25 mixes in the identity with 0.75: normalize(0.25 q + (0, 0, 0, 0.75)).
        {"missing weight", {{q, 0.25f}}, {0.0f, 0.15f / std::sqrt(0.15f * 0.15f + 0.95f * 0.95f), 0.0f, 0.95f / std::sqrt(0.15f * 0.15f + 0.95f * 0.95f)}},
        {"no inputs", {}, {0, 0, 0, 1}},
        {"over-weighted", {{q, 2.0f}}, q},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        anim::MotionOutput sum = Filled(0);
        anim::ClearMotionOutputForBlend(sum);
        float total = 0;
        for (const Weighted& in : c.inputs)
        {
            anim::MotionOutput src = Filled(1);
            src.motionX.q = in.q;
            // The same value in every source, so the weighted mean must be 4 for any total: at
            // weight 0.25 the sum holds 1, and 1 / 0.25 is 4 again.
            src.gravityWeight = 4.0f;
            anim::AddWeightedMotionOutput(sum, src, true, true, all, in.weight);
            total += in.weight;
        }
        // Gets the total of the weights actually added. It is 0 when there were no inputs; the
        // result must then be the identity and zero weights, not a division by zero.
        anim::NormalizeMotionOutput(sum, true, true, all, total);
        EXPECT_NEAR(sum.motionX.q.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(sum.motionX.q.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(sum.motionX.q.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(sum.motionX.q.w, c.expected.w, 1e-5f);
        // The weights are divided by the total; the scales were left alone.
        EXPECT_NEAR(sum.gravityWeight, c.inputs.empty() ? 0.0f : 4.0f, 1e-5f);
        EXPECT_EQ(sum.motionX.s.x, 1.0f);
    }

    // Foot speeds take the larger value, unweighted.
    anim::MotionOutput dst = Filled(0);
    // The target holds 7 and the source 10; the larger one is taken whole although its weight is
    // only 0.1.
    anim::AddWeightedMotionOutput(dst, Filled(3), true, true, all, 0.1f);
    EXPECT_EQ(dst.leftFootSpeed, 10.0f);

    // t >= 1 copies exactly; t = 0.5 interpolates and keeps rotations unit length.
    for (float t : {1.0f, 2.0f})
    {
        // A factor of 2 must act like 1 and not carry on past b.
        anim::MotionOutput a = Filled(0), b = Filled(3);
        b.motionX.q = {0, 0, 1, 0};
        anim::BlendMotionOutput(a, b, true, true, all, t);
        EXPECT_TRUE(Same(a.motionX, b.motionX)) << t;
        EXPECT_EQ(a.gravityWeight, b.gravityWeight) << t;
        EXPECT_EQ(a.velocity.x, b.velocity.x) << t;
    }
    anim::MotionOutput a = Filled(0), b = Filled(2);
    // The same rotation with the opposite sign. Mixed half and half without a sign fix, the two
    // would cancel to zero.
    b.motionX.q = {-a.motionX.q.x, -a.motionX.q.y, -a.motionX.q.z, -a.motionX.q.w};
    anim::BlendMotionOutput(a, b, true, true, all, 0.5f);
    // The halfway values are 12 between 11 and 13, and 2 between 1 and 3. The foot speed below is
    // 9, the larger of 7 and 9, not their mean of 8.
    EXPECT_NEAR(a.gravityWeight, 12.0f, 1e-6f);
    EXPECT_NEAR(a.velocity.x, 2.0f, 1e-6f);
    EXPECT_NEAR(a.motionX.q.w, Filled(0).motionX.q.w, 1e-5f);
    EXPECT_EQ(a.leftFootSpeed, 9.0f);
}

TEST(MotionOutput, VelocityConversions)
{
    const float pi = 3.14159265f;
    const float h = std::sqrt(0.5f);
    struct Case
    {
        const char* what;
        float deltaTime;
        float4 rotation;
        float expectedSpeed;
    };
    // The expected speed is the angle divided by the time: a quarter turn in 0.5 is (pi / 2) /
    // 0.5. With no time the speed has to be 0, not infinite.
    const Case cases[] = {
        {"quarter turn", 0.5f, {0, 0, h, h}, (pi / 2) / 0.5f},
        {"half turn", 0.25f, {1, 0, 0, 0}, pi / 0.25f},
        // Slightly more than unit length: its normalised vector part reaches 1 and the angle is pi.
        {"half turn, long", 0.25f, {0, 1.0000005f, 0, 0}, pi / 0.25f},
        {"negative w", 1.0f, {0, 0, -h, -h}, pi / 2},
        {"identity", 1.0f, {0, 0, 0, 1}, 0.0f},
        {"no time", 0.0f, {0, 0, h, h}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        anim::MotionOutput r;
        anim::ResetMotionOutput(r);
        r.deltaTime = c.deltaTime;
        anim::SetAngularVelocityFromDeltaRotation(r, c.rotation);
        const float4& w = r.angularVelocity;
        const float speed = std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z);
        EXPECT_TRUE(std::isfinite(speed));
        // The tolerance grows with the speed, as the rounding error of the angle is divided by a
        // small time step.
        EXPECT_NEAR(speed, c.expectedSpeed, 2e-4f * (1.0f + c.expectedSpeed));
        // And back: the rotation for a non-zero time (the angle is taken in [0, pi] as if w were
        // positive, so a negative w is not a round trip).
        if (c.deltaTime != 0.0f && c.rotation.w > 0.0f)
        {
            const float4 back = anim::GetDeltaRotation(r);
            const float dot = back.x * c.rotation.x + back.y * c.rotation.y + back.z * c.rotation.z + back.w * c.rotation.w;
            // A quaternion and its negation are the same rotation, so the absolute value of the
            // dot product is compared with 1.
            EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-3f);
        }
    }

    // Half turns of lengths near 1: the normalised vector part can come out a little above unit
    // length, which must still give a half turn, not NaN.
    for (int i = 0; i < 200; ++i)
    {
        anim::MotionOutput r;
        anim::ResetMotionOutput(r);
        r.deltaTime = 1.0f;
        // The lengths run from 1 to about 1.002, so the input need not be exactly normalized.
        anim::SetAngularVelocityFromDeltaRotation(r, float4{0, 1.0f + 1e-5f * float(i), 0, 0});
        ASSERT_NEAR(r.angularVelocity.y, pi, 2e-3f) << i;
    }

    anim::MotionOutput r;
    anim::ResetMotionOutput(r);
    r.deltaTime = 0.0f;
    anim::SetVelocityFromDeltaPosition(r, float4{1, 2, 3, 0});
    EXPECT_EQ(r.velocity.x + r.velocity.y + r.velocity.z, 0.0f);
    r.velocity = {5, 5, 5, 0};
    r.angularVelocity = {1, 1, 1, 0};
    // Without a time step there is no movement, whatever velocities the record still holds.
    EXPECT_TRUE(Same(anim::GetDeltaX(r), Morvane::math::XformIdentity()));

    r.deltaTime = 0.5f;
    // Over 0.5 a move of -2 in y becomes a velocity of -4, and going back multiplies by 0.5 again.
    // Scale has no velocity, so it always returns as 1.
    const xform delta{{1, -2, 4, 0}, {0, 0, h, h}, {1, 1, 1, 1}};
    anim::SetVelocitiesFromDeltaX(r, delta);
    EXPECT_FLOAT_EQ(r.velocity.y, -4.0f);
    const xform back = anim::GetDeltaX(r);
    EXPECT_NEAR(back.t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(back.t.z, 4.0f, 1e-6f);
    EXPECT_NEAR(back.q.z, h, 1e-3f);
    EXPECT_NEAR(back.q.w, h, 1e-3f);
    EXPECT_EQ(back.s.x, 1.0f);
}
} // namespace MotionOutputTests
