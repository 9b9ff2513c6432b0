/*
 * Pins the numeric edge cases of Mathf and Matrix4x4: ties, saturation, NaN, wrapping, smoothing,
 * projection and hashing. Most expected values are exact, so a change in rounding order or in
 * float versus double arithmetic shows up as a failure. The matrix fixture registers the internal
 * calls first, while the Mathf tests run without any setup. Matrices are stored column by column,
 * so element (row, column) has index row + 4 * column.
 */
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

#include <gtest/gtest.h>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>

using namespace ZelkoEngine;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Mathf, RoundingHalvesGoToEvenAndOutOfRangeIntegersSaturate)
{
    struct Case
    {
        float in;
        float rounded;
    };
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The values 2.4999 and 2.51 lie
    // just off a tie and go to the nearest integer.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-3.5f, -4}, {2.4999f, 2}, {0.5f, 0},
                          {1.5f, 2}, {-0.5f, -0.0f}, {-1.5f, -2}, {2.51f, 3}, {-2.51f, -3}, {1e20f, 1e20f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(Mathf::Round(c.in), c.rounded) << c.in;
        // The bound is tested before the cast, because converting 1e20 to int32_t is undefined in
        // C++. That row expects INT_MAX instead.
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.in < 3e9f ? static_cast<int32_t>(c.rounded) : INT_MAX) << c.in;
    }
    struct IntCase
    {
        float in;
        int32_t floor, round;
    };
    // NaN becomes 0, and anything beyond the int32_t range stops at its nearest end. The last rows
    // separate the two functions: -1.25 floors to -2 but rounds to -1.
    const IntCase saturating[] = {{kNaN, 0, 0},           {kInf, INT_MAX, INT_MAX},     {-kInf, INT_MIN, INT_MIN},
                                  {3e9f, INT_MAX, INT_MAX}, {-3e9f, INT_MIN, INT_MIN}, {-0.5f, -1, 0},
                                  {-1.25f, -2, -1}};
    for (const IntCase& c : saturating)
    {
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
    }
    EXPECT_TRUE(std::isnan(Mathf::Round(kNaN)));
}

TEST(Mathf, ComparisonsWrappingAndInterpolation)
{
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-39f)) << "8 * Epsilon is the larger bound";
    // Near 1 the tolerance is relative: a gap of about 1e-6 passes and one of 1e-5 does not. Near
    // 0 the absolute bound decides, with 1e-39 inside it and 1e-36 outside.
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.000001f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-36f));

    struct Case
    {
        float got, expected;
    };
    // Repeat(-1, 3) adds one length and gives 2, and PingPong(4, 3) has turned back one from 3.
    // DeltaAngle(10, 350) wraps 340 to -20, while exactly 180 stays positive. NaN passes through
    // Clamp, but Min and Max return the other argument.
    const Case cases[] = {
        {Mathf::Repeat(-1, 3), 2},          {Mathf::Repeat(3, 3), 0},          {Mathf::Repeat(7.5f, 2), 1.5f},
        {Mathf::PingPong(4, 3), 2},         {Mathf::PingPong(1, 3), 1},        {Mathf::PingPong(6, 3), 0},
        {Mathf::DeltaAngle(10, 350), -20},  {Mathf::DeltaAngle(350, 10), 20},  {Mathf::DeltaAngle(0, 180), 180},
        {Mathf::DeltaAngle(0, -181), 179},  {Mathf::Lerp(0, 10, 2), 10},       {Mathf::Lerp(0, 10, -1), 0},
        {Mathf::Lerp(0, 10, 0.25f), 2.5f},  {Mathf::Sign(-0.0f), 1},           {Mathf::Sign(kNaN), -1},
        {Mathf::Sign(-2), -1},              {Mathf::Clamp(5, 0, 1), 1},        {Mathf::Clamp(kNaN, 0, 1), kNaN},
        {Mathf::Min(kNaN, 2), 2},           {Mathf::Max(kNaN, 2), 2},          {Mathf::Clamp01(-3), 0},
        {static_cast<float>(Mathf::ClampInt(-7, -5, 5)), -5},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        // NaN is unequal even to itself, so an equality check would fail on the right result.
        if (std::isnan(cases[i].expected))
            EXPECT_TRUE(std::isnan(cases[i].got)) << i;
        else
            EXPECT_EQ(cases[i].got, cases[i].expected) << i;
    }
    // Transcendentals are computed in double and rounded once.
    EXPECT_EQ(Mathf::Sin(1.0f), static_cast<float>(std::sin(1.0)));
    // The base is 1.1f widened to double, which is not the double 1.1. Using the latter would
    // raise a slightly different number.
    EXPECT_EQ(Mathf::Pow(1.1f, 7.0f), static_cast<float>(std::pow(static_cast<double>(1.1f), 7.0)));
}

TEST(Mathf, SmoothDampApproachesWithoutPassingAndSurvivesAZeroTimeStep)
{
    // Smooth time 0 behaves as 0.0001.
    float a = 0.0f, b = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 10.0f, a, 0.0f, kInf, 0.016f), Mathf::SmoothDamp(0.0f, 10.0f, b, 0.0001f, kInf, 0.016f));
    // The velocity is carried into the next step, so it has to match as well as the position.
    EXPECT_EQ(a, b);

    // Already at the target: the target, and a velocity of 0.
    float velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, kInf, 0.02f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);

    // A zero time step never turns the velocity into NaN, which would poison every later step.
    velocity = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(5.0f, 5.0f, velocity, 0.3f, kInf, 0.0f), 5.0f);
    EXPECT_EQ(velocity, 0.0f);
    // Uses the velocity left by the zero-length step, which shows that it can still be carried on.
    EXPECT_FALSE(std::isnan(Mathf::SmoothDamp(0.0f, 5.0f, velocity, 0.3f, kInf, 0.02f)));

    // Approaching from either side it never passes the target and ends exactly on it.
    for (float target : {10.0f, -10.0f})
    {
        float current = 0.0f;
        velocity = 0.0f;
        // 400 steps of 0.02 s make 8 s, or 160 smooth times, which is long enough for the exact
        // equality after the loop.
        for (int step = 0; step < 400; ++step)
        {
            current = Mathf::SmoothDamp(current, target, velocity, 0.05f, kInf, 0.02f);
            ASSERT_TRUE(target > 0 ? current <= target : current >= target) << step << " " << current;
            ASSERT_FALSE(std::isnan(velocity));
        }
        EXPECT_EQ(current, target);
    }
    // The speed limit caps each step's change.
    velocity = 0.0f;
    // A speed of at most 1 for 0.1 s allows a move of at most 0.1, although the target is 100
    // away.
    EXPECT_LE(Mathf::SmoothDamp(0.0f, 100.0f, velocity, 1.0f, 1.0f, 0.1f), 0.1f);
    // The angle form goes the short way round.
    velocity = 0.0f;
    // From 350 the short way to 10 leads up to 370. Going the long way round would lower the angle
    // and make the velocity negative.
    EXPECT_LT(Mathf::SmoothDampAngle(350.0f, 10.0f, velocity, 0.1f, kInf, 0.02f), 350.0f + 20.0f);
    EXPECT_GT(velocity, 0.0f);
}

class MatrixTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterAllInternalCalls(); }

    static Matrix4x4 FromRows(const float rows[4][4])
    {
        Matrix4x4 m{};
        // Lets the tests write a matrix row by row as on paper. Row 0, column 1 lands at index 4.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m.set_Item(r + 4 * c, rows[r][c]);
        return m;
    }
};

TEST_F(MatrixTest, IndexerAndColumnsRefuseIndicesOutsideTheMatrix)
{
    Matrix4x4 m{};
    // The four arguments are columns, so 5, the first value of the second one, becomes m01.
    m.Ctor({1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16});
    EXPECT_EQ(m.get_Item(0), 1.0f);
    EXPECT_EQ(m.get_Item(15), 16.0f);
    EXPECT_EQ(m.m01, 5.0f) << "row 0 of column 1";
    EXPECT_TRUE(m.GetColumn(3).Equals(Vector4{13, 14, 15, 16}));
    for (int32_t index : {16, -1, INT_MIN})
    {
        EXPECT_EQ(RaisedBy([&] { m.get_Item(index); }), "IndexOutOfRangeException: Invalid matrix index!") << index;
        EXPECT_EQ(RaisedBy([&] { m.set_Item(index, 0); }), "IndexOutOfRangeException: Invalid matrix index!") << index;
    }
    for (int32_t index : {4, -1})
        EXPECT_EQ(RaisedBy([&] { m.GetColumn(index); }), "IndexOutOfRangeException: Invalid column index!") << index;
}

TEST_F(MatrixTest, PointsVectorsAndTheInverse)
{
    // Scale 2, 4, 8 and translation (1, 2, 3), with a bottom row that divides by 2.
    const float rows[4][4] = {{2, 0, 0, 1}, {0, 4, 0, 2}, {0, 0, 8, 3}, {0, 0, 0, 2}};
    const Matrix4x4 m = FromRows(rows);
    // The bottom row gives w = 2, so x is (2 + 1) / 2 = 1.5, y is (4 + 2) / 2 = 3 and z is (8 + 3)
    // / 2 = 5.5. The plain product below keeps the undivided 3, 6, 11 and 2.
    EXPECT_TRUE(m.MultiplyPoint({1, 1, 1}).Equals(Vector3{1.5f, 3.0f, 5.5f}));
    EXPECT_TRUE(m.MultiplyVector({1, 1, 1}).Equals(Vector3{2, 4, 8})) << "no translation, no bottom row";
    EXPECT_TRUE(Matrix4x4::op_Multiply(m, Vector4{1, 1, 1, 1}).Equals(Vector4{3, 6, 11, 2}));

    const float projectiveRows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    // Here w is -z = 4, so the point becomes (1/4, 2/4, -4/4).
    const Vector3 projected = FromRows(projectiveRows).MultiplyPoint({1, 2, -4});
    EXPECT_TRUE(projected.Equals(Vector3{0.25f, 0.5f, -1.0f}));
    EXPECT_TRUE(std::isinf(FromRows(projectiveRows).MultiplyPoint({1, 2, 0}).x)) << "w of 0 is not tested";

    const Matrix4x4 inverse = m.get_inverse();
    // This vector is the product of m and (1, 1, 1, 1) from above, so the inverse has to return
    // four ones.
    const Vector4 back = Matrix4x4::op_Multiply(inverse, Vector4{3, 6, 11, 2});
    EXPECT_NEAR(back.x, 1.0f, 1e-6f);
    EXPECT_NEAR(back.y, 1.0f, 1e-6f);
    EXPECT_NEAR(back.z, 1.0f, 1e-6f);
    EXPECT_NEAR(back.w, 1.0f, 1e-6f);

    // A singular matrix inverts to the zero matrix, written whole over the result.
    const float singularRows[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Row 1 is twice row 0, which makes the determinant 0.
    const Matrix4x4 zero = Matrix4x4::Inverse(FromRows(singularRows));
    // Comparing bits also rejects -0.0, which would pass as equal to 0 in a float comparison.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(zero.get_Item(i)), 0u) << i;
}

TEST_F(MatrixTest, EqualityAndHashGoColumnByColumn)
{
    Matrix4x4 a{};
    a.Ctor({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
    Matrix4x4 b = a;
    EXPECT_TRUE(a.Equals(b));
    // Index 14 is row 2 of column 3. The copy c is taken afterwards, so it holds the same NaN.
    b.set_Item(14, kNaN);
    Matrix4x4 c = b;
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(b.Equals(c)) << "NaN equals NaN";
    // The box copies the first column of a, so its bytes match the start of the matrix. Equals
    // still refuses it, because the boxed class is not Matrix4x4.
    EXPECT_FALSE(a.Equals(BoxManagedValue(&Vector4::s_ManagedClass, &a.m00)));
    EXPECT_TRUE(a.Equals(BoxManagedValue(&Matrix4x4::s_ManagedClass, &a)));
    const int32_t h0 = a.GetColumn(0).GetHashCode(), h1 = a.GetColumn(1).GetHashCode();
    const int32_t h2 = a.GetColumn(2).GetHashCode(), h3 = a.GetColumn(3).GetHashCode();
    // Each column's hash is shifted differently, so the order of the columns matters. The left
    // shift goes through uint32_t to drop the high bits, while the right shifts stay signed and
    // keep the sign.
    EXPECT_EQ(a.GetHashCode(), h0 ^ static_cast<int32_t>(static_cast<uint32_t>(h1) << 2) ^ (h2 >> 2) ^ (h3 >> 1));
}
}
