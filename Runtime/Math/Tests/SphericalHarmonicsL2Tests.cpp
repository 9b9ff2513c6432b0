/*
 * Checks how lighting coefficients are stored, added up and packed into seven shader vectors,
 * starting from a cleared set each time.
 */
#include <gtest/gtest.h>
#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace
{
SphericalHarmonicsL2 Cleared()
{
    SphericalHarmonicsL2 sh;
    sh.Clear();
    return sh;
}
}

TEST(SphericalHarmonicsL2, ClearedAndAmbientPacking)
{
    SphericalHarmonicsL2 sh = Cleared();
    Vector4f c[7];
    sh.GetShaderConstants(c);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[i], Vector4f(0, 0, 0, 0));
    // The last vector's w is 1 even when there is no light.
    EXPECT_EQ(c[6], Vector4f(0, 0, 0, 1));

    sh.AddAmbient(ColorRGBAf(1, 1, 1, 1));
    // Each color channel owns nine consecutive floats, so the constant terms sit at 0, 9 and 18.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.sh[i], (i == 0 || i == 9 || i == 18) ? 1.0f : 0.0f) << i;
    sh.GetShaderConstants(c);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c[i], Vector4f(0, 0, 0, 1));

    SphericalHarmonicsL2 twice = Cleared();
    twice.Add(sh);
    twice.AddWeighted(sh, 0.5f);
    EXPECT_EQ(twice.sh[9], 1.5f);
}

TEST(SphericalHarmonicsL2, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh = Cleared();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    const float scale = 2.956793f;
    for (int c = 0; c < 3; ++c)
    {
        // Each expected value is basis function times band weight times a common scale. With x = y
        // = 0 just the constant, z and z² terms (0, 2 and 6) remain.
        EXPECT_FLOAT_EQ(sh.GetCoefficient(c, 0), 0.2820948f * 0.2820948f * scale);
        EXPECT_FLOAT_EQ(sh.GetCoefficient(c, 2), 0.48860252f * 0.325735f * scale);
        EXPECT_FLOAT_EQ(sh.GetCoefficient(c, 6), 0.9461747f * (1.0f - 0.33333334f) * 0.0788479f * scale);
        for (int k : {1, 3, 4, 5, 7, 8})
            EXPECT_EQ(sh.GetCoefficient(c, k), 0.0f) << k;
    }
}
