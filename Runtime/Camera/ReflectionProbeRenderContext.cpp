/*
 * Captures one probe, or the default environment, through a camera it is handed, and filters the
 * result's mips. RenderReflectionProbeFaces picks the path: a flat probe becomes one orthographic
 * render, a cube probe or a null probe a cubemap render of the masked faces. The camera is
 * configured first, then rendered, while scope objects keep the running-capture count raised and
 * the quality level's shadow distance replaced. FilterReflectionProbeMips is a separate later step
 * over the same context, so faces can be captured over several calls before it.
 */
#include "Runtime/Camera/ReflectionProbeRenderContext.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapFilters.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A count and not a flag, so a capture that starts inside another one leaves it above 0 when it
// ends. Atomic, so a reader on another thread gets a whole value.
std::atomic<int> s_CapturesInProgress{0};

// The count of running captures for the scope's life, early returns included.
struct CaptureInProgressScope
{
    CaptureInProgressScope() { ++s_CapturesInProgress; }
    ~CaptureInProgressScope() { --s_CapturesInProgress; }
    // A copy would lower the count a second time when it is destroyed.
    CaptureInProgressScope(const CaptureInProgressScope&) = delete;
    CaptureInProgressScope& operator=(const CaptureInProgressScope&) = delete;
};

// The quality level's shadow distance is the probe's while the scope lives.
struct ProbeShadowDistanceScope
{
    QualitySettings* settings = GetQualitySettingsPtr();
    // Member initialisers run in declaration order and before the constructor body: settings has
    // to be declared first, and the old distance is read here before the body overwrites it.
    float saved = settings != nullptr ? settings->GetCurrentShadowDistance() : 0.0f;
    explicit ProbeShadowDistanceScope(float distance)
    {
        if (settings != nullptr)
            settings->SetCurrentShadowDistance(distance);
    }
    ~ProbeShadowDistanceScope()
    {
        if (settings != nullptr)
            settings->SetCurrentShadowDistance(saved);
    }
    ProbeShadowDistanceScope(const ProbeShadowDistanceScope&) = delete;
    ProbeShadowDistanceScope& operator=(const ProbeShadowDistanceScope&) = delete;
};

bool IsHDRCaptureFormat(int format)
{
    switch (format)
    {
    case 2: case 11: case 12: case 13: case 14: case 15: case 22:
        return true;
    default:
        return false;
    }
}

// The clear colour goes through 8 bits per channel, opaque, as the capture's clear stores it.
ColorRGBAf QuantizedBackground(const ColorRGBAf& color)
{
    // Clamped before rounding, so values above 1 give 255 and not an overflow: 0.5 becomes
    // int(127.5 + 0.5) = 128 and comes back as 128/255, about 0.502.
    auto channel = [](float value) { return float(int(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

// What every probe capture takes from the probe.
void TakeProbeCaptureSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetBackgroundColor(QuantizedBackground(probe.GetBackgroundColor()));
    camera.SetNear(probe.GetNearClip());
    camera.SetFar(probe.GetFarClip());
    camera.SetClearFlags(int32_t(probe.GetClearFlags()));
    camera.SetCullingMask(probe.GetCullingMask());
}

Transform* CameraTransform(Camera& camera)
{
    GameObject* owner = camera.GetGameObjectPtr();
    return owner != nullptr ? owner->GetTransformPtr() : nullptr;
}

Transform* ProbeTransform(const ReflectionProbe& probe)
{
    GameObject* owner = probe.GetGameObjectPtr();
    return owner != nullptr ? owner->GetTransformPtr() : nullptr;
}

void RenderFlatProbe(Camera& camera, ReflectionProbeRenderContext& context, const ReflectionProbe& probe, bool useOcclusionCulling)
{
    Transform* probeTransform = ProbeTransform(probe);
    Transform* cameraTransform = CameraTransform(camera);
    if (probeTransform == nullptr || cameraTransform == nullptr)
        return;
    const Vector3f forward = probeTransform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f up = probeTransform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    LookRotationToQuaternion(-forward, -up, rotation);
    // The camera stands one near-clip distance in front of the probe and looks back along the
    // negated forward and up axes. For an unrotated probe at the origin with near clip 0.3 that is
    // position (0, 0, 0.3), look direction (0, 0, -1) and up (0, -1, 0).
    cameraTransform->SetPositionAndRotation(probeTransform->GetPosition() + forward * probe.GetNearClip(), rotation);

    ProbeShadowDistanceScope shadows(probe.GetShadowDistance());
    TakeProbeCaptureSettings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    const Vector3f scale = probeTransform->GetApproximateWorldScale();
    // The height comes from the world scale's y and the width from x through the aspect: scale (4,
    // 2, 1) gives size 2 and aspect 2. The floor of 0.01 on both keeps a flattened probe from
    // dividing by zero.
    const float size = std::max(scale.y, 0.01f);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(size);
    camera.SetAspect(std::max(scale.x, 0.01f) / size);
    camera.SetOcclusionCulling(useOcclusionCulling);
    camera.SetTargetTexture(context.captureTexture);
    camera.RenderFromScript(Camera::kRenderFlagSetViewport, nullptr, "", Camera::GetDefaultPerformRenderFunction());
}
}

void RenderReflectionProbeFaces(Camera& camera, ReflectionProbeRenderContext& context, ReflectionProbe* probe, int faceMask,
                                bool useOcclusionCulling)
{
    if (probe != nullptr && probe->GetProbeType() == ReflectionProbe::kTypeFlat)
    {
        CaptureInProgressScope capturing;
        RenderFlatProbe(camera, context, *probe, useOcclusionCulling);
        return;
    }
    if (probe != nullptr && probe->GetProbeType() != ReflectionProbe::kTypeCube)
        return;
    RenderTexture* target = context.captureTexture;
    if (target == nullptr)
        return;
    // Mask 63 has all six face bits set. A call for one face, such as 1 << 2 = 4, passes false
    // here, because faces drawn by earlier calls are in the same texture.
    target->DiscardContents(faceMask == 63, true);
    Transform* cameraTransform = CameraTransform(camera);
    if (cameraTransform != nullptr)
        cameraTransform->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetOrthographic(false);
    camera.SetOcclusionCulling(useOcclusionCulling);
    camera.SetHDR(IsHDRCaptureFormat(target->GetColorFormat()));
    // Constructed ahead of both cubemap renders below, so the default environment's capture is
    // counted too.
    CaptureInProgressScope capturing;
    if (probe == nullptr)
    {
        if (cameraTransform != nullptr)
            cameraTransform->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        camera.SetClearFlags(1);
        camera.SetAspect(1.0f);
        camera.RenderToCubemap(target, faceMask, nullptr, nullptr, 1, 2, &ClearCubemapFaceCullingFlags, nullptr);
        return;
    }
    if (cameraTransform != nullptr)
        cameraTransform->SetPosition(probe->GetPosition());
    // Has to live until RenderToCubemap returns, since its destructor puts the old distance back.
    ProbeShadowDistanceScope shadows(probe->GetShadowDistance());
    TakeProbeCaptureSettings(camera, *probe);
    camera.SetAspect(1.0f);
    camera.RenderToCubemap(target, faceMask);
}

void ClearCubemapFaceCullingFlags(int, CullResults& results, void*)
{
    results.cullingFlags = 0;
}

void FilterReflectionProbeMips(ReflectionProbeRenderContext& context, bool skipCopy, int faceMask, int firstMip, int lastMip, bool finish)
{
    RenderTexture* source = context.captureTexture;
    // Without mips there is nothing to filter, and the capture stays as it was rendered.
    if (source == nullptr || !source->GetMipMap())
        return;
    CubemapConvolve(source, context.filterTexture, skipCopy, faceMask, firstMip, lastMip, finish);
}

int GetReflectionProbeCapturesInProgress()
{
    return s_CapturesInProgress.load();
}
