#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// 5^2.2 and 2^2.2 (one unit in the last place above the nearest float) as the shaders expect them.
constexpr float kDoubleLDRDecodeLinear = 4.5947938f;
constexpr float kRGBMDecodeLinear = 34.493244f;
constexpr float kGammaExponent = 2.2f;

// The same sRGB curve the property sheets store gamma-marked values with.
float GammaToLinearValue(float s)
{
    return ShaderPropertySheet::GammaToLinear(s);
}

bool IsRGBMMode(int usageMode)
{
    return usageMode == 2 || usageMode == 5 || usageMode == 9;
}

bool IsDoubleLDRMode(int usageMode)
{
    return usageMode == 1 || usageMode == 7;
}

constexpr int kNormalMapMode = 4;
}

Vector4f TextureDecodeVector(int usageMode, int colorSpace)
{
    const bool linear = colorSpace == 1;
    if (IsRGBMMode(usageMode))
        return linear ? Vector4f(kRGBMDecodeLinear, kGammaExponent, 0.0f, 1.0f) : Vector4f(5.0f, 1.0f, 0.0f, 1.0f);
    if (IsDoubleLDRMode(usageMode))
        return Vector4f(linear ? kDoubleLDRDecodeLinear : 2.0f, 1.0f, 0.0f, 0.0f);
    if (usageMode == kNormalMapMode)
        return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

Vector4f TextureDecodeVectorWithIntensity(int usageMode, int colorSpace, int valueColorSpace, float v)
{
    const bool linear = colorSpace == 1;
    const float f = valueColorSpace == 1 ? GammaToLinearValue(v) : v;
    if (usageMode == 0)
        return Vector4f(f, 1.0f, 0.0f, 0.0f);
    if (IsDoubleLDRMode(usageMode))
        return Vector4f(linear ? GammaToLinearValue(2.0f * v) : 2.0f * v, 1.0f, 0.0f, 0.0f);
    if (IsRGBMMode(usageMode))
        return linear ? Vector4f(GammaToLinearValue(v) * kRGBMDecodeLinear, kGammaExponent, 0.0f, 1.0f) : Vector4f(5.0f * f, 1.0f, 0.0f, 1.0f);
    return TextureDecodeVector(usageMode, colorSpace);
}
