/*
 * Checks the values precomputed for a clip and the root motion evaluated from them. The fixture
 * builds a one-second clip of dense curves bound to chosen positions of the index table. Tests set
 * the constant's loop and bake settings, call Precompute for start and stop values and average
 * speeds, then sample the clip at the previous and the current time and evaluate the motion
 * between them. The averages depend on the settings, so these are set before Precompute. The last
 * test checks the transform helpers on their own.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipRootMotion.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Tests/Support/HandBuiltClips.h"

namespace ClipRootMotionTests
{
using namespace Morvane;
using namespace Morvane::animation;
using ClipTestSupport::HandBuiltClip;

// The motion transform takes positions 0 to 6, the root 7 to 13, the left foot 14 to 20 and the
// right foot 21 to 27, each as translation x, y, z and then rotation x, y, z, w. Muscles begin at
// 42.
constexpr int32_t kMotionTZ = 2;
constexpr int32_t kRootTY = 8;
constexpr int32_t kRootTZ = 9;
constexpr int32_t kRootQY = 11;
constexpr int32_t kRootQW = 13;
constexpr int32_t kRightFootTX = 21;
constexpr int32_t kRightFootTZ = 23;
constexpr int32_t kMuscle0 = 42;

// A clip of dense curves, one per bound index-table position, over [0, 1]: curve j's frames are
// frames[j], evenly spaced.
struct DenseClipFixture
{
    HandBuiltClip built;
    ClipMuscleConstant* constant = nullptr;

    // The number of frames is taken from the first curve, so at least one curve is needed and the
    // others must be as long as it.
    DenseClipFixture(const std::vector<int32_t>& positions, const std::vector<std::vector<float>>& frames)
    {
        const int32_t frameCount = int32_t(frames[0].size());
        // Samples go frame by frame, not curve by curve: curves {a0, a1} and {b0, b1} become a0,
        // b0, a1, b1.
        std::vector<float> samples;
        for (int32_t k = 0; k < frameCount; ++k)
        {
            for (const std::vector<float>& curve : frames)
                samples.push_back(curve[k]);
        }
        // A rate of frameCount - 1 puts the last frame at time 1: 21 frames at 20 per second span
        // exactly one second.
        built.SetDense(frameCount, uint32_t(frames.size()), float(frameCount - 1), 0.0f, samples);
        // Made after the curves are set, because the constant gets one delta for each curve the
        // clip has by then.
        constant = CreateClipMuscleConstant(&built.clip(), built.allocator());
        for (size_t j = 0; j < positions.size(); ++j)
            constant->m_IndexArray[positions[j]] = int32_t(j);
    }
    // The human flag matters to the first step, which for a human clip also stores the start feet
    // and the delta pose.
    void Precompute(bool isHuman)
    {
        PrecomputeClipStartStop(*constant, isHuman);
        PrecomputeClipAverageSpeed(*constant, kAverageSpeedIntervals);
    }
    std::vector<float> Sample(float clipTime) { return ClipTestSupport::SampleOnce(built.clip(), clipTime); }
    // Samples both times as a clip playable does, then evaluates the root motion.
    MotionOutput Evaluate(const ClipMuscleInput& input, bool isHuman, ClipRootMotionDebug* debug = nullptr)
    {
        // The sign of the current time is used for both times, so previous and current are mapped
        // by the same rule.
        const bool negative = input.time < 0.0f;
        // The clip's own cycle offset and that of the input add up, and both times must use the
        // same sum.
        const float offset = constant->m_CycleOffset + input.cycleOffset;
        // Scratch outputs: the second call overwrites them and nothing here reads them.
        float t = 0, cycle = 0;
        const float current = ComputeClipTime(constant->m_LoopTime, t, cycle, negative, input.time, constant->m_StartTime, constant->m_StopTime, offset,
                                              input.speed);
        const float previous = ComputeClipTime(constant->m_LoopTime, t, cycle, negative, input.previousTime, constant->m_StartTime, constant->m_StopTime,
                                               offset, input.speed);
        const std::vector<float> currentValues = Sample(current);
        const std::vector<float> previousValues = Sample(previous);
        MotionOutput output;
        // Previous values come before current ones; swapping them would turn the motion round.
        EvaluateClipRootMotion(*constant, input, previousValues.data(), currentValues.data(), output, isHuman, debug);
        return output;
    }
};

// One component of a rotation about the up axis at a steady rate over a second: the sine fills the
// y curve, the cosine the w curve. At least two frames are needed, since the step divides by
// frameCount - 1.
std::vector<float> YawFrames(float rate, int32_t frameCount, bool sine)
{
    std::vector<float> frames;
    for (int32_t k = 0; k < frameCount; ++k)
    {
        // A quaternion holds half the angle: at rate 1.5 the last frame has 0.75 for a turn of 1.5
        // radians.
        const float half = 0.5f * rate * float(k) / float(frameCount - 1);
        frames.push_back(sine ? std::sin(half) : std::cos(half));
    }
    return frames;
}

TEST(ClipPrecompute, AverageSpeedOfAStraightWalk)
{
    struct Case
    {
        int32_t position;
        bool loopBlendXZ;
        float expectedZ;
    };
    // Root curves and motion curves alike; baking the ground motion into the pose removes it.
    const Case cases[] = {{kRootTZ, false, 2.0f}, {kMotionTZ, false, 2.0f}, {kRootTZ, true, 0.0f}};
    for (const Case& c : cases)
    {
        // From 0 to 2 in one second, which is a speed of 2 along z.
        DenseClipFixture f({c.position}, {{0.0f, 2.0f}});
        f.constant->m_LoopBlendPositionXZ = c.loopBlendXZ;
        f.Precompute(false);
        EXPECT_NEAR(f.constant->m_AverageSpeed.x, 0.0f, 1e-6f) << c.position;
        EXPECT_NEAR(f.constant->m_AverageSpeed.y, 0.0f, 1e-6f) << c.position;
        EXPECT_NEAR(f.constant->m_AverageSpeed.z, c.expectedZ, 1e-4f) << c.position;
        EXPECT_EQ(f.constant->m_AverageSpeed.w, 0.0f);
        EXPECT_NEAR(f.constant->m_AverageAngularSpeed, 0.0f, 1e-6f);
        // The deltas keep the plain curve values at start and stop, also in the case where the
        // ground motion is baked and the average speed is 0.
        EXPECT_EQ(f.constant->m_ValueArrayDelta.Get()[0].m_Start, 0.0f);
        EXPECT_EQ(f.constant->m_ValueArrayDelta.Get()[0].m_Stop, 2.0f);
    }
}

// No time span or no interval leaves both averages 0 instead of dividing by them.
TEST(ClipPrecompute, NoSpanOrNoIntervalGivesZeroAverages)
{
    struct Case
    {
        float start, stop;
        int32_t intervals;
    };
    // No intervals, a negative number of them, an empty span, a reversed span and a NaN stop. NaN
    // compares false with everything, so a guard written as span <= 0 would let the last case
    // through.
    const Case cases[] = {{0.0f, 1.0f, 0}, {0.0f, 1.0f, -3}, {0.5f, 0.5f, 20}, {1.0f, 0.0f, 20}, {0.0f, std::nanf(""), 20}};
    for (const Case& c : cases)
    {
        DenseClipFixture f({kRootTZ}, {{0.0f, 2.0f}});
        f.constant->m_StartTime = c.start;
        f.constant->m_StopTime = c.stop;
        // Old values are put in first, so the test fails if an early return leaves the averages
        // unwritten.
        f.constant->m_AverageSpeed = {9, 9, 9, 9};
        f.constant->m_AverageAngularSpeed = 9.0f;
        PrecomputeClipAverageSpeed(*f.constant, c.intervals);
        EXPECT_EQ(f.constant->m_AverageSpeed.z, 0.0f) << c.intervals << " " << c.stop;
        EXPECT_EQ(f.constant->m_AverageAngularSpeed, 0.0f) << c.intervals << " " << c.stop;
    }
}

TEST(ClipPrecompute, ConstantYawRateAndItsMirror)
{
    constexpr float kRate = 1.5f;
    struct Case
    {
        bool mirror, loopBlendOrientation;
        float expected;
    };
    // Mirroring reverses the turn, and baking the orientation into the pose takes it out of the
    // motion.
    const Case cases[] = {{false, false, kRate}, {true, false, -kRate}, {false, true, 0.0f}};
    for (const Case& c : cases)
    {
        DenseClipFixture f({kRootQY, kRootQW}, {YawFrames(kRate, 21, true), YawFrames(kRate, 21, false)});
        f.constant->m_Mirror = c.mirror;
        f.constant->m_LoopBlendOrientation = c.loopBlendOrientation;
        f.Precompute(false);
        EXPECT_NEAR(f.constant->m_AverageAngularSpeed, c.expected, 1e-3f) << c.mirror;
    }
}

TEST(ClipPrecompute, HeadingIgnoresTiltAndKeepsTurn)
{
    // A quaternion takes half angles, so 15 degrees here makes a tilt of 30 degrees about the x
    // axis.
    const float tilt = 15.0f * 3.14159265f / 180.0f;
    const math::float4 tilted{std::sin(tilt), 0.0f, 0.0f, std::cos(tilt)};
    const math::float4 heading = HeadingRotation(tilted);
    EXPECT_NEAR(heading.y, 0.0f, 1e-5f);
    EXPECT_NEAR(heading.w, 1.0f, 1e-5f);

    // A 40-degree turn after the tilt keeps the turn.
    const float turn = 20.0f * 3.14159265f / 180.0f;
    math::float4 turned;
    // The right factor acts first: the tilt, then the turn about the up axis. The heading must
    // give back the turn alone, about (0, 0.342, 0, 0.940).
    math::Store(turned, Float4Ops::QuatMul(Float4Ops::Set(0.0f, std::sin(turn), 0.0f, std::cos(turn)), math::Load(tilted)));
    const math::float4 turnHeading = HeadingRotation(turned);
    EXPECT_NEAR(turnHeading.y, std::sin(turn), 1e-5f);
    EXPECT_NEAR(turnHeading.w, std::cos(turn), 1e-5f);

    // The offset of 90 degrees is a quarter turn about the up axis.
    const math::float4 offset = OrientationOffsetRotation(90.0f);
    // 90 degrees is halved to 45, whose sine and cosine are both about 0.707.
    EXPECT_NEAR(offset.y, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(offset.w, std::sqrt(0.5f), 1e-4f);
    // An offset of 0 must give exactly the identity, so clips without one are not turned by
    // rounding.
    const math::float4 none = OrientationOffsetRotation(0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.w, 1.0f);
}

TEST(ClipPrecompute, HumanClipsKeepTheirStartFeetAndStartMinusStopPose)
{
    // The left foot goes from x = 1 to 3 and the muscle from 0.5 to 0.2. Start minus stop is
    // therefore -2 and 0.3; stop minus start would have the opposite signs.
    DenseClipFixture f({14, kMuscle0}, {{1.0f, 3.0f}, {0.5f, 0.2f}});
    f.Precompute(true);
    EXPECT_EQ(f.constant->m_LeftFootStartX.t.x, 1.0f);
    EXPECT_NEAR(f.constant->m_DeltaPose.m_DoFArray[0], 0.3f, 1e-6f);
    EXPECT_NEAR(f.constant->m_DeltaPose.m_GoalArray[human::kLeftFootGoal].m_X.t.x, -2.0f, 1e-6f);
}

TEST(ClipRootMotion, LoopsAddWholeCyclesInEitherDirection)
{
    struct Case
    {
        float previous, time, speed;
        float expectedZ;
    };
    // 0.9 to 1.1 crosses the loop: 0.2 forward, not -0.8; backwards it is -0.2.
    const Case cases[] = {{0.9f, 1.1f, 1.0f, 0.2f}, {0.9f, 1.1f, -1.0f, -0.2f}, {0.2f, 0.4f, 1.0f, 0.2f}, {1.9f, 3.1f, 1.0f, 1.2f}};
    for (const Case& c : cases)
    {
        // The clip moves 1 along z per loop, so the expected distance equals the time played.
        DenseClipFixture f({kMotionTZ}, {{0.0f, 1.0f}});
        f.constant->m_LoopTime = true;
        f.Precompute(false);
        ClipMuscleInput input;
        input.previousTime = c.previous;
        input.time = c.time;
        input.speed = c.speed;
        const MotionOutput out = f.Evaluate(input, false);
        EXPECT_NEAR(out.deltaTime, c.time - c.previous, 1e-6f);
        // Velocity times delta time gives back the distance. From 1.9 to 3.1 the position goes
        // from 0.9 in cycle 1 to 0.1 in cycle 3: 2 + 0.1 - 0.9 = 1.2.
        EXPECT_NEAR(out.velocity.z * out.deltaTime, c.expectedZ, 1e-5f) << c.previous << " " << c.speed;
        EXPECT_NEAR(out.velocity.x, 0.0f, 1e-6f);
    }
}

TEST(ClipRootMotion, EqualTimesAndSpeedZeroGiveZeroVelocities)
{
    DenseClipFixture f({kRootTZ, kRightFootTX}, {{0.0f, 2.0f}, {0.1f, 0.4f}});
    f.Precompute(true);
    // Two ways to have no time pass: equal times, and different times at speed 0. Dividing the
    // distance by the time would give NaN or infinity here.
    ClipMuscleInput same;
    same.previousTime = same.time = 0.5f;
    ClipMuscleInput still;
    still.previousTime = 0.2f;
    still.time = 0.6f;
    still.speed = 0.0f;
    for (const ClipMuscleInput& input : {same, still})
    {
        const MotionOutput out = f.Evaluate(input, true);
        EXPECT_EQ(out.deltaTime, 0.0f);
        EXPECT_EQ(out.velocity.z, 0.0f);
        EXPECT_EQ(out.angularVelocity.y, 0.0f);
        EXPECT_EQ(out.rightFootSpeed, 0.0f);
        EXPECT_EQ(out.rightFootDeltaX.t.x, 0.0f);
        // A delta without time has to be the identity, with w = 1, because an all-zero quaternion
        // is no rotation.
        EXPECT_EQ(out.rightFootDeltaX.q.w, 1.0f);
    }
    // With time the walk moves at its speed.
    ClipMuscleInput moving;
    // From 0.25 to 0.5 the root moves from z = 0.5 to 1.0, which is 0.5 in 0.25 seconds, a
    // velocity of 2.
    moving.previousTime = 0.25f;
    moving.time = 0.5f;
    const MotionOutput out = f.Evaluate(moving, true);
    EXPECT_NEAR(out.velocity.z, 2.0f, 1e-4f);
    EXPECT_NEAR(out.motionX.t.z, 1.0f, 1e-5f);
    EXPECT_EQ(out.motionXZWeight, 1.0f);
}

TEST(ClipRootMotion, BakedOrientationAndHeightHoldTheStart)
{
    // Turning at 1.5 radians a second while rising one unit.
    std::vector<float> rising;
    for (int32_t k = 0; k < 21; ++k)
        rising.push_back(float(k) / 20.0f);
    DenseClipFixture g({kRootQY, kRootQW, kRootTY}, {YawFrames(1.5f, 21, true), YawFrames(1.5f, 21, false), rising});
    g.constant->m_LoopBlendOrientation = true;
    g.constant->m_LoopBlendPositionY = true;
    g.Precompute(false);
    ClipMuscleInput input;
    input.previousTime = 0.3f;
    input.time = 0.6f;
    // Receives the start transform used in the evaluation, so the checks need not rebuild it.
    ClipRootMotionDebug debug;
    const MotionOutput turning = g.Evaluate(input, false, &debug);
    EXPECT_EQ(turning.angularVelocity.y, 0.0f);
    EXPECT_NEAR(turning.velocity.y, 0.0f, 1e-6f);
    // The motion keeps the start's rotation and height at any time, hence the exact zero angular
    // velocity above.
    EXPECT_NEAR(turning.motionX.q.y, debug.start.q.y, 1e-6f);
    EXPECT_NEAR(turning.motionX.q.w, debug.start.q.w, 1e-6f);
    EXPECT_NEAR(turning.motionX.t.y, debug.start.t.y, 1e-6f);
    EXPECT_EQ(turning.motionXZWeight, 1.0f);
    // The body keeps the turn and the height the motion leaves out.
    EXPECT_GT(std::fabs(turning.rootX.q.y), 0.1f);
    // The motion's height stays at the start's 0, so the whole 0.6 reached at time 0.6 is left to
    // the body.
    EXPECT_NEAR(turning.rootX.t.y, 0.6f, 1e-4f);

    // Without the bake the motion turns at the clip's rate.
    g.constant->m_LoopBlendOrientation = false;
    // Precompute is not called again: the evaluation reads the orientation setting from the
    // constant each time.
    const MotionOutput free = g.Evaluate(input, false);
    EXPECT_NEAR(free.angularVelocity.y, 1.5f, 1e-3f);
}

TEST(ClipRootMotion, AccumulatedCyclesCountEveryLoop)
{
    DenseClipFixture f({kMotionTZ}, {{0.0f, 1.0f}});
    f.constant->m_LoopTime = true;
    f.Precompute(false);
    ClipMuscleInput input;
    input.previousTime = 2.4f;
    input.time = 2.5f;
    input.accumulateCycles = true;
    // Two whole loops of 1 plus half of the third give 2.5. With accumulation off, only the 0.5
    // inside the current loop remains.
    EXPECT_NEAR(f.Evaluate(input, false).motionX.t.z, 2.5f, 1e-5f);
    input.accumulateCycles = false;
    EXPECT_NEAR(f.Evaluate(input, false).motionX.t.z, 0.5f, 1e-5f);

    // A play time beyond the int range gives finite motion (the cycle count is clamped and its
    // power composed by squaring).
    input.accumulateCycles = true;
    // 2.0e9 still fits an int and 4.0e9 does not, so one of the two cycle counts is clamped.
    // Squaring needs about 31 rounds where composing loop by loop would need two billion.
    input.previousTime = 2.0e9f;
    input.time = 4.0e9f;
    const MotionOutput far = f.Evaluate(input, false);
    EXPECT_FALSE(std::isnan(far.motionX.t.z));
    EXPECT_FALSE(std::isnan(far.velocity.z));
}

TEST(ClipRootMotion, MirroredHumanClipsTakeTheOtherFoot)
{
    // A right foot at rest at x = 0.3 and z = 0.1; the left foot has no curves and reads 0.
    DenseClipFixture f({kRightFootTX, kRightFootTZ}, {{0.3f, 0.3f}, {0.1f, 0.1f}});
    f.Precompute(true);
    ClipMuscleInput input;
    input.previousTime = 0.2f;
    input.time = 0.4f;
    const MotionOutput plain = f.Evaluate(input, true);
    EXPECT_NEAR(plain.rightFootX.t.x, 0.3f, 1e-6f);
    EXPECT_NEAR(plain.leftFootX.t.x, 0.0f, 1e-6f);
    input.mirror = true;
    const MotionOutput mirrored = f.Evaluate(input, true);
    // Mirroring swaps the feet and negates x, while z is kept: the right foot's (0.3, 0.1) becomes
    // the left foot's (-0.3, 0.1).
    EXPECT_NEAR(mirrored.leftFootX.t.x, -0.3f, 1e-6f);
    EXPECT_NEAR(mirrored.leftFootX.t.z, 0.1f, 1e-6f);
    EXPECT_NEAR(mirrored.rightFootX.t.x, 0.0f, 1e-6f);
    // Not human: no feet at all.
    const MotionOutput generic = f.Evaluate(input, false);
    EXPECT_EQ(generic.leftFootX.t.x, 0.0f);
    // The clip binds neither root nor motion curves, so without the human flag there is no motion
    // to evaluate and the delta time stays 0 although the times differ.
    EXPECT_EQ(generic.deltaTime, 0.0f);
}

// With the height taken from the feet, a humanoid's motion sits as low as its lower foot.
TEST(ClipRootMotion, HeightFromFeetTakesTheLowerFoot)
{
    constexpr int32_t kLeftFootTY = 15, kRightFootTY = 22;
    for (bool fromFeet : {false, true})
    {
        // Foot heights are relative to the root at 1.0, so the left foot is at 0.1 and the right
        // one at 0.2.
        DenseClipFixture f({kRootTY, kLeftFootTY, kRightFootTY}, {{1.0f, 1.0f}, {-0.9f, -0.9f}, {-0.8f, -0.8f}});
        f.constant->m_HeightFromFeet = fromFeet;
        // This setting is true in a new constant and has to be off here, so that the height
        // setting under test decides.
        f.constant->m_KeepOriginalPositionY = false;
        f.Precompute(true);
        ClipMuscleInput input;
        input.previousTime = 0.2f;
        input.time = 0.4f;
        const MotionOutput out = f.Evaluate(input, true);
        // Motion and body heights add up to the root's 1.0 in both cases: 0.1 + 0.9 from the feet,
        // 1.0 + 0.0 without them.
        EXPECT_NEAR(out.motionX.t.y, fromFeet ? 0.1f : 1.0f, 1e-5f) << fromFeet;
        // The body keeps its height above the motion.
        EXPECT_NEAR(out.rootX.t.y, fromFeet ? 0.9f : 0.0f, 1e-5f) << fromFeet;
    }
}

// Loop blend brings the body's tilt at the end of the loop back to the start's.
TEST(ClipRootMotion, LoopBlendMatchesTheEndOfTheLoopToItsStart)
{
    // Used as a half angle, so the clip tilts by 20 degrees over the loop.
    const float tilt = 10.0f * 3.14159265f / 180.0f;
    for (bool blend : {false, true})
    {
        constexpr int32_t kRootQX = 10;
        DenseClipFixture f({kRootQX, kRootQW}, {{0.0f, std::sin(tilt)}, {1.0f, std::cos(tilt)}});
        f.constant->m_LoopTime = true;
        f.constant->m_LoopBlend = blend;
        f.Precompute(false);
        ClipMuscleInput input;
        // Both times lie shortly before the loop's end, where the blend is almost complete, and no
        // loop is crossed.
        input.previousTime = 0.95f;
        input.time = 0.99f;
        const MotionOutput out = f.Evaluate(input, false);
        // Without the blend the body shows about 0.99 of the final tilt. With it, nearly the same
        // amount is taken off again, leaving close to the start's 0.
        EXPECT_NEAR(out.rootX.q.x, blend ? 0.0f : std::sin(tilt) * 0.99f, blend ? 2e-3f : 1e-2f) << blend;
    }
}

TEST(ClipRootMotion, TransformHelpers)
{
    // One step goes 1 forward and turns by 0.5 radians, so its powers bend into an arc and a plain
    // multiple of the translation would be wrong.
    math::xform step = math::XformIdentity();
    step.t = {0, 0, 1, 0};
    const float half = 0.25f;
    step.q = {0, std::sin(half), 0, std::cos(half)};
    // A count of 0 or below gives the identity; a negative power is not the inverse.
    EXPECT_EQ(ComposeXformPower(step, 0).t.z, 0.0f);
    EXPECT_EQ(ComposeXformPower(step, -2).q.w, 1.0f);
    // Three steps by hand against the power.
    math::xform byHand = math::XformIdentity();
    // Each step is applied in the frame reached so far, which is the slow form of the power.
    for (int i = 0; i < 3; ++i)
        byHand = math::Mul(byHand, step);
    const math::xform cubed = ComposeXformPower(step, 3);
    EXPECT_NEAR(cubed.t.x, byHand.t.x, 1e-5f);
    EXPECT_NEAR(cubed.t.z, byHand.t.z, 1e-5f);
    EXPECT_NEAR(cubed.q.y, byHand.q.y, 1e-5f);

    const math::xform start = math::XformIdentity();
    math::xform stop = math::XformIdentity();
    stop.t = {0, 0, 1, 0};
    math::xform x = math::XformIdentity();
    x.t = {0, 0, 0.25f, 0};
    // One loop from start to stop moves 1 along z, so 2 cycles take 0.25 to 2.25. The last
    // argument gives the direction: one cycle at speed -1 takes 1 away, just as cycle -1 does
    // going forward.
    EXPECT_EQ(AddLoopCycles(x, start, stop, 0, 1.0f).t.z, 0.25f);
    EXPECT_NEAR(AddLoopCycles(x, start, stop, 2, 1.0f).t.z, 2.25f, 1e-6f);
    EXPECT_NEAR(AddLoopCycles(x, start, stop, -1, 1.0f).t.z, -0.75f, 1e-6f);
    EXPECT_NEAR(AddLoopCycles(x, start, stop, 1, -1.0f).t.z, -0.75f, 1e-6f);

    math::xform reference = math::XformIdentity();
    reference.t = {5, 6, 7, 0};
    reference.q = {0, 1, 0, 0};
    math::xform moved = math::XformIdentity();
    // The three flags choose between offset and reference, for orientation, height and ground
    // position in turn. Here only the height comes from the reference: y is 6 while x takes the
    // offset's 1.
    ApplyMotionOffset(moved, math::float4{1, 2, 3, 0}, math::QuatIdentity(), reference, false, true, false);
    EXPECT_EQ(moved.t.x, 1.0f);
    EXPECT_EQ(moved.t.y, 6.0f);
    // The same transform is changed again, now with orientation and ground position from the
    // reference: x and z become 5 and 7, and the rotation its half turn about the up axis.
    ApplyMotionOffset(moved, math::float4{0, 0, 0, 0}, math::QuatIdentity(), reference, true, false, true);
    EXPECT_EQ(moved.t.x, 5.0f);
    EXPECT_EQ(moved.t.z, 7.0f);
    EXPECT_EQ(moved.q.y, 1.0f);
}
} // namespace ClipRootMotionTests
