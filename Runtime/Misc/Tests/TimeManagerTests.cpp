/*
 * Moves a virtual clock by known amounts and checks the time manager's frame time, fixed time and
 * deltas, along with its stored form and the limits on its settings. Frame, shared by several
 * tests, moves the clock, begins a frame and drains the fixed steps, checking the current time on
 * the way. After a start the first frame holds time still and the second steps by the nominal 0.02
 * times the scale, so tests of regular frames run those two first.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace
{
class TimeManagerTest : public ::testing::Test
{
protected:
    // One frame after the clock moved by seconds, with the fixed phase run to its end.
    int Frame(double seconds)
    {
        VirtualClockTimeManager::Advance(seconds);
        time->AdvanceFrame();
        int steps = 0;
        // A true result is one fixed step taken, during which current time reads fixed time; the
        // false one ends the phase, and current time must read frame time again.
        while (time->TryFixedStep())
        {
            ++steps;
            EXPECT_TRUE(time->IsInFixedStep());
            EXPECT_EQ(time->GetCurTime(), time->GetFixedTime());
            EXPECT_LE(time->GetFixedTime(), time->GetFrameTime());
        }
        EXPECT_FALSE(time->IsInFixedStep());
        EXPECT_EQ(time->GetCurTime(), time->GetFrameTime());
        return steps;
    }

    VirtualClockTimeManager time;
};

TEST_F(TimeManagerTest, DefaultsAndTheStoredFieldsInOrder)
{
    EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(time->GetTimeScale(), 1.0f);
    EXPECT_EQ(time->GetMaximumAllowedTimestep(), 0.33333334f);
    EXPECT_FLOAT_EQ(time->GetMaximumParticleTimestep(), 0.03f);

    std::vector<uint8_t> bytes = WriteObjectBytes(*time);
    // Ends the test on a mismatch, since the copy below reads 16 bytes: four floats of four bytes.
    ASSERT_EQ(bytes.size(), 16u);
    float stored[4];
    memcpy(stored, bytes.data(), sizeof(stored));
    EXPECT_FLOAT_EQ(stored[0], 0.02f);
    EXPECT_EQ(stored[1], 0.33333334f);
    EXPECT_EQ(stored[2], 1.0f);
    EXPECT_FLOAT_EQ(stored[3], 0.03f);

    // All four differ from the defaults and from one another, so a field left unread or read from
    // another's place shows.
    const float changed[4] = {0.05f, 0.5f, 2.0f, 0.1f};
    memcpy(bytes.data(), changed, sizeof(changed));
    ReadObjectBytes(*time, bytes);
    EXPECT_EQ(time->GetFixedDeltaTime(), 0.05f);
    EXPECT_EQ(time->GetMaximumAllowedTimestep(), 0.5f);
    EXPECT_EQ(time->GetTimeScale(), 2.0f);
    EXPECT_EQ(time->GetMaximumParticleTimestep(), 0.1f);

    TypeTree tree;
    TypeTreeTransfer describe(0, tree, &*time, int32_t(sizeof(TimeManager)));
    describe.BeginTransfer("Base", "TimeManager", &*time, 0);
    time->VirtualTransferTypeTree(describe);
    describe.EndTransfer();
    const char* const names[] = {"Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale", "Maximum Particle Timestep"};
    TypeTreeCursor field = tree.Root().FirstChild();
    for (const char* name : names)
    {
        // Ends the test before a missing field is asked for its name; the null check after the
        // loop rules out a fifth field.
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        EXPECT_STREQ(field.Type(), "float");
        field = field.NextSibling();
    }
    EXPECT_TRUE(field.IsNull());
}

TEST_F(TimeManagerTest, ConsistencyCheckClampsStoredValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fixed, maximum, particle;
        float expectedFixed, expectedMaximum, expectedParticle;
    };
    // The fixed step is held within 0.0001 to 10, then the other two are raised to at least that
    // result: 50 becomes 10 and lifts 0.33333334 and 0.03 to 10. NaN ends at the lower limit in
    // all three; the last row is in range and stays as stored.
    const Case cases[] = {
        {0.0f, 0.33333334f, 0.03f, 0.0001f, 0.33333334f, 0.03f},
        {50.0f, 0.33333334f, 0.03f, 10.0f, 10.0f, 10.0f},
        {0.05f, 0.01f, 0.02f, 0.05f, 0.05f, 0.05f},
        {nan, nan, nan, 0.0001f, 0.0001f, 0.0001f},
        {0.02f, 0.5f, 0.04f, 0.02f, 0.5f, 0.04f},
    };
    for (const Case& c : cases)
    {
        const float stored[4] = {c.fixed, c.maximum, 1.0f, c.particle};
        std::vector<uint8_t> bytes(sizeof(stored));
        memcpy(bytes.data(), stored, sizeof(stored));
        ReadObjectBytes(*time, bytes);
        time->CheckConsistency();
        time->OnAfterLoad(kDefaultAwakeFromLoad);
        EXPECT_EQ(time->GetFixedDeltaTime(), c.expectedFixed) << c.fixed;
        EXPECT_EQ(time->GetMaximumAllowedTimestep(), c.expectedMaximum) << c.fixed;
        EXPECT_EQ(time->GetMaximumParticleTimestep(), c.expectedParticle) << c.fixed;
        // The reciprocal must follow the clamped step: a stored 0 gives 1 / 0.0001.
        EXPECT_EQ(time->GetFixedChannel().invDeltaTime, 1.0f / c.expectedFixed);
    }
}

TEST_F(TimeManagerTest, FirstFrameHoldsAndSecondStepsByTheNominalStepTimesScale)
{
    for (float scale : {1.0f, 0.5f, 3.0f})
    {
        time->SetTimeScale(scale);
        time->RestartClocks();
        VirtualClockTimeManager::Advance(7.0);
        time->AdvanceFrame();
        EXPECT_EQ(time->GetFrameCount(), 1);
        EXPECT_EQ(time->GetFrameTime(), 0.0);
        EXPECT_EQ(time->GetDeltaTime(), 0.02f);
        EXPECT_FLOAT_EQ(float(time->GetFrameChannel().realTime), 7.0f);

        VirtualClockTimeManager::Advance(5.0);
        time->AdvanceFrame();
        // The step is rounded to float before it joins the double frame time, so the expected
        // value is rounded alike: scale 3 gives float(0.06), whatever the 5 real seconds.
        EXPECT_EQ(time->GetFrameTime(), double(float(scale * 0.02f))) << scale;
        EXPECT_EQ(time->GetDeltaTime(), float(scale * 0.02f));
        EXPECT_EQ(time->GetActiveChannel().smoothDeltaTime, time->GetDeltaTime());
        EXPECT_FLOAT_EQ(time->GetFrameChannel().unscaledDeltaTime, 5.0f);

        // Smoothing starts afresh after the nominal step: the next delta is taken whole.
        VirtualClockTimeManager::Advance(0.01);
        time->AdvanceFrame();
        EXPECT_EQ(time->GetActiveChannel().smoothDeltaTime, time->GetDeltaTime());
    }
}

TEST_F(TimeManagerTest, SlowFrameIsClampedAndTheFixedPhaseCatchesUpWithoutPassingFrameTime)
{
    EXPECT_EQ(Frame(0.0), 1);  // the forced first step, at fixed time 0
    EXPECT_EQ(time->GetFixedTime(), 0.0);
    EXPECT_EQ(Frame(0.016), 1);  // nominal step 0.02: fixed level with frame time
    EXPECT_EQ(time->GetFixedTime(), time->GetFrameTime());

    const double before = time->GetFrameTime();
    // The 2 s are cut to 0.33333334. Fixed time was level, and 0.3333 / 0.02 is 16.67, so 16 whole
    // steps fit.
    EXPECT_EQ(Frame(2.0), 16);
    EXPECT_DOUBLE_EQ(time->GetFrameTime() - before, double(0.33333334f));
    EXPECT_EQ(time->GetDeltaTime(), 0.33333334f);
    // The remainder carries over: 0.0133 left plus a regular frame of 0.02 is one more step.
    EXPECT_EQ(Frame(0.02), 1);
    EXPECT_LT(time->GetFrameTime() - time->GetFixedTime(), double(time->GetFixedDeltaTime()));
    EXPECT_FALSE(time->IsFixedStepPending());
}

TEST_F(TimeManagerTest, RegularFramesAtScaleOneFollowRealTimeWithoutDrift)
{
    Frame(0.0);
    Frame(1.0 / 60.0);
    const double start = time->GetFrameTime();
    for (int i = 1; i <= 6000; ++i)
    {
        Frame(1.0 / 60.0);
        EXPECT_NEAR(time->GetDeltaTime(), 1.0f / 60.0f, 1e-6f);
    }
    // As a float, 1/60 is about 8.7e-10 too large; 6000 of them summed would be some 5e-6 off, far
    // outside this bound.
    EXPECT_NEAR(time->GetFrameTime() - start, 100.0, 1e-9);
    // The held frame and the nominal one count too: 2 + 6000.
    EXPECT_EQ(time->GetFrameCount(), 6002);
}

TEST_F(TimeManagerTest, TimeScaleZeroStopsGameTimeButNotRealTime)
{
    Frame(0.0);
    Frame(0.02);
    time->SetTimeScale(0.0f);
    const double frozen = time->GetFrameTime();
    const double fixedFrozen = time->GetFixedTime();
    const double realBefore = time->GetRealtimeSinceStart();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Frame(0.5), 0);
        EXPECT_EQ(time->GetFrameTime(), frozen);
        EXPECT_EQ(time->GetDeltaTime(), 0.0f);
        // With a delta of 0 the reciprocal reads 1 instead of infinity.
        EXPECT_EQ(time->GetActiveChannel().invDeltaTime, 1.0f);
        EXPECT_FLOAT_EQ(time->GetFrameChannel().unscaledDeltaTime, 0.5f);
    }
    EXPECT_EQ(time->GetFixedTime(), fixedFrozen);
    EXPECT_DOUBLE_EQ(time->GetRealtimeSinceStart() - realBefore, 1.5);
}

TEST_F(TimeManagerTest, PauseSceneLoadAndBackwardClockNeverShowAsLargeOrNegativeDeltas)
{
    Frame(0.0);
    Frame(0.02);
    Frame(0.02);

    // A resume after a long pause advances by the nominal step only.
    time->MarkResumeFromPause();
    double before = time->GetFrameTime();
    Frame(30.0);
    EXPECT_FLOAT_EQ(float(time->GetFrameTime() - before), 0.02f);
    Frame(0.03);
    EXPECT_FLOAT_EQ(time->GetDeltaTime(), 0.03f);
    EXPECT_EQ(time->GetActiveChannel().smoothDeltaTime, time->GetDeltaTime());

    // A finished scene load holds one frame, then steps nominally; the offset measures from the load.
    time->OnSceneLoaded();
    before = time->GetFrameTime();
    // Frame time plus the offset is thus 0 at the moment of the load.
    EXPECT_EQ(time->GetSceneLoadOffset(), -before);
    Frame(12.0);
    EXPECT_EQ(time->GetFrameTime(), before);
    Frame(12.0);
    EXPECT_FLOAT_EQ(float(time->GetFrameTime() - before), 0.02f);

    // A clock that stands still or runs backwards gives the smallest step.
    for (double move : {0.0, -1.0})
    {
        before = time->GetFrameTime();
        Frame(move);
        // Even when the clock loses a second, frame time still moves forward, by 0.00001.
        EXPECT_FLOAT_EQ(float(time->GetFrameTime() - before), 0.00001f);
        EXPECT_GT(time->GetDeltaTime(), 0.0f);
    }
}

TEST_F(TimeManagerTest, NegativeAndNaNTimeScalesAreRefused)
{
    struct Case
    {
        float value;
        bool accepted;
    };
    // -0.0 compares equal to 0, so it is not below the limit. NaN fails every ordered comparison,
    // so a bare "less than 0" check would let it through.
    const Case cases[] = {{-1.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false}, {-0.0f, true}, {0.0f, true}, {100.0f, true}, {0.25f, true}};
    for (const Case& c : cases)
    {
        // 0.5 is not among the cases, so finding it afterwards proves the value was refused. It is
        // set before the capture starts, to keep the captured text to the call under test.
        time->SetTimeScale(0.5f);
        LogCapture log;
        time->SetTimeScale(c.value);
        const std::string text = log.Take();
        if (c.accepted)
        {
            EXPECT_EQ(time->GetTimeScale(), c.value);
            EXPECT_EQ(text, "");
        }
        else
        {
            EXPECT_EQ(time->GetTimeScale(), 0.5f);
            EXPECT_EQ(CountOccurrences(text, "Time.timeScale is out of range. The value cannot be less than 0.0"), 1) << text;
        }
    }
}
}
