#pragma once
// The values a shadow map is rendered with that follow from the camera, the light and the
// settings alone: its size within the device's limits, the cascade splits of a directional
// light, the fade of shadows toward the shadow distance, and the records of the cascades and
// casters the map is fitted and drawn with. Pure functions of their inputs (the sizes read the
// graphics caps): any thread.
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct QualitySetting;
struct ShadowCullData;

// One cascade (or the one map of a spot light) as the fitting leaves it: the light camera, its
// matrices, the sphere that bounds what it must shadow and the distances it covers. Plain data,
// written by the preparation job and read by the drawing after its fence.
struct ShadowCascadeInfo
{
    uint8_t valid = 0;
    // Columns right, up, direction, position.
    Matrix4x4f lightToWorld = Matrix4x4f::identity;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    Vector3f cullSphereCenter;
    float cullSphereRadius = 0.0f;
    Vector2f texelSize;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float lightNear = 0.0f;
    float lightFar = 0.0f;
};

// One caster of a shadow map: its world box, its render node and the cascades it can shadow (bit
// j for cascade j), with the range of its material passes. Plain data.
struct ShadowCasterData
{
    const AABB* worldAABB = nullptr;
    int32_t nodeIndex = -1;
    uint32_t cascadeMask = 1;
    uint64_t partsStart = 0;
    uint64_t partsEnd = 0;
};

constexpr int kMaxShadowCascades = 4;

// The cascade splits of a light: cascadeCount cascades between distances[0] (the near clip) and
// distances[cascadeCount] (the shadow distance), as camera-space distances and as fractions of
// the range; the entries after the last are each 1.01 times the one before, so that no distance
// ever selects them.
struct ShadowCascadeSplits
{
    int32_t cascadeCount = 1;
    float distances[kMaxShadowCascades + 1] = {};
    float fractions[kMaxShadowCascades + 1] = {};
};

// Directional lights of a perspective camera get the quality level's cascades (one when the
// tier's cascades are off); every other light and an orthographic camera one split.
void CalculateShadowCascadeSplits(const ShadowCullData& shadow, int32_t lightType, const QualitySetting& quality, bool cascadesEnabled, ShadowCascadeSplits& out);

// The largest side a shadow map of the light type may have on this device (cube maps for point
// lights), by the video memory and the resolution shift; a custom resolution may use the whole
// render-texture (or cube-map) size up to 16384.
int32_t ShadowMapMaxSize(int32_t lightType, int32_t resolutionShift, bool customResolution);

// The side of the light's shadow map: from its custom resolution, or from its screen extent (a
// fraction of the screen per axis; directional lights from the screen alone) and the resolution
// shift, rounded up to a power of two and brought within ShadowMapMaxSize and the least sizes (32
// directional, 16 otherwise). Extents too large for an int saturate and NaN counts as 0, so the
// limits hold for any input.
int32_t CalculateShadowMapSize(const ShadowCullData& shadow, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift, int32_t customResolution);

// The light shadow values: x = 1 - strength; y = camera far / shadow distance; z and w the fade
// saturate(distance * z + w) over the last fifth of the shadow distance before fadeDistance. No
// fade (y = +infinity, z = 0, w = 1) without a fade or shadow distance.
void ComputeShadowFadeValues(float cameraFar, Vector4f& lightShadowData, float strength, float shadowDistance, float fadeDistance);

// The fade's centre and type (the cull sphere's centre, type 1 for a stable fit), the shadow
// distance, and the distance shadows fade out at (the sphere's radius for a stable fit).
void GetShadowFadeCenterAndType(const ShadowCullData& shadow, Vector4f& centerAndType, float& shadowDistance, float& fadeDistance);
