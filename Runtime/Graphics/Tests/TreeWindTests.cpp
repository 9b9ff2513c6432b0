// The wind state of tree sources: blends of direction and strength, strength sampling of the
// curves, the output block against values computed here from the block's table, the neutral
// block, gusts over the shared generator, and a NaN wind from the owner.
#include "Runtime/Graphics/TreeWind.h"
#include "Runtime/Math/Rand.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// A parameter block of distinct values: curve entry j of curve number n is n + j / 16, scalars
// are their own numbers plus one half, so that any misplaced copy shows.
TreeWind::Parameters& Fill(TreeWind::Parameters& p)
{
    int n = 0;
    auto curve = [&n](TreeWind::Curve& c) {
        ++n;
        for (int j = 0; j < TreeWind::kCurveSamples; ++j)
            c[j] = float(n) + float(j) / 16.0f;
    };
    for (TreeWind::Curve& speeds : p.oscillatorSpeeds)
        curve(speeds);
    TreeWind::Curve* curves[] = {&p.c1,  &p.c2,  &p.c3,  &p.c4,  &p.c5,  &p.c6,  &p.c7,  &p.c8,  &p.c9,  &p.c10,
                                 &p.c11, &p.c12, &p.c13, &p.c14, &p.c15, &p.c16, &p.c17, &p.c18, &p.c19};
    for (TreeWind::Curve* c : curves)
        curve(*c);
    float* scalars[] = {&p.s1, &p.s2, &p.s3, &p.s4, &p.s5, &p.s6, &p.s7, &p.s8, &p.s9, &p.s10, &p.s11, &p.s12, &p.s13, &p.s14};
    for (int i = 0; i < 14; ++i)
        *scalars[i] = float(i + 1) + 0.5f;
    p.strengthResponse = 0.5f;
    p.directionResponse = 0.5f;
    p.anchorVerticalOffset = 0.25f;
    p.anchorDistanceScale = 2.0f;
    p.anchorPosition = Vector3f(1.0f, 2.0f, 3.0f);
    p.sizeScale = 1.5f;
    p.swayScale = 3.0f;
    return p;
}

// A curve at strength a as the Part samples it.
float At(const TreeWind::Curve& c, float a)
{
    const float b = 9.0f * a;
    const int i = int(b);
    if (i > 8)
        return c[9];
    return (1.0f - (b - float(i))) * c[i] + (b - float(i)) * c[i + 1];
}

Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0f ? v / length : Vector3f();
}

void ExpectVector(const Vector4f& v, float x, float y, float z, float w, int row)
{
    EXPECT_NEAR(v.x, x, 1e-4f) << "vector " << row << ".x";
    EXPECT_NEAR(v.y, y, 1e-4f) << "vector " << row << ".y";
    EXPECT_NEAR(v.z, z, 1e-4f) << "vector " << row << ".z";
    EXPECT_NEAR(v.w, w, 1e-4f) << "vector " << row << ".w";
}
}

// With the blends over by the second advance, the block is the table's copy of the direction, the
// strength, the phases (one second of each speed curve), the sampled curves and the scalars; the
// size option scales 6.y only. The first advance moved nothing: it has no time step.
TEST(TreeWind, TheOutputBlockFollowsTheTableOnceTheBlendsEnd)
{
    TreeWind wind;
    TreeWind::Parameters& p = Fill(wind.GetParameters());
    p.options[3] = 1;
    const Vector3f direction = NormalizedOrZero(Vector3f(0.6f, 0.0f, 0.8f));
    const float a = 0.37f;
    wind.SetDirectionAndStrength(direction, a);
    wind.Advance(true, 0.0);
    for (int k = 0; k < TreeWind::kOscillatorCount; ++k)
        EXPECT_EQ(wind.GetOscillatorPhases()[k], 0.0f) << "no time passed at the first advance";
    EXPECT_EQ(wind.GetSwayX(), 0.0f);
    wind.Advance(true, 1.0);

    EXPECT_NEAR(wind.GetCurrentStrength(), a, 1e-6f);
    float phase[10];
    for (int k = 0; k < 10; ++k)
        phase[k] = At(p.oscillatorSpeeds[k], a);
    const Vector3f anchor =
        p.anchorPosition + NormalizedOrZero(Vector3f(direction.x, direction.y + 0.25f, direction.z)) * (1.5f * 2.0f);
    const Vector3f anchorDirection = NormalizedOrZero(anchor);
    const Vector4f* o = wind.GetOutput();
    ExpectVector(o[0], direction.x, direction.y, direction.z, a, 0);
    ExpectVector(o[1], phase[0], At(p.c1, a), 1.0f / p.s1, p.s2, 1);
    ExpectVector(o[2], phase[1], At(p.c3, a), phase[2], At(p.c6, a), 2);
    ExpectVector(o[3], p.s4, p.s5, p.s7, p.s8, 3);
    EXPECT_NEAR(o[4].x, At(p.c5, a), 1e-4f);
    EXPECT_NEAR(o[4].y, At(p.c8, a), 1e-4f);
    ExpectVector(o[5], anchorDirection.x, anchorDirection.y, anchorDirection.z, Magnitude(anchor), 5);
    EXPECT_NEAR(o[6].x, At(p.c2, a), 1e-4f);
    EXPECT_NEAR(o[6].y, At(p.c4, a) * 1.5f, 1e-4f) << "the fourth option scales 6.y";
    EXPECT_NEAR(o[6].z, At(p.c7, a), 1e-4f) << "the tenth option is off";
    EXPECT_NEAR(o[7].x, p.s3, 1e-6f);
    EXPECT_NEAR(o[7].y, p.s6, 1e-6f);
    EXPECT_NEAR(o[8].x, phase[3], 1e-4f);
    EXPECT_NEAR(o[8].y, At(p.c9, a), 1e-4f);
    EXPECT_NEAR(o[8].z, p.s10, 1e-6f);
    ExpectVector(o[9], phase[4], At(p.c10, a), At(p.c11, a), At(p.c12, a), 9);
    EXPECT_NEAR(o[10].x, At(p.c13, a), 1e-4f);
    EXPECT_NEAR(o[10].y, 10.0f * p.s9 / At(p.oscillatorSpeeds[5], a), 1e-4f);
    EXPECT_NEAR(o[10].z, phase[5], 1e-4f);
    EXPECT_NEAR(o[11].x, phase[6], 1e-4f);
    EXPECT_NEAR(o[11].y, At(p.c14, a), 1e-4f);
    EXPECT_NEAR(o[11].z, p.s12, 1e-6f);
    ExpectVector(o[12], phase[7], At(p.c15, a), At(p.c16, a), At(p.c17, a), 12);
    EXPECT_NEAR(o[13].x, At(p.c18, a), 1e-4f);
    EXPECT_NEAR(o[13].y, 10.0f * p.s11 / At(p.oscillatorSpeeds[8], a), 1e-4f);
    EXPECT_NEAR(o[13].z, phase[8], 1e-4f);
    ExpectVector(o[14], phase[9], At(p.c19, a), p.s13, p.s14, 14);
    EXPECT_NEAR(wind.GetSwayX(), 3.0f * direction.x * a, 1e-5f);
    EXPECT_NEAR(wind.GetSwayY(), 3.0f * direction.y * a, 1e-5f);

    // Full strength samples every curve at its last entry; a zero S1 and a speed curve of zeros
    // give the table's fallbacks.
    p.s1 = 0.0f;
    for (float& v : p.oscillatorSpeeds[5])
        v = 0.0f;
    wind.SetDirectionAndStrength(direction, 1.0f);
    wind.Advance(true, 5.0);
    EXPECT_EQ(o[0].w, 1.0f);
    EXPECT_EQ(o[1].y, p.c1[9]);
    EXPECT_EQ(o[14].y, p.c19[9]);
    EXPECT_EQ(o[1].z, 1.0f);
    EXPECT_EQ(o[10].y, 0.0f);
}

// Disabled, the block is neutral (direction (1, 0, 0), strength 0) and keeps the components the
// neutral block does not write.
TEST(TreeWind, TheNeutralBlockKeepsTheComponentsItDoesNotWrite)
{
    TreeWind wind;
    TreeWind::Parameters& p = Fill(wind.GetParameters());
    p.options[3] = p.options[9] = 1;
    wind.SetDirectionAndStrength(Vector3f(0.0f, 0.0f, 1.0f), 0.5f);
    wind.Advance(true, 0.0);
    wind.Advance(true, 2.0);
    Vector4f before[TreeWind::kOutputVectorCount];
    for (int i = 0; i < TreeWind::kOutputVectorCount; ++i)
        before[i] = wind.GetOutput()[i];
    wind.Advance(false, 3.0);
    const Vector4f* o = wind.GetOutput();
    const float kept[][2] = {{4, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 2}, {7, 3}, {8, 3}, {10, 3}, {11, 3}, {13, 3}};
    const float ones[][2] = {{0, 0}, {1, 2}, {1, 3}, {8, 2}, {11, 2}, {14, 3}};
    for (int i = 0; i < TreeWind::kOutputVectorCount; ++i)
        for (int c = 0; c < 4; ++c)
        {
            float expected = 0.0f;
            for (const auto& k : kept)
                if (int(k[0]) == i && int(k[1]) == c)
                    expected = (&before[i].x)[c];
            for (const auto& one : ones)
                if (int(one[0]) == i && int(one[1]) == c)
                    expected = 1.0f;
            EXPECT_EQ((&o[i].x)[c], expected) << "vector " << i << " component " << c;
        }
    EXPECT_GT(o[5].w, 0.0f) << "a kept component this test can tell from zero: the anchor's length";
}

// Turning to the exact opposite direction takes the whole direction response time through a zero
// middle: the first half shows the start direction, the second half the target. A quarter turn
// ends after three quarters of it.
TEST(TreeWind, DirectionBlendsThroughTheMiddleDirection)
{
    TreeWind wind;
    Fill(wind.GetParameters()).directionResponse = 2.0f;
    const Vector3f east(1.0f, 0.0f, 0.0f), west(-1.0f, 0.0f, 0.0f), north(0.0f, 0.0f, 1.0f);
    wind.SetDirectionAndStrength(east, 0.5f);
    wind.Advance(true, 0.0);
    wind.Advance(true, 10.0);
    ASSERT_NEAR(wind.GetCurrentDirection().x, 1.0f, 1e-6f);

    wind.SetDirectionAndStrength(west, 0.5f);
    wind.Advance(true, 10.4);
    EXPECT_NEAR(wind.GetCurrentDirection().x, 1.0f, 1e-6f) << "e = 0.2 of 2 s: still the start";
    wind.Advance(true, 11.6);
    EXPECT_NEAR(wind.GetCurrentDirection().x, -1.0f, 1e-6f) << "e = 0.8: the target";
    wind.Advance(true, 12.0);

    wind.SetDirectionAndStrength(north, 0.5f);
    wind.Advance(true, 12.75);
    const Vector3f halfway = wind.GetCurrentDirection();
    EXPECT_LT(halfway.x, 0.0f);
    EXPECT_GT(halfway.z, 0.0f);
    EXPECT_NEAR(Magnitude(halfway), 1.0f, 1e-5f);
    wind.Advance(true, 13.5);
    EXPECT_NEAR(wind.GetCurrentDirection().z, 1.0f, 1e-6f) << "ended at 12 + 2 x 0.5 + 0.5 x 2 x 0.5";
}

// At gust frequency 100 a gust starts at the first update with a time step; its target, rise and
// hold follow the generator's draws from seed 0, replayed here. Halfway up the rise the value is
// half the target; at frequency 0 nothing ever gusts.
TEST(TreeWind, GustsRiseToTheirDrawnTargetAndNeverStartWithoutChance)
{
    for (float frequency : {100.0f, 0.0f})
    {
        SCOPED_TRACE(frequency);
        TreeWind::SeedGustGenerator(0);
        TreeWind wind;
        TreeWind::Parameters& p = Fill(wind.GetParameters());
        p.gustFrequency = frequency;
        p.gustStrengthA = 0.2f;
        p.gustStrengthB = 0.6f;
        p.gustDurationA = 1.0f;
        p.gustDurationB = 2.0f;
        p.gustRiseScale = 1.0f;
        p.gustFallScale = 1.5f;
        wind.SetGustingEnabled(true);
        wind.SetDirectionAndStrength(Vector3f(1.0f, 0.0f, 0.0f), 0.3f);
        wind.Advance(true, 0.0);
        EXPECT_EQ(wind.GetCurrentGust(), 0.0f) << "no time step, no gust";
        wind.Advance(true, 10.0);

        Rand replay(0);
        const double r = replay.GetFloat();
        ASSERT_GT(r, 0.0);
        if (frequency == 0.0f)
        {
            wind.Advance(true, 11.0);
            EXPECT_EQ(wind.GetCurrentGust(), 0.0f);
            continue;
        }
        const double r1 = replay.GetFloat(), r2 = replay.GetFloat();
        const float strength = wind.GetCurrentStrength();
        ASSERT_NEAR(strength, 0.3f, 1e-6f);
        const double target = std::min(0.2 * r1 + 0.6 * (1.0 - r1), 1.0 - strength);
        const double m = std::fabs(target - strength);
        const double t = 0.5 * m + 0.25 * (1.0 - m);
        const double riseEnd = 10.0 + (t * r2 + 2.0 * t * (1.0 - r2));
        EXPECT_NEAR(wind.GetCurrentGust(), target / (1.0 + std::exp(6.0)), 1e-6) << "the rise's start";
        wind.Advance(true, (10.0 + riseEnd) / 2.0);
        EXPECT_NEAR(wind.GetCurrentGust(), target / 2.0, 1e-5);
        EXPECT_NEAR(wind.GetOutput()[0].w, target / 2.0 + strength, 1e-5) << "the gust adds to the strength";
    }
}

// A NaN strength or direction from the owner counts as no wind where it indexes the curves.
TEST(TreeWind, ANaNWindSamplesTheCurvesAtZero)
{
    const float nan = std::nanf("");
    const struct
    {
        Vector3f direction;
        float strength;
    } cases[] = {{Vector3f(1.0f, 0.0f, 0.0f), nan}, {Vector3f(nan, 0.0f, 0.0f), 0.5f}};
    for (const auto& c : cases)
    {
        TreeWind wind;
        TreeWind::Parameters& p = Fill(wind.GetParameters());
        wind.SetDirectionAndStrength(c.direction, c.strength);
        wind.Advance(true, 0.0);
        wind.Advance(true, 1.0);
        const Vector4f* o = wind.GetOutput();
        if (std::isnan(c.strength))
        {
            EXPECT_EQ(o[0].w, 0.0f);
            EXPECT_EQ(o[1].y, p.c1[0]);
            EXPECT_EQ(o[14].y, p.c19[0]);
        }
        else
            EXPECT_TRUE(std::isfinite(o[1].y));
    }
}
