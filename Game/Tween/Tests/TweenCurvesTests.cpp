// The kit's easing table, loop and easing lookups and its Catmull-Rom paths, as pure functions.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Game/Tween/TweenCurves.h"

using ZelkoEngine::Vector3;

// Each row runs one easing through three inner fractions, both ends and a fraction past the end.
// The range 10 to 20 makes a start offset that is dropped or scaled show up, which 0 to 1 would
// hide.
TEST(TweenCurves, EveryNumberedEasingAtItsFractions)
{
    struct Case
    {
        int32_t number;
        float quarter, half, threeQuarters;
    };
    // Values of the unit curve; evaluated between 10 and 20 they scale by 10.
    const Case cases[] = {
        {2, 0.125f, 0.5f, 0.875f},
        {4, 0.578125f, 0.875f, 0.984375f},
        {5, 0.0625f, 0.5f, 0.9375f},
        {21, 0.25f, 0.5f, 0.75f},
        {24, 0.47265625f, 0.765625f, 0.97265625f},
        {30, 0.9116117f, 1.015625f, 1.0055243f},
        {32, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        const TweenEasing easing = TweenEasingFromNumber(c.number);
        // An unknown number falls back to Linear, so this stops the test before the wrong curve is
        // measured.
        ASSERT_EQ(int32_t(easing), c.number);
        // Number 2 at a quarter gives 10 + 10 * 0.125 = 11.25.
        EXPECT_NEAR(EvaluateTweenEasing(easing, 10.0f, 20.0f, 0.25f), 10.0f + 10.0f * c.quarter, 1e-4f) << c.number;
        EXPECT_NEAR(EvaluateTweenEasing(easing, 10.0f, 20.0f, 0.5f), 10.0f + 10.0f * c.half, 1e-4f) << c.number;
        EXPECT_NEAR(EvaluateTweenEasing(easing, 10.0f, 20.0f, 0.75f), 10.0f + 10.0f * c.threeQuarters, 1e-4f) << c.number;
        EXPECT_EQ(EvaluateTweenEasing(easing, 10.0f, 20.0f, 0.0f), 10.0f) << c.number;
        // The ends are compared exactly, so a finished tween rests on its target with no rounding
        // left over. Number 32 ends back at its start value.
        EXPECT_EQ(EvaluateTweenEasing(easing, 10.0f, 20.0f, 1.0f), c.number == 32 ? 10.0f : 20.0f) << c.number;
        EXPECT_EQ(EvaluateTweenEasing(easing, 10.0f, 20.0f, 1.5f), EvaluateTweenEasing(easing, 10.0f, 20.0f, 1.0f))
            << "fractions past the end are clamped";
    }
    // The punch swings out and back between its ends.
    EXPECT_NEAR(EvaluateTweenEasing(TweenEasing::Punch, 0.0f, 10.0f, 0.125f), 8.75f, 1e-4f);
    // Both values fit a sine of two periods that fades linearly: 10 * (1 - 0.125) = 8.75 up, then
    // 10 * (1 - 0.375) = 6.25 down. It crosses zero at each quarter, hence the zero row for 32
    // above.
    EXPECT_NEAR(EvaluateTweenEasing(TweenEasing::Punch, 0.0f, 10.0f, 0.375f), -6.25f, 1e-4f);
}

TEST(TweenCurves, NumbersAndNamesOutsideTheTables)
{
    // 3 and 22 are gaps between valid numbers, so a check of the range alone would not be enough.
    for (int32_t number : {-1, 0, 1, 3, 22, 33, 1000, INT32_MIN})
        EXPECT_EQ(TweenEasingFromNumber(number), TweenEasing::Linear) << number;
    for (int32_t number : {-1, 3, 21, INT32_MAX})
        EXPECT_EQ(TweenLoopFromNumber(number), TweenLoop::None) << number;
    EXPECT_EQ(TweenLoopFromNumber(2), TweenLoop::PingPong);

    // One variable runs through all the lookups, so the failed ones must leave the InOutCubic set
    // before them.
    TweenEasing easing = TweenEasing::Linear;
    EXPECT_TRUE(TweenEasingFromName(u"OutBounce", easing));
    EXPECT_EQ(easing, TweenEasing::OutBounce);
    EXPECT_TRUE(TweenEasingFromName(u"INOUTCUBIC", easing));
    EXPECT_EQ(easing, TweenEasing::InOutCubic);
    // One letter short and one letter long: the whole name has to match, not a prefix, though case
    // is ignored.
    EXPECT_FALSE(TweenEasingFromName(u"outbounc", easing));
    EXPECT_FALSE(TweenEasingFromName(u"outbouncee", easing));
    EXPECT_FALSE(TweenEasingFromName(u"", easing));
    EXPECT_EQ(easing, TweenEasing::InOutCubic) << "a failed lookup leaves the value";
    TweenLoop loop = TweenLoop::None;
    EXPECT_TRUE(TweenLoopFromName(u"PingPong", loop));
    EXPECT_EQ(loop, TweenLoop::PingPong);
    EXPECT_TRUE(TweenLoopFromName(u"loop", loop));
    EXPECT_EQ(loop, TweenLoop::Repeat);

    // The table the data reads names every key once.
    std::vector<std::string> keys;
    for (const TweenNameEntry& entry : GetTweenNameTable())
        if (entry.kind == kTweenNameKey)
        {
            // Counted before the key is added, so a repeated key finds its earlier copy and fails.
            EXPECT_EQ(std::count(keys.begin(), keys.end(), entry.text), 0) << entry.text;
            keys.push_back(entry.text);
        }
    // Without this, a table holding no keys would pass the loop unnoticed.
    EXPECT_NE(std::find(keys.begin(), keys.end(), std::string(TweenKeys::OnComplete)), keys.end());
}

TEST(TweenCurves, PathPointsAtNodeFractionsAndTheShortPaths)
{
    const std::vector<Vector3> nodes = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}, {-5, 0, 0}};
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        // Nodes are spaced evenly by index, not by distance: with five nodes, fraction 0.25 is
        // node 1 whatever the segment lengths.
        const Vector3 p = TweenPathPoint(nodes, float(n) / float(nodes.size() - 1));
        EXPECT_NEAR(p.x, nodes[n].x, 1e-4f) << n;
        EXPECT_NEAR(p.y, nodes[n].y, 1e-4f) << n;
        EXPECT_NEAR(p.z, nodes[n].z, 1e-4f) << n;
    }
    // Between two nodes of a straight run the spline passes the middle.
    const std::vector<Vector3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // The end segments have no outer neighbour. Repeating the end node would give (9 * 1 - 2) / 16
    // = 0.4375 here; a neighbour mirrored to -1 gives (1 + 9 - 2) / 16 = 0.5.
    EXPECT_NEAR(TweenPathPoint(line, 0.25f).x, 0.5f, 1e-5f);
    EXPECT_NEAR(TweenPathPoint(line, 0.75f).x, 1.5f, 1e-5f);
    // Fractions outside [0, 1] and NaN are clamped to the ends.
    EXPECT_EQ(TweenPathPoint(nodes, -3.0f).x, 0.0f);
    EXPECT_EQ(TweenPathPoint(nodes, 7.0f).x, -5.0f);
    EXPECT_EQ(TweenPathPoint(nodes, std::nanf("")).x, 0.0f);
    // One node is its own point everywhere; two nodes are a straight segment.
    const std::vector<Vector3> one = {{3, 4, 5}};
    for (float t : {0.0f, 0.5f, 1.0f, 2.0f})
        EXPECT_EQ(TweenPathPoint(one, t).y, 4.0f);
    const std::vector<Vector3> two = {{0, 0, 0}, {0, 8, 0}};
    EXPECT_NEAR(TweenPathPoint(two, 0.5f).y, 4.0f, 1e-5f);
    EXPECT_EQ(TweenPathPoint({}, 0.5f).x, 0.0f);
}

TEST(TweenCurves, ShortestTurns)
{
    struct Case
    {
        float from, to, turn;
    };
    // The result is the signed turn, not the final angle, and a half turn comes out positive: 0 to
    // 540 is 540 - 360 = 180, and 10 to 350 is 340 - 360 = -20.
    const Case cases[] = {{0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, -90, -90}, {0, 180, 180}, {0, 540, 180}, {-720, 45, 45}};
    for (const Case& c : cases)
        EXPECT_NEAR(TweenShortestAngle(c.from, c.to), c.turn, 1e-4f) << c.from << " -> " << c.to;
}
