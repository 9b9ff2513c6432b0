/*
 * Runs the same four-lane operations through the scalar and the vector implementation and demands
 * equal bits from both, then checks the vector one against results known from plain arithmetic.
 * Both sides are stored into the same plain Lanes struct, so one comparison serves them all.
 * Equality alone would not catch a mistake shared by both implementations, which is why the second
 * test has fixed expected values.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Math/Float4.h"

namespace
{
typedef ScalarFloat4Ops S;
typedef Float4Ops V;

struct Lanes
{
    float v[4];
};

Lanes Of(const S::Type& a)
{
    Lanes r;
    S::Store(r.v, a);
    return r;
}
Lanes Of(const V::Type& a)
{
    Lanes r;
    V::Store(r.v, a);
    return r;
}

// Equal bits lane by lane, signed zeros told apart; a NaN matches any NaN, since the sign and
// payload of an invalid operation's NaN differ between the processor's vector unit and code the
// compiler folds or schedules otherwise.
::testing::AssertionResult SameBits(const Lanes& a, const Lanes& b)
{
    bool same = true;
    // Bytes are compared because == would accept 0 for -0. NaN needs its own test, since two NaNs
    // may have different bits.
    for (int i = 0; i < 4; ++i)
        same = same && ((std::isnan(a.v[i]) && std::isnan(b.v[i])) || memcmp(&a.v[i], &b.v[i], sizeof(float)) == 0);
    if (same)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.v[0] << ", " << a.v[1] << ", " << a.v[2] << ", " << a.v[3] << ") against (" << b.v[0] << ", "
                                         << b.v[1] << ", " << b.v[2] << ", " << b.v[3] << ")";
}

std::vector<Lanes> Inputs()
{
    std::vector<Lanes> inputs = {
        {{0.0f, -0.0f, 1.0f, -1.0f}},
        {{1e-10f, -1e-10f, 1e30f, -1e30f}},
        {{0.5f, 0.25f, -0.125f, 2.0f}},
        {{6.2831855f, -3.1415927f, 100.0f, 12345.678f}},
        {{__builtin_inff(), -__builtin_inff(), __builtin_nanf(""), 3.0f}},
        {{0.0f, 0.0f, 0.0f, 0.0f}},
    };
    // The fixed start value gives the same inputs in every run, so a failing index can be
    // repeated.
    uint32_t state = 7;
    for (int i = 0; i < 40; ++i)
    {
        Lanes l;
        for (float& f : l.v)
        {
            // The multiplication wraps in 32 bits by design. The upper 24 bits fit a float
            // exactly, and scaling maps them to -10 up to but not including 10; the first state,
            // 1025555898, gives about -5.22.
            state = state * 1664525u + 1013904223u;
            f = (float(state >> 8) / float(1u << 24) - 0.5f) * 20.0f;
        }
        inputs.push_back(l);
    }
    return inputs;
}
} // namespace

TEST(Float4Ops, VectorBodyEqualsScalarBody)
{
    const std::vector<Lanes> inputs = Inputs();
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const Lanes& a = inputs[i];
        // There are 46 inputs and 7 shares no factor with 46, so each input is used as b exactly
        // once, and none meets itself.
        const Lanes& b = inputs[(i * 7 + 3) % inputs.size()];
        SCOPED_TRACE(i);
        const S::Type sa = S::Load(a.v), sb = S::Load(b.v);
        const V::Type va = V::Load(a.v), vb = V::Load(b.v);
        EXPECT_TRUE(SameBits(Of(S::Sub(sa, sb)), Of(V::Sub(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::Min(sa, sb)), Of(V::Min(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::Dot3(sa, sb)), Of(V::Dot3(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::Dot4(sa, sb)), Of(V::Dot4(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::Cross3(sa, sb)), Of(V::Cross3(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::QuatMul(sa, sb)), Of(V::QuatMul(va, vb))));
        EXPECT_TRUE(SameBits(Of(S::QuatConj(sa)), Of(V::QuatConj(va))));
        EXPECT_TRUE(SameBits(Of(S::ChangeSign(sa, sb)), Of(V::ChangeSign(va, vb))));
        // Masks are compared through what Select picks with them, so the two implementations may
        // represent a mask differently.
        EXPECT_TRUE(SameBits(Of(S::Select(S::Less(sa, sb), sa, sb)), Of(V::Select(V::Less(va, vb), va, vb))));
        EXPECT_TRUE(SameBits(Of(S::Select(S::Equal(sa, sb), sb, sa)), Of(V::Select(V::Equal(va, vb), vb, va))));
        EXPECT_TRUE(SameBits(Of(S::Shuffle<3, 1, 0, 2>(sa)), Of(V::Shuffle<3, 1, 0, 2>(va))));
        EXPECT_TRUE(SameBits(Of(S::Sin(sa)), Of(V::Sin(va))));
        EXPECT_TRUE(SameBits(Of(S::Cos(sa)), Of(V::Cos(va))));
        EXPECT_TRUE(SameBits(Of(S::RcpRefined(sa)), Of(V::RcpRefined(va))));
        // Abs comes first because negative inputs would give NaN on both sides, and a NaN matches
        // any NaN here.
        EXPECT_TRUE(SameBits(Of(S::RsqrtRefined(S::Abs(sa))), Of(V::RsqrtRefined(V::Abs(va)))));
        EXPECT_TRUE(SameBits(Lanes{{V::Lane<0>(va), V::Lane<1>(va), V::Lane<2>(va), V::Lane<3>(va)}}, a));
    }
}

TEST(Float4Ops, ResultsAgainstPlainArithmetic)
{
    // The Hamilton product: i * j = k, and a quaternion times its conjugate is its length squared.
    const V::Type i = V::Set(1, 0, 0, 0), j = V::Set(0, 1, 0, 0);
    EXPECT_TRUE(SameBits(Of(V::QuatMul(i, j)), Lanes{{0, 0, 1, 0}}));
    const V::Type q = V::Set(0.5f, -0.5f, 0.5f, 0.5f);
    // Four squares of 0.5 sum to exactly 1, so comparing bits is fair.
    EXPECT_TRUE(SameBits(Of(V::QuatMul(q, V::QuatConj(q))), Lanes{{0, 0, 0, 1}}));
    EXPECT_TRUE(SameBits(Of(V::Cross3(i, j)), Lanes{{0, 0, 1, 0}}));
    EXPECT_EQ(V::Lane<0>(V::Dot4(V::Set(1, 2, 3, 4), V::Set(5, 6, 7, 8))), 70.0f);
    // The sign bit decides, not a comparison with zero: -0 in the third lane turns 3 into -3,
    // while 0 in the second leaves 2 alone.
    EXPECT_TRUE(SameBits(Of(V::ChangeSign(V::Set(1, 2, 3, 4), V::Set(-1, 0, -0.0f, 5))), Lanes{{-1, 2, -3, 4}}));
    // The fast sine and cosine stay within their polynomial's error over several turns.
    for (float angle = -20.0f; angle <= 20.0f; angle += 0.37f)
    {
        EXPECT_NEAR(V::Lane<0>(V::Sin(V::Splat(angle))), std::sin(angle), 2e-5f) << angle;
        EXPECT_NEAR(V::Lane<0>(V::Cos(V::Splat(angle))), std::cos(angle), 2e-5f) << angle;
    }
    EXPECT_NEAR(V::Lane<0>(V::RcpRefined(V::Splat(3.0f))), 1.0f / 3.0f, 1e-7f);
    EXPECT_NEAR(V::Lane<0>(V::RsqrtRefined(V::Splat(4.0f))), 0.5f, 1e-7f);
    // A plain Newton step at zero would multiply 0 by infinity and give NaN, so the refinement has
    // to keep the infinity.
    EXPECT_TRUE(std::isinf(V::Lane<0>(V::RsqrtRefined(V::Splat(0.0f)))));
}
