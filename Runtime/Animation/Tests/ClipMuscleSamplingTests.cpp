/*
 * Checks how play time becomes clip time and how sampled curve values become transforms and human
 * poses. The fixture builds a clip whose curves are constant, so a value depends on the curve and
 * not on the time. Tests bind positions of the constant's index table to curves, sample once, and
 * hand the constant and the value array to the readers, which look up each position through the
 * table. Positions 0 to 6 hold the motion transform, 7 to 13 the root, and those from 14 the human
 * curves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Tests/Support/HandBuiltClips.h"

namespace ClipMuscleSamplingTests
{
using namespace Morvane;
using namespace Morvane::animation;
using ClipTestSupport::HandBuiltClip;

// Non-looping times are clamped to 0..1 and ignore the cycle offset; looping times keep the
// fraction after the offset is added. A backward speed then mirrors the result.
TEST(ClipMuscleConstantSampling, ComputeClipTimeMapsNormalizedTimes)
{
    struct Case
    {
        bool loop;
        float time, cycleOffset, speed;
        float normalized, cycle;
    };
    // The looping 0.75 with offset 0.5 is 1.25: normalized 0.25 in cycle 1. Speed -0.0f counts as
    // backward, turning 0.25 into 0.75, so the sign bit decides and a test for less than zero
    // would miss it.
    const Case cases[] = {
        {false, 1.7f, 0.0f, 1.0f, 1.0f, 0.0f},   {false, -0.3f, 0.0f, 1.0f, 0.0f, 0.0f}, {false, 0.4f, 0.5f, 1.0f, 0.4f, 0.0f},
        {true, 1.25f, 0.0f, 1.0f, 0.25f, 1.0f},  {true, -0.25f, 0.0f, 1.0f, 0.75f, 0.0f}, {true, 0.25f, 0.0f, -1.0f, 0.75f, 0.0f},
        {true, 0.75f, 0.5f, 1.0f, 0.25f, 1.0f},  {true, 0.25f, 0.0f, -0.0f, 0.75f, 0.0f}, {false, 0.25f, 0.0f, -2.0f, 0.75f, 0.0f},
        // A play time far beyond the int range still has a defined integer part.
        {true, 3.0e9f, 0.0f, 1.0f, 0.0f, 3.0e9f},
    };
    for (const Case& c : cases)
    {
        // -1 is no valid result here, so an output that is never written fails.
        float normalized = -1, cycle = -1;
        // The clip runs from 1 to 3, so normalized 0.25 has to land on 1 + 2 * 0.25 = 1.5.
        const float clipTime = ComputeClipTime(c.loop, normalized, cycle, c.time < 0.0f, c.time, 1.0f, 3.0f, c.cycleOffset, c.speed);
        EXPECT_NEAR(normalized, c.normalized, 1e-6f) << c.time;
        EXPECT_EQ(cycle, c.cycle) << c.time;
        EXPECT_NEAR(clipTime, 1.0f + 2.0f * c.normalized, 1e-6f) << c.time;
    }
}

// Converting a float outside the int range, or a NaN, to int is undefined in C++, so these values
// need a defined answer. In range the fraction is cut towards zero: -2.7 gives -2.
TEST(ClipMuscleConstantSampling, LoopCountsAreClampedToTheIntRange)
{
    EXPECT_EQ(ClampCycleCount(2.7f), 2);
    EXPECT_EQ(ClampCycleCount(-2.7f), -2);
    EXPECT_EQ(ClampCycleCount(3.0e9f), INT32_MAX);
    EXPECT_EQ(ClampCycleCount(-3.0e9f), INT32_MIN);
    EXPECT_EQ(ClampCycleCount(std::nanf("")), 0);
    EXPECT_EQ(ClampCycleCount(INFINITY), INT32_MAX);
}

// A constant around a clip of constant curves, with the index table entries given.
struct ConstantClipFixture
{
    // Owns the clip and the allocator from which the constant is made, so the constant must not
    // outlive the fixture.
    HandBuiltClip built;
    ClipMuscleConstant* constant = nullptr;

    explicit ConstantClipFixture(const std::vector<float>& values)
    {
        built.SetConstants(values);
        constant = CreateClipMuscleConstant(&built.clip(), built.allocator());
    }
    // A position is a place in the index table, a value index the number of the curve. Positions
    // not bound stay at -1.
    void Bind(int32_t position, int32_t valueIndex) { constant->m_IndexArray[position] = valueIndex; }
    std::vector<float> Sample() { return ClipTestSupport::SampleOnce(built.clip(), 0.0f); }
};

// One delta is made per curve of the clip. With no curves the pointer stays null instead of naming
// an empty array.
TEST(ClipMuscleConstantSampling, CreationGivesTheDefaultSettingsAndZeroedDeltas)
{
    ConstantClipFixture empty({});
    ASSERT_NE(empty.constant, nullptr);
    EXPECT_EQ(empty.constant->m_ValueArrayCount, 0u);
    EXPECT_TRUE(empty.constant->m_ValueArrayDelta.IsNull());
    EXPECT_EQ(empty.constant->m_Clip.Get(), &empty.built.clip());
    EXPECT_TRUE(empty.constant->m_KeepOriginalPositionY);
    EXPECT_TRUE(empty.constant->m_StartAtOrigin);
    EXPECT_FALSE(empty.constant->m_LoopTime);
    EXPECT_EQ(empty.constant->m_StopTime, 1.0f);
    EXPECT_EQ(empty.constant->m_IndexArray[0], -1);
    EXPECT_EQ(empty.constant->m_IndexArray[199], -1);
    EXPECT_EQ(GetTotalCurveCount(*empty.constant), 0);

    ConstantClipFixture three({1, 2, 3});
    ASSERT_EQ(three.constant->m_ValueArrayCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(three.constant->m_ValueArrayDelta.Get()[i].m_Start, 0.0f);
        EXPECT_EQ(three.constant->m_ValueArrayDelta.Get()[i].m_Stop, 0.0f);
    }
    EXPECT_EQ(GetTotalCurveCount(*three.constant), 3);
}

// Only "RootQ.y" (position 11) is bound: the root reads (0, v, 0, 1) normalised at the origin, the
// motion transform is the identity, and an index past the value count reads as unbound.
TEST(ClipMuscleConstantSampling, SevenBindingReadersTakeOnlyWhatIsBound)
{
    ConstantClipFixture f({0.5f, 9.0f});
    f.Bind(11, 0);
    // Position 7 is the root's x translation. The clip has two values, so index 5 must give 0
    // rather than read past the array.
    f.Bind(7, 5);
    ValueDelta* deltas = f.constant->m_ValueArrayDelta.Get();
    deltas[0] = {0.5f, -1.0f};
    const std::vector<float> values = f.Sample();
    // The length of (0, 0.5, 0, 1) is the root of 0.25 + 1; the unbound w counts as 1.
    const float n = 1.0f / std::sqrt(1.25f);
    for (const math::xform& x : {ReadValuesX(*f.constant, values.data(), 7), ReadDeltaStartX(*f.constant, 7)})
    {
        EXPECT_EQ(x.t.x, 0.0f);
        EXPECT_EQ(x.t.y, 0.0f);
        EXPECT_EQ(x.t.z, 0.0f);
        EXPECT_NEAR(x.q.y, 0.5f * n, 1e-6f);
        EXPECT_NEAR(x.q.w, n, 1e-6f);
        EXPECT_EQ(x.q.x, 0.0f);
        EXPECT_EQ(x.s.x, 1.0f);
    }
    // The stop value -1 gives (0, -1, 0, 1), which normalises to -0.707 and 0.707.
    const math::xform stop = ReadDeltaStopX(*f.constant, 7);
    EXPECT_NEAR(stop.q.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(stop.q.w, std::sqrt(0.5f), 1e-6f);
    const math::xform motion = ReadValuesX(*f.constant, values.data(), 0);
    EXPECT_EQ(motion.q.w, 1.0f);
    EXPECT_EQ(motion.t.x, 0.0f);
    EXPECT_TRUE(HasRootCurves(*f.constant));
    EXPECT_FALSE(HasMotionCurves(*f.constant));
}

TEST(ClipMuscleConstantSampling, ReadHumanPosePlacesEveryBindingRange)
{
    std::vector<float> values(200);
    // Each value is distinct and none is 0, so neither a wrong position nor an unbound one can
    // pass for the right value.
    for (int32_t i = 0; i < 200; ++i)
        values[i] = 0.001f * float(i + 1);
    ConstantClipFixture f(values);
    for (int32_t i = 0; i < 200; ++i)
        f.Bind(i, i);
    // Position 50 is muscle 8, as muscles start at 42; unbound, it has to read 0.
    f.Bind(50, -1);
    human::HumanPose pose;
    // No position stores a goal's scale, so the reader must leave the 2 alone.
    pose.m_GoalArray[1].m_X.s = {2, 2, 2, 0};
    ReadHumanPose(*f.constant, values.data(), pose);
    auto v = [](int32_t binding) { return 0.001f * float(binding + 1); };
    EXPECT_EQ(pose.m_RootX.t.x, v(7));
    EXPECT_EQ(pose.m_RootX.s.x, 1.0f);
    // Goals start at 14 with seven positions each, so goal 1 starts at 21 and its y is 22.
    // Translations start at 137 with three each: entry 20 ends at 137 + 60 + 2 = 199.
    EXPECT_EQ(pose.m_GoalArray[1].m_X.t.y, v(22));
    EXPECT_EQ(pose.m_GoalArray[1].m_X.s.x, 2.0f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.t.z, v(37));
    EXPECT_EQ(pose.m_DoFArray[0], v(42));
    EXPECT_EQ(pose.m_DoFArray[8], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[54], v(96));
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[0], v(97));
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[19], v(136));
    EXPECT_EQ(pose.m_TDoFArray[0].x, v(137));
    EXPECT_EQ(pose.m_TDoFArray[20].z, v(199));
    // The deltas' start values give the same pose.
    for (int32_t i = 0; i < 200; ++i)
        f.constant->m_ValueArrayDelta.Get()[i].m_Start = values[i];
    human::HumanPose fromDeltas;
    ReadHumanPoseFromDeltaStart(*f.constant, f.constant->m_ValueArrayDelta.Get(), fromDeltas);
    EXPECT_EQ(fromDeltas.m_TDoFArray[20].z, v(199));
    EXPECT_EQ(fromDeltas.m_DoFArray[54], v(96));
}

TEST(ClipMuscleConstantSampling, PredicatesTellWhichCurvesTheClipHas)
{
    ConstantClipFixture lastOnly({1.0f});
    // 199 is the last position of the table, so a search that stops early would find no human
    // curve.
    lastOnly.Bind(199, 0);
    EXPECT_TRUE(HasHumanCurves(lastOnly.constant->m_IndexArray));
    EXPECT_FALSE(HasMotionCurves(*lastOnly.constant));
    EXPECT_FALSE(HasRootCurves(*lastOnly.constant));

    ConstantClipFixture motionAndRoot({1.0f, 2.0f});
    // 2 and 13 both lie below 14: one is a motion curve, the other a root curve, and neither makes
    // the clip human.
    motionAndRoot.Bind(2, 0);
    motionAndRoot.Bind(13, 1);
    EXPECT_FALSE(HasHumanCurves(motionAndRoot.constant->m_IndexArray));
    EXPECT_TRUE(HasMotionCurves(*motionAndRoot.constant));
    EXPECT_TRUE(HasRootCurves(*motionAndRoot.constant));
}

TEST(ClipMuscleConstantSampling, HumanPoseTakesLoopBlendMirrorAndTheMotionRoot)
{
    // Muscle 0 at 0.2 and the left foot goal at x = 1; the loop adds 0.4 of muscle over a loop.
    ConstantClipFixture f({0.2f, 1.0f});
    f.Bind(42, 0);
    f.Bind(14, 1);
    f.constant->m_LoopTime = true;
    f.constant->m_LoopBlend = true;
    // The delta pose holds start minus stop and is added in proportion to the normalized time:
    // 1.25 loops to 0.25, so 0.1 is added to the muscle's 0.2.
    f.constant->m_DeltaPose.m_DoFArray[0] = 0.4f;
    const std::vector<float> values = f.Sample();
    MotionOutput motion;
    ResetMotionOutput(motion);
    // The pose's root is taken from the motion output, and the goals move with it, which is why
    // the foot goal's z becomes 5.
    motion.rootX.t = {0, 0, 5, 0};

    ClipMuscleInput input;
    input.time = 1.25f;
    human::HumanPose pose;
    EvaluateClipHumanPose(*f.constant, input, values.data(), motion, pose);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.2f + 0.25f * 0.4f, 1e-6f);
    EXPECT_EQ(pose.m_RootX.t.z, 5.0f);
    EXPECT_NEAR(pose.m_GoalArray[human::kLeftFootGoal].m_X.t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(pose.m_GoalArray[human::kLeftFootGoal].m_X.t.z, 5.0f, 1e-6f);

    // Mirrored by the input: the same pose mirrored before the root is placed.
    input.mirror = true;
    human::HumanPose mirrored;
    EvaluateClipHumanPose(*f.constant, input, values.data(), motion, mirrored);
    human::HumanPose expected;
    ReadHumanPose(*f.constant, values.data(), expected);
    // The loop blend goes in before the mirroring. The root comes last, so the goal's z of 5 is
    // not touched by the mirror.
    expected.m_DoFArray[0] = 0.2f + 0.25f * 0.4f;
    human::HumanPoseMirror(expected);
    EXPECT_NEAR(mirrored.m_DoFArray[0], expected.m_DoFArray[0], 1e-6f);
    EXPECT_NEAR(mirrored.m_GoalArray[human::kRightFootGoal].m_X.t.x, -1.0f, 1e-6f);
    EXPECT_NEAR(mirrored.m_GoalArray[human::kRightFootGoal].m_X.t.z, 5.0f, 1e-6f);

    // Mirrored by the clip as well: the two cancel.
    f.constant->m_Mirror = true;
    human::HumanPose twice;
    // The mirror flags of clip and input cancel, so the left foot goal is back on the left at x =
    // 1.
    EvaluateClipHumanPose(*f.constant, input, values.data(), motion, twice);
    EXPECT_NEAR(twice.m_GoalArray[human::kLeftFootGoal].m_X.t.x, 1.0f, 1e-6f);
}
} // namespace ClipMuscleSamplingTests
