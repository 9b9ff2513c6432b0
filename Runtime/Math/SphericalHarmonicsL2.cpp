/*
 * Gathers light into nine coefficients per colour channel and repacks them as seven shader
 * vectors. The adding methods work in place on sh, which has no initial value, so Clear or a full
 * assignment has to come first. Basis and convolution factors are multiplied in when a light is
 * added, so stored sets can be summed or weighted directly.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"

namespace
{
// Basis constants times the band factors 1, 2/3 and 1/4, with the basis signs.
const float kConvolution[SphericalHarmonicsL2::kCoeffCount] = {
    0.2820948f, -0.325735f, 0.325735f, -0.325735f, 0.2731371f, -0.2731371f, 0.0788479f, -0.2731371f, 0.1365685f};

// 16π/17: the light's colour scale.
const float kDirectionalLightScale = 2.956793f;
}

void SphericalHarmonicsL2::Clear()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Coefficient 0 is stored as the finished constant term, so the colour needs no basis factor;
// alpha is ignored.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    for (int c = 0; c < kChannelCount; ++c)
        GetCoefficient(c, 0) += color[c];
}

// White light along +z adds c0 = 0.2353, c2 = 0.4706 and c6 = 0.1471; evaluated along +z, c0 + c2
// + 2·c6 gives back 1.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, const ColorRGBAf& color)
{
    const float basis[kCoeffCount] = {
        0.2820948f,
        -0.48860252f * d.y,
        0.48860252f * d.z,
        -0.48860252f * d.x,
        1.0925485f * d.x * d.y,
        -1.0925485f * d.y * d.z,
        0.9461747f * (d.z * d.z - 0.33333334f),
        -1.0925485f * d.x * d.z,
        0.54627424f * (d.x * d.x - d.y * d.y)};
    for (int c = 0; c < kChannelCount; ++c)
    {
        const float s = color[c] * kDirectionalLightScale;
        for (int k = 0; k < kCoeffCount; ++k)
            GetCoefficient(c, k) += basis[k] * kConvolution[k] * s;
    }
}

void SphericalHarmonicsL2::GetShaderConstants(Vector4f out[kShaderConstantCount]) const
{
    for (int c = 0; c < kChannelCount; ++c)
    {
        // Coefficient 6 stands for c6·(3z² − 1): the −c6 joins the constant in w and 3·c6 becomes
        // the factor of z².
        out[c] = Vector4f(GetCoefficient(c, 3), GetCoefficient(c, 1), GetCoefficient(c, 2), GetCoefficient(c, 0) - GetCoefficient(c, 6));
        out[3 + c] = Vector4f(GetCoefficient(c, 4), GetCoefficient(c, 5), 3.0f * GetCoefficient(c, 6), GetCoefficient(c, 7));
    }
    out[6] = Vector4f(GetCoefficient(0, 8), GetCoefficient(1, 8), GetCoefficient(2, 8), 1.0f);
}

const Vector4f* DefaultLightProbeCoefficients()
{
    static const Vector4f kDefault[SphericalHarmonicsL2::kShaderConstantCount] = {
        Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0),
        Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1)};
    return kDefault;
}
