/*
 * Ties the built-in shader parameter tables together: a name finds an index, an index gives back a
 * name, and the property id packs that index with its kind. The indices are written out as
 * literals, so moving a table entry they cover fails here. The last test covers the values a fresh
 * parameter block starts with.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/FastPropertyName.h"

TEST(BuiltinShaderParams, NamesAliasesAndArraysFindTheirIndices)
{
    struct Case
    {
        const char* name;
        bool (*find)(const char*, int&);
        int index;
    };
    // Array elements sit at base plus suffix, so _World2Shadow2 is 6 + 2 = 8, and an array name
    // without a suffix means element 0.
    const Case cases[] = {
        {"zelko_LightColor", &FindBuiltinVector, 0},
        {"zelko_LightColor0", &FindBuiltinVector, 0},
        {"glstate_light2_position", &FindBuiltinVector, 10},
        {"glstate_light3_spotDirection", &FindBuiltinVector, 19},
        {"glstate_light1_attenuation", &FindBuiltinVector, 25},
        {"zelko_ProbesOcclusion", &FindBuiltinVector, 47},
        {"zelko_SHC", &FindBuiltinVector, 73},
        {"zelko_CameraWorldClipPlanes5", &FindBuiltinVector, 94},
        {"zelko_HalfStereoSeparation", &FindBuiltinVector, 119},
        {"_World2Shadow2", &FindBuiltinMatrix, 8},
        {"zelko_WorldToShadow", &FindBuiltinMatrix, 6},
        {"_LightMatrix0", &FindBuiltinMatrix, 15},
        {"zelko_MatrixPreviousMI", &FindBuiltinMatrix, 20},
        {"_Object2World", &FindBuiltinPerDrawMatrix, 0},
        {"zelko_MatrixVP", &FindBuiltinPerDrawMatrix, 5},
        {"greyscaleRamp", &FindBuiltinTexture, 6},
        {"zelko_ProbeVolumeSH", &FindBuiltinTexture, 22},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        EXPECT_TRUE(c.find(c.name, index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_EQ(GetBuiltinVectorCount(0), 8);
    EXPECT_EQ(GetBuiltinVectorCount(89), 6);
    // Index 1 lies inside the array that starts at 0 and counts as single; the length is reported
    // at the array's first index.
    EXPECT_EQ(GetBuiltinVectorCount(1), 1);
    EXPECT_EQ(GetBuiltinMatrixCount(6), 4);

    int index = -1;
    for (auto find : {&FindBuiltinPerDrawMatrix, &FindBuiltinVector, &FindBuiltinMatrix, &FindBuiltinTexture})
        EXPECT_FALSE(find("_MainTex", index));
    // The array at 0 holds 8 elements, so suffix 8 must fail instead of running on into index 8,
    // which belongs to another array.
    EXPECT_FALSE(FindBuiltinVector("zelko_LightColor8", index));
}

TEST(BuiltinShaderParams, NamesByIndexAndThePropertyIDsCarryTheKind)
{
    EXPECT_STREQ(GetBuiltinVectorName(120), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(15), "zelko_LightPosition7");
    EXPECT_STREQ(GetBuiltinMatrixName(9), "zelko_WorldToShadow3");
    EXPECT_STREQ(GetBuiltinMatrixName(21), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(23), "<noninit>");
    EXPECT_STREQ(GetBuiltinPerDrawMatrixName(6), "<noninit>");

    // The top two bits hold the kind and the low bits the index: 0x4000002f is vector 47. Matrix
    // and texture ids are negative as int32_t, hence the casts below.
    EXPECT_EQ(FastPropertyName::Make("zelko_ProbesOcclusion"), 0x4000002f);
    EXPECT_EQ(uint32_t(FastPropertyName::Make("_World2Shadow1")), 0x80000007u);
    EXPECT_EQ(uint32_t(FastPropertyName::Make("bump")), 0xC0000007u);
    EXPECT_STREQ(FastPropertyName::GetName(FastPropertyName::Make("zelko_SHAr")), "zelko_SHAr");
    EXPECT_STREQ(FastPropertyName::GetName(int32_t(0xC0000007u)), "bump");
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
}

TEST(BuiltinShaderParams, ValuesStartAtTheirDefaults)
{
    BuiltinShaderParamValues values;
    EXPECT_EQ(values.dirty, 0);
    // Indices 8 and 15 are the two ends of the light positions; 16, just past them, shows that the
    // default of 1 stops there.
    EXPECT_EQ(values.vectors[8].x, 1.0f);
    EXPECT_EQ(values.vectors[15].x, 1.0f);
    EXPECT_EQ(values.vectors[16].x, 0.0f);
    EXPECT_EQ(values.matrices[3][0], 0.0f);
    EXPECT_EQ(values.textures[22].words[0], 1);
    EXPECT_EQ(values.textures[22].words[3], -1);
    EXPECT_EQ(values.textures[0].textureID, 0u);
}
