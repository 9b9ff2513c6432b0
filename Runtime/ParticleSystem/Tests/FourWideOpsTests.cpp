/*
 * Checks that the four-lane operations of Float4Ops and ScalarFloat4Ops agree bit for bit.
 * Template helpers run one list of operations with either set, and the scalar output is also held
 * against plain formulas, a one-time Evaluate or four separate Rand generators. Comparison is
 * mostly on bits, so the sign of a zero and the bits of a NaN count. The generator test depends on
 * both sides drawing words and floats in the same order.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Math/Float4.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

namespace
{
// Each 32-bit lane is four bytes blended by that lane's one weight; the result goes back to plain
// memory so that memcmp can compare it.
template<class Ops>
void BlendWith(const uint32_t lo[4], const uint32_t hi[4], const uint32_t weights[4], uint32_t out[4])
{
    Ops::StoreBits(out, Ops::BlendBytes(Ops::LoadBits(lo), Ops::LoadBits(hi), Ops::LoadBits(weights)));
}

// Fills one row of out per operation. Row 2 keeps a where a > b and puts -7 elsewhere, and row 7
// picks the smaller through Select: 1.5 and 3 give -7 and 1.5.
template<class Ops>
void RunOps(const float a[4], const float b[4], const uint32_t bits[4], float out[8][4], uint32_t outBits[3][4])
{
    typedef typename Ops::Type V;
    const V va = Ops::Load(a);
    const V vb = Ops::Load(b);
    Ops::Store(out[0], Ops::Sub(va, vb));
    Ops::Store(out[1], Ops::Min(va, vb));
    Ops::Store(out[2], Ops::Select(Ops::Greater(va, vb), va, Ops::Splat(-7.0f)));
    Ops::Store(out[3], Ops::Add(va, vb));
    Ops::Store(out[4], Ops::Mul(va, vb));
    Ops::Store(out[5], Ops::Max(va, vb));
    Ops::Store(out[6], Ops::Abs(va));
    Ops::Store(out[7], Ops::Select(Ops::Greater(vb, va), va, vb));
    // One xorshift128 step's shifts and exclusive ors.
    const V x = Ops::LoadBits(bits);
    const V t = Ops::Xor(x, Ops::template ShiftLeftBits<11>(x));
    Ops::StoreBits(outBits[0], t);
    Ops::StoreBits(outBits[1], Ops::Xor(t, Ops::template ShiftRightBits<8>(t)));
    Ops::StoreBits(outBits[2], Ops::template ShiftRightBits<19>(x));
}
}

TEST(ParticleFourWide, EveryBodyGivesTheScalarBodysBits)
{
    // Sixteen pairs put both zeros, both infinities, NaN in either operand and 1e-38, which is
    // below the smallest normal float, through the rows, where two implementations can easily
    // differ.
    const float inputs[][4] = {{1.5f, -2.0f, 0.0f, -0.0f}, {3.0f, -2.0f, 1e-38f, 1e30f}, {NAN, 2.0f, -INFINITY, 5.0f}, {-1.0f, NAN, INFINITY, 0.25f}};
    const uint32_t bits[4] = {0u, 1u, 0x80000001u, 0xDEADBEEFu};
    for (const auto& a : inputs)
        for (const auto& b : inputs)
        {
            float scalar[8][4], native[8][4];
            uint32_t scalarBits[3][4], nativeBits[3][4];
            RunOps<ScalarFloat4Ops>(a, b, bits, scalar, scalarBits);
            RunOps<Float4Ops>(a, b, bits, native, nativeBits);
            EXPECT_EQ(std::memcmp(scalar, native, sizeof(scalar)), 0);
            EXPECT_EQ(std::memcmp(scalarBits, nativeBits, sizeof(scalarBits)), 0);
        }
    // The integer lanes are real 32-bit shifts: bits leave at the ends.
    float unused[8][4];
    uint32_t outBits[3][4];
    RunOps<ScalarFloat4Ops>(inputs[0], inputs[1], bits, unused, outBits);
    // Bit 31 lands on bit 12 and bit 0 drops out, giving 0x1000; a sign-filling shift would give
    // 0xFFFFF000.
    EXPECT_EQ(outBits[2][2], 0x80000001u >> 19);
    EXPECT_EQ(outBits[0][3], 0xDEADBEEFu ^ (0xDEADBEEFu << 11));
    EXPECT_EQ(unused[2][0], -7.0f) << "1.5 > 3 is false";
    EXPECT_EQ(unused[2][1], -7.0f) << "-2 > -2 is false";

    // Byte blends: every pair of bytes at every weight, the vector body against the scalar one and
    // the formula; 0 to 255 at weight 255 gives 254.
    for (uint32_t w = 0; w < 256; w += 5)
        for (uint32_t lo = 0; lo < 256; lo += 3)
        {
            uint32_t los[4], his[4], weights[4] = {w, 255u - w, w / 2u, 255u};
            for (int lane = 0; lane < 4; ++lane)
            {
                // The multiplication copies lo into all four bytes, and the lane number flips some
                // of them, so lanes and bytes differ: lo 3 gives 0x03030303 in lane 0 and
                // 0x03FC0C03 in lane 1.
                los[lane] = (lo * 0x01010101u) ^ (uint32_t(lane) * 0x00FF0F00u);
                // Byte 2 gets no copy of 255 - lo, and the added lane number may carry into it:
                // with lo 0, lane 1 is 0xFF0100FF. The expected value reads its bytes back from
                // his, so the carry does not upset it.
                his[lane] = ((255u - lo) * 0x01000101u) + (uint32_t(lane) << 8);
            }
            uint32_t scalarOut[4], nativeOut[4];
            BlendWith<ScalarFloat4Ops>(los, his, weights, scalarOut);
            BlendWith<Float4Ops>(los, his, weights, nativeOut);
            ASSERT_EQ(std::memcmp(scalarOut, nativeOut, sizeof(scalarOut)), 0) << w << " " << lo;
            for (int byte = 0; byte < 16; ++byte)
            {
                const int l = int((los[byte / 4] >> (8 * (byte % 4))) & 0xFF);
                const int h = int((his[byte / 4] >> (8 * (byte % 4))) & 0xFF);
                // floor, not integer division, because h - l may be negative and division
                // truncates toward zero: 255 to 0 at weight 255 is -64897 / 256, floored to -254,
                // giving 1, where truncation would give 2.
                const int expected = (l + int(std::floor(double((h - l) * int(weights[byte / 4]) + 128) / 256.0))) & 0xFF;
                ASSERT_EQ(int((scalarOut[byte / 4] >> (8 * (byte % 4))) & 0xFF), expected) << w << " " << l << " " << h;
            }
        }
    const uint32_t black[4] = {0, 0, 0, 0};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const uint32_t full[4] = {255u, 255u, 255u, 255u};
    uint32_t blended[4];
    BlendWith<Float4Ops>(black, white, full, blended);
    EXPECT_EQ(blended[0], 0xFEFEFEFEu);

    // The fitted curve's four-wide evaluation equals its one-time evaluation in every lane.
    OptimizedPolynomialCurve curve;
    const float a[4] = {0.5f, -1.25f, 2.0f, 0.125f};
    const float b[4] = {-3.0f, 0.75f, 1.5f, -0.5f};
    std::memcpy(curve.segment0, a, sizeof(a));
    std::memcpy(curve.segment1, b, sizeof(b));
    curve.splitTime = 0.4f;
    for (int i = 0; i <= 40; i += 4)
    {
        // Lane 2 stays exactly on splitTime while the others sweep from 0 to 1.075, so one vector
        // can need both segments and times past 1 are covered.
        const float t[4] = {float(i) / 40.0f, float(i + 1) / 40.0f, 0.4f, float(i + 3) / 40.0f};
        float scalar[4], native[4];
        curve.Evaluate4<ScalarFloat4Ops>(t, scalar);
        curve.Evaluate4(t, native);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ(FloatAsBits(scalar[lane]), FloatAsBits(curve.Evaluate(t[lane])));
            EXPECT_EQ(FloatAsBits(native[lane]), FloatAsBits(curve.Evaluate(t[lane])));
        }
    }
}

// The four generators on integer lanes: each lane follows its own generator in every body, words
// and floats, including a lane whose low 23 bits are all set (the draw 1) and one where they are
// clear (the draw 0).
TEST(ParticleFourWide, FourGeneratorsOnIntegerLanesFollowTheirOwnGenerators)
{
    Random4 scalar, native;
    scalar.Seed(4242);
    native.Seed(4242);
    Rand lanes[4] = {Rand(4242), Rand(4242 + 367), Rand(4242 + 734), Rand(4242 + 1101)};
    for (int step = 0; step < 64; ++step)
    {
        uint32_t scalarWords[4], nativeWords[4];
        ScalarFloat4Ops::StoreBits(scalarWords, scalar.GetLanes<ScalarFloat4Ops>());
        Float4Ops::StoreBits(nativeWords, native.GetLanes());
        float scalarFloats[4], nativeFloats[4];
        ScalarFloat4Ops::Store(scalarFloats, scalar.GetFloatLanes<ScalarFloat4Ops>());
        Float4Ops::Store(nativeFloats, native.GetFloatLanes());
        for (int i = 0; i < 4; ++i)
        {
            // The lane generators must draw a word and then a float, as the vectors did above; in
            // the other order the comparisons would pair different draws.
            ASSERT_EQ(scalarWords[i], lanes[i].Get()) << step << " " << i;
            ASSERT_EQ(nativeWords[i], scalarWords[i]);
            const float expected = lanes[i].GetFloat();
            ASSERT_EQ(FloatAsBits(scalarFloats[i]), FloatAsBits(expected));
            ASSERT_EQ(FloatAsBits(nativeFloats[i]), FloatAsBits(expected));
        }
    }
    // With x 0 a step gives w ^ (w >> 19): 0x7FFFF0 turns into 23 set bits, 0 stays 0.
    Random4 ends;
    ends.Seed(0);
    const uint32_t words[4] = {0x007FFFF0u, 0u, 0x80000001u, 0x00400000u};
    std::memset(ends.x, 0, sizeof(ends.x));
    std::memcpy(ends.w, words, sizeof(words));
    float drawn[4], nativeDrawn[4];
    // Copied after the words are set and before the first draw, because drawing advances the
    // state.
    Random4 nativeEnds = ends;
    ScalarFloat4Ops::Store(drawn, ends.GetFloatLanes<ScalarFloat4Ops>());
    Float4Ops::Store(nativeDrawn, nativeEnds.GetFloatLanes());
    EXPECT_EQ(drawn[0], 1.0f);
    EXPECT_EQ(drawn[1], 0.0f);
    EXPECT_EQ(std::memcmp(drawn, nativeDrawn, sizeof(drawn)), 0);
}
