// Packed bit vectors: the bits each form writes, what comes back, that a vector read from a file
// whose bytes or bit size do not fit unpacks nothing, and the rotation-curve codec built on them.
#include "Runtime/Graphics/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>

// A namespace of its own: the unity build compiles these beside other tests' helpers.
namespace PackedBitVectorCases
{
// Copies into a standard vector, so that expectations can compare it with a literal list and print
// both on failure.
std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& data)
{
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The little-endian word of a packed rotation.
uint32_t Word(const PackedBitVectorQuat& vector, size_t index)
{
    // Assembled byte by byte, so the result does not depend on the host's byte order. The caller
    // must keep `index` below the number of packed rotations; nothing here checks it.
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k)
        word |= uint32_t(vector.m_Data[index * 4 + k]) << (8 * k);
    return word;
}

TEST(PackedBitVector, FloatsPackToTheirQuantisedCodesAndBack)
{
    const float values[] = {0.0f, 0.5f, 1.0f};
    PackedBitVectorFloat vector;
    // A code is the value's place in the range, scaled to the largest code and rounded. With 8
    // bits, 0.5 * 255 = 127.5 becomes 128 (0x80), so it comes back as 128/255, about 0.502, while
    // both ends of the range come back exactly.
    vector.Pack(values, 1, sizeof(float), 3, 8, false);
    EXPECT_EQ(vector.m_NumItems, 3u);
    EXPECT_EQ(vector.m_Start, 0.0f);
    EXPECT_EQ(vector.m_Range, 1.0f);
    EXPECT_EQ(vector.m_BitSize, 8);
    EXPECT_EQ(Bytes(vector.m_Data), (std::vector<uint8_t>{0x00, 0x80, 0xFF}));
    float out[3] = {};
    ASSERT_TRUE(vector.Unpack(out, 1, sizeof(float)));
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], float(128.0 / 255.0));
    EXPECT_EQ(out[2], 1.0f);
}

TEST(PackedBitVector, FloatPackingChoosesBitSizeAndBytes)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        int bitSize;
        bool adjust;
        uint8_t storedBits;
        size_t bytes;
        float start, range;
    };
    // Widths are capped at 24 bits, so a request for 30 stores 3 * 24 = 72 bits, or 9 bytes.
    // Adjusting widens for ranges above 1: range 5 adds 3 bits, as 2^3 is the first power of two
    // to reach 5, and 2 * 11 = 22 bits fill 3 bytes. A range below 1 does not narrow the width.
    const Case cases[] = {
        {"identical values", {2.5f, 2.5f, 2.5f, 2.5f}, 8, false, 0, 0, 2.5f, 0.0f},
        {"no values", {}, 8, false, 0, 0, 0.0f, 0.0f},
        {"bit size 0", {1.0f, 2.0f}, 0, false, 0, 0, 1.0f, 1.0f},
        {"above 24 bits", {0.0f, 1.0f, 2.0f}, 30, false, 24, 9, 0.0f, 2.0f},
        {"range 5 adjusted", {-1.0f, 4.0f}, 8, true, 11, 3, -1.0f, 5.0f},
        {"range below 1 adjusted", {0.0f, 0.5f}, 8, true, 8, 2, 0.0f, 0.5f},
        {"range 5 not adjusted", {-1.0f, 4.0f}, 8, false, 8, 2, -1.0f, 5.0f},
        {"adjusted past 24", {0.0f, 1000.0f}, 20, true, 24, 6, 0.0f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorFloat vector;
        vector.Pack(c.values.data(), 1, sizeof(float), int(c.values.size()), c.bitSize, c.adjust);
        EXPECT_EQ(vector.m_NumItems, c.values.size()) << c.name;
        EXPECT_EQ(vector.m_BitSize, c.storedBits) << c.name;
        EXPECT_EQ(vector.m_Data.size(), c.bytes) << c.name;
        EXPECT_EQ(vector.m_Start, c.start) << c.name;
        EXPECT_EQ(vector.m_Range, c.range) << c.name;
        // Filled with a value found in no case, so an element that Unpack skipped would fail the
        // comparison.
        std::vector<float> out(c.values.size(), -99.0f);
        // The row without values must succeed as well: an empty vector is readable and writes
        // nothing.
        ASSERT_TRUE(vector.Unpack(out.data(), 1, sizeof(float))) << c.name;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // A bit size of 0 stores no bits: every value comes back as the start.
            const double step = c.storedBits == 0 ? 0.0 : c.range / double((1u << c.storedBits) - 1u);
            // In the "bit size 0" row the range is 1 but no codes exist, so the second value, 2,
            // comes back as 1.
            const float expected = c.storedBits == 0 ? c.start : c.values[i];
            // Rounding to the nearest code is off by at most half a step: range 5 at 8 bits has
            // steps of 5/255, about 0.02, so 0.01 is allowed. The extra 1e-6 covers float
            // arithmetic.
            EXPECT_NEAR(out[i], expected, step / 2 + 1e-6) << c.name << " value " << i;
        }
    }
}

TEST(PackedBitVector, FloatsComeFromAndGoToStridedItemsFromAFirstValue)
{
    // Items of 4 floats of which the first 3 are packed.
    const float items[3][4] = {{0, 1, 2, -5}, {3, 4, 5, -5}, {6, 7, 8, -5}};
    PackedBitVectorFloat vector;
    // The stride is the whole item of four floats, but only three are read from each. Had the -5
    // in the gap been packed, the range would be 13 and not 8.
    vector.Pack(&items[0][0], 3, sizeof(items[0]), 3, 12, false);
    ASSERT_EQ(vector.m_NumItems, 9u);
    ASSERT_EQ(vector.m_Range, 8.0f);

    float all[3][4];
    // Cleared so that the check on the fourth float can tell whether Unpack wrote into the gap.
    memset(all, 0, sizeof(all));
    ASSERT_TRUE(vector.Unpack(&all[0][0], 3, sizeof(all[0])));
    for (int i = 0; i < 3; ++i)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(all[i][c], items[i][c], 8.0 / 4095 / 2 + 1e-6) << i << "," << c;
        EXPECT_EQ(all[i][3], 0.0f) << "the stride's gap is left alone";
    }

    // Two items of 2 values from value 5: 5, 6 and 7, 8.
    float pairs[2][2] = {};
    // The last two arguments are the first value and the number of items. Two items of 2 from
    // value 5 end exactly at the ninth value; starting at 6 would need a tenth and is refused.
    ASSERT_TRUE(vector.Unpack(&pairs[0][0], 2, sizeof(pairs[0]), 5, 2));
    EXPECT_NEAR(pairs[0][0], 5.0f, 0.002f);
    EXPECT_NEAR(pairs[0][1], 6.0f, 0.002f);
    EXPECT_NEAR(pairs[1][0], 7.0f, 0.002f);
    EXPECT_NEAR(pairs[1][1], 8.0f, 0.002f);
    // Past the last value.
    EXPECT_FALSE(vector.Unpack(&pairs[0][0], 2, sizeof(pairs[0]), 6, 2));
}

TEST(PackedBitVector, IntegersTakeTheBitsOfTheLargest)
{
    const uint32_t small[] = {1, 2, 3};
    PackedBitVectorInt vector;
    vector.Pack(small, 3);
    EXPECT_EQ(vector.m_NumItems, 3u);
    EXPECT_EQ(vector.m_BitSize, 2);
    // Codes are laid down from the lowest bit up: 1 | 2 << 2 | 3 << 4 = 57 = 0x39. The two bits
    // left over at the top stay 0.
    EXPECT_EQ(Bytes(vector.m_Data), std::vector<uint8_t>{0x39});

    const uint32_t zeros[] = {0, 0, 0, 0};
    // Packing again into the same vector replaces its earlier items, width and bytes.
    vector.Pack(zeros, 4);
    EXPECT_EQ(vector.m_BitSize, 0);
    EXPECT_TRUE(vector.m_Data.empty());
    // Nonzero beforehand, because a vector of width 0 has no bytes to read and Unpack must still
    // write the zeros.
    uint32_t back[4] = {7, 7, 7, 7};
    ASSERT_TRUE(vector.Unpack(back));
    EXPECT_EQ(std::vector<uint32_t>(back, back + 4), std::vector<uint32_t>(4, 0));

    // The full 32-bit width is an edge case for masks: shifting a 32-bit value by 32 is undefined
    // in C++, so a mask cannot be formed that way.
    const uint32_t wide[] = {0xFFFFFFFFu, 0, 0x80000001u, 12345};
    vector.Pack(wide, 4);
    EXPECT_EQ(vector.m_BitSize, 32);
    EXPECT_EQ(vector.m_Data.size(), 16u);
    uint32_t wideBack[4] = {};
    ASSERT_TRUE(vector.Unpack(wideBack));
    EXPECT_EQ(std::vector<uint32_t>(wideBack, wideBack + 4), std::vector<uint32_t>(wide, wide + 4));

    // 16-bit in and out, values straddling bytes at 11 bits each.
    const uint16_t halves[] = {1024, 3, 2047, 0, 999};
    vector.Pack(halves, 5);
    // 2047 is 2^11 - 1 and sets the width. Five codes take 55 bits, rounded up to 7 bytes.
    EXPECT_EQ(vector.m_BitSize, 11);
    EXPECT_EQ(vector.m_Data.size(), 7u);
    uint16_t halvesBack[5] = {};
    ASSERT_TRUE(vector.Unpack(halvesBack));
    EXPECT_EQ(std::vector<uint16_t>(halvesBack, halvesBack + 5), std::vector<uint16_t>(halves, halves + 5));
    // The element type is not part of the stored form: codes packed from 16-bit values unpack into
    // 32-bit ones.
    uint32_t asWords[5] = {};
    ASSERT_TRUE(vector.Unpack(asWords));
    EXPECT_EQ(asWords[2], 2047u);
}

TEST(PackedBitVector, RotationsKeepTheLargestComponentImplicit)
{
    const Quaternionf rotations[] = {
        Quaternionf(0, 0, 0, 1),
        Quaternionf(0, -0.8f, 0, 0.6f),    // largest y, negative
        Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), // a tie goes to x
        Quaternionf(0.1f, 0.2f, -0.9f, 0.3741657f),
    };
    PackedBitVectorQuat vector;
    vector.Pack(rotations, 4);
    ASSERT_EQ(vector.m_NumItems, 4u);
    ASSERT_EQ(vector.m_Data.size(), 16u);
    // Identity: header 3, then x in 9 bits and y, z in 10, all at their mid codes.
    EXPECT_EQ(Word(vector, 0), 3u | (255u << 3) | (511u << 12) | (511u << 22));
    // Index 1 for y, plus 4 because y is negative.
    EXPECT_EQ(Word(vector, 1) & 7u, 1u + 4u);
    EXPECT_EQ(Word(vector, 2) & 7u, 0u);
    EXPECT_EQ(Word(vector, 3) & 7u, 2u + 4u);

    Quaternionf back[4];
    ASSERT_TRUE(vector.Unpack(back));
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(back[i][c], rotations[i][c], 0.01f) << "rotation " << i << " component " << c;
    // The root that rebuilds the largest component is positive, so these signs can only come from
    // the header bit. The rotation comes back with its own signs and not as the equivalent negated
    // quaternion.
    EXPECT_LT(back[1].y, 0.0f);
    EXPECT_LT(back[3].z, 0.0f);
}

TEST(PackedBitVector, DamagedRotationCodesRebuildTheLargestComponentAsZero)
{
    // Three stored components at their top codes stand for 1 each: their squares sum past 1, and
    // the implicit component would be the root of a negative number. Either sign bit gives 0.
    for (const uint32_t header : {3u, 3u + 4u})
    {
        PackedBitVectorQuat vector;
        vector.m_NumItems = 1;
        // Header 3 drops w, so x, y and z each decode to 1 and w would be the root of 1 - 3 = -2.
        const uint32_t word = header | (511u << 3) | (1023u << 12) | (1023u << 22);
        // Lowest byte first, the same order in which Word reads them.
        for (int k = 0; k < 4; ++k)
            vector.m_Data.push_back(uint8_t(word >> (8 * k)));
        Quaternionf back;
        ASSERT_TRUE(vector.Unpack(&back));
        // Negative zero compares equal to zero, so this holds for the header with the sign bit
        // too.
        EXPECT_EQ(back.w, 0.0f) << "header " << header;
        EXPECT_FALSE(std::isnan(back.w));
        // The stored components are still decoded as they stand; only the implicit one is
        // replaced.
        EXPECT_FLOAT_EQ(back.x, 1.0f);
        EXPECT_FLOAT_EQ(back.z, 1.0f);
    }
}

TEST(PackedBitVector, StoredVectorsThatDoNotFitUnpackNothing)
{
    const float floats[] = {0.0f, 1.0f, 2.0f, 3.0f};
    const uint32_t ints[] = {5, 6, 7, 8};
    const Quaternionf quats[] = {Quaternionf(0, 0, 0, 1), Quaternionf(1, 0, 0, 0)};
    struct Case
    {
        const char* name;
        // A lambda without captures converts to this plain function pointer. Each one is given all
        // three vectors but changes just one, so a single table serves all the types.
        void (*damage)(PackedBitVectorFloat&, PackedBitVectorInt&, PackedBitVectorQuat&);
    };
    // The undamaged vectors hold 4 * 10 bits in 5 bytes, 4 * 4 bits in 2 bytes and 2 rotations in
    // 8 bytes, so dropping one byte is enough to make each too short. The count 0x7FFFFFFF tests
    // overflow: times 4 bits plus 7 for rounding up, it wraps to 3 in 32 bits, which would ask for
    // 0 bytes and seem to fit.
    const Case cases[] = {
        {"float bit size 25", [](PackedBitVectorFloat& f, PackedBitVectorInt&, PackedBitVectorQuat&) {
             // One above the 24-bit limit. The bytes are enlarged too, since 4 * 25 bits need 13,
             // so that only the width can be the reason for refusal.
             f.m_BitSize = 25;
             f.m_Data.resize_initialized(64, 0);
         }},
        {"float bytes short", [](PackedBitVectorFloat& f, PackedBitVectorInt&, PackedBitVectorQuat&) { f.m_Data.pop_back(); }},
        {"float items grown", [](PackedBitVectorFloat& f, PackedBitVectorInt&, PackedBitVectorQuat&) { f.m_NumItems = 1000000; }},
        {"int bit size 33", [](PackedBitVectorFloat&, PackedBitVectorInt& i, PackedBitVectorQuat&) {
             // Likewise one above the 32-bit limit, with more than the 17 bytes that 4 * 33 bits
             // need.
             i.m_BitSize = 33;
             i.m_Data.resize_initialized(64, 0);
         }},
        {"int bytes short", [](PackedBitVectorFloat&, PackedBitVectorInt& i, PackedBitVectorQuat&) { i.m_Data.pop_back(); }},
        {"int items grown", [](PackedBitVectorFloat&, PackedBitVectorInt& i, PackedBitVectorQuat&) { i.m_NumItems = 0x7FFFFFFF; }},
        {"quat bytes short", [](PackedBitVectorFloat&, PackedBitVectorInt&, PackedBitVectorQuat& q) { q.m_Data.pop_back(); }},
        {"quat items grown", [](PackedBitVectorFloat&, PackedBitVectorInt&, PackedBitVectorQuat& q) { q.m_NumItems = 3; }},
    };
    for (const Case& c : cases)
    {
        PackedBitVectorFloat f;
        f.Pack(floats, 1, sizeof(float), 4, 10, false);
        PackedBitVectorInt i;
        i.Pack(ints, 4);
        PackedBitVectorQuat q;
        q.Pack(quats, 2);
        c.damage(f, i, q);
        const bool floatDamaged = !f.IsReadable(), intDamaged = !i.IsReadable(), quatDamaged = !q.IsReadable();
        // Exactly one vector may become unreadable, which also shows that the other two were
        // readable as packed.
        EXPECT_EQ(int(floatDamaged) + int(intDamaged) + int(quatDamaged), 1) << c.name;
        // Destinations large enough for what the damaged counts claim would be written.
        std::vector<float> floatOut(4, -7.0f);
        std::vector<uint32_t> intOut(4, 77u);
        std::vector<Quaternionf> quatOut(2, Quaternionf(9, 9, 9, 9));
        if (floatDamaged)
        {
            // Asks for four values only, yet must fail even when just the item count has grown:
            // the whole vector is judged, not the part requested.
            EXPECT_FALSE(f.Unpack(floatOut.data(), 1, sizeof(float), 0, 4)) << c.name;
        }
        if (intDamaged)
        {
            EXPECT_FALSE(i.Unpack(intOut.data())) << c.name;
        }
        if (quatDamaged)
        {
            EXPECT_FALSE(q.Unpack(quatOut.data())) << c.name;
        }
        // A refusal must come before the first write, so the destination still holds its fill
        // values.
        EXPECT_EQ(floatOut, std::vector<float>(4, -7.0f)) << c.name;
        EXPECT_EQ(intOut, std::vector<uint32_t>(4, 77u)) << c.name;
        EXPECT_EQ(quatOut[0].x, 9.0f) << c.name;
    }
}

QuaternionCurve MadeCurve(const std::vector<float>& times, bool nanInSlope)
{
    QuaternionCurve source;
    source.path = "Root/Arm";
    for (size_t i = 0; i < times.size(); ++i)
    {
        KeyframeTpl<Quaternionf> key;
        key.time = times[i];
        const float a = 0.3f * float(i);
        // Sine and cosine of one angle give a unit quaternion, which the packed form needs because
        // it rebuilds the largest component from the unit length.
        key.value = Quaternionf(std::sin(a), 0.0f, 0.0f, std::cos(a));
        key.inSlope = Quaternionf(0.5f * float(i), -1.0f, 0.25f, 2.0f);
        key.outSlope = Quaternionf(-0.5f, 1.0f + float(i), 0.0f, -2.0f);
        // Weights and a weighted mode are set so that the round trip can show they are not kept.
        key.weightedMode = kWeightedModeBoth;
        key.inWeight = key.outWeight = Quaternionf(0.9f, 0.9f, 0.9f, 0.9f);
        source.curve.m_Curve.push_back(key);
    }
    // Changes the second key, so a caller that passes true must give at least two times.
    if (nanInSlope)
        source.curve.m_Curve[1].inSlope.z = std::nanf("");
    source.curve.m_PreInfinity = kCurveWrapRepeat;
    source.curve.m_PostInfinity = kCurveWrapPingPong;
    return source;
}

TEST(PackedBitVector, RotationCurvesCompressAndExpand)
{
    struct Case
    {
        const char* name;
        std::vector<float> times;
        bool nanInSlope;
        std::vector<float> expandedTimes;
    };
    // A first time below 0 moves the whole curve: -0.5, 0 and 1.25 each gain 0.5. A later start,
    // such as 0.5 in the second row, is kept.
    const Case cases[] = {
        {"in-slopes only", {0.0f, 0.25f, 1.5f}, false, {0.0f, 0.25f, 1.5f}},
        {"a NaN in-slope keeps both halves", {0.5f, 1.0f, 2.0f}, true, {0.5f, 1.0f, 2.0f}},
        {"times before 0 shift to 0", {-0.5f, 0.0f, 1.25f}, false, {0.0f, 0.5f, 1.75f}},
    };
    for (const Case& c : cases)
    {
        const QuaternionCurve source = MadeCurve(c.times, c.nanInSlope);
        CompressedAnimationCurve compressed;
        compressed.CompressQuaternionCurve(source);
        const size_t keys = c.times.size();
        EXPECT_EQ(compressed.m_Times.m_NumItems, keys) << c.name;
        EXPECT_EQ(compressed.m_Values.m_NumItems, keys) << c.name;
        // Slopes are stored as plain floats, four per key for the in-slopes. A NaN among them
        // makes the out-slopes be stored as well, giving 24 values for three keys and not 12.
        EXPECT_EQ(compressed.m_Slopes.m_NumItems, keys * (c.nanInSlope ? 8 : 4)) << c.name;
        EXPECT_EQ(compressed.m_Slopes.m_BitSize, 6) << c.name;

        QuaternionCurve expanded;
        // A stale cache index, so the check below can tell a reset from a cache left alone.
        expanded.curve.cache.index = 5;
        ASSERT_TRUE(compressed.DecompressQuaternionCurve(expanded)) << c.name;
        EXPECT_EQ(expanded.path, "Root/Arm") << c.name;
        EXPECT_EQ(expanded.curve.m_PreInfinity, kCurveWrapRepeat) << c.name;
        EXPECT_EQ(expanded.curve.m_PostInfinity, kCurveWrapPingPong) << c.name;
        EXPECT_EQ(expanded.curve.cache.index, CurveSegmentCache<Quaternionf>().index) << c.name << ": the cache is reset";
        ASSERT_EQ(expanded.curve.GetKeyCount(), int(keys)) << c.name;
        // Six bits give 63 steps over the range. In the first row the in-slopes run from -1 to 2,
        // so a step is 3/63, about 0.048. A NaN that leaked into the range would make this
        // tolerance NaN and fail the comparisons.
        const double slopeStep = compressed.m_Slopes.m_Range / 63.0;
        for (size_t i = 0; i < keys; ++i)
        {
            const KeyframeTpl<Quaternionf>& in = source.curve.GetKey(int(i));
            const KeyframeTpl<Quaternionf>& out = expanded.curve.GetKey(int(i));
            EXPECT_NEAR(out.time, c.expandedTimes[i], 1e-6) << c.name << " key " << i;
            EXPECT_EQ(out.weightedMode, kWeightedModeNone);
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_NEAR(out.value[k], in.value[k], 0.006f) << c.name << " key " << i;
                // No expectation is placed on the component that was NaN; the other slopes around
                // it must still come back.
                if (!std::isnan(in.inSlope[k]))
                {
                    EXPECT_NEAR(out.inSlope[k], in.inSlope[k], slopeStep / 2 + 1e-6) << c.name << " key " << i;
                }
                if (c.nanInSlope)
                {
                    EXPECT_NEAR(out.outSlope[k], in.outSlope[k], slopeStep / 2 + 1e-6) << c.name << " key " << i;
                }
                else
                {
                    // With only in-slopes stored, each key's out-slope is a copy of its in-slope,
                    // and the source's different out-slopes are lost.
                    EXPECT_EQ(out.outSlope[k], out.inSlope[k]) << c.name << " key " << i;
                }
                // The source's 0.9 is gone: expanded keys are unweighted and carry the weight 1/3.
                EXPECT_EQ(out.inWeight[k], 1.0f / 3.0f);
                EXPECT_EQ(out.outWeight[k], 1.0f / 3.0f);
            }
        }
    }
}

TEST(PackedBitVector, CompressedCurvesSurviveTheirStoredFormAndRefuseMismatchedVectors)
{
    // The NaN makes both slope halves present, so the stored form is tested with 24 slopes for 3
    // keys.
    const QuaternionCurve source = MadeCurve({0.0f, 0.5f, 1.0f}, true);
    CompressedAnimationCurve compressed;
    compressed.CompressQuaternionCurve(source);
    StoredData stored = Store(compressed);
    CompressedAnimationCurve read;
    ReadTolerantly(read, stored);
    EXPECT_EQ(read.m_Path, compressed.m_Path);
    EXPECT_EQ(read.m_Times.m_NumItems, compressed.m_Times.m_NumItems);
    EXPECT_EQ(read.m_Times.m_BitSize, compressed.m_Times.m_BitSize);
    EXPECT_EQ(Bytes(read.m_Times.m_Data), Bytes(compressed.m_Times.m_Data));
    EXPECT_EQ(Bytes(read.m_Values.m_Data), Bytes(compressed.m_Values.m_Data));
    EXPECT_EQ(read.m_Slopes.m_Start, compressed.m_Slopes.m_Start);
    EXPECT_EQ(read.m_Slopes.m_Range, compressed.m_Slopes.m_Range);
    EXPECT_EQ(Bytes(read.m_Slopes.m_Data), Bytes(compressed.m_Slopes.m_Data));
    EXPECT_EQ(read.m_PreInfinity, compressed.m_PreInfinity);
    EXPECT_EQ(read.m_PostInfinity, compressed.m_PostInfinity);
    // The binary form is the field order: "m_Path" first, 8 bytes for its length and "Root/Arm".
    uint32_t pathLength = 0;
    // Copied out with memcpy, because the byte buffer promises no alignment for a 32-bit read.
    memcpy(&pathLength, stored.bytes.data(), 4);
    EXPECT_EQ(pathLength, 8u);

    struct Mismatch
    {
        const char* name;
        void (*damage)(CompressedAnimationCurve&);
    };
    // The first two rows damage only how the vectors agree: 2 values against 3 times, and 20
    // slopes where 3 keys allow 12 or 24. The last two make a single vector unreadable, by too few
    // bytes or by a width above 32.
    const Mismatch mismatches[] = {
        {"one value short", [](CompressedAnimationCurve& c) { c.m_Values.m_NumItems -= 1; }},
        {"slopes of neither half size", [](CompressedAnimationCurve& c) { c.m_Slopes.m_NumItems -= 4; }},
        {"value bytes short", [](CompressedAnimationCurve& c) { c.m_Values.m_Data.pop_back(); }},
        {"time bit size 40", [](CompressedAnimationCurve& c) { c.m_Times.m_BitSize = 40; }},
    };
    for (const Mismatch& m : mismatches)
    {
        // A fresh copy for each row, so one row's damage does not carry over into the next.
        CompressedAnimationCurve damaged = read;
        m.damage(damaged);
        // The destination already holds a curve and a path of its own. Both must survive a
        // refusal, so all the vectors have to be checked before anything is written to it.
        QuaternionCurve untouched = MadeCurve({2.0f}, false);
        untouched.path = "Other";
        EXPECT_FALSE(damaged.DecompressQuaternionCurve(untouched)) << m.name;
        ASSERT_EQ(untouched.curve.GetKeyCount(), 1) << m.name;
        EXPECT_EQ(untouched.curve.GetKey(0).time, 2.0f) << m.name;
        EXPECT_EQ(untouched.path, "Other") << m.name;
    }
}
}
