/*
 * Checks how seven spherical harmonics vectors are read from a property sheet, with defaults
 * standing in for a null sheet or for properties it does not hold.
 */
#include <gtest/gtest.h>
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SphericalHarmonicsConstants.h"

TEST(SphericalHarmonicsL2, ConstantsFromPropertySheet)
{
    Vector4f c[7];
    GetSHConstantsFromPropertySheet(c, nullptr);
    EXPECT_EQ(c[0], Vector4f(0, 0, 0, 0));
    EXPECT_EQ(c[6], Vector4f(0, 0, 0, 1));

    ShaderPropertySheet sheet;
    sheet.SetVector(FastPropertyName(5), Vector4f(9, 9, 9, 9), 0);
    sheet.SetVector(MakeBuiltinVectorName(66), Vector4f(8, 8, 8, 8), 0);
    GetSHConstantsFromPropertySheet(c, &sheet);
    // Stops before c[6], whose default is (0, 0, 0, 1) and not zero.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[i], Vector4f(0, 0, 0, 0));

    sheet.SetVector(MakeBuiltinVectorName(kShaderVecSHBg), Vector4f(1, 2, 3, 4), 0);
    sheet.SetVector(MakeBuiltinVectorName(kShaderVecSHC), Vector4f(5, 6, 7, 8), 0);
    GetSHConstantsFromPropertySheet(c, &sheet);
    EXPECT_EQ(c[4], Vector4f(1, 2, 3, 4));
    EXPECT_EQ(c[6], Vector4f(5, 6, 7, 8));
    // An entry the sheet lacks stays zero even when its neighbour c[4] is set.
    EXPECT_EQ(c[3], Vector4f(0, 0, 0, 0));
}
