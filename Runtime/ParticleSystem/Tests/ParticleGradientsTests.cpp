/*
 * Checks how gradients are evaluated four lanes at a time and how a min/max gradient is stored.
 * Single gradients are compared with literal bytes and with a scalar walk written here, so a
 * mistake shared by the walk and the four-wide code still meets fixed numbers. The min/max tests
 * move one value through its modes with SetMode, and later steps rely on gradients filled by
 * earlier ones. The storage test writes a value to bytes, reads it back directly and through a
 * type tree, then reads an older layout with byte colours.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/ParticleSystem/ParticleSystemGradients.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// One key for GradientOf: time runs from 0 to 1, and the colour supplies both the RGB key and the
// alpha key.
struct ColorKey
{
    float time;
    ColorRGBAf color;
};

// Builds a gradient from up to eight keys in ascending time. Colour and alpha keys get the same
// times and count, which Reference depends on: it walks ctime alone and takes alpha from the same
// pair of keys.
Gradient GradientOf(std::vector<ColorKey> colors, int mode = Gradient::kModeBlend)
{
    Gradient g;
    for (size_t i = 0; i < colors.size(); ++i)
    {
        g.keys[i] = colors[i].color;
        g.ctime[i] = g.atime[i] = NormalizedToWord(colors[i].time);
    }
    g.m_NumColorKeys = g.m_NumAlphaKeys = uint8_t(colors.size());
    g.m_Mode = mode;
    return g;
}

// One element at a time by the plain rule: the first key at or after the time, interpolated from
// the key before it (blend) or taken as it is (fixed); the oracle of the four-wide walk.
ColorRGBA32 Reference(const Gradient& g, float time)
{
    // Caps the count at the eight key slots, so a count of 200 walks eight keys.
    const int n = g.m_NumColorKeys < 8 ? g.m_NumColorKeys : 8;
    ColorRGBAf c(1, 1, 1, 1);
    // The time is scaled to the keys' word range but not rounded: 0.5 becomes 32767.5, just below
    // a key stored as 32768. Clamping makes times outside the keys take the first or last colour.
    const float t = Clamp(time * 65535.0f, float(g.ctime[0]), float(g.ctime[n - 1]));
    // Blending reads key k - 1, so its walk starts at 1; a stepped gradient can return key 0
    // itself.
    const int first = g.m_Mode == Gradient::kModeBlend ? 1 : 0;
    int k = first;
    // The strict comparison stops at the first of several keys sharing a time, and the n - 1 bound
    // keeps k on a valid key.
    while (k < n - 1 && float(g.ctime[k]) < t)
        ++k;
    if (g.m_Mode == Gradient::kModeBlend)
    {
        // Two keys at one time give a span of 0; the small floor keeps the division finite.
        const float span = FloatMax(float(g.ctime[k]) - float(g.ctime[k - 1]), 0.000001f);
        const float f = FloatMin((t - float(g.ctime[k - 1])) / span, 1.0f);
        c = ColorRGBAf(Lerp(g.keys[k - 1].r, g.keys[k].r, f), Lerp(g.keys[k - 1].g, g.keys[k].g, f), Lerp(g.keys[k - 1].b, g.keys[k].b, f),
            Lerp(g.keys[k - 1].a, g.keys[k].a, f));
    }
    else
        c = g.keys[k];
    return ConvertToColorRGBA(c);
}

// Compares exact bytes with no tolerance, so a rounding difference of 1 in a channel fails.
bool Same(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

const ColorRGBAf kBlack(0, 0, 0, 1);
const ColorRGBAf kWhite(1, 1, 1, 1);
const ColorRGBAf kRed(1, 0, 0, 1);
const ColorRGBAf kBlue(0, 0, 1, 1);
}

TEST(ParticleGradients, GradientEvaluationWalksFourTimesAsOneElementAtATime)
{
    // Each case fills four lanes with unrelated times, so lanes of one call need different key
    // pairs.
    struct Case
    {
        const char* name;
        Gradient gradient;
        float times[4];
        ColorRGBA32 expected[4];
    };
    // In the second case, time 0.25 gives 16383.75 / 32768 = 0.49999, or 127.498 in bytes, hence
    // 127 and not 128; time 0.5 stops at the red key, the first of the pair. In the third,
    // clamping has to follow interpolation: at 0.25 red is -1 + 4 * 0.25 = 0, whereas keys clamped
    // beforehand would give 64. In the stepped case, 0.5 still takes the key at 0.5 and 0.51 moves
    // on to the next.
    const Case cases[] = {
        {"outside the keys", GradientOf({{0.25f, kRed}, {0.75f, kBlue}}), {0.0f, 1.0f, 0.5f, 0.25f},
            {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(128, 0, 128, 255), ColorRGBA32(255, 0, 0, 255)}},
        {"two keys at one time", GradientOf({{0, kBlack}, {0.5f, kRed}, {0.5f, kBlue}, {1, kBlue}}), {0.5f, 0.6f, 0.25f, 1.0f},
            {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(127, 0, 0, 255), ColorRGBA32(0, 0, 255, 255)}},
        {"channels out of range", GradientOf({{0, ColorRGBAf(-1, 2, 0, 1)}, {1, ColorRGBAf(3, -2, 0, 1)}}), {0.25f, 0.5f, 0.0f, 1.0f},
            {ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(255, 0, 0, 255)}},
        {"stepped", GradientOf({{0, kBlack}, {0.5f, kRed}, {1, kBlue}}, Gradient::kModeFixed), {0.0f, 0.3f, 0.5f, 0.51f},
            {ColorRGBA32(0, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ColorRGBA32 out[4];
        c.gradient.Evaluate4ToColorRGBA(c.times, out);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_TRUE(Same(out[lane], c.expected[lane])) << lane << ": " << int(out[lane].r) << " " << int(out[lane].g) << " " << int(out[lane].b);
            EXPECT_TRUE(Same(out[lane], Reference(c.gradient, c.times[lane]))) << lane;
        }
    }

    // One colour key (loading never leaves one) gives white channels, one alpha key alpha 1.
    Gradient single = GradientOf({{0, ColorRGBAf(0.2f, 0.2f, 0.2f, 0.2f)}, {1, ColorRGBAf(0.2f, 0.2f, 0.2f, 0.2f)}});
    // The keys hold 0.2, so a result of 1 shows that the key was not read.
    single.m_NumColorKeys = 1;
    single.m_NumAlphaKeys = 1;
    const float mid[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const ColorRGBAf4 blended = single.EvaluateBlend4(mid);
    const ColorRGBAf4 stepped = single.EvaluateFixed4(mid);
    EXPECT_EQ(blended.r[0], 1.0f);
    EXPECT_EQ(blended.a[3], 1.0f);
    EXPECT_EQ(stepped.g[2], 1.0f);

    // Every lane of a batch equals the one-element walk, for mixed times, in both modes; key
    // counts from damaged data count as eight.
    Gradient many = GradientOf({{0, kBlack}, {0.1f, kRed}, {0.2f, kBlue}, {0.35f, kWhite}, {0.5f, kRed}, {0.6f, kBlack}, {0.8f, kBlue}, {0.9f, kWhite}});
    many.m_NumColorKeys = many.m_NumAlphaKeys = 200;
    for (int mode = 0; mode < 2; ++mode)
    {
        many.m_Mode = mode;
        for (int start = 0; start < 40; ++start)
        {
            // The multipliers scatter the lanes over different segments: start 22 gives 0.55,
            // 0.85, 0.45 and 1.0.
            const float times[4] = {float(start) / 40.0f, float((start * 7) % 40) / 40.0f, 1.0f - float(start) / 40.0f, float((start * 13) % 41) / 40.0f};
            ColorRGBA32 out[4];
            many.Evaluate4ToColorRGBA(times, out);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_TRUE(Same(out[lane], Reference(many, times[lane]))) << mode << " " << times[lane];
        }
    }
}

TEST(ParticleGradients, MinMaxGradientModesPackFourColoursAtOnce)
{
    // Times and random factors differ in every lane but the first, so a mode that reads the wrong
    // array gives a different colour.
    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    const float randoms[4] = {0.0f, 0.5f, 1.0f, 0.75f};
    ColorRGBA32 out[4];

    MinMaxGradient value;
    value.Reset(kMinMaxGradientColor);
    // Blue above 1 checks the clamp to 255; 0.2 and 0.4 become 51 and 102.
    value.maxColor = ColorRGBAf(0.2f, 0.4f, 1.5f, 1.0f);
    EvaluateMinMaxGradient4(value, times, randoms, out);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_TRUE(Same(out[lane], ColorRGBA32(51, 102, 255, 255)));
    EXPECT_EQ(value.maxGradient, nullptr) << "one colour needs no gradient";

    // Two colours blend by the random factor and ignore time: lane 1 has factor 0.5, and 127.5
    // rounds to 128.
    value.SetMode(kMinMaxGradientTwoColors);
    value.minColor = kRed;
    value.maxColor = kBlue;
    EvaluateMinMaxGradient4(value, times, randoms, out);
    EXPECT_TRUE(Same(out[1], ColorRGBA32(128, 0, 128, 255)));
    EXPECT_TRUE(Same(out[0], ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Same(out[2], ColorRGBA32(0, 0, 255, 255)));

    // Switching to this mode has to allocate maxGradient, which the single-colour mode left null.
    // Sampling is by time: 0.25 gives 63.75, rounded to 64.
    value.SetMode(kMinMaxGradientGradient);
    ASSERT_NE(value.maxGradient, nullptr);
    *value.maxGradient = GradientOf({{0, kBlack}, {1, kWhite}});
    EvaluateMinMaxGradient4(value, times, randoms, out);
    EXPECT_TRUE(Same(out[1], ColorRGBA32(64, 64, 64, 255)));
    EXPECT_TRUE(Same(out[3], ColorRGBA32(255, 255, 255, 255)));

    value.SetMode(kMinMaxGradientRandomColor);
    EvaluateMinMaxGradient4(value, times, randoms, out);
    // Factor 0.75 gives 191.25, stored as 191; lane 3's time of 1.0 would have given 255.
    EXPECT_TRUE(Same(out[3], ColorRGBA32(191, 191, 191, 255))) << "sampled at the random factor";
    EXPECT_TRUE(Same(out[2], ColorRGBA32(255, 255, 255, 255)));

    // Mode 3 blends bytes: r = 0 is the min gradient exactly, r = 1 takes 0 to 254, not 255.
    value.SetMode(kMinMaxGradientTwoGradients);
    ASSERT_NE(value.minGradient, nullptr);
    *value.minGradient = GradientOf({{0, ColorRGBAf(0.3f, 0, 0, 1)}, {1, kBlack}});
    *value.maxGradient = GradientOf({{0, kWhite}, {1, kWhite}});
    const float atZero[4] = {0, 0, 0, 0};
    const float blends[4] = {0.0f, 1.0f, 0.5f, 0.999f};
    EvaluateMinMaxGradient4(value, atZero, blends, out);
    // 0.3 * 255 is 76.5, which rounds up to 77 before the byte blend; factor 0 then leaves it
    // unchanged.
    EXPECT_TRUE(Same(out[0], ColorRGBA32(77, 0, 0, 255)));
    // At full weight (255 * 255 + 128) >> 8 is 254. Alpha stays 255 because both ends are equal
    // and the difference added is 0.
    EXPECT_EQ(out[1].g, 254);
    EXPECT_EQ(out[1].a, 255);

    // The same two constant colours through modes 2 and 3 differ in the last bit.
    MinMaxGradient floats;
    floats.Reset(kMinMaxGradientTwoColors);
    floats.minColor = kBlack;
    floats.maxColor = kWhite;
    MinMaxGradient bytes;
    bytes.Reset(kMinMaxGradientTwoGradients);
    *bytes.minGradient = GradientOf({{0, kBlack}, {1, kBlack}});
    *bytes.maxGradient = GradientOf({{0, kWhite}, {1, kWhite}});
    const float half[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ColorRGBA32 fromFloats[4];
    ColorRGBA32 fromBytes[4];
    EvaluateMinMaxGradient4(floats, atZero, half, fromFloats);
    EvaluateMinMaxGradient4(bytes, atZero, half, fromBytes);
    // The float blend rounds 127.5 up to 128. The byte blend reaches 127, as a weight of 127 gives
    // (255 * 127 + 128) >> 8 = 127.
    EXPECT_EQ(fromFloats[0].r, 128);
    EXPECT_EQ(fromBytes[0].r, 127);

    // The four instances: each gradient's own mode picks blend or stepped evaluation.
    *value.maxGradient = GradientOf({{0, kBlack}, {0.5f, kWhite}, {1, kBlack}}, Gradient::kModeFixed);
    *value.minGradient = GradientOf({{0, kBlack}, {1, kWhite}});
    const float quarter[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    // Factors 0 and 1 isolate the min and max gradients, so each lane shows how one of them was
    // evaluated.
    const float extremes[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    EXPECT_TRUE(value.IsMaxFixed());
    EXPECT_FALSE(value.IsMinFixed());
    EvaluateMinMaxGradient4(value, quarter, extremes, out);
    EXPECT_EQ(out[0].r, 64) << "blended min at 0.25";
    // The stepped max is 255 and the blended min 64, a difference of 191; the byte blend adds 190
    // of it, giving 254.
    EXPECT_EQ(out[1].r, 64 + ((191 * 255 + 128) >> 8)) << "stepped max: the key at 0.5";
    value.minGradient->m_Mode = Gradient::kModeFixed;
    EvaluateMinMaxGradient4(value, quarter, extremes, out);
    EXPECT_EQ(out[0].r, 255) << "stepped min: the key at 1";

    // Mode 7 behaves as mode 4, and it has a gradient to read.
    MinMaxGradient seven;
    // Reset with an unnamed mode number must still allocate maxGradient, since evaluation samples
    // it.
    seven.Reset(7);
    ASSERT_NE(seven.maxGradient, nullptr);
    *seven.maxGradient = GradientOf({{0, kBlack}, {1, kWhite}});
    MinMaxGradient four = seven;
    four.SetMode(kMinMaxGradientRandomColor);
    ColorRGBA32 fromSeven[4];
    EvaluateMinMaxGradient4(seven, times, randoms, fromSeven);
    EvaluateMinMaxGradient4(four, times, randoms, out);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_TRUE(Same(fromSeven[lane], out[lane]));
}

namespace
{
// An older stored form: colours as bytes, version 1.
struct StoredGradientVersion1
{
    static const char* GetTypeString() { return "MinMaxGradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        // The field names match the current layout, so a read through the type tree can pair them
        // by name; the version and the byte colours differ.
        t.SetVersion(1);
        t.Transfer(minMaxState, "minMaxState");
        // The state takes two bytes, so alignment pads it to four before the colours.
        t.Align();
        t.Transfer(minColor, "minColor");
        t.Transfer(maxColor, "maxColor");
        t.Transfer(maxGradient, "maxGradient");
        t.Transfer(minGradient, "minGradient");
    }
    uint16_t minMaxState = 2;
    ColorRGBA32 minColor{255, 0, 0, 255};
    ColorRGBA32 maxColor{0, 51, 0, 102};
    Gradient maxGradient;
    Gradient minGradient;
};
}

TEST(ParticleGradients, MinMaxGradientTransfersKeepTheStoredForm)
{
    MinMaxGradient value;
    value.Reset(kMinMaxGradientTwoGradients);
    *value.maxGradient = GradientOf({{0, kRed}, {0.4f, kBlue}, {1, kWhite}});
    value.minColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);

    TypeTree tree;
    GenerateTestTypeTree(value, tree);
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);
    // Fields are looked up by name, so this pins names and types but not their order.
    const char* const names[5][2] = {{"minMaxState", "UInt16"}, {"minColor", "ColorRGBA"}, {"maxColor", "ColorRGBA"}, {"maxGradient", "Gradient"}, {"minGradient", "Gradient"}};
    for (const auto& field : names)
    {
        TypeTreeCursor node = tree.Root().FindChildByPath(field[0]);
        ASSERT_FALSE(node.IsNull()) << field[0];
        EXPECT_STREQ(node.Type(), field[1]);
    }
    EXPECT_EQ(tree.Root().FindChildByPath("minColor").GetNode().m_ByteSize, 16);

    const std::vector<uint8_t> bytes = WriteBinary(value);
    // The first 4 bytes are the 16-bit state and its padding; each colour is four floats, and both
    // gradients are written at 168 bytes apiece.
    EXPECT_EQ(bytes.size(), 4u + 16 + 16 + 168 + 168);
    MinMaxGradient read;
    BinaryReadBytes(read, bytes);
    // Writing the copy again and comparing bytes covers every stored field at once.
    EXPECT_EQ(WriteBinary(read), bytes);
    ASSERT_NE(read.maxGradient, nullptr);
    EXPECT_EQ(read.maxGradient->m_NumColorKeys, 3);
    MinMaxGradient safeRead;
    SafeReadBytes(safeRead, bytes, tree);
    EXPECT_EQ(WriteBinary(safeRead), bytes);

    // Mode 1 after mode 3 keeps the min gradient allocated and stores a default one.
    *value.minGradient = GradientOf({{0, kBlue}, {1, kBlue}});
    value.SetMode(kMinMaxGradientGradient);
    ASSERT_NE(value.minGradient, nullptr);
    EXPECT_EQ(value.minGradient->keys[0].b, 1.0f);
    MinMaxGradient back;
    BinaryReadBytes(back, WriteBinary(value));
    // The bytes still contain a min gradient, but reading mode 1 leaves the pointer null.
    EXPECT_EQ(back.minGradient, nullptr);
    MinMaxGradient defaults;
    defaults.Reset(kMinMaxGradientGradient);
    *defaults.maxGradient = *value.maxGradient;
    defaults.minColor = value.minColor;
    // Equal bytes show that the blue min gradient held in memory was not written: defaults never
    // received it.
    EXPECT_EQ(WriteBinary(value), WriteBinary(defaults));

    // Version-1 colours were bytes.
    StoredGradientVersion1 old;
    TypeTree oldTree;
    GenerateTestTypeTree(old, oldTree);
    MinMaxGradient fromOld;
    // The old tree describes the bytes, so the reader can convert each colour channel to a float:
    // 51 / 255 = 0.2 and 102 / 255 = 0.4.
    SafeReadBytes(fromOld, WriteBinary(old), oldTree);
    EXPECT_EQ(fromOld.minMaxState, kMinMaxGradientTwoColors);
    EXPECT_EQ(fromOld.minColor.r, 1.0f);
    EXPECT_EQ(fromOld.minColor.g, 0.0f);
    EXPECT_EQ(fromOld.minColor.a, 1.0f);
    EXPECT_EQ(fromOld.maxColor.g, 0.2f);
    EXPECT_EQ(fromOld.maxColor.a, 0.4f);
}
