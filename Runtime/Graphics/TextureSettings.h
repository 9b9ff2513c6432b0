#pragma once
#include <cstdint>
#include <type_traits>

class GfxDevice;
class SafeReadTransfer;

// The sampler settings a texture stores: filter (0 point, 1 bilinear, 2 trilinear), anisotropy
// (0 off), mip bias and the three wraps (0 repeat, 1 clamp, 2 mirror, 3 mirror once). Stored
// as version 2; a version 1 record's one "m_WrapMode" is read into all three wraps. Any values
// load; CheckConsistency brings filter and wraps into range.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1;
    int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    int32_t m_WrapU = 0;
    int32_t m_WrapV = 0;
    int32_t m_WrapW = 0;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    void Reset() { *this = GLTextureSettings(); }
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            if (transfer.IsStoredVersionAtMost(1))
            {
                int32_t wrapMode = m_WrapU;
                transfer.Transfer(wrapMode, "m_WrapMode");
                m_WrapU = m_WrapV = m_WrapW = wrapMode;
                return;
            }
        }
        transfer.Transfer(m_WrapU, "m_WrapU");
        transfer.Transfer(m_WrapV, "m_WrapV");
        transfer.Transfer(m_WrapW, "m_WrapW");
    }
};

// Sends the settings to the device as the device can take them: wraps clamped to 0-3, clamp on
// every axis for a non-power-of-two 2D texture where NPOT support is restricted, mirror once
// replaced by mirror (warned once a call) where it is missing, trilinear without mips sampled
// bilinear, and the anisotropy within the global limits (1 when off or point filtered, never
// below 1). Main thread.
void ApplyTextureSettings(const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMips, int colorSpace,
                          int shadowSamplingMode, bool npot);
void ApplyTextureSettings(GfxDevice& device, const GLTextureSettings& settings, uint32_t textureID, int dimension, bool hasMips,
                          int colorSpace, int shadowSamplingMode, bool npot);

// Sets the stored filter to point when the first format the device samples on the texture
// format's fallback chain cannot be filtered.
void ApplyTextureFormatFilterFallback(GLTextureSettings& settings, int32_t textureFormat);
// The same for a render-texture format, with the render-target fallback chain.
void ApplyRenderTextureFormatFilterFallback(GLTextureSettings& settings, int32_t renderTextureFormat);

// The process-wide anisotropic filtering: mode 0 off, 1 per texture, 2 forced (at least 9), and the
// limits ApplyTextureSettings uses. SetAnisoLimits keeps any values and logs those outside 1-16;
// SetGlobalAnisotropicFiltering sets the mode's limits and re-applies every texture's settings
// when the mode changes (or when forced).
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int& minimum, int& maximum);
void SetGlobalAnisotropicFiltering(int mode, bool force = false);
int GetGlobalAnisotropicFiltering();
