/*
 * Turns a texture's stored sampler settings into the parameters a device receives, and holds the
 * process-wide anisotropy state that goes into them. On the way to the device the stored settings
 * are only read and substitutions go into local values, so a texture keeps what it was given.
 * CheckConsistency and the two filter fallbacks instead rewrite the stored fields, so they must
 * run before the settings are applied to have an effect. A change of the global mode replaces the
 * shared limits first and then re-applies the textures, whose levels are worked out from those
 * limits.
 */
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/DynamicArray.h"
#include <algorithm>

namespace
{
constexpr int kForcedMinimumAniso = 9;
constexpr int kMaximumAniso = 16;

struct AnisoState
{
    int mode = 1;
    int minimum = 1;
    int maximum = kMaximumAniso;
};
AnisoState s_Aniso;

// The minimum is tested first and returned without the cap; the maximum trims only the other
// levels. With the limits 9 and 16 of mode 2, a stored 4 gives 9, 12 stays 12 and 20 gives 16.
int EffectiveAniso(const GLTextureSettings& settings)
{
    // These two cases leave before the limits are read, so even the forced mode does not raise
    // them.
    if (settings.m_Aniso == 0 || settings.m_FilterMode == 0)
        return 1;
    const int aniso = settings.m_Aniso < s_Aniso.minimum ? s_Aniso.minimum : std::min(settings.m_Aniso, s_Aniso.maximum);
    // Limits below 1 and negative stored levels are kept as they came, but no device takes them.
    return aniso < 1 ? 1 : aniso;
}

void FallBackToPointWhenUnfilterable(GLTextureSettings& settings, int32_t graphicsFormat, int fallbackUsage)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const int32_t sampled = caps.FindSupportedFallbackFormat(graphicsFormat, fallbackUsage);
    // The question is put to the format found on the fallback chain, not to the one asked for,
    // because that is the one sampled.
    if (!caps.IsFormatSupported(sampled, 1))
        settings.m_FilterMode = 0;
}
}

void GLTextureSettings::CheckConsistency()
{
    // Anisotropy and mip bias are left as loaded; the anisotropy is limited when it is applied.
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapU = std::clamp(m_WrapU, 0, 3);
    m_WrapV = std::clamp(m_WrapV, 0, 3);
    m_WrapW = std::clamp(m_WrapW, 0, 3);
}

void ApplyTextureSettings(GfxDevice& device, const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMips,
                          int colorSpace, int shadowSamplingMode, bool npot)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    int wraps[3] = {std::clamp(settings.m_WrapU, 0, 3), std::clamp(settings.m_WrapV, 0, 3), std::clamp(settings.m_WrapW, 0, 3)};
    // Comes before the mirror-once test, so a texture forced to clamp here cannot cause the
    // warning below.
    if (npot && dimension == kTexDim2D && caps.npotSupport < 2)
        wraps[0] = wraps[1] = wraps[2] = 1;
    if (!caps.hasMirrorOnceWrap && (wraps[0] == 3 || wraps[1] == 3 || wraps[2] == 3))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, check "
                      "SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        for (int& wrap : wraps)
            wrap = wrap == 3 ? 2 : wrap;
    }
    GfxTextureParams params;
    params.dimension = dimension;
    params.filterMode = settings.m_FilterMode == 2 && !hasMips ? 1 : settings.m_FilterMode;
    params.wrapU = wraps[0];
    params.wrapV = wraps[1];
    params.wrapW = wraps[2];
    params.anisoLevel = EffectiveAniso(settings);
    params.mipBias = settings.m_MipBias;
    params.hasMips = hasMips ? 1 : 0;
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowSamplingMode;
    device.SetTextureParams(TextureID(textureID), params);
}

void ApplyTextureSettings(const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMips, int colorSpace,
                          int shadowSamplingMode, bool npot)
{
    if (IsGfxDevice())
        ApplyTextureSettings(GetGfxDevice(), settings, textureID, dimension, hasMips, colorSpace, shadowSamplingMode, npot);
}

void ApplyTextureFormatFilterFallback(GLTextureSettings& settings, int32_t textureFormat)
{
    FallBackToPointWhenUnfilterable(settings, GetGraphicsFormatForTextureFormat(textureFormat, false), 0);
}

void ApplyRenderTextureFormatFilterFallback(GLTextureSettings& settings, int32_t renderTextureFormat)
{
    FallBackToPointWhenUnfilterable(settings, GetGraphicsFormatForRenderTextureFormat(renderTextureFormat, false), 3);
}

void SetAnisoLimits(int minimum, int maximum)
{
    // Stored before the checks: the messages report a value but do not reject it.
    s_Aniso.minimum = minimum;
    s_Aniso.maximum = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > kMaximumAniso)
        ErrorString("gUserMaxAniso > 16");
}

void GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_Aniso.minimum;
    maximum = s_Aniso.maximum;
}

int GetGlobalAnisotropicFiltering()
{
    return s_Aniso.mode;
}

void SetGlobalAnisotropicFiltering(int mode, bool force)
{
    // An unforced call with the current mode also keeps limits set through SetAnisoLimits since; a
    // forced one restores the mode's own.
    if (mode == s_Aniso.mode && !force)
        return;
    s_Aniso.mode = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(kForcedMinimumAniso, kMaximumAniso);
    else
        SetAnisoLimits(1, kMaximumAniso);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetTypeStatic(), textures, false);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySamplerSettings();
}
