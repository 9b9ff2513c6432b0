/*
 * Turns the shared values of one light into what shaders and lighting passes consume: a plain
 * record, a texture matrix, a keyword bit and a few scalar tests. The functions hold no state and
 * read the light only through SharedLightValues. They mostly branch on m_Type, where 0 is spot, 1
 * directional, 2 point and 3 area, so a new type needs a case in several of them.
 */
#include "Runtime/Camera/LightShaderData.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordSet.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <cmath>

void FillLightShaderData(const SharedLightValues& light, LightShaderData& out)
{
    FillLightShaderData(light, GetActiveColorSpace(), out);
}

void FillLightShaderData(const SharedLightValues& light, int activeColorSpace, LightShaderData& out)
{
    ColorRGBAf color = light.finalColor;
    // Colour space 0 is gamma: the three colour channels are converted one by one, and alpha
    // passes through as it is.
    if (activeColorSpace == 0)
        color = ColorRGBAf(ShaderPropertySheet::LinearToGamma(color.r), ShaderPropertySheet::LinearToGamma(color.g),
                           ShaderPropertySheet::LinearToGamma(color.b), color.a);
    out.color = color;
    out.type = light.m_Type;
    const Vector3f position = light.localToWorld.GetPosition();
    const Vector3f forward = light.localToWorld.GetAxisZ();
    switch (light.m_Type)
    {
    case 0:
        out.position = Vector4f(position.x, position.y, position.z, 1.0f);
        out.direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        out.range = light.m_Range;
        // Needs a non-zero range. Range 10 gives 25 / 100 = 0.25, the factor by which a squared
        // distance is multiplied in the falloff of ComputeLightAttenuation4.
        out.attenuation = 25.0f / (light.m_Range * light.m_Range);
        out.spotAngle = light.m_SpotAngle;
        break;
    case 1:
        out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        out.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.range = light.m_Range;
        out.attenuation = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case 2:
        out.position = Vector4f(position.x, position.y, position.z, 1.0f);
        out.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.range = light.m_Range;
        out.attenuation = 25.0f / (light.m_Range * light.m_Range);
        out.spotAngle = -1.0f;
        break;
    // Position, direction, attenuation and spot angle keep what the caller's record already held.
    case 3:
        out.range = light.areaRange;
        break;
    default:
        out.range = light.m_Range;
        ErrorStringObject("Unsupported light type", light.lightInstanceID);
        break;
    }
}

bool ComputeLightTextureMatrix(const SharedLightValues& light, Matrix4x4f& out)
{
    const Matrix4x4f& worldToLight = light.worldToLocal;
    Matrix4x4f scale;
    switch (light.m_Type)
    {
    case 2:
    {
        // A world point at the light's range ends up at length 1 from the origin: with range 10, a
        // distance of 5 becomes 0.5.
        const float inverse = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(inverse, inverse, inverse));
        MultiplyMatrices4x4(scale, worldToLight, out);
        return true;
    }
    case 1:
    {
        if (!LightHasCookie(light))
            return false;
        const float inverse = 1.0f / light.m_CookieSize;
        Matrix4x4f translate;
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // Scaling comes before the offset, so the light's axis lands in the middle of the cookie.
        // With cookie size 10, light-space x = -5, 0 and 5 become 0, 0.5 and 1; z is flattened to
        // 0.
        scale.SetScale(Vector3f(inverse, inverse, 0.0f));
        Matrix4x4f translateScale;
        MultiplyMatrices4x4(translate, scale, translateScale);
        MultiplyMatrices4x4(translateScale, worldToLight, out);
        return true;
    }
    case 0:
    {
        const float inverse = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(inverse, inverse, inverse));
        Matrix4x4f projection = Matrix4x4f::identity;
        // Makes w grow with depth, so that after the divide x becomes x * cotangent / (2z). The
        // range cancels out there, and x = z / cotangent lands at 0.5.
        projection.Get(3, 2) = 2.0f / light.spotCotangent;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f projectionScale;
        MultiplyMatrices4x4(projection, scale, projectionScale);
        MultiplyMatrices4x4(projectionScale, worldToLight, out);
        return true;
    }
    default:
        return false;
    }
}

int GetLightKeyword(const SharedLightValues& light)
{
    const bool cookie = LightHasCookie(light);
    switch (light.m_Type)
    {
    case 0:
        return kLightKeywordSpot;
    case 1:
        return cookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
    case 2:
        return cookie ? kLightKeywordPointCookie : kLightKeywordPoint;
    default:
        return -1;
    }
}

void SetLightKeywords(const SharedLightValues& light, ShaderKeywordSet& keywords)
{
    // Relies on the five light bits being consecutive, 0 to 4; the vertex-light bit 21 lies
    // outside and is left alone. Clearing first keeps a reused set from holding two light types,
    // and a type without a keyword ends with none.
    for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
    const int keyword = GetLightKeyword(light);
    if (keyword >= 0)
        keywords.Enable(keyword);
}

void ComputeLightAttenuation4(const float squaredDistances[4], const float squaredRanges[4], float out[4])
{
    // Gives 1 at the light, 1 / 7.25 = 0.138 at half the range and 1 / 26 = 0.038 at the range
    // itself, so the curve does not reach zero there.
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (25.0f * squaredDistances[i] / squaredRanges[i] + 1.0f);
}

float GetRenderModeImportanceBias(int32_t renderMode)
{
    return renderMode == 1 ? 1000.0f : (renderMode == 2 ? -1000.0f : 0.0f);
}

bool LightHasReach(const SharedLightValues& light)
{
    if (light.m_Type == 2)
        return light.m_Range >= 1e-8f;
    if (light.m_Type == 0)
        return light.m_Range >= 0.001f && light.m_SpotAngle >= 0.001f;
    // Directional and area lights pass whatever their range is.
    return true;
}

int32_t GetLightmapState(const SharedLightValues& light)
{
    if (light.m_Type == 3)
        return 2;
    const LightBakingOutput& baking = light.m_BakingOutput;
    if (baking.isBaked != 0 && baking.lightmapBakeMode.lightmapBakeType == 2)
        return 2;
    // A baked mixed light with another mixed mode falls through to 0.
    if (baking.isBaked != 0 && baking.lightmapBakeMode.lightmapBakeType == 1 && baking.lightmapBakeMode.mixedLightingMode == 1)
        return 1;
    return 0;
}

float GetLightBrightness(const SharedLightValues& light)
{
    // The weights add up to 1, so a white light's brightness is its intensity; pure green at
    // intensity 2 gives 1.18.
    return light.m_Intensity * (0.3f * light.m_Color.r + 0.59f * light.m_Color.g + 0.11f * light.m_Color.b);
}

bool LightHasCookie(const SharedLightValues& light)
{
    // Looks at the reference only and does not resolve it to a texture.
    return light.m_Cookie.GetInstanceID() != 0;
}
