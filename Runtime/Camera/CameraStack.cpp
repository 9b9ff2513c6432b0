/*
 * Captures where a camera draws as a comparable key, and turns the quality level, graphics tier
 * and device capabilities into the sample count and colour format of an intermediate target. Fill
 * takes the snapshot and Equals decides whether two snapshots name the same place. The remaining
 * functions read the global settings on each call and cache nothing, so a changed setting shows at
 * the next call. Where settings are missing they answer with one sample, no HDR or an LDR format.
 */
#include "Runtime/Camera/CameraStack.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderingPath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// The graphics formats the camera target formats are chosen from: half-float RGBA, the packed
// float RGB and the packed 10-bit RGBA.
constexpr int32_t kGraphicsFormatHalfRGBA = 48;
constexpr int32_t kGraphicsFormatPackedFloatRGB = 74;
constexpr int32_t kGraphicsFormatPacked10BitRGBA = 75;
constexpr int kRenderTargetUsage = 3;

bool Renders(int32_t graphicsFormat)
{
    return GraphicsCaps::Instance().IsFormatSupported(graphicsFormat, kRenderTargetUsage);
}

const TierGraphicsSettings* CurrentTier()
{
    // The result points into the settings object, so callers use it at once and do not keep it.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? &settings->GetTierSettings(GraphicsCaps::Instance().graphicsTier) : nullptr;
}
}

void CameraTargetKey::Fill(const Camera& camera)
{
    viewport = camera.GetNormalizedViewportRect();
    targetTexture = camera.GetTargetTexture();
    // With no device the back buffer is null and each buffer that is set counts. With a device,
    // three set buffers of which one is the back buffer give a count of 2.
    RenderSurfaceBase* backBuffer = IsGfxDevice() ? GetGfxDevice().GetBackBufferColorSurface() : nullptr;
    nonBackBufferColorCount = 0;
    for (int i = 0; i < kMaxColorBuffers; ++i)
    {
        colorBuffers[i] = camera.GetTargetColorBuffer(i);
        if (colorBuffers[i] != nullptr && colorBuffers[i] != backBuffer)
            ++nonBackBufferColorCount;
    }
    depthBuffer = camera.GetTargetDepthBuffer();
    stereo = camera.GetStereoEnabled();
    singlePassStereo = stereo ? camera.GetSinglePassStereo() : 0;
}

bool CameraTargetKey::Equals(const CameraTargetKey& other) const
{
    if (stereo != other.stereo || viewport.x != other.viewport.x || viewport.y != other.viewport.y || viewport.width != other.viewport.width ||
        viewport.height != other.viewport.height || targetTexture != other.targetTexture)
        return false;
    // Slots are compared by position, so the same surface in slot 0 of one key and slot 1 of the
    // other makes them differ.
    return std::equal(colorBuffers, colorBuffers + kMaxColorBuffers, other.colorBuffers) && depthBuffer == other.depthBuffer;
}

int GetQualityMSAASampleCount()
{
    if (!GraphicsCaps::Instance().hasMultiSample)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
    // A level of 0, or no quality settings, becomes 1, so callers can test for more than one
    // sample; 16 becomes 8.
    return std::clamp(samples, 1, 8);
}

bool GetTierUsesHDR()
{
    const TierGraphicsSettings* tier = CurrentTier();
    return tier != nullptr && tier->useHDR;
}

bool IsDeferredRenderingPath(int32_t path)
{
    return path == kRenderingPathDeferredLighting || path == kRenderingPathDeferredShading;
}

int GetCameraTargetColorFormat(bool hdr, bool deferred, bool useDefaultForLDR)
{
    const TierGraphicsSettings* tier = CurrentTier();
    const bool gles2 = IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererOpenGLES20;
    // HDR needs both the tier and the camera, and deferred rendering on OpenGL ES 2.0 always takes
    // the LDR path.
    if (tier != nullptr && tier->useHDR && hdr && !(gles2 && deferred))
    {
        if (tier->hdrMode == 1 && Renders(kGraphicsFormatHalfRGBA))
            return 2;
        // The values tested are graphics formats, while those returned are render-texture formats.
        // If mode 2 cannot render format 74, the test below tries 48 and returns 2; if that fails
        // too, the LDR choice applies.
        if (tier->hdrMode == 2 && Renders(kGraphicsFormatPackedFloatRGB))
            return 22;
        if (Renders(kGraphicsFormatHalfRGBA))
            return 2;
    }
    if (!useDefaultForLDR && Renders(kGraphicsFormatPacked10BitRGBA))
        return 8;
    // A VR device's eye-texture format would come next; no VR device exists on this platform.
    return kRTFormatDefault;
}
