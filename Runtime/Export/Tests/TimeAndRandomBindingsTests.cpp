/*
 * Checks the time and random-number entry points against the native objects that stand behind
 * them. The time test moves a virtual clock by hand, so frame, fixed-step and real time have known
 * values. The random tests put the shared generator into a known state, by a seed or by choosing
 * its next output, and compare the results with values worked out from the raw draws. Since that
 * generator is global, the fixture saves it before each test and puts it back afterwards.
 */
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/Tests/PlayerLoopTestSupport.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <gtest/gtest.h>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
ManagedInternalCall<float()> s_GetTime("ZelkoEngine.Time::get_time()");
ManagedInternalCall<float()> s_GetDeltaTime("ZelkoEngine.Time::get_deltaTime()");
ManagedInternalCall<float()> s_GetFixedDeltaTime("ZelkoEngine.Time::get_fixedDeltaTime()");
ManagedInternalCall<void(float)> s_SetTimeScale("ZelkoEngine.Time::set_timeScale(System.Single)");
ManagedInternalCall<int32_t()> s_GetFrameCount("ZelkoEngine.Time::get_frameCount()");
ManagedInternalCall<float()> s_GetRealtimeSinceStartup("ZelkoEngine.Time::get_realtimeSinceStartup()");
ManagedInternalCall<float()> s_RandomValue("ZelkoEngine.Random::get_value()");
ManagedInternalCall<float(float, float)> s_RandomRange("ZelkoEngine.Random::Range(System.Single,System.Single)");
ManagedInternalCall<int32_t(int32_t, int32_t)> s_RandomRangeInt(
    "ZelkoEngine.Random::RandomRangeInt(System.Int32,System.Int32)");

TEST(TimeBindings, ReadTheActiveChannelAndRefuseNegativeScalesWithTheManagersText)
{
    RegisterAllInternalCalls();
    VirtualClockTimeManager time;
    VirtualClockTimeManager::Advance(0.1);
    // Advance moves the virtual clock; the manager takes up the new time when AdvanceFrame is
    // called, so the two calls come in this order.
    time->AdvanceFrame();  // the first frame starts the clocks
    // Uses up the fixed steps due from the first frame, so that the readings below are taken
    // outside a fixed step.
    while (time->TryFixedStep())
    {
    }
    VirtualClockTimeManager::Advance(0.25);
    time->AdvanceFrame();
    EXPECT_EQ(s_GetFrameCount(), time->GetFrameCount());
    // The manager's value is narrowed to float in the same way as the binding's result, which
    // makes exact equality a fair test.
    EXPECT_EQ(s_GetTime(), static_cast<float>(time->GetFrameTime()));
    EXPECT_GT(s_GetTime(), 0.0f);
    EXPECT_EQ(s_GetDeltaTime(), time->GetFrameChannel().deltaTime);
    EXPECT_FLOAT_EQ(s_GetFixedDeltaTime(), 0.02f);
    // The sum of both clock advances: 0.1 + 0.25 = 0.35 seconds.
    EXPECT_FLOAT_EQ(s_GetRealtimeSinceStartup(), 0.35f);

    // During a fixed step the active channel is the fixed clock.
    ASSERT_TRUE(time->TryFixedStep());
    EXPECT_EQ(s_GetTime(), static_cast<float>(time->GetFixedTime()));
    EXPECT_FLOAT_EQ(s_GetDeltaTime(), 0.02f);
    while (time->TryFixedStep())
    {
    }

    s_SetTimeScale(2.0f);
    EXPECT_EQ(time->GetTimeScale(), 2.0f);
    // Zero is the lowest accepted scale and must not be treated as out of range.
    s_SetTimeScale(0.0f);
    EXPECT_EQ(time->GetTimeScale(), 0.0f);
    // A value different from the earlier ones, so the final check can show that the refused call
    // left the scale unchanged.
    s_SetTimeScale(0.5f);
    {
        LogCapture log;
        s_SetTimeScale(-0.001f);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Time.timeScale is out of range. The value cannot be less than 0.0");
    }
    EXPECT_EQ(time->GetTimeScale(), 0.5f);
}

// Isolates the tests from the rest of the program by copying the whole generator state in SetUp
// and writing it back in TearDown, whatever draws were made between.
class RandomBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        saved = GetScriptingRand();
    }
    void TearDown() override { GetScriptingRand() = saved; }

    // Sets the state so that the next step yields exactly `value` (x = 0 makes t = 0).
    static void SetNextDraw(uint32_t value)
    {
        Rand& rand = GetScriptingRand();
        rand.x = 0;
        // These two words take no part in the next output; they just move along the state, so
        // their value is free. A second draw after this is not controlled.
        rand.y = rand.z = 0x12345678u;
        // With t = 0 the step yields w ^ (w >> 19). Putting in w = value ^ (value >> 19) cancels
        // the shifted part, and the left-over shift by 38 is zero for 32 bits. For 0xFF7FFFFF, w
        // is 0xFF7FE010, and 0xFF7FE010 ^ 0x1FEF gives 0xFF7FFFFF again.
        rand.w = value ^ (value >> 19);
    }
    // Copies the four state words into an array, so that two states can be compared with ==.
    static std::array<uint32_t, 4> Current()
    {
        const Rand& rand = GetScriptingRand();
        return {rand.x, rand.y, rand.z, rand.w};
    }

    Rand saved;
};

TEST_F(RandomBindingsTest, SeedingAndTheSequenceFollowTheDefinedFormulas)
{
    // Seeded from the wall-clock seconds 1700000000: x = s, y = s * 1812433253 + 1,
    // z = s * 88293849 + 1812433254, w = s * 1790253981 + 1900727103 (mod 2^32).
    GetScriptingRand().SetSeed(1700000000u);
    EXPECT_EQ(Current(), (std::array<uint32_t, 4>{0x6553F100u, 0x7D171501u, 0xB35FD266u, 0xD530983Fu}));

    // The next nine steps of xorshift-128 from that state.
    const uint32_t draws[] = {0x2F11A868u, 0xEA6B0F96u, 0xA7EA3C5Fu, 0xF64AB9FDu, 0x54BA1DB4u,
                              0xE61FBF0Au, 0x10E16F52u, 0xB3C7B9E2u, 0x37144593u};
    // 8388607 is 2^23 - 1, the largest value of the 23 bits kept by the mask, so the fraction runs
    // from 0 to 1 with both ends included.
    const float kScale = 1.0f / 8388607.0f;
    for (int i = 0; i < 9; ++i)
    {
        const float f = static_cast<float>(draws[i] & 0x7FFFFFu) * kScale;
        // Takes the three calls in turn, each using one draw. If any of them used none or two, the
        // later comparisons would fall out of step with the table.
        switch (i % 3)
        {
            case 0: EXPECT_EQ(s_RandomValue(), f) << i; break;
            // The fraction weights the first argument, so a small draw lands near 7.5 and a large
            // one near -3.
            case 1: EXPECT_EQ(s_RandomRange(-3.0f, 7.5f), f * -3.0f + (1.0f - f) * 7.5f) << i; break;
            // 1050 is the width 1000 - (-50). For i = 2 the draw 0xA7EA3C5F is 2817145951, its
            // remainder is 151, and the result is 101.
            default: EXPECT_EQ(s_RandomRangeInt(-50, 1000), -50 + static_cast<int32_t>(draws[i] % 1050u)) << i;
        }
    }
}

TEST_F(RandomBindingsTest, BothEndsOfTheUnitIntervalAreReachedAndRangeMapsThemToItsArguments)
{
    SetNextDraw(0x12000000u);  // low 23 bits zero
    EXPECT_EQ(s_RandomValue(), 0.0f);
    // The state is set again because the call above has used up the prepared draw.
    SetNextDraw(0x12000000u);
    // A zero fraction gives the second argument, not the first: 0 * 0 + 1 * 10 = 10.
    EXPECT_EQ(s_RandomRange(0.0f, 10.0f), 10.0f);
    SetNextDraw(0xFF7FFFFFu);  // low 23 bits all set
    EXPECT_EQ(s_RandomValue(), 1.0f);
    SetNextDraw(0xFF7FFFFFu);
    EXPECT_EQ(s_RandomRange(0.0f, 10.0f), 0.0f);
}

TEST_F(RandomBindingsTest, IntegerRangesInBothDirectionsAndEqualBoundsWithoutAStep)
{
    GetScriptingRand().SetSeed(42);
    const std::array<uint32_t, 4> before = Current();
    EXPECT_EQ(s_RandomRangeInt(5, 5), 5);
    EXPECT_EQ(Current(), before) << "an empty range draws nothing";

    // Eleven slots let the values 1 to 10 serve as indexes directly. The two assertions in the
    // loop keep the index within the array.
    bool seen[11] = {};
    for (int i = 0; i < 2000; ++i)
    {
        // With the bounds reversed the result counts down from the first argument, which is
        // included, towards the second, which is not: 1 to 10, never 0.
        const int32_t value = s_RandomRangeInt(10, 0);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 10);
        seen[value] = true;
    }
    for (int value = 1; value <= 10; ++value)
        EXPECT_TRUE(seen[value]) << value;
    // 30 % 10 is 0, which gives 10 - 0 = 10; the draw 39 below leaves 9 and gives 10 - 9 = 1.
    SetNextDraw(30u);
    EXPECT_EQ(s_RandomRangeInt(10, 0), 10);
    SetNextDraw(39u);
    EXPECT_EQ(s_RandomRangeInt(10, 0), 1);
}

TEST_F(RandomBindingsTest, ExtremeRangesStayInRange)
{
    // max - min does not fit in 32 bits.
    struct Case
    {
        int32_t min, max;
        uint32_t draw;
        int64_t expected;
    };
    // The width must be taken as an unsigned 32-bit number. From INT_MIN to INT_MAX it is
    // 0xFFFFFFFF, so the draw 0xFFFFFFFE is kept whole and reaches INT_MAX - 1, while 0xFFFFFFFF
    // leaves remainder 0 and gives INT_MIN. From -2 to INT_MAX it is 0x80000001, so 0x80000000
    // gives -2 + 2147483648 = INT_MAX - 1.
    const Case cases[] = {
        {INT_MIN, INT_MAX, 0xFFFFFFFEu, int64_t(INT_MAX) - 1},
        {INT_MIN, INT_MAX, 0xFFFFFFFFu, INT_MIN},
        {INT_MAX, INT_MIN, 0xFFFFFFFEu, int64_t(INT_MIN) + 1},
        {INT_MAX, INT_MIN, 0u, INT_MAX},
        {-2, INT_MAX, 0x80000000u, int64_t(INT_MAX) - 1},
        {INT_MIN, 1, 0x80000000u, 0},
    };
    for (const Case& c : cases)
    {
        SetNextDraw(c.draw);
        EXPECT_EQ(s_RandomRangeInt(c.min, c.max), c.expected) << c.min << " " << c.max << " " << c.draw;
    }
    for (int i = 0; i < 1000; ++i)
    {
        // The second argument stays excluded in both directions, even at the limits of the type.
        const int32_t up = s_RandomRangeInt(INT_MIN, INT_MAX);
        EXPECT_LT(up, INT_MAX);
        const int32_t down = s_RandomRangeInt(INT_MAX, INT_MIN);
        EXPECT_GT(down, INT_MIN);
    }

    // Rounding never steps past an end, not even to infinity at the largest floats.
    for (int i = 0; i < 2000; ++i)
    {
        EXPECT_EQ(s_RandomRange(FLT_MAX, FLT_MAX), FLT_MAX);
        EXPECT_EQ(s_RandomRange(0.1f, 0.1f), 0.1f);
        // The difference of these bounds would overflow to infinity, whereas the weighted sum
        // keeps each term finite.
        const float wide = s_RandomRange(-FLT_MAX, FLT_MAX);
        EXPECT_TRUE(std::isfinite(wide));
        // The bounds are neighbouring floats with nothing between them, so a rounding error of one
        // step outwards would show.
        const float narrow = s_RandomRange(1.0f, std::nextafter(1.0f, 2.0f));
        EXPECT_TRUE(narrow >= 1.0f && narrow <= std::nextafter(1.0f, 2.0f)) << narrow;
    }
}
}
