#pragma once
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"


// Order-2 spherical-harmonic lighting: nine coefficients for each of red, green and blue,
// coefficient k of channel c at index c·9 + k; contributions are stored pre-multiplied by their
// basis and convolution constants. A plain value: any thread.
struct SphericalHarmonicsL2
{
    enum
    {
        kCoeffCount = 9,
        kChannelCount = 3,
        kFloatCount = kCoeffCount * kChannelCount,
        kShaderConstantCount = 7
    };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int k) { return sh[channel * kCoeffCount + k]; }
    float GetCoefficient(int channel, int k) const { return sh[channel * kCoeffCount + k]; }

    void Clear();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddAmbient(const ColorRGBAf& color);
    // direction of unit length.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
    // "zelko_SHAr", "zelko_SHAg", "zelko_SHAb", "zelko_SHBr", "zelko_SHBg", "zelko_SHBb", "zelko_SHC".
    void GetShaderConstants(Vector4f out[kShaderConstantCount]) const;
};

// The seven shader constants ("zelko_SHAr" to "zelko_SHC") of a draw without light-probe data:
// all zero except the w of the last, which is 1.
const Vector4f* DefaultLightProbeCoefficients();
