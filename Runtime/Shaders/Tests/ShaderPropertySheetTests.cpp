/*
 * Checks the sheet that stores shader properties grouped by type, with their values in one buffer,
 * and the classes built on it. Most tests fill a sheet through its setters, then compare indices,
 * stored bytes, hashes or stamps with figures worked out by hand. Flat and Fill serve many of
 * them: Fill gives a known set of seven properties, and Flat turns a sheet into words so that two
 * sheets, or one sheet before and after a refused call, compare in a single step. The last tests
 * cover the global shader context and the value stamps, including stamps handed out on several
 * threads.
 */
#include <gtest/gtest.h>
#include <xxhash.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/BuiltinValueSheet.h"
#include "Runtime/Shaders/DynamicPropertySheet.h"
#include "Runtime/Shaders/ShaderContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/Support/ColorSpaceScope.h"
#include "Runtime/Shaders/Tests/Support/PropertyNames.h"

namespace
{
// Two sheets with equal words have the same ranges, names, descriptors and values, so comparing
// Flat before and after a call shows that the call changed none of them.
std::vector<uint32_t> Flat(const ShaderPropertySheet& sheet)
{
    // The byte size is rounded up to whole words, so 33 bytes would give 9 words. The vector
    // starts zeroed, which keeps bytes past the serialized end equal between two copies.
    std::vector<uint32_t> words((sheet.GetSerializedSize() + 3) / 4);
    sheet.SerializeTo(words.data());
    return words;
}

// floats _F0, _F1; vectors _V0, _V1; a matrix; a texture; a buffer.
void Fill(ShaderPropertySheet& sheet)
{
    // The calls mix the types, so the order of adding differs from the order of indices: _F1 is
    // added sixth but gets index 1, right after _F0. Tests below rely on these seven properties
    // and their values.
    sheet.SetFloat(PropertyNamed("_F0"), 0, 1.5f);
    sheet.SetVector(PropertyNamed("_V0"), Vector4f(1, 2, 3, 4), 0);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.GetPtr()[i] = float(i);
    sheet.SetMatrix(PropertyNamed("_M0"), m, 0);
    sheet.SetTextureWithID(PropertyNamed("_T0"), 9, 2, 0);
    sheet.SetBuffer(PropertyNamed("_B0"), 0xABCD, 0);
    sheet.SetFloat(PropertyNamed("_F1"), 0, -2.0f);
    sheet.SetVector(PropertyNamed("_V1"), Vector4f(5, 6, 7, 8), 0);
}
}

TEST(ShaderPropertySheet, AnEmptySheetFindsNothingAndHashesToZero)
{
    ShaderPropertySheet sheet;
    // A missing property is reported as -1 by the index and the offset searches alike, since 0 is
    // a valid index and a valid offset.
    EXPECT_EQ(sheet.FindPropertyInRange(PropertyNamed("_F0"), kShaderPropFloat), -1);
    EXPECT_EQ(sheet.FindFloatValueOffset(PropertyNamed("_F0")), -1);
    EXPECT_EQ(sheet.FindVectorValueOffset(PropertyNamed("_F0")), -1);
    EXPECT_EQ(sheet.FindMatrixValueOffset(PropertyNamed("_F0")), -1);
    EXPECT_EQ(sheet.FindBufferValueOffset(PropertyNamed("_F0")), -1);
    EXPECT_EQ(sheet.FindVectorIndex(PropertyNamed("_F0")), -1);
    EXPECT_FALSE(sheet.HasProperty(PropertyNamed("_F0")));
    EXPECT_EQ(sheet.ComputeHash(), 0u);
    EXPECT_EQ(sheet.GetValueHash(), 0u);
    EXPECT_EQ(sheet.GetLayoutHash(), 0u);
    // With no names, descriptors or values, only the 32 bytes of fixed fields are left.
    EXPECT_EQ(sheet.GetSerializedSize(), 32u);
    // A sheet starts with one reference, which belongs to whoever made it.
    EXPECT_EQ(sheet.GetRefCount(), 1);
}

TEST(ShaderPropertySheet, TypesKeepTheirRangesAndAddingMovesIndicesButNoValue)
{
    ShaderPropertySheet sheet;
    Fill(sheet);
    // Five types need six bounds: type t covers begins[t] up to but not including begins[t + 1].
    // For Fill that is two floats, two vectors, then one matrix, texture and buffer, and the last
    // bound is the total of 7.
    const int begins[6] = {0, 2, 4, 5, 6, 7};
    for (int t = 0; t < 5; ++t)
    {
        EXPECT_EQ(sheet.GetRangeBegin(ShaderPropertyType(t)), begins[t]);
        EXPECT_EQ(sheet.GetRangeEnd(ShaderPropertyType(t)), begins[t + 1]);
    }
    // Offsets are recorded by index before the addition, to be compared with the shifted indices
    // after it.
    std::vector<int> offsets;
    for (int i = 0; i < sheet.GetPropertyCount(); ++i)
        offsets.push_back(sheet.GetValueOffset(i));
    // The layout stamp changes when a property is added, so an index remembered together with a
    // stamp can be recognised as out of date.
    const uint64_t stamp = sheet.GetLayoutStamp();
    sheet.SetFloat(PropertyNamed("_F2"), 0, 3.0f);
    EXPECT_NE(sheet.GetLayoutStamp(), stamp);
    // A new float goes to the end of the float range, behind indices 0 and 1, which pushes the
    // vectors and everything after them up by one.
    EXPECT_EQ(sheet.FindPropertyInRange(PropertyNamed("_F2"), kShaderPropFloat), 2);
    // Every property from the vectors on moved one index up with its value where it was.
    for (int i = 2; i < 7; ++i)
    {
        // For example, _V0 was at index 2 and is now at 3, yet its offset is still the one
        // recorded in offsets[2].
        EXPECT_EQ(sheet.GetValueOffset(i + 1), offsets[size_t(i)]) << i;
    }
    EXPECT_EQ(*sheet.FindVector(PropertyNamed("_V1")), Vector4f(5, 6, 7, 8));
    EXPECT_EQ(sheet.GetBufferValue(sheet.FindPropertyInRange(PropertyNamed("_B0"), kShaderPropBuffer)), 0xABCDu);
    EXPECT_EQ(sheet.GetTextureBinding(sheet.FindPropertyInRange(PropertyNamed("_T0"), kShaderPropTexture)).textureID, 9u);
    EXPECT_EQ(sheet.GetValuePtr(sheet.FindPropertyInRange(PropertyNamed("_M0"), kShaderPropMatrix))[15], 15.0f);
    // Setting again writes in place.
    const size_t bytes = sheet.GetValueBytes();
    const uint64_t stampAfterAdd = sheet.GetLayoutStamp();
    // _V0 already exists, so only its 16 bytes change: the buffer keeps its size, the layout stamp
    // holds and the count stays at 8 (seven from Fill and _F2).
    sheet.SetVector(PropertyNamed("_V0"), Vector4f(9, 9, 9, 9), 0);
    EXPECT_EQ(sheet.GetValueBytes(), bytes);
    EXPECT_EQ(sheet.GetLayoutStamp(), stampAfterAdd);
    EXPECT_EQ(sheet.GetPropertyCount(), 8);
}

TEST(ShaderPropertySheet, ANameUnderTwoTypesIsTwoProperties)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(PropertyNamed("_Twice"), 0, 0.5f);
    sheet.SetVector(PropertyNamed("_Twice"), Vector4f(1, 1, 1, 1), 0);
    // A search looks only inside the range of the type asked for, so the same name finds the float
    // in one range and the vector in the other.
    const int f = sheet.FindPropertyInRange(PropertyNamed("_Twice"), kShaderPropFloat);
    const int v = sheet.FindPropertyInRange(PropertyNamed("_Twice"), kShaderPropVector);
    ASSERT_GE(f, 0);
    ASSERT_GE(v, 0);
    EXPECT_NE(f, v);
    EXPECT_EQ(sheet.GetFloat(f), 0.5f);
    EXPECT_EQ(sheet.GetVector(v), Vector4f(1, 1, 1, 1));
    EXPECT_TRUE(sheet.HasProperty(PropertyNamed("_Twice")));
    // Force-adding skips the search.
    EXPECT_EQ(sheet.GetOrAddProperty(PropertyNamed("_Twice"), kShaderPropFloat, 1, 0), f);
    EXPECT_NE(sheet.GetOrAddProperty(PropertyNamed("_Twice"), kShaderPropFloat, 1, ShaderPropertySheet::kFlagForceAdd), f);
}

// Gamma-marked values are stored linear in linear colour space, read back in gamma space.
TEST(ShaderPropertySheet, GammaMarkedValuesInBothColourSpaces)
{
    // given is what the caller passes and stored is what the value buffer must hold afterwards.
    struct Case
    {
        int colorSpace;
        int flags;
        float given;
        float stored;
    };
    // In linear space the curve has three parts: above 1 a plain power (2.0 is stored as about
    // 4.59), below that the sRGB curve (0.5 becomes about 0.214), and near zero a division by
    // 12.92. The values 0 and 1 map to themselves. Without the flag, or in gamma space, the number
    // is stored as given.
    const Case cases[] = {
        {kLinearColorSpace, 1, 1.0f, 1.0f},
        {kLinearColorSpace, 1, 2.0f, powf(2.0f, 2.2f)},
        {kLinearColorSpace, 1, 0.5f, powf((0.5f + 0.055f) / 1.055f, 2.4f)},
        {kLinearColorSpace, 1, 0.02f, 0.02f / 12.92f},
        {kLinearColorSpace, 1, 0.0f, 0.0f},
        {kLinearColorSpace, 0, 0.5f, 0.5f},
        {kGammaColorSpace, 1, 0.5f, 0.5f},
        {kGammaColorSpace, 1, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "space " << c.colorSpace << " flags " << c.flags << " value " << c.given);
        // The colour space has to be in place before the setters run, because conversion happens
        // on writing and again on reading.
        ColorSpaceScope space(c.colorSpace);
        ShaderPropertySheet sheet;
        const int f = sheet.SetFloat(PropertyNamed("_Gamma"), c.flags, c.given);
        const int v = sheet.SetVector(PropertyNamed("_GammaColor"), Vector4f(c.given, c.given, c.given, c.given), c.flags);
        // Exact equality is meant here: the stored float must be bit for bit what the formula in
        // the table gives.
        EXPECT_EQ(*sheet.GetValuePtr(f), c.stored);
        const float* stored = sheet.GetValuePtr(v);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(stored[i], c.stored);
        // The fourth component is never converted, so it is stored and read back exactly even in a
        // marked vector.
        EXPECT_EQ(stored[3], c.given);
        // Converting there and back rounds, so reading is compared with a tolerance, which grows
        // with the value once it is above 1.
        EXPECT_NEAR(sheet.GetFloat(f), c.given, 1e-5f * std::max(1.0f, c.given));
        EXPECT_NEAR(sheet.GetVector(v).y, c.given, 1e-5f * std::max(1.0f, c.given));
        EXPECT_EQ(sheet.GetVector(v).w, c.given);
        // The mark follows the flag alone. In gamma space a flagged value is marked too, although
        // nothing is converted.
        EXPECT_EQ(sheet.IsGammaMarked(f), c.flags == 1);
    }
    // The mark stays: a later set without the flag is still converted.
    ColorSpaceScope space(kLinearColorSpace);
    ShaderPropertySheet sheet;
    const int f = sheet.SetFloat(PropertyNamed("_Sticky"), 1, 0.25f);
    sheet.SetFloat(PropertyNamed("_Sticky"), 0, 2.0f);
    EXPECT_TRUE(sheet.IsGammaMarked(f));
    EXPECT_EQ(*sheet.GetValuePtr(f), powf(2.0f, 2.2f));
    // The hinted setter takes an index instead of flags, so the mark already on the property is
    // its only cue to convert 2.0 to about 4.59.
    sheet.SetFloatHinted(PropertyNamed("_Sticky"), 2.0f, f);
    EXPECT_EQ(*sheet.GetValuePtr(f), powf(2.0f, 2.2f));
}

TEST(ShaderPropertySheet, SetVectorComponentStartsFromTheStoredOrTheDefaultVector)
{
    ColorSpaceScope space(kLinearColorSpace);
    ShaderPropertySheet sheet;
    const Vector4f defaults(0.5f, 0.5f, 0.5f, 0.5f);
    // The linear form of 0.5, about 0.214, used below to tell a converted component from one
    // stored as given.
    const float linearHalf = powf((0.5f + 0.055f) / 1.055f, 2.4f);
    // A new marked vector converts the default's x, y and z, and the new component.
    int v = sheet.SetVectorComponent(PropertyNamed("_Comp"), 1, defaults, 1, 1.0f);
    // Only x, y and z take part in conversion, so w keeps the default's 0.5. The new component's
    // 1.0 converts to 1.0.
    EXPECT_EQ(sheet.GetVector(v).w, 0.5f);
    EXPECT_EQ(sheet.GetValuePtr(v)[0], linearHalf);
    EXPECT_EQ(sheet.GetValuePtr(v)[1], 1.0f);
    // Component 3 of a new vector takes the default unchanged.
    v = sheet.SetVectorComponent(PropertyNamed("_CompW"), 3, defaults, 1, 0.25f);
    EXPECT_EQ(sheet.GetValuePtr(v)[0], 0.5f);
    EXPECT_EQ(sheet.GetValuePtr(v)[3], 0.25f);
    // An existing vector is the start.
    v = sheet.SetVectorComponent(PropertyNamed("_Comp"), 2, Vector4f(9, 9, 9, 9), 0, 2.0f);
    // The stored vector is the base, so the 9s passed as defaults are ignored and x is not
    // converted a second time. The new z is converted because of the mark on the vector, even
    // though this call passes no flag.
    EXPECT_EQ(sheet.GetValuePtr(v)[0], linearHalf);
    EXPECT_EQ(sheet.GetValuePtr(v)[2], powf(2.0f, 2.2f));

    // A component outside 0-3 writes nothing and logs.
    const std::vector<uint32_t> before = Flat(sheet);
    // Values just outside both ends and one far outside. The existing and the new name are both
    // tried: the component is rejected before anything is added, so _CompNew must not appear in
    // the sheet either.
    for (int bad : {-1, 4, 100})
    {
        LogCapture log;
        EXPECT_EQ(sheet.SetVectorComponent(PropertyNamed("_Comp"), bad, defaults, 0, 7.0f), -1) << bad;
        EXPECT_EQ(sheet.SetVectorComponent(PropertyNamed("_CompNew"), bad, defaults, 0, 7.0f), -1) << bad;
        EXPECT_EQ(log.Entries().size(), 2u) << bad;
        EXPECT_NE(log.Text().find("has no vector component"), std::string::npos);
    }
    EXPECT_EQ(Flat(sheet), before);
}

TEST(ShaderPropertySheet, ArraysAreCappedWithTheirTwoWarningsAndNeverGrow)
{
    ShaderPropertySheet sheet;
    // Each element equals its own index, so a value read back tells which source element it came
    // from.
    std::vector<float> floats(2000);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(i);
    const FastPropertyName name = PropertyNamed("_Many");
    {
        LogCapture log;
        const int index = sheet.SetArray(name, kShaderPropFloat, floats.data(), 2000);
        ASSERT_GE(index, 0);
        // 1023 is the largest count a 10-bit field can hold. The elements kept are the first ones
        // of the source.
        EXPECT_EQ(sheet.GetArraySize(index), 1023);
        EXPECT_EQ(sheet.GetValuePtr(index)[1022], 1022.0f);
        EXPECT_EQ(log.Text(), "Property (_Many) exceeds maximum allowed array size (2000). Cap to (1023).\n");
        EXPECT_EQ(log.Entries()[0].mode, 0x200);
    }
    const size_t bytes = sheet.GetValueBytes();
    std::vector<float> fives(1200, 5.0f);
    {
        LogCapture log;
        // A shorter write replaces the leading elements only: 0 to 499 become 5, and element 500
        // keeps its earlier 500. The array's size stays 1023.
        const int index = sheet.SetArray(name, kShaderPropFloat, fives.data(), 500);
        EXPECT_EQ(sheet.GetValuePtr(index)[499], 5.0f);
        EXPECT_EQ(sheet.GetValuePtr(index)[500], 500.0f);
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    {
        LogCapture log;
        // 1200 is first cut to 1023, which equals the existing size, so the second limit is not
        // exceeded and just one warning is logged.
        const int index = sheet.SetArray(name, kShaderPropFloat, fives.data(), 1200);
        EXPECT_EQ(sheet.GetArraySize(index), 1023);
        EXPECT_EQ(sheet.GetValuePtr(index)[1022], 5.0f);
        EXPECT_EQ(log.Text(), "Property (_Many) exceeds maximum allowed array size (1200). Cap to (1023).\n");
    }
    {
        const FastPropertyName small = PropertyNamed("_Small");
        // The first write fixes the size at 2 vectors; a later, longer write cannot raise it.
        sheet.SetArray(small, kShaderPropVector, fives.data(), 2);
        LogCapture log;
        const int index = sheet.SetArray(small, kShaderPropVector, floats.data(), 3);
        EXPECT_EQ(sheet.GetArraySize(index), 2);
        // Counts are in vectors, not floats: two vectors are eight floats, so the last one kept is
        // source element 7.
        EXPECT_EQ(sheet.GetValuePtr(index)[7], 7.0f);
        EXPECT_EQ(log.Text(), "Property (_Small) exceeds previous array size (3 vs 2). Cap to previous size.\n");
    }
    // The whole growth since the first array comes from _Small: two vectors of 16 bytes.
    EXPECT_EQ(sheet.GetValueBytes(), bytes + 32);
    // A null source zeroes the elements.
    const int zeroed = sheet.SetArray(name, kShaderPropFloat, nullptr, 3);
    EXPECT_EQ(sheet.GetValuePtr(zeroed)[2], 0.0f);
    // Only the three requested elements are zeroed. The next one still holds the 5 from the write
    // of 1200.
    EXPECT_EQ(sheet.GetValuePtr(zeroed)[3], 5.0f);
    // A count below 1 does nothing.
    const std::vector<uint32_t> before = Flat(sheet);
    for (int count : {0, -1, -1000})
        EXPECT_EQ(sheet.SetArray(PropertyNamed("_None"), kShaderPropFloat, floats.data(), count), -1) << count;
    EXPECT_EQ(Flat(sheet), before);
}

// Counts and offsets have 10 and 20 bits: additions that do not fit are refused whole.
TEST(ShaderPropertySheet, AdditionsPastTheDescriptorLimitsAreRefused)
{
    ShaderPropertySheet sheet;
    sheet.SetFloat(PropertyNamed("_Kept"), 0, 1.0f);
    const std::vector<uint32_t> before = Flat(sheet);
    const uint64_t stamp = sheet.GetLayoutStamp();
    struct Case
    {
        ShaderPropertyType type;
        int count;
        const char* message;
    };
    // Each row is just past a limit: 1024 needs an eleventh bit, 0 is below the smallest count,
    // and 5 is the first number after the five types 0 to 4.
    const Case cases[] = {
        {kShaderPropVector, 1024, "cannot hold 1024 elements"},
        {kShaderPropFloat, 0, "cannot hold 0 elements"},
        {ShaderPropertyType(5), 1, "has no property type 5"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(sheet.AddNewProperty(PropertyNamed("_Refused"), c.type, c.count), -1) << c.message;
        EXPECT_EQ(sheet.GetOrAddProperty(PropertyNamed("_Refused"), c.type, c.count, 0), -1) << c.message;
        // Both ways of adding must refuse, and each logs once.
        EXPECT_EQ(log.Entries().size(), 2u) << c.message;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
    EXPECT_EQ(Flat(sheet), before);
    // An unchanged stamp means that indices remembered before the refusal are still good.
    EXPECT_EQ(sheet.GetLayoutStamp(), stamp);

    // 1023 matrices are 65,472 bytes; the sixteenth such array would pass 1 MiB.
    for (int i = 0; i < 16; ++i)
        ASSERT_GE(sheet.AddNewProperty(PropertyNamed(("_Big" + std::to_string(i)).c_str()), kShaderPropMatrix, 1023), 0) << i;
    // The sixteen arrays take 16 × 65,472 = 1,047,552 bytes of 1,048,576. About 1 KB is left, too
    // little for another such array but plenty for the 4-byte float added at the end.
    const std::vector<uint32_t> full = Flat(sheet);
    LogCapture log;
    EXPECT_EQ(sheet.AddNewProperty(PropertyNamed("_TooBig"), kShaderPropMatrix, 1023), -1);
    // SetArray adds the property when the name is new, so it meets the same limit and must pass
    // the -1 on instead of writing values.
    EXPECT_EQ(sheet.SetArray(PropertyNamed("_TooBig"), kShaderPropMatrix, nullptr, 1023), -1);
    EXPECT_EQ(CountOccurrences(log.Text(), "Shader property sheet is full: the value does not fit its 1 MiB buffer"), 2);
    EXPECT_EQ(Flat(sheet), full);
    // What still fits is added.
    EXPECT_GE(sheet.SetFloat(PropertyNamed("_StillFits"), 0, 1.0f), 0);
}

TEST(ShaderPropertySheet, HashesChainXXH32OverNamesDescriptorsAndValues)
{
    ShaderPropertySheet sheet;
    Fill(sheet);
    const uint32_t valueHash = sheet.ComputeHash();
    const size_t n = size_t(sheet.GetPropertyCount());
    // The hash covers the integer index of each name, not its text.
    std::vector<int32_t> names;
    for (size_t i = 0; i < n; ++i)
        names.push_back(sheet.GetName(int(i)).index);
    // Each hash is the seed of the next: names, then descriptors, which gives the layout hash,
    // then the value bytes, which gives the value hash. A change in names or descriptors therefore
    // reaches the value hash too.
    uint32_t h = XXH32(names.data(), 4 * n, 0x8f37154bu);
    h = XXH32(sheet.GetDescriptorData(), 4 * n, h);
    EXPECT_EQ(sheet.GetLayoutHash(), h);
    EXPECT_EQ(valueHash, XXH32(sheet.GetValueData(), sheet.GetValueBytes(), h));
    EXPECT_EQ(sheet.GetValueHash(), valueHash);

    // Setters leave the hashes alone; a new value changes the value hash only.
    sheet.SetFloat(PropertyNamed("_F0"), 0, 99.0f);
    // GetValueHash returns the result of the last ComputeHash, so after a setter it is out of date
    // until ComputeHash runs again.
    EXPECT_EQ(sheet.GetValueHash(), valueHash);
    EXPECT_NE(sheet.ComputeHash(), valueHash);
    EXPECT_EQ(sheet.GetLayoutHash(), h);
    ShaderPropertySheet same;
    Fill(same);
    same.SetFloat(PropertyNamed("_F0"), 0, 99.0f);
    // A second sheet filled in the same order has the same names, descriptors and value bytes, so
    // equal contents give equal hashes across sheets.
    EXPECT_EQ(same.ComputeHash(), sheet.GetValueHash());
}

TEST(ShaderPropertySheet, TheFlatCopyRoundTripsByteForByte)
{
    ColorSpaceScope space(kLinearColorSpace);
    ShaderPropertySheet sheet;
    Fill(sheet);
    sheet.SetVector(PropertyNamed("_Marked"), Vector4f(0.5f, 0.5f, 0.5f, 1), 1);
    // The hashes are brought up to date before flattening, so that the sheet read back can be
    // compared with current ones.
    sheet.ComputeHash();
    std::vector<uint32_t> flat = Flat(sheet);
    // The size is already a whole number of words here, so the rounding in Flat adds nothing.
    EXPECT_EQ(flat.size() * 4, sheet.GetSerializedSize());
    // Words 0 to 5 are the range bounds, and the last bound is also the property count: 8 here,
    // seven from Fill and _Marked.
    EXPECT_EQ(int32_t(flat[5]), sheet.GetPropertyCount());

    ShaderPropertySheet read;
    // The buffer must outlive a sheet that borrows it. flat is declared before read, so it is
    // destroyed after it.
    ASSERT_TRUE(read.InitFromSerialized(flat.data(), flat.size() * 4));
    EXPECT_EQ(Flat(read), flat);
    EXPECT_EQ(read.GetValueHash(), sheet.GetValueHash());
    EXPECT_EQ(read.GetLayoutHash(), sheet.GetLayoutHash());
    EXPECT_EQ(read.FindVectorIndex(PropertyNamed("_V1")), sheet.FindVectorIndex(PropertyNamed("_V1")));
    EXPECT_EQ(*read.FindVector(PropertyNamed("_V1")), Vector4f(5, 6, 7, 8));
    // The mark travels in the flat copy. Without it this would read the stored linear value of
    // about 0.214.
    EXPECT_NEAR(read.GetVector(read.FindVectorIndex(PropertyNamed("_Marked"))).x, 0.5f, 1e-6f);
    // The read sheet borrows the bytes; writing first gives it storage of its own.
    read.SetFloat(PropertyNamed("_Added"), 0, 1.0f);
    // Flattening the source again gives the original words, so this comparison shows that the
    // write to read did not reach the borrowed buffer.
    EXPECT_EQ(Flat(sheet), flat);
    EXPECT_EQ(read.GetPropertyCount(), sheet.GetPropertyCount() + 1);
    EXPECT_EQ(*read.FindVector(PropertyNamed("_V1")), Vector4f(5, 6, 7, 8));
}

TEST(ShaderPropertySheet, AMalformedFlatCopyGivesAnEmptySheet)
{
    ShaderPropertySheet sheet;
    Fill(sheet);
    const std::vector<uint32_t> flat = Flat(sheet);
    const size_t bytes = flat.size() * 4;
    // size is the length passed to the reader, and word is the position overwritten with value; -1
    // leaves the contents as they were.
    struct Case
    {
        const char* what;
        size_t size;
        int word;
        uint32_t value;
    };
    // Fill's bounds are the words 0, 2, 4, 5, 6, 7. Setting word 2 to 1 puts it below the 2 before
    // it, and word 5 doubles as the count. The last row skips 6 bounds, 7 names and 4 descriptors
    // to reach the matrix, and gives it one element at offset 65,535, far beyond the values
    // present.
    const Case cases[] = {
        {"shorter than the fixed fields", 31, -1, 0},
        {"one byte short of its values", bytes - 1, -1, 0},
        {"a count past the buffer", bytes, 5, 0x7FFFFFFF},
        {"a negative count", bytes, 5, uint32_t(-4)},
        {"ranges that decrease", bytes, 2, 1},
        {"a first range that is not 0", bytes, 0, 1},
        {"a value past the value bytes", bytes, 6 + 7 + 4, 0x00100000u | 0xFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> broken = flat;
        if (c.word >= 0)
            broken[size_t(c.word)] = c.value;
        ShaderPropertySheet read;
        // The sheet starts with a property of its own, which shows that a failed read also drops
        // what was there before.
        read.SetFloat(PropertyNamed("_Before"), 0, 1.0f);
        LogCapture log;
        EXPECT_FALSE(read.InitFromSerialized(broken.data(), c.size));
        EXPECT_EQ(read.GetPropertyCount(), 0);
        EXPECT_EQ(read.GetValueBytes(), 0u);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST(ShaderPropertySheet, CopiesAndClearing)
{
    ShaderPropertySheet sheet;
    Fill(sheet);
    sheet.ComputeHash();
    sheet.SetTextureWithID(PropertyNamed("_Obj"), 77, 2, 0);
    // Copying by construction puts the new sheet under the memory label passed in, not the label
    // of the source.
    ShaderPropertySheet copy(kMemTempAlloc, sheet);
    EXPECT_EQ(copy.GetMemoryLabel().identifier, kMemTempAlloc.identifier);
    EXPECT_EQ(Flat(copy), Flat(sheet));
    // A copy has the same names at the same indices, so it shares the layout stamp and an index
    // remembered for one holds for the other.
    EXPECT_EQ(copy.GetLayoutStamp(), sheet.GetLayoutStamp());
    ASSERT_NE(copy.FindTextureBinding(PropertyNamed("_Obj")), nullptr);
    EXPECT_EQ(copy.FindTextureBinding(PropertyNamed("_Obj"))->textureID, 77u);
    ShaderPropertySheet assigned;
    assigned.SetFloat(PropertyNamed("_Gone"), 0, 3.0f);
    // CopyFrom replaces the contents and merges nothing: _Gone is no longer found afterwards.
    assigned.CopyFrom(sheet);
    EXPECT_EQ(Flat(assigned), Flat(sheet));
    EXPECT_EQ(assigned.FindFloatValueOffset(PropertyNamed("_Gone")), -1);

    const uint64_t stamp = assigned.GetLayoutStamp();
    assigned.Clear(true);
    EXPECT_EQ(assigned.GetPropertyCount(), 0);
    EXPECT_EQ(assigned.GetValueHash(), 0u);
    // The stamp must change on clearing, or an index remembered from before would be used on a
    // sheet that has no such property.
    EXPECT_NE(assigned.GetLayoutStamp(), stamp);
    EXPECT_EQ(assigned.FindVectorIndex(PropertyNamed("_V0")), -1);
    EXPECT_EQ(assigned.FindTextureBinding(PropertyNamed("_Obj")), nullptr);
    assigned.SetVector(PropertyNamed("_V0"), Vector4f(1, 1, 1, 1), 0);
    // Indices start again at 0 after a clear, so the sheet can be filled afresh.
    EXPECT_EQ(assigned.FindVectorIndex(PropertyNamed("_V0")), 0);
    assigned.Clear(false);
    EXPECT_EQ(assigned.GetSerializedSize(), 32u);
}

// A sheet another holder references is copied before a write; the other holder sees no change.
TEST(ShaderPropertySheet, CopyOnWriteUnderASecondReference)
{
    ShaderPropertySheet* held = nullptr;
    // With a null pointer MakePrivate makes a new sheet and stores it in held.
    ShaderPropertySheet& made = ShaderPropertySheet::MakePrivate(held, kMemShader);
    EXPECT_EQ(&made, held);
    held->SetFloat(PropertyNamed("_Shared"), 0, 1.0f);
    // A sheet with a single reference is already private, so the same one comes back and nothing
    // is copied.
    EXPECT_EQ(&ShaderPropertySheet::MakePrivate(held, kMemShader), held);

    ShaderPropertySheet* renderThread = held;
    // This second reference is what makes the next MakePrivate copy.
    renderThread->AddRef();
    ShaderPropertySheet& mine = ShaderPropertySheet::MakePrivate(held, kMemMaterial);
    EXPECT_NE(&mine, renderThread);
    // MakePrivate gives up held's reference to the old sheet, taking it from 2 to 1, and points
    // held at a copy with a count of 1.
    EXPECT_EQ(renderThread->GetRefCount(), 1);
    EXPECT_EQ(mine.GetRefCount(), 1);
    EXPECT_EQ(mine.GetMemoryLabel().identifier, kMemMaterial.identifier);
    mine.SetFloat(PropertyNamed("_Shared"), 0, 2.0f);
    float seen = 0;
    ASSERT_TRUE(renderThread->GetFloat(PropertyNamed("_Shared"), seen));
    EXPECT_EQ(seen, 1.0f);
    ASSERT_TRUE(mine.GetFloat(PropertyNamed("_Shared"), seen));
    EXPECT_EQ(seen, 2.0f);
    renderThread->Release();
    // held is the private copy by now, so these two calls release two different sheets, and mine
    // must not be used afterwards.
    held->Release();
}

TEST(ShaderPropertySheet, CopyVectorFromTakesTheStoredBytesAndTheMarks)
{
    ColorSpaceScope space(kLinearColorSpace);
    ShaderPropertySheet source;
    const int gamma = source.SetVector(PropertyNamed("_Tint"), Vector4f(0.5f, 0.5f, 0.5f, 1), 1);
    const int companion = source.SetVector(PropertyNamed("_MainTex_ST"), Vector4f(1, 1, 0, 0), 0);
    source.SetCompanionMark(companion);
    ShaderPropertySheet target;
    target.SetFloat(PropertyNamed("_Other"), 0, 1.0f);
    // The index passed in belongs to the source, the one returned to the target. They differ here:
    // _Tint is 0 in the source but 1 in the target, behind the float _Other.
    const int copiedGamma = target.CopyVectorFrom(source, gamma);
    const int copiedCompanion = target.CopyVectorFrom(source, companion);
    EXPECT_TRUE(target.IsGammaMarked(copiedGamma));
    EXPECT_FALSE(target.IsCompanionMarked(copiedGamma));
    EXPECT_TRUE(target.IsCompanionMarked(copiedCompanion));
    EXPECT_FALSE(target.IsGammaMarked(copiedCompanion));
    // The 16 stored bytes are copied as they are. Reading the vector and setting it again would
    // convert it twice and could change the last bits.
    EXPECT_EQ(memcmp(target.GetValuePtr(copiedGamma), source.GetValuePtr(gamma), 16), 0);
    EXPECT_NEAR(target.GetVector(copiedGamma).x, 0.5f, 1e-6f);
}

TEST(ShaderContext, TheGlobalContextLivesFromGraphicsStartToCleanup)
{
    const bool wasInitialized = IsEngineGraphicsInitialized();
    if (wasInitialized)
        CleanupEngineGraphics();
    // The test needs to start without a context, so the engine's graphics are shut down first if
    // they are running, and brought back at the end.
    DestroyGlobalShaderContext();
    EXPECT_EQ(FindGlobalShaderContext(), nullptr);
    ASSERT_TRUE(InitializeEngineGraphics());
    ShaderContext* context = FindGlobalShaderContext();
    ASSERT_NE(context, nullptr);
    // The global properties are the context's own sheet, not a separate one, so a reference to
    // them is good only while the context lives.
    EXPECT_EQ(&GetGlobalShaderProperties(), &context->m_Properties);
    EXPECT_TRUE(context->m_Keywords.IsEmpty());
    EXPECT_EQ(context->m_Properties.GetPropertyCount(), 0);
    GetGlobalShaderProperties().SetFloat(PropertyNamed("_GlobalValue"), 0, 4.0f);

    ShaderContext copy;
    // A keyword is enabled first so that CopyFrom has something to remove: the copy must end up
    // with the empty set of the source.
    copy.m_Keywords.Enable(3);
    copy.CopyFrom(*context);
    EXPECT_TRUE(copy.m_Keywords.IsEmpty());
    EXPECT_GE(copy.m_Properties.FindFloatValueOffset(PropertyNamed("_GlobalValue")), 0);

    ASSERT_TRUE(CleanupEngineGraphics());
    EXPECT_EQ(FindGlobalShaderContext(), nullptr);
    if (wasInitialized)
        InitializeEngineGraphics();
}

// Whoever remembers a sheet by its value stamp trusts that every way of changing a value changes
// the stamp, even to the value it held, and that reading never does.
TEST(ShaderPropertySheet, EveryWriteOfAValueGivesANewValueStampAndReadsKeepIt)
{
    struct Writer
    {
        const char* what;
        // Captureless lambdas convert to plain function pointers, so the table needs no other
        // storage. source is for the writers that copy from another sheet.
        void (*write)(ShaderPropertySheet&, const ShaderPropertySheet& source);
    };
    // Many rows write the value that Fill already put there, such as 1.5 to _F0, so a setter that
    // skipped equal values would fail. ClearTextureReferences is given 9, the ID bound to _T0, so
    // it has a binding to clear.
    const Writer writers[] = {
        {"SetFloat", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetFloat(PropertyNamed("_F0"), 0, 1.5f); }},
        {"SetFloat gamma", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetFloat(PropertyNamed("_F1"), ShaderPropertySheet::kFlagGammaSpace, -2.0f); }},
        {"SetVector", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetVector(PropertyNamed("_V0"), Vector4f(1, 2, 3, 4), 0); }},
        {"SetVectorComponent",
         [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetVectorComponent(PropertyNamed("_V0"), 1, Vector4f(0, 0, 0, 0), 0, 2.0f); }},
        {"SetMatrix", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetMatrix(PropertyNamed("_M0"), Matrix4x4f::identity, 0); }},
        {"SetBuffer", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetBuffer(PropertyNamed("_B0"), 0xABCD, 0); }},
        {"SetArray", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetArray(PropertyNamed("_F0"), kShaderPropFloat, nullptr, 1); }},
        {"SetFloatHinted", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetFloatHinted(PropertyNamed("_F0"), 1.5f, s.FindPropertyInRange(PropertyNamed("_F0"), kShaderPropFloat)); }},
        {"SetVectorHinted", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetVectorHinted(PropertyNamed("_V0"), Vector4f(1, 2, 3, 4), s.FindVectorIndex(PropertyNamed("_V0"))); }},
        {"CopyVectorFrom", [](ShaderPropertySheet& s, const ShaderPropertySheet& from) { s.CopyVectorFrom(from, from.FindVectorIndex(PropertyNamed("_V0"))); }},
        {"SetTextureWithID", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetTextureWithID(PropertyNamed("_T0"), 9, 2, 0); }},
        {"SetTextureRecord",
         [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetTextureRecord(PropertyNamed("_T0"), *s.FindTextureBinding(PropertyNamed("_T0"))); }},
        {"SetTextureScaleOffset",
         [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.SetTextureScaleOffset(TexturePropertyName(PropertyNamed("_T0")), Vector2f(1, 1), Vector2f(0, 0)); }},
        {"ClearTextureReferences", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.ClearTextureReferences(9); }},
        {"CopyFrom", [](ShaderPropertySheet& s, const ShaderPropertySheet& from) { s.CopyFrom(from); }},
        {"Clear", [](ShaderPropertySheet& s, const ShaderPropertySheet&) { s.Clear(true); }},
    };
    ShaderPropertySheet source;
    Fill(source);
    for (const Writer& writer : writers)
    {
        SCOPED_TRACE(writer.what);
        ShaderPropertySheet sheet;
        sheet.CopyFrom(source);
        // Unlike the layout stamp, the value stamp is not shared by a copy, although the contents
        // are equal.
        EXPECT_NE(sheet.GetValueStamp(), source.GetValueStamp());
        const uint64_t before = sheet.GetValueStamp();
        // Reads leave it.
        float value = 0.0f;
        (void)sheet.GetFloat(PropertyNamed("_F0"), value);
        (void)sheet.FindVector(PropertyNamed("_V0"));
        (void)Flat(sheet);
        (void)sheet.ComputeHash();
        // ComputeHash refreshes the stored hashes but counts as a read, because no value changes.
        EXPECT_EQ(sheet.GetValueStamp(), before);
        writer.write(sheet, source);
        EXPECT_NE(sheet.GetValueStamp(), before);
    }

    // A flat copy read back, and a copy made by construction, carry stamps of their own.
    const std::vector<uint32_t> flat = Flat(source);
    ShaderPropertySheet read;
    ASSERT_TRUE(read.InitFromSerialized(flat.data(), flat.size() * 4));
    ShaderPropertySheet copied(kMemShader, source);
    EXPECT_NE(read.GetValueStamp(), source.GetValueStamp());
    EXPECT_NE(copied.GetValueStamp(), source.GetValueStamp());
    EXPECT_NE(copied.GetValueStamp(), read.GetValueStamp());

    // The sheets that write their own bytes: a pending addition's value and a refresh.
    DynamicPropertySheet pending(kMemTempAlloc);
    uint64_t before = pending.GetValueStamp();
    pending.SetVector(PropertyNamed("_V0"), Vector4f(1, 2, 3, 4), 0);
    EXPECT_NE(pending.GetValueStamp(), before);
    BuiltinValueSheet copies(kMemTempAlloc);
    copies.AddVectors(0, 2);
    // The stamp is taken after AddVectors, so the comparison below measures Refresh alone.
    before = copies.GetValueStamp();
    const BuiltinShaderParamValues builtins;
    copies.Refresh(builtins);
    EXPECT_NE(copies.GetValueStamp(), before);
}

// Stamps come from per-thread blocks of the shared counter: writers on several threads, each
// past the end of its first block, never meet a stamp another write was given.
TEST(ShaderPropertySheet, ValueStampsOfWritesOnSeveralThreadsNeverRepeat)
{
    constexpr int kThreads = 4;
    constexpr int kWrites = 70000; // more than one block of stamps a thread
    // The name is looked up once here, and each thread gets its own copy of the result.
    const FastPropertyName name = PropertyNamed("_F0");
    // The outer vector has its full size before a thread starts and is not resized later, so the
    // references into it stay valid. Each thread fills only its own element and needs no lock.
    std::vector<std::vector<uint64_t>> stamps(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&stamps, name, t] {
            // Every thread writes a sheet of its own, so the source of the stamps is what the
            // threads share.
            ShaderPropertySheet sheet(kMemShader);
            std::vector<uint64_t>& seen = stamps[size_t(t)];
            seen.reserve(kWrites);
            for (int i = 0; i < kWrites; ++i)
            {
                // The first call adds the property and the others write in place; each must
                // produce a new stamp.
                sheet.SetFloat(name, 0, float(i));
                seen.push_back(sheet.GetValueStamp());
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    std::vector<uint64_t> all;
    for (const std::vector<uint64_t>& seen : stamps)
    {
        ASSERT_EQ(seen.size(), size_t(kWrites));
        all.insert(all.end(), seen.begin(), seen.end());
    }
    // Sorting brings equal stamps next to each other, so one pass over neighbours finds a repeat
    // within a thread or between threads among all 280,000.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}
