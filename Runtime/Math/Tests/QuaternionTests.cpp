/*
 * Tests conversions between Euler angles, quaternions and matrices, then interpolation, then the
 * lane-wise product. Conversions are mostly checked by going there and back, or by comparing the
 * effect on a vector, in all six axis orders and for both the scalar and the four-wide Euler
 * extraction. Rotations are compared up to sign, because q and −q rotate alike. The lane product
 * has a stricter measure: its bits must match a scalar reference that fixes the order of the
 * additions.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/QuaternionLanes.h"

namespace
{
::testing::AssertionResult EqualUpToSign(const Quaternionf& a, const Quaternionf& b, float epsilon)
{
    // A negative dot product means the two lie on opposite halves of the sphere, so b is flipped
    // before the components are compared.
    const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
    // The negated <= makes a NaN component fail; a plain > test would let it pass.
    for (int i = 0; i < 4; ++i)
        if (!(Abs(a[i] - sign * b[i]) <= epsilon))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                                 << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
    return ::testing::AssertionSuccess();
}

Vector3f FromSimd(const Vector4f& v) { return Vector3f(v.x, v.y, v.z); }
Vector4f ToSimd(const Quaternionf& q) { return Vector4f(q.x, q.y, q.z, q.w); }

int MiddleAxis(int order)
{
    // Indexed by order, with 0, 1, 2 for x, y, z. Each entry is the second axis of that order's
    // sequence: order 3 applies y, x, z, so its entry is 0. It must agree with the sequence table
    // in EulerOrdersMatchTheirAxisProducts.
    static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
    return kMiddle[order];
}
}

TEST(Quaternion, IdentityEulerForEveryOrder)
{
    for (int order = 0; order < 6; ++order)
    {
        EXPECT_EQ(EulerToQuaternion(Vector3f::zero, order), Quaternionf::identity());
        EXPECT_EQ(QuaternionToEuler(Quaternionf::identity(), order), Vector3f::zero);
        EXPECT_EQ(FromSimd(QuaternionToEulerSimd(ToSimd(Quaternionf::identity()), order)), Vector3f::zero);
    }
    // Valid orders run from 0 to 5. Any other value tested here yields zero angles or the
    // identity, even though the input is a real rotation.
    EXPECT_EQ(QuaternionToEuler(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), 6), Vector3f::zero);
    EXPECT_EQ(QuaternionToEulerSimd(Vector4f(0.1f, 0.2f, 0.3f, 0.9f), 6), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(EulerToQuaternion(Vector3f(1, 2, 3), 9), Quaternionf::identity());
}

TEST(Quaternion, EulerOrdersMatchTheirAxisProducts)
{
    // Order n applies its axes in this sequence; a vector rotated by the composed quaternion equals
    // the vector rotated axis by axis.
    const int sequence[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const Vector3f euler(0.3f, -0.7f, 1.2f);
    const Vector3f v(0.5f, -1.0f, 2.0f);
    for (int order = 0; order < 6; ++order)
    {
        Matrix3x3f combined, axis;
        QuaternionToMatrix3x3(EulerToQuaternion(euler, order), combined);
        Vector3f expected = v;
        for (int step = 0; step < 3; ++step)
        {
            const int a = sequence[order][step];
            // With the other two angles at zero, the conversion gives a rotation about one axis,
            // whatever the order. Applying three of these in sequence builds the expected vector
            // without relying on how the combined quaternion is composed.
            Vector3f angles = Vector3f::zero;
            angles[a] = euler[a];
            QuaternionToMatrix3x3(EulerToQuaternion(angles, order), axis);
            expected = axis.MultiplyVector3(expected);
        }
        EXPECT_TRUE(CompareApproximately(combined.MultiplyVector3(v), expected, 1e-5f)) << "order " << order;
    }
}

TEST(Quaternion, EulerRoundTripInEveryOrder)
{
    // The second entry of each triple stays within ±1.4 because it is the one moved to the middle
    // axis. The outer angles stay inside ±π, so the extraction can return the same numbers and not
    // an equivalent set 2π away.
    const Vector3f angles[] = {
        Vector3f(0.1f, 0.2f, 0.3f), Vector3f(-2.5f, 1.2f, 3.0f), Vector3f(3.1f, -1.4f, -0.5f), Vector3f(-1.0f, 0.0f, -3.1f)};
    for (int order = 0; order < 6; ++order)
        for (Vector3f e : angles)
        {
            // The middle axis takes the small angle range (−π/2, π/2).
            const int middle = MiddleAxis(order);
            // The loop variable is a copy, so the swap does not touch the table. For order 2 the
            // middle axis is z, and (−2.5, 1.2, 3.0) becomes (−2.5, 3.0, 1.2). For orders 0 and 5
            // the swap changes nothing.
            std::swap(e[middle], e[1]);
            // The limit keeps the middle angle away from ±π/2, where the outer angles are no
            // longer unique and this comparison would fail.
            e[middle] = Clamp(e[middle], -1.4f, 1.4f);
            const Quaternionf q = EulerToQuaternion(e, order);
            EXPECT_TRUE(CompareApproximately(QuaternionToEuler(q, order), e, 1e-4f)) << "order " << order;
            EXPECT_TRUE(CompareApproximately(FromSimd(QuaternionToEulerSimd(ToSimd(q), order)), e, 1e-4f)) << "simd order " << order;
        }
}

// With the middle angle at ±π/2 the two outer axes line up, and many angle triples describe one
// rotation. The extracted angles are therefore turned back into a quaternion and compared as
// rotations, not with the original angles. The tolerance is wider than in the round trip above.
TEST(Quaternion, GimbalLockFoldsTheOuterAxesTogether)
{
    for (int order = 0; order < 6; ++order)
        for (float middleAngle : {kHalfPI, -kHalfPI})
        {
            Vector3f e(0.4f, -0.9f, 1.3f);
            e[MiddleAxis(order)] = middleAngle;
            const Quaternionf q = EulerToQuaternion(e, order);

            const Vector3f scalar = QuaternionToEuler(q, order);
            const Vector3f simd = FromSimd(QuaternionToEulerSimd(ToSimd(q), order));
            EXPECT_TRUE(EqualUpToSign(EulerToQuaternion(scalar, order), q, 1e-3f)) << "order " << order;
            EXPECT_TRUE(EqualUpToSign(EulerToQuaternion(simd, order), q, 1e-3f)) << "simd order " << order;
        }

    // Scripting order z, x, y: the scalar form zeroes z (applied first), the four-wide form y.
    const Quaternionf q = EulerToQuaternion(Vector3f(kHalfPI, 0.5f, 0.25f), kOrderZXY);
    const Vector3f scalar = QuaternionToEuler(q, kOrderZXY);
    const Vector3f simd = FromSimd(QuaternionToEulerSimd(ToSimd(q), kOrderZXY));
    EXPECT_EQ(scalar.z, 0.0f);
    EXPECT_NEAR(scalar.x, kHalfPI, 1e-3f);
    EXPECT_EQ(simd.y, 0.0f);
    EXPECT_NEAR(simd.x, kHalfPI, 1e-3f);
}

TEST(Quaternion, Slerp)
{
    const Quaternionf a = EulerToQuaternion(Vector3f(0, 0, 0));
    // A turn of 2 radians about y, so the halfway result must be a turn of 1 radian about the same
    // axis.
    const Quaternionf b = EulerToQuaternion(Vector3f(0, 2.0f, 0));
    EXPECT_TRUE(EqualUpToSign(Slerp(a, b, 0.0f), a, 1e-6f));
    EXPECT_TRUE(EqualUpToSign(Slerp(a, b, 1.0f), b, 1e-6f));
    EXPECT_TRUE(EqualUpToSign(Slerp(a, b, 0.5f), EulerToQuaternion(Vector3f(0, 1.0f, 0)), 1e-6f));
    // The shorter arc: −b is the same rotation.
    EXPECT_TRUE(EqualUpToSign(Slerp(a, -b, 0.5f), EulerToQuaternion(Vector3f(0, 1.0f, 0)), 1e-6f));
    // The dot product of b and −b is about −1. Once the sign is flipped the ends coincide, so each
    // t must return b; without the flip, the formula would divide by the sine of an angle near π.
    for (float t : {0.0f, 0.3f, 1.0f})
        EXPECT_TRUE(EqualUpToSign(Slerp(b, -b, t), b, 1e-6f));

    // Close rotations blend linearly and come out normalized.
    const Quaternionf c = EulerToQuaternion(Vector3f(0, 0.1f, 0));
    const Quaternionf blend = Slerp(a, c, 0.5f);
    // The quaternions are 0.05 radians apart, half the rotation angle, so an unnormalized midpoint
    // would have length cos(0.025) ≈ 0.9997 and miss this tolerance.
    EXPECT_NEAR(Magnitude(blend), 1.0f, 1e-6f);
    EXPECT_TRUE(EqualUpToSign(blend, Normalize(a + (c - a) * 0.5f), 1e-7f));
}

TEST(Quaternion, FromMatrices)
{
    Quaternionf q;
    MatrixToQuaternion(Matrix3x3f::identity, q);
    EXPECT_EQ(q, Quaternionf::identity());

    // A half turn about x. The trace is 1 − 1 − 1 = −1, which makes w zero, so a conversion that
    // divides by w cannot handle it and x has to come from the diagonal.
    Matrix3x3f flip = Matrix3x3f::zero;
    flip.Get(0, 0) = 1.0f;
    flip.Get(1, 1) = -1.0f;
    flip.Get(2, 2) = -1.0f;
    MatrixToQuaternion(flip, q);
    EXPECT_EQ(q, Quaternionf(1, 0, 0, 0));

    // The first rotation has a large w. Those with 3.0 or 3.1 radians about x or y bring w close
    // to zero; for (3.0, 0.1, 0) it is about 0.07.
    for (const Vector3f& e : {Vector3f(0.2f, 0.4f, -0.3f), Vector3f(3.0f, 0.1f, 0.0f), Vector3f(0.0f, 3.1f, 1.0f), Vector3f(1.5f, 1.5f, 3.0f)})
    {
        const Quaternionf source = EulerToQuaternion(e);
        Matrix3x3f m;
        QuaternionToMatrix3x3(source, m);
        MatrixToQuaternion(m, q);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f);
        EXPECT_TRUE(EqualUpToSign(q, source, 1e-5f));
    }

    ASSERT_TRUE(LookRotationToQuaternion(Vector3f::zAxis, Vector3f::yAxis, q));
    EXPECT_EQ(q, Quaternionf::identity());
    // Forward and up are parallel in the next call, so no orientation is defined. The marker value
    // shows that a failed call leaves the output as it was.
    q = Quaternionf(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f::yAxis, Vector3f::yAxis, q));
    EXPECT_EQ(q, Quaternionf(1, 2, 3, 4));

    Matrix3x3f m;
    QuaternionToMatrix3x3(FromToQuaternion(Vector3f::xAxis, Vector3f::yAxis), m);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis));
}

namespace
{
// The product's specified steps one by one, component by component.
Quaternionf ProductStepByStep(const Quaternionf& l, const Quaternionf& r)
{
    // Float addition is not associative, so the parentheses are part of the reference: regrouping
    // them can change the last bits and break the comparison. For (1, 2, 3, 4) times (5, 6, 7, 8)
    // the steps give (24, 48, 48, −6).
    Quaternionf out;
    out.x = ((l.w * r.x + l.x * r.w) + l.y * r.z) - l.z * r.y;
    out.y = ((l.w * r.y + l.y * r.w) + l.z * r.x) - l.x * r.z;
    out.z = ((l.w * r.z + l.z * r.w) + l.x * r.y) - l.y * r.x;
    out.w = ((l.w * r.w - l.x * r.x) - l.y * r.y) - l.z * r.z;
    return out;
}

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Equal bits, or NaN on both sides (which NaN comes out depends on operand order, not on the steps).
::testing::AssertionResult SameBits(const Quaternionf& expected, const Quaternionf& actual)
{
    for (int i = 0; i < 4; ++i)
    {
        // Only NaN differs from itself. Comparing bits rather than values matters for zeros too:
        // +0 and −0 are equal as floats but differ in the sign bit.
        const bool bothNaN = expected[i] != expected[i] && actual[i] != actual[i];
        if (!bothNaN && BitsOf(expected[i]) != BitsOf(actual[i]))
            return ::testing::AssertionFailure() << "component " << i << ": " << std::hex << BitsOf(expected[i]) << " expected, "
                                                 << BitsOf(actual[i]) << " computed";
    }
    return ::testing::AssertionSuccess();
}
}

TEST(Quaternion, LaneProductGivesTheStepByStepBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const Quaternionf cases[][2] = {
        {Quaternionf(0.1f, -0.7f, 0.3f, 0.62f), Quaternionf(-0.45f, 0.2f, 0.8f, 0.33f)},
        {Quaternionf(1, 2, 3, 4), Quaternionf(5, 6, 7, 8)},
        {Quaternionf::identity(), Quaternionf(0.5f, -0.5f, 0.5f, -0.5f)},
        // Signed zeros: w's subtractions of equal products give +0 where the sums keep -0.
        {Quaternionf(-0.0f, 0.0f, -0.0f, -0.0f), Quaternionf(0.0f, -0.0f, 0.0f, 0.0f)},
        {Quaternionf(1, 1, 1, 1), Quaternionf(1, 1, 1, 1)},
        // Rounding that depends on the order of the sums.
        {Quaternionf(1e8f, 1.0f, -1e8f, 3.0f), Quaternionf(1.0f, 1e8f, 1.0f, -1e-8f)},
        {Quaternionf(tiny, 1e-38f, -tiny, 1e-20f), Quaternionf(1e-20f, tiny, 3.0f, 0.5f)},
        {Quaternionf(huge, 2.0f, huge, -huge), Quaternionf(2.0f, huge, -1.0f, 0.5f)},
        {Quaternionf(inf, 0.0f, 1.0f, 2.0f), Quaternionf(1.0f, 2.0f, -inf, 0.0f)},
        {Quaternionf(std::nanf(""), 1.0f, 2.0f, 3.0f), Quaternionf(4.0f, 5.0f, 6.0f, 7.0f)},
    };
    for (const auto& pair : cases)
    {
        Quaternionf lanes;
        // Passing the address of x relies on the four components lying next to each other in the
        // order x, y, z, w.
        MultiplyQuaternionLanes(&pair[0].x, &pair[1].x, &lanes.x);
        EXPECT_TRUE(SameBits(ProductStepByStep(pair[0], pair[1]), lanes))
            << "(" << pair[0].x << ", " << pair[0].y << ", " << pair[0].z << ", " << pair[0].w << ") times (" << pair[1].x << ", "
            << pair[1].y << ", " << pair[1].z << ", " << pair[1].w << ")";
    }

    // Components of every magnitude and sign, so that each lane's operands are told apart.
    uint32_t state = 12345u;
    // The fixed start value gives the same sequence of numbers on each run, so a reported case
    // number can be reproduced.
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and give a fraction below 1. Adding 0.5 keeps the
        // magnitude away from zero, and the exponent then scales it by 2^−20 up to 2^19.
        const float mantissa = float(state >> 8) / 16777216.0f;
        const int exponent = int((state >> 3) % 40u) - 20;
        return std::ldexp(mantissa + 0.5f, exponent) * ((state & 4u) != 0 ? -1.0f : 1.0f);
    };
    for (int i = 0; i < 2000; ++i)
    {
        // The order in which constructor arguments are evaluated is unspecified, so compilers may
        // assign the drawn values to different components. Both products still receive the same
        // operands.
        const Quaternionf l(next(), next(), next(), next());
        const Quaternionf r(next(), next(), next(), next());
        Quaternionf lanes;
        MultiplyQuaternionLanes(&l.x, &r.x, &lanes.x);
        // ASSERT ends the test at the first mismatch instead of reporting up to 2000 of them.
        ASSERT_TRUE(SameBits(ProductStepByStep(l, r), lanes)) << "case " << i;
    }
}
