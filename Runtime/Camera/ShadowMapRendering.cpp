/*
 * Sizes, fits and draws one light's shadow map for a camera. SetupShadowMapJobHeader chooses size,
 * format and cascades and gathers the caster nodes in a header; PrepareShadowMapJob then fills the
 * header's ShadowMapFit with light values, casters and light cameras. RenderShadowMap waits for
 * that job, sets each cascade, cube face or spot view on the device and has RunShadowMapJob draw
 * runs of casters. Light types are 0 for spot, 1 for directional and 2 for point.
 */
#include "Runtime/Camera/ShadowMapRendering.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/ShadowCasterDrawing.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Tessik/ShaderKeywordRegistry.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/SubShaderReplacement.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
constexpr int32_t kMaxCustomShadowMapSize = 16384;

// The int nearest the value within the int range (NaN: 0): the screen sizes come from a camera
// whose extent a script may have made anything.
int32_t SaturatingToInt(float value)
{
    // NaN is unequal to itself and would pass both range tests below into the cast, which is
    // undefined for it.
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The least power of two not below the value; 0 for 0 and below. Unsigned, so that the largest
// int rounds to 2^31 without overflow.
uint32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 0)
        return 0;
    // Taking one off first keeps powers of two as they are: 1024 gives 1023, then 1024 again; 1025
    // gives 1024, filled to 2047, then 2048.
    uint32_t v = uint32_t(value) - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1u;
}
}

// Splits the near clip to the shadow distance into cascades, where cascade k runs from entry k to
// entry k + 1. Only a directional light under a perspective camera with cascades enabled gets more
// than one.
void CalculateShadowCascadeSplits(const ShadowCullData& shadow, int32_t lightType, const QualitySetting& quality, bool cascadesEnabled, ShadowCascadeSplits& out)
{
    int32_t count = 1;
    if (lightType == 1 && shadow.orthographic == 0 && cascadesEnabled)
    {
        // As the quality level brings its stored count within range: three cascades are two.
        count = std::clamp(quality.shadowCascades, 1, kMaxShadowCascades);
        count = count == 3 ? 2 : count;
    }
    out.cascadeCount = count;
    const float nearClip = shadow.nearClip;
    out.distances[0] = nearClip;
    out.distances[count] = shadow.shadowDistance;
    out.fractions[0] = 0.0f;
    out.fractions[count] = 1.0f;
    if (count == 4)
    {
        out.fractions[1] = quality.shadowCascade4Split.x;
        out.fractions[2] = quality.shadowCascade4Split.y;
        out.fractions[3] = quality.shadowCascade4Split.z;
    }
    else if (count == 2)
        out.fractions[1] = quality.shadowCascade2Split;
    // With a near clip of 0.3, a shadow distance of 50 and a first fraction of 0.1, the first
    // split lies at 0.3 + 49.7 * 0.1 = 5.27.
    for (int32_t k = 1; k < count; ++k)
        out.distances[k] = nearClip + (shadow.shadowDistance - nearClip) * out.fractions[k];
    // SetCascadedShadowValues hands over all the entries, so the unused ones are filled as well,
    // each 1% past the one before: after an end at 50 comes 50.5. No depth within the shadow
    // distance then falls in an unused range.
    for (int32_t k = count + 1; k <= kMaxShadowCascades; ++k)
    {
        out.distances[k] = out.distances[k - 1] * 1.01f;
        out.fractions[k] = out.fractions[k - 1] * 1.01f;
    }
}

// Less than 480 MB of video memory halves the built-in limits, and a directional light gets its
// largest only at shift 0. A custom resolution skips both rules but not the device's limit.
int32_t ShadowMapMaxSize(int32_t lightType, int32_t resolutionShift, bool customResolution)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const bool plentyOfMemory = caps.videoMemoryMB >= 480.0f;
    const int32_t deviceLimit = lightType == 2 ? caps.maxCubemapSize : caps.maxRenderTextureSize;
    if (customResolution)
        return std::min(deviceLimit, kMaxCustomShadowMapSize);
    switch (lightType)
    {
    case 1:
        return std::min(plentyOfMemory ? (resolutionShift == 0 ? 4096 : 2048) : (resolutionShift == 0 ? 2048 : 1024), deviceLimit);
    case 2:
        return std::min(plentyOfMemory ? 1024 : 512, deviceLimit);
    default:
        return std::min(plentyOfMemory ? 2048 : 1024, deviceLimit);
    }
}

// Rounds the custom resolution, or the light's size on screen, up to a power of two, then applies
// the limits. The shift halves the screen-based sizes only: a custom 1000 gives 1024 at any shift.
int32_t CalculateShadowMapSize(const ShadowCullData& shadow, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift, int32_t customResolution)
{
    const int32_t shift = std::clamp(resolutionShift, 0, 3);
    const float width = shadow.screenWidth;
    const float height = shadow.screenHeight;
    // At 1920 by 1080 and shift 1, a spot light with an extent of 0.5 on both axes takes 2 * 960 =
    // 1920, rounded to 2048 and shifted to 1024. A directional light takes 1920 * 3.8 = 7296,
    // rounded to 8192 and shifted to 4096, before the limit.
    uint32_t size;
    if (customResolution > 0)
        size = NextPowerOfTwo(customResolution);
    else if (lightType == 0)
        size = NextPowerOfTwo(SaturatingToInt(2.0f * std::max(screenExtent.x * width, screenExtent.y * height))) >> shift;
    else if (lightType == 1)
        size = NextPowerOfTwo(SaturatingToInt(float(SaturatingToInt(std::max(width, height))) * 3.8f)) >> shift;
    else if (lightType == 2)
        size = NextPowerOfTwo(SaturatingToInt(std::max(screenExtent.x * width, screenExtent.y * height))) >> shift;
    else
        return 128;
    // The least size is returned before the limit is applied, so a light whose size on screen
    // rounds to 0 still gets a map of 16 or 32 texels.
    const int32_t least = lightType == 1 ? 32 : 16;
    const uint32_t limit = uint32_t(std::max(ShadowMapMaxSize(lightType, shift, customResolution > 0), 0));
    if (size < uint32_t(least))
        return least;
    return int32_t(std::min(size, limit));
}

// Returns -1 when a point light finds no usable cube format, and SetupShadowMapJobHeader then
// makes no map. Other lights always get a format. The order of the tests is the order of
// preference.
int32_t ChooseShadowMapFormat(int32_t lightType)
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    constexpr int kRenderUsage = 3;
    if (lightType != 2)
        return caps.hasNativeShadowMaps ? 3 : 1;
    if (!caps.hasRenderToCubemap)
        return -1;
    if (caps.hasNativeShadowMapCubes)
        return 3;
    if (caps.prefersEncodedShadowDepth)
        return caps.IsFormatSupported(8, kRenderUsage) ? 0 : -1;
    // Graphics formats 49, 50 and 45 are rendered as render-texture formats 14, 12 and 15.
    const int32_t graphicsFormats[3] = {49, 50, 45};
    const int32_t renderFormats[3] = {14, 12, 15};
    for (int i = 0; i < 3; ++i)
        if (caps.IsFormatSupported(graphicsFormats[i], kRenderUsage))
            return renderFormats[i];
    return -1;
}

// Packs the fade so that distance * z + w rises from 0 to 1 over the last fifth of the shadow
// distance before the fade distance. With both at 50 the fade starts at 40, z is 0.1 and w is -4:
// 0 at 40 and 1 at 50. x is the light left in full shadow.
void ComputeShadowFadeValues(float cameraFar, Vector4f& lightShadowData, float strength, float shadowDistance, float fadeDistance)
{
    lightShadowData.x = 1.0f - strength;
    // Without a shadow distance the fade range is empty (and the divisions would be by zero):
    // such a light is drawn as without any fade.
    if (fadeDistance > 0.0f && shadowDistance > 0.0f)
    {
        lightShadowData.y = cameraFar / shadowDistance;
        const float fadeStart = fadeDistance - 0.2f * shadowDistance;
        lightShadowData.z = 1.0f / (fadeDistance - fadeStart);
        lightShadowData.w = -fadeStart * lightShadowData.z;
    }
    else
    {
        lightShadowData.y = std::numeric_limits<float>::infinity();
        lightShadowData.z = 0.0f;
        lightShadowData.w = 1.0f;
    }
}

// With a cull sphere the fade ends at the sphere's radius, yet its width still follows the shadow
// distance: a radius of 30 and a distance of 50 make ComputeShadowFadeValues fade from 20 to 30.
void GetShadowFadeCenterAndType(const ShadowCullData& shadow, Vector4f& centerAndType, float& shadowDistance, float& fadeDistance)
{
    centerAndType = Vector4f(shadow.cullSphereCenter.x, shadow.cullSphereCenter.y, shadow.cullSphereCenter.z, shadow.useCullSphere != 0 ? 1.0f : 0.0f);
    shadowDistance = shadow.shadowDistance;
    fadeDistance = shadow.useCullSphere != 0 ? shadow.cullSphereRadius : shadow.shadowDistance;
}

namespace
{
// Maps -1..1 to 0..1 on x, y and z.
Matrix4x4f ShadowBiasMatrix()
{
    Matrix4x4f bias = Matrix4x4f::identity;
    for (int axis = 0; axis < 3; ++axis)
    {
        bias.Get(axis, axis) = 0.5f;
        bias.Get(axis, 3) = 0.5f;
    }
    return bias;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// A reversed-depth device draws with the projection's third row negated.
Matrix4x4f DeviceProjection(const Matrix4x4f& projection, bool reversedDepth)
{
    // Near depth -1 becomes 1 here and stays 1 through ShadowBiasMatrix, which matches the nearest
    // depth that FitShadowMap puts in its default matrices.
    Matrix4x4f device = projection;
    if (reversedDepth)
        for (int column = 0; column < 4; ++column)
            device.Get(2, column) = -device.Get(2, column);
    return device;
}

Vector3f TransformHomogeneous(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f h = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    return std::fabs(h.w) <= 1e-7f ? Vector3f(h.x, h.y, h.z) : Vector3f(h.x, h.y, h.z) / h.w;
}

// Corners 0-3 on the near plane and 4-7 on the far one, in the same order on both.
void FrustumCorners(const Matrix4x4f& clipToSpace, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 of the index picks x and bit 1 picks y. Corners i and i + 4 therefore share a
        // frustum edge, along which FitCascade cuts its slices.
        const Vector3f clip((i & 1) != 0 ? 1.0f : -1.0f, (i & 2) != 0 ? 1.0f : -1.0f, i >= 4 ? 1.0f : -1.0f);
        out[i] = TransformHomogeneous(clipToSpace, clip);
    }
}

// RenderShadowMap skips such a cascade, and FitDirectionalShadowMap leaves its shadow matrix at
// the default.
void InvalidateCascade(ShadowCascadeInfo& cascade)
{
    cascade.valid = 0;
    cascade.lightToWorld = Matrix4x4f::identity;
    cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
}

// Clips a convex polygon by the plane (keeps dot(n, p) + d >= 0).
int ClipPolygon(const Vector3f* in, int count, const Plane& plane, Vector3f* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = plane.GetDistanceToPoint(a);
        const float db = plane.GetDistanceToPoint(b);
        if (da >= 0.0f)
            out[written++] = a;
        // The signs differ here, so da - db isn't zero. With da = 1 and db = -3 the crossing lies
        // a quarter of the way from a to b.
        if ((da >= 0.0f) != (db >= 0.0f))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// Where the ray from inside the box leaves it; rays along an axis within 1e-10 never leave through
// that axis's faces, and the distance is at most 1e30.
Vector3f RayExitPoint(const MinMaxAABB& box, const Vector3f& origin, const Vector3f& direction)
{
    float t = 1e30f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = direction[axis];
        if (std::fabs(d) <= 1e-10f)
            continue;
        // The ray can only leave through a face it heads for, and the nearest such face decides:
        // from 4 toward 10 with a direction of 0.5 takes 12. The clamp to 0 stops a point slightly
        // outside from moving backward.
        const float bound = d > 0.0f ? box.max[axis] : box.min[axis];
        t = std::min(t, std::max((bound - origin[axis]) / d, 0.0f));
    }
    return origin + direction * t;
}

// The points a close fit bounds: the slice's faces clipped to the receivers' box, and each clipped
// point carried toward the light until it leaves the box.
int ClipSliceToReceivers(const Vector3f corners[8], const MinMaxAABB& receivers, const Vector3f& towardLight, Vector3f* out, int capacity)
{
    // Corners go around each face, as ClipPolygon needs neighbours in sequence; 0 and 3 are
    // diagonal, so the order is 0, 1, 3, 2.
    static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const Plane planes[6] = {Plane(1, 0, 0, -receivers.min.x), Plane(-1, 0, 0, receivers.max.x), Plane(0, 1, 0, -receivers.min.y),
        Plane(0, -1, 0, receivers.max.y), Plane(0, 0, 1, -receivers.min.z), Plane(0, 0, -1, receivers.max.z)};
    int written = 0;
    for (const int* face : kFaces)
    {
        // Each plane adds at most one vertex to a convex polygon: 4 + 6.
        Vector3f polygon[10];
        Vector3f clipped[10];
        int count = 4;
        for (int k = 0; k < 4; ++k)
            polygon[k] = corners[face[k]];
        for (const Plane& plane : planes)
        {
            count = ClipPolygon(polygon, count, plane, clipped);
            std::copy(clipped, clipped + count, polygon);
            if (count == 0)
                break;
        }
        // Six faces of at most ten points, two outputs each, make 120, the size of FitCascade's
        // array.
        for (int k = 0; k < count && written + 2 <= capacity; ++k)
        {
            out[written++] = polygon[k];
            out[written++] = RayExitPoint(receivers, polygon[k], towardLight);
        }
    }
    return written;
}

// The sphere around a slice of a symmetric frustum: its centre on the line through the centres of
// the near and far rectangles, where it is as far from the near corners as from the far ones
// (kept within the slice), and its radius the farthest corner.
void SliceBoundingSphere(const Vector3f corners[8], Vector3f& centre, float& radius)
{
    Vector3f nearCentre(0, 0, 0), farCentre(0, 0, 0);
    for (int i = 0; i < 4; ++i)
    {
        nearCentre += corners[i] * 0.25f;
        farCentre += corners[i + 4] * 0.25f;
    }
    const Vector3f axis = farCentre - nearCentre;
    const float length = Magnitude(axis);
    float t = 0.0f;
    if (length > 1e-6f)
    {
        const float nearRadiusSquared = SqrMagnitude(corners[0] - nearCentre);
        const float farRadiusSquared = SqrMagnitude(corners[4] - farCentre);
        // Solves nearRadius^2 + (t * length)^2 = farRadius^2 + ((1 - t) * length)^2. Radii of 1
        // and 3 with a length of 4 give (9 - 1 + 16) / 32 = 0.75, and both corner distances
        // squared are 10. A short, wide slice would put the centre past the far rectangle; the
        // clamp holds it there.
        t = std::clamp((farRadiusSquared - nearRadiusSquared + length * length) / (2.0f * length * length), 0.0f, 1.0f);
    }
    centre = nearCentre + axis * t;
    radius = 0.0f;
    for (int i = 0; i < 8; ++i)
        radius = std::max(radius, Magnitude(corners[i] - centre));
}

// Cuts slice e out of the frustum, bounds it in the light's axes, snaps the light camera to whole
// texels and derives the matrices. Any early return leaves the cascade invalid, so it isn't drawn.
void FitCascade(ShadowMapFit& fit, int32_t e, const Vector3f frustum[8], float sliceScale)
{
    ShadowCascadeInfo& cascade = fit.cascades[e];
    cascade = ShadowCascadeInfo();
    cascade.cullSphereRadius = -1e9f;
    if (!fit.casterBounds.IsValid())
    {
        InvalidateCascade(cascade);
        return;
    }
    const ShadowCullData& shadow = fit.shadowCullData;
    const bool stableFit = fit.shadowProjection != 0;
    // The share of the near-to-far depth that gets shadows: planes at 0.3 and 1000 with a distance
    // of 50 give 49.7 / 999.7, about 0.05. The negated test below also catches NaN.
    const float f = (shadow.shadowDistance * sliceScale - shadow.projectionNear) / (shadow.projectionFar - shadow.projectionNear);
    if (!(f > 1e-5f))
    {
        InvalidateCascade(cascade);
        return;
    }
    // The split fractions cover only the shadowed part, so f scales them to the frustum. In the
    // example above, a fraction of 0.1 gives about 0.005 and a split depth of 5.27.
    const float t0 = f * fit.splitFractions[e];
    const float t1 = f * fit.splitFractions[e + 1];
    const float depthRange = shadow.projectionFar - shadow.projectionNear;
    cascade.splitNear = shadow.projectionNear + depthRange * t0;
    cascade.splitFar = shadow.projectionNear + depthRange * t1;
    Vector3f slice[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& n = frustum[i];
        const Vector3f& r = frustum[i + 4];
        slice[i] = n + (r - n) * t0;
        slice[i + 4] = n + (r - n) * t1;
    }

    const Vector3f right = fit.lightToWorld.GetAxisX();
    const Vector3f up = fit.lightToWorld.GetAxisY();
    const Vector3f direction = fit.lightDirection;
    const float r = Magnitude(fit.casterBounds.GetExtent());
    // The origin is taken off in toLight and added back with the box centre, so it shifts the
    // coordinates but not the final light camera.
    const Vector3f origin = fit.casterBounds.GetCenter() - direction * (r * 1.2f);
    auto toLight = [&](const Vector3f& p) {
        const Vector3f d = p - origin;
        return Vector3f(Dot(d, right), Dot(d, up), Dot(d, direction));
    };
    MinMaxAABB box;
    if (stableFit)
    {
        // A sphere keeps its size as the camera turns, so the texel size stays constant and the
        // snapping below can hold the shadow's edges still.
        Vector3f centre;
        float radius;
        SliceBoundingSphere(slice, centre, radius);
        cascade.splitFar = std::min(shadow.shadowDistance, radius + std::fabs(centre.z));
        const Vector3f world = fit.stableCameraToWorld.MultiplyPoint3(centre);
        cascade.cullSphereCenter = world;
        cascade.cullSphereRadius = radius;
        const Vector3f c = toLight(world);
        box = MinMaxAABB(c - Vector3f(radius, radius, radius), c + Vector3f(radius, radius, radius));
    }
    else
    {
        Vector3f points[120];
        const int count = fit.receiverBounds != nullptr && fit.receiverBounds->IsValid()
                              ? ClipSliceToReceivers(slice, *fit.receiverBounds, -direction, points, int(std::size(points)))
                              : 0;
        if (count == 0)
        {
            InvalidateCascade(cascade);
            return;
        }
        for (int i = 0; i < count; ++i)
            box.Encapsulate(toLight(points[i]));
    }

    float sx = box.max.x - box.min.x;
    float sy = box.max.y - box.min.y;
    const float depth = box.max.z - box.min.z;
    // A lone cascade has no neighbouring tile and needs no border. Otherwise 100 units over 1024
    // texels grow by about 0.98.
    if (fit.cascadeCount > 1)
    {
        // Ten texels of border, so that filtering at a tile's edge stays within the tile.
        sx += sx / float(fit.tileWidth) * 10.0f;
        sy += sy / float(fit.tileHeight) * 10.0f;
    }
    // Computed after the border is added, because the snapping and the normal bias need the texels
    // as drawn.
    cascade.texelSize = Vector2f(sx / float(fit.tileWidth), sy / float(fit.tileHeight));
    const Vector3f boxCentre = box.GetCenter();
    const Vector3f centre = origin + right * boxCentre.x + up * boxCentre.y + direction * boxCentre.z;
    // Moving the light camera by whole texels only keeps the shadow's edges still as the view moves.
    const double ox = cascade.texelSize.x > 0.0f ? std::fmod(double(Dot(centre, right)), double(cascade.texelSize.x)) : 0.0;
    const double oy = cascade.texelSize.y > 0.0f ? std::fmod(double(Dot(centre, up)), double(cascade.texelSize.y)) : 0.0;
    // The camera stands 1.2 half depths before the centre, so the box spans 0.2 to 2.2 and the
    // planes leave 0.1 at either end. A depth of 100 puts the box at 10 to 110 and the planes at 5
    // and 115. A near plane offset of 3 pulls the near plane back to -25 and takes in casters
    // closer to the light.
    const float halfDepth = depth * 0.5f;
    cascade.lightNear = 0.1f * halfDepth - 10.0f * std::max(fit.nearPlaneOffset, 0.0f);
    cascade.lightFar = 2.3f * halfDepth;
    // The remainders are taken off the position: at 10.3 with texels of 0.25 the remainder is
    // 0.05, and the camera goes to 10.25.
    const Vector3f position = centre - right * float(ox) - up * float(oy) - direction * (halfDepth * 1.2f);

    cascade.lightToWorld = fit.lightToWorld;
    cascade.lightToWorld.SetPosition(position);
    cascade.projection.SetOrtho(-sx * 0.5f, sx * 0.5f, -sy * 0.5f, sy * 0.5f, cascade.lightNear, cascade.lightFar);
    // The view looks along its negative z, so the light's forward axis is negated before the
    // matrix is inverted.
    Matrix4x4f flipped = cascade.lightToWorld;
    for (int row = 0; row < 3; ++row)
        flipped.Get(row, 2) = -flipped.Get(row, 2);
    Matrix4x4f::Invert(flipped, cascade.view);
    // The stored projection stays without the device's change, as RenderShadowMap passes it to
    // SetProjectionMatrix. The shadow matrix needs the change to yield the depths the device
    // stores.
    const Matrix4x4f device = DeviceProjection(cascade.projection, fit.reversedDepth != 0);
    cascade.worldToClip = Multiply(device, cascade.view);
    cascade.worldToShadow = Multiply(ShadowBiasMatrix(), cascade.worldToClip);
    cascade.valid = 1;
    fit.splitSpheres[e] = Vector4f(cascade.cullSphereCenter.x, cascade.cullSphereCenter.y, cascade.cullSphereCenter.z,
        cascade.cullSphereRadius * cascade.cullSphereRadius);
}

void FitDirectionalShadowMap(ShadowMapFit& fit)
{
    // One cascade fills the map, two lie side by side and four form a 2 by 2 grid.
    // CalculateShadowCascadeSplits never gives three.
    static const int32_t kColumns[4] = {1, 2, 1, 2};
    static const int32_t kRows[4] = {1, 1, 1, 2};
    const bool inRange = fit.cascadeCount >= 1 && fit.cascadeCount <= kMaxShadowCascades;
    fit.tileColumns = inRange ? kColumns[fit.cascadeCount - 1] : 1;
    fit.tileRows = inRange ? kRows[fit.cascadeCount - 1] : 1;
    fit.tileWidth = fit.width / fit.tileColumns;
    fit.tileHeight = fit.height / fit.tileRows;
    const int32_t cascadeCount = std::clamp(fit.cascadeCount, 1, int32_t(kMaxShadowCascades));

    const ShadowCullData& shadow = fit.shadowCullData;
    Vector3f frustum[8];
    float sliceScale = 1.0f;
    FrustumCorners(shadow.clipToWorld, frustum);
    // The stable fit takes its corners from the inverse projection alone, so they are in the
    // camera's space and don't change as it turns; FitCascade brings the sphere to the world.
    if (fit.shadowProjection != 0)
    {
        Matrix4x4f inverse;
        Matrix4x4f::Invert(fit.stableProjection, inverse);
        const float scale = CalculateStableFitSliceScale(fit.stableProjection, shadow.projectionFar, shadow.orthographic != 0, shadow.fieldOfView);
        const Vector4f h = inverse.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        if (std::fabs(h.w) > 1e-7f)
        {
            FrustumCorners(inverse, frustum);
            sliceScale = scale;
        }
    }
    for (int32_t e = 0; e < cascadeCount; ++e)
        FitCascade(fit, e, frustum, sliceScale);

    AssignCastersToCascades(fit.casters.data(), int32_t(fit.casters.size()), fit.cascades, cascadeCount, fit.lightToWorld, fit.lightDirection, shadow,
        fit.shadowProjection != 0);

    for (int32_t e = 0; e < cascadeCount; ++e)
    {
        if (fit.cascades[e].valid == 0)
            continue;
        const int32_t row = e / fit.tileColumns;
        const int32_t column = e % fit.tileColumns;
        // Shrinks the cascade's 0..1 square into its tile: cascade 3 of four, in row 1 and column
        // 1, gets 0.5 * v + 0.5 on both axes. RenderShadowMap computes its viewport from the same
        // row and column, and the two must agree or a lookup lands in another cascade's tile.
        Matrix4x4f tile = Matrix4x4f::identity;
        tile.Get(0, 0) = 1.0f / float(fit.tileColumns);
        tile.Get(1, 1) = 1.0f / float(fit.tileRows);
        tile.Get(0, 3) = float(column) / float(fit.tileColumns);
        tile.Get(1, 3) = float(row) / float(fit.tileRows);
        fit.worldToShadow[e] = Multiply(tile, fit.cascades[e].worldToShadow);
    }
}

void FitSpotShadowMap(ShadowMapFit& fit)
{
    // The light looks along its local z and the projection along negative z. The other shadow
    // matrices keep the default from FitShadowMap.
    Matrix4x4f flip = Matrix4x4f::identity;
    flip.Get(2, 2) = -1.0f;
    fit.spotView = Multiply(flip, fit.lightWorldToLocal);
    fit.spotProjection.SetPerspectiveCotan(fit.spotCotangent, CalculateLocalShadowNearPlane(fit.shadowNearPlane, fit.range), fit.range);
    fit.worldToShadow[0] = Multiply(ShadowBiasMatrix(), Multiply(DeviceProjection(fit.spotProjection, fit.reversedDepth != 0), fit.spotView));
}

void FitPointShadowMap(ShadowMapFit& fit)
{
    const float nearPlane = CalculateLocalShadowNearPlane(fit.shadowNearPlane, fit.range);
    for (int i = 0; i < 6; ++i)
    {
        Matrix4x4f translation;
        translation.SetTranslate(-fit.lightPosition);
        fit.cubeFaceViews[i] = Multiply(CubeFaceRotation(i), translation);
        // The planes must match ComputePointShadowParams, which describes this depth to the
        // shaders.
        fit.cubeFaceProjections[i].SetPerspective(90.0f, 1.0f, nearPlane, 1.01f * fit.range);
        fit.cubeFaceAxes[i] = -kCubeFaceAxes[i][2];
    }
}
}

// Faces in the order +X, -X, +Y, -Y, +Z, -Z. The third axis of each points backward: it is -X for
// the first face, which looks along +X, and FitPointShadowMap negates it to get the looking
// direction.
const Vector3f kCubeFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)}, {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},   {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},  {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)}};

Matrix4x4f CubeFaceRotation(int face)
{
    Matrix4x4f rotation;
    // The axes become rows, so the matrix turns world directions into the face's space. The face
    // must be 0 to 5.
    rotation.SetBasisTransposed(kCubeFaceAxes[face][0], kCubeFaceAxes[face][1], kCubeFaceAxes[face][2]);
    return rotation;
}

// Drops the position from lightToWorld because FitCascade puts the fitted camera's there;
// lightPosition comes from the light's own matrix.
void CopyShadowLightValues(const SharedLightData& light, ShadowMapFit& fit)
{
    fit.lightType = light.m_Type;
    fit.range = GetLightReachRange(light);
    fit.shadowType = light.m_Shadows.m_Type;
    fit.shadowBias = light.m_Shadows.m_Bias;
    fit.shadowNormalBias = light.m_Shadows.m_NormalBias;
    fit.shadowNearPlane = light.m_Shadows.m_NearPlane;
    fit.lightToWorld = light.localToWorld;
    fit.lightToWorld.SetPosition(Vector3f(0, 0, 0));
    fit.lightWorldToLocal = light.worldToLocal;
    fit.lightPosition = light.localToWorld.GetPosition();
    fit.lightDirection = light.localToWorld.GetAxisZ();
    fit.spotCotangent = light.spotCotangent;
}

// Gives the factor by which FitCascade shortens the shadow distance in a stable fit. l is the far
// corner's distance over the far plane's: 1 gives 1, and larger values give less. A field of view
// of 90 makes m 0.2, and with l = 1.25 the result is about 0.76.
float CalculateStableFitSliceScale(const Matrix4x4f& stableProjection, float projectionFar, bool orthographic, float fieldOfView)
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert(stableProjection, inverse);
    const Vector4f h = inverse.MultiplyVector4(Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    if (!(std::fabs(h.w) > 1e-7f) || !(projectionFar > 0.0f))
        return 1.0f;
    const float l = Magnitude(Vector3f(h.x, h.y, h.z) / h.w) / projectionFar;
    const float m = orthographic ? 0.4f : 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
    return (m + std::sqrt(m * m + l * l * (1.0f - 2.0f * m))) / (l * l);
}

// A range of 5 gives at least 0.05, and one of 10 or more at least 0.1. The spot and point fits
// and ComputePointShadowParams share this, so drawn and sampled depths agree.
float CalculateLocalShadowNearPlane(float shadowNearPlane, float range)
{
    return std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
}

void ComputePointShadowParams(const Vector3f& position, float range, float shadowNearPlane, float bias, Vector4f& positionRange,
                              Vector4f& projectionParams)
{
    const float near = CalculateLocalShadowNearPlane(shadowNearPlane, range);
    const float far = 1.01f * range;
    positionRange = Vector4f(position.x, position.y, position.z, range != 0.0f ? 1.0f / range : 0.0f);
    // At distance d the depth is -x + y / d. Near 0.1 and range 10 make far 10.1, x -1.01 and y
    // -0.101, so the near plane gives 0 and the far plane 1.
    projectionParams = Vector4f(far / (near - far), near * far / (near - far), bias, 0.97f);
}

// Makes one caster per node that has a material with a shadow caster pass, with its parts in one
// run of casterParts. Casters point to their bounds inside the queue, so its nodes must stay put
// while the fit is used.
void CollectShadowCasters(ShadowMapFit& fit, const RenderNodeQueue& nodes)
{
    const RenderNode* records = nodes.GetNodes();
    const int32_t count = nodes.GetSize();
    Shader* replacement = fit.shadowCullData.replacementShader;
    const int32_t tag = fit.shadowCullData.replacementTag;
    const bool directional = fit.lightType == 1;
    MinMaxAABB outsideBounds;
    fit.casters.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = records[i];
        const uint64_t first = fit.casterParts.size();
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            SharedMaterialData* material = node.materials[slot].sharedData;
            if (material == nullptr || material->shader == nullptr)
                continue;
            const int subShader = FindSubShaderForReplacement(material->shader, replacement, tag);
            if (subShader < 0)
                continue;
            Shader* shader = replacement != nullptr ? replacement : material->shader;
            int passIndex = 0;
            if (shader->GetShadowCasterPass(subShader, passIndex) == nullptr)
                continue;
            int32_t subMesh = slot;
            // Slots beyond the node's sub-meshes draw the last one again: with a first sub-mesh of
            // 4 and a count of 2, slots 0, 1 and 2 give 4, 5 and 5.
            if (node.subMeshCount != 0)
                subMesh = int32_t(node.firstSubMesh) + std::min(slot, int32_t(node.subMeshCount) - 1);
            fit.casterParts.push_back(ShadowCasterPart{subMesh, subShader, shader, material});
        }
        if (fit.casterParts.size() == first)
            continue;
        ShadowCasterData& caster = fit.casters.emplace_back();
        caster = ShadowCasterData();
        caster.worldAABB = &node.worldAABB;
        caster.nodeIndex = i;
        caster.partsStart = first;
        caster.partsEnd = fit.casterParts.size();
        // For a directional light, casters outside the camera's view are bounded apart, so they
        // don't enlarge the caster bounds; their bounds are used only if no caster is in view.
        // Local lights bound all their casters.
        MinMaxAABB& bounds = !directional || IntersectAABBFrustumFull(node.worldAABB, fit.shadowCullData.cameraCullPlanes) ? fit.casterBounds : outsideBounds;
        bounds.Encapsulate(node.worldAABB.GetMin());
        bounds.Encapsulate(node.worldAABB.GetMax());
    }
    if (!fit.casterBounds.IsValid())
        fit.casterBounds = outsideBounds;
}

// Sets defaults first, so that with no casters, an invalid cascade or an unknown light type a
// lookup finds nothing in shadow.
void FitShadowMap(ShadowMapFit& fit)
{
    for (Matrix4x4f& matrix : fit.worldToShadow)
    {
        // Every point to texture position (0, 0) at the nearest depth.
        matrix.SetZero();
        matrix.Get(3, 3) = 1.0f;
        if (fit.reversedDepth != 0)
            matrix.Get(2, 3) = 1.0f;
    }
    if (fit.casters.empty())
        return;
    switch (fit.lightType)
    {
    case 1:
        FitDirectionalShadowMap(fit);
        break;
    case 0:
        FitSpotShadowMap(fit);
        break;
    case 2:
        FitPointShadowMap(fit);
        break;
    default:
        break;
    }
}

// ---- One light's map in a camera render ----

namespace
{
// The light kinds of a map: 0 for a spot light, which needs no test of its own.
constexpr int32_t kShadowMapDirectionalLight = 1;
constexpr int32_t kShadowMapPointLight = 2;
// Casters one drawing job takes at the least.
constexpr int32_t kShadowMapCastersPerJob = 128;

// A name that FindBuiltinVector doesn't know is skipped. The value goes straight into the device's
// block, so the dirty flag has to report the change.
void SetShadowMapBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (!FindBuiltinVector(name, index))
        return;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    builtins.vectors[index] = value;
    builtins.dirty = 1;
}

float LocalLightShadowBias(const ShadowMapFit& fit)
{
    // Depth from -1 to 1 covers twice the range of a device whose depth starts at 0.
    return GraphicsCaps::Instance().clipDepthMinusOneToOne ? 2.0f * fit.shadowBias : fit.shadowBias;
}

// The normal bias of a directional cascade: softly filtered shadows collected in screen space
// blur over a wider footprint.
float CascadeNormalBias(const ShadowMapJobHeader& header)
{
    const ShadowMapFit& fit = header.fit;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // If one condition fails, the light's own normal bias is used. When all hold, 0.4 becomes
    // 1.46.
    const bool soft = fit.shadowType == 2 && (caps.shaderCapsFlags & (1u << 7)) != 0 && header.cascadesEnabled != 0 && header.hasShadows != 0 &&
                      header.hasSoftShadows != 0 && !caps.disableScreenSpaceShadows && header.qualityShadows > 1 &&
                      header.qualityShadowDistance > 0.0f;
    return soft ? fit.shadowNormalBias * 3.65f : fit.shadowNormalBias;
}
}

ShadowMapJobHeader::ShadowMapJobHeader(MemLabelId label) : GfxDeviceAsyncCommand::Arg(label) {}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The preparation job reads the nodes and the light, so it has to end before they are let go.
    SyncFence(preparationFence);
    renderNodes.Clear(false);
    if (light != nullptr)
        light->Release();
}

// Returns null when the light gets no map. Otherwise the caller owns the header, and a job writes
// into its fit until preparationFence is done. The header keeps only a pointer to the receiver
// bounds, which must live until then.
ShadowMapJobHeader* SetupShadowMapJobHeader(CullResults& results, const ActiveLight& visibleLight, const MinMaxAABB* receiverBounds)
{
    if (receiverBounds == nullptr || !receiverBounds->IsValid() || results.shadowCullData == nullptr || visibleLight.lightData == nullptr)
        return nullptr;
    SyncFence(results.shadowCasterCullingFence);
    if (visibleLight.shadowIndex < 0 || size_t(visibleLight.shadowIndex) >= results.shadowCasterCullings.size())
        return nullptr;
    LightShadowCasterCulling& record = results.shadowCasterCullings[size_t(visibleLight.shadowIndex)];
    SyncFence(record.fence);
    GetGlobalCallbacks().culledShadowCasters.Invoke(record.casterLists, &record.cullingParameters);

    const QualitySettings* qualitySettings = GetQualitySettingsPtr();
    const QualitySetting quality = qualitySettings != nullptr ? qualitySettings->GetCurrent() : QualitySetting();
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    const TierGraphicsSettings tier = graphics != nullptr ? graphics->GetTierSettings(caps.graphicsTier) : TierGraphicsSettings();
    const BuildSettings* build = FindBuildSettings();
    SharedLightData& light = *visibleLight.lightData;

    ShadowMapJobHeader* header = ZELKO_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(kMemTempJobAlloc);
    light.AddRef();
    header->light = &light;
    ShadowMapFit& fit = header->fit;
    fit.receiverBounds = receiverBounds;
    fit.shadowCullData = *results.shadowCullData;
    fit.shadowCullData.sceneCullingParameters = nullptr;
    fit.lightType = light.m_Type;

    // -1 takes the quality level's resolution. Resolution 3 gives shift 0, the full size, and 0
    // gives shift 3, an eighth of it.
    const int32_t resolution = light.m_Shadows.m_Resolution == -1 ? quality.shadowResolution : light.m_Shadows.m_Resolution;
    header->resolutionShift = std::clamp(3 - resolution, 0, 3);
    header->customResolution = light.m_Shadows.m_CustomResolution;
    ShadowCascadeSplits splits;
    CalculateShadowCascadeSplits(fit.shadowCullData, light.m_Type, quality, tier.useCascadedShadowMaps, splits);
    fit.cascadeCount = splits.cascadeCount;
    std::copy(std::begin(splits.fractions), std::end(splits.fractions), std::begin(fit.splitFractions));
    std::copy(std::begin(splits.distances), std::end(splits.distances), std::begin(header->splitDistances));
    fit.shadowProjection = quality.shadowProjection;
    if (fit.shadowProjection == 1)
    {
        fit.stableProjection = fit.shadowCullData.implicitProjection;
        fit.stableCameraToWorld = fit.shadowCullData.cameraToWorld;
    }
    header->cascadesEnabled = tier.useCascadedShadowMaps ? 1 : 0;
    header->hasShadows = build != nullptr && build->hasShadows ? 1 : 0;
    header->hasSoftShadows = build != nullptr && build->hasSoftShadows ? 1 : 0;
    header->batching = build != nullptr && build->enableDynamicBatching ? 1 : 0;
    header->qualityShadows = quality.shadows;
    header->qualityShadowDistance = quality.shadowDistance;
    fit.nearPlaneOffset = quality.shadowNearPlaneOffset;

    RenderNodeSourceNodes sources;
    for (int kind = 0; kind < kVisibleListCount; ++kind)
        sources.nodes[kind] = results.cullingContext.renderers[kind].nodes;
    RenderNodePreparationContext* preparation =
        ScheduleRenderNodePreparation(header->renderNodes, sources, record.casterLists, results.sceneCullParameters.rendererSceneData, 0);
    if (preparation == nullptr)
    {
        header->Release();
        return nullptr;
    }

    header->depthBits = tier.prefer32BitShadowMaps ? 2 : 1;
    const Vector2f extent(visibleLight.screenRects[0].z, visibleLight.screenRects[0].w);
    const int32_t size = CalculateShadowMapSize(fit.shadowCullData, light.m_Type, extent, header->resolutionShift, header->customResolution);
    fit.width = fit.height = size;
    header->format = ChooseShadowMapFormat(light.m_Type);
    header->isPointLight = light.m_Type == kShadowMapPointLight ? 1 : 0;
    // Two cascades lie side by side, so half the height keeps the tiles square: 2048 by 1024 holds
    // two of 1024.
    if (header->isPointLight == 0 && fit.cascadeCount == 2)
        fit.height = size / 2;
    // Runs before the checks, so that a started preparation is finished before the header and its
    // nodes are released.
    const bool prepared = FinishRenderNodePreparation(preparation);
    if (header->format < 0 || !prepared || header->renderNodes.GetSize() == 0)
    {
        header->Release();
        return nullptr;
    }
    fit.reversedDepth = caps.usesReversedDepth ? 1 : 0;
    // Comes last, because the job may start at once and reads the fields set above.
    ScheduleJob(header->preparationFence, &PrepareShadowMapJob, header);
    return header;
}

void PrepareShadowMapJob(void* data)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(data);
    // The order matters: collecting tests the light type, and fitting needs the light values, the
    // casters and their bounds.
    CopyShadowLightValues(*header.light, header.fit);
    CollectShadowCasters(header.fit, header.renderNodes);
    FitShadowMap(header.fit);
}

// Draws one run of casters into the target and viewport that RenderShadowMap set for the split.
// splitIndex is the cascade of a directional light or the face of a point light, and an empty run
// draws nothing.
void RunShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratchBase, const GfxDeviceAsyncCommand::Arg* argBase)
{
    ShadowMapJobHeaderScratch& scratch = *static_cast<ShadowMapJobHeaderScratch*>(scratchBase);
    const ShadowMapJobHeader& header = *static_cast<const ShadowMapJobHeader*>(argBase);
    if (scratch.device == nullptr || scratch.casterCount <= 0)
        return;
    GfxDevice& device = *scratch.device;
    // Depth has to be filled even when the view is drawn in wireframe. The earlier mode is
    // restored at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const ShadowMapFit& fit = header.fit;
    const ShadowCasterData* casters = fit.casters.data() + scratch.firstCaster;
    RenderNodeQueue& nodes = const_cast<RenderNodeQueue&>(header.renderNodes);
    if (fit.lightType == kShadowMapPointLight)
    {
        // A face draws the casters not wholly behind one of its side planes.
        Plane planes[6];
        Matrix4x4f worldToClip;
        MultiplyMatrices4x4(fit.cubeFaceProjections[scratch.splitIndex], fit.cubeFaceViews[scratch.splitIndex], worldToClip);
        ExtractProjectionPlanes(worldToClip, planes);
        dynamic_array<uint8_t> masks(kMemTempAlloc);
        masks.resize_uninitialized(size_t(scratch.casterCount));
        // Only four of the six planes are tested, so near and far drop no caster. The masks count
        // from this run's first caster, as casters does.
        for (int32_t i = 0; i < scratch.casterCount; ++i)
            masks[size_t(i)] = casters[i].worldAABB != nullptr && IntersectAABBPlanes(*casters[i].worldAABB, planes, 4) ? 1 : 0;
        RenderShadowCastersJob(0, fit.shadowCullData, scratch.passContext, casters, scratch.casterCount, fit.casterParts.data(), nodes,
                               header.batching != 0, masks.data());
    }
    else
        RenderShadowCastersJob(fit.lightType == kShadowMapDirectionalLight ? scratch.splitIndex : 0, fit.shadowCullData, scratch.passContext, casters,
                               scratch.casterCount, fit.casterParts.data(), nodes, header.batching != 0, nullptr);
    device.SetWireframe(wireframe);
}

// Reads all entries of the arrays whatever the cascade count, so the unused ones must be filled.
// The values go to the device's built-in block, the keyword to the pass context.
void SetCascadedShadowValues(const Matrix4x4f worldToShadow[kMaxShadowCascades], int32_t cascadeCount,
                             const float splitDistances[kMaxShadowCascades + 1], const Vector4f splitSpheres[kMaxShadowCascades],
                             ShaderContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const char* const matrices[kMaxShadowCascades] = {"zelko_WorldToShadow0", "zelko_WorldToShadow1", "zelko_WorldToShadow2", "zelko_WorldToShadow3"};
    for (int i = 1; i < kMaxShadowCascades; ++i)
    {
        int index = -1;
        if (FindBuiltinMatrix(matrices[i], index))
            builtins.matrices[index] = worldToShadow[i];
    }
    builtins.dirty = 1;
    SetShadowMapBuiltinVector(device, "_LightSplitsNear", Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    SetShadowMapBuiltinVector(device, "_LightSplitsFar", Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    const char* const spheres[kMaxShadowCascades] = {"zelko_ShadowSplitSpheres0", "zelko_ShadowSplitSpheres1", "zelko_ShadowSplitSpheres2",
                                                     "zelko_ShadowSplitSpheres3"};
    for (int i = 0; i < kMaxShadowCascades; ++i)
        SetShadowMapBuiltinVector(device, spheres[i], splitSpheres[i]);
    SetShadowMapBuiltinVector(device, "zelko_ShadowSplitSqRadii",
                              Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    float scales[kMaxShadowCascades];
    for (int i = 0; i < kMaxShadowCascades; ++i)
    {
        const Matrix4x4f& m = worldToShadow[i];
        // The length of the first column is how far a world step along x moves in shadow space. A
        // cascade without a fit has zeros there, and the small term keeps the divisions below
        // finite. Scales of 0.02 and 0.005 give a ratio of 4.
        scales[i] = std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0)) + 1e-6f;
    }
    SetShadowMapBuiltinVector(device, "zelko_ShadowCascadeScales", Vector4f(1.0f, scales[0] / scales[1], scales[0] / scales[2], scales[0] / scales[3]));
    if (cascadeCount < 2)
        passContext.m_Keywords.Enable(kShaderKeywordShadowsSingleCascade);
    else
        passContext.m_Keywords.Disable(kShaderKeywordShadowsSingleCascade);
}

// Returns a temporary buffer that the caller has to give back to the pool, or null if none can be
// created. Without casters the map is still cleared and returned.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, const ShaderContext& passContext)
{
    ShadowMapFit& fit = header.fit;
    GfxDevice& device = GetGfxDevice();
    const bool point = header.isPointLight != 0;
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(fit.width, fit.height, header.depthBits, header.format, 1, point ? 0x1u : 0u, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Shadowmap");
    // Compared through the filter only where the flag asks for it, else texel by texel: a new
    // texture's default filter is bilinear and a pooled one keeps its last use's, so the mode is
    // set either way (a hard sun without collected cascades must not get a filter by history).
    const bool filtered = header.format == kRTFormatShadowMap &&
                          (GraphicsCaps::Instance().alwaysFilteredShadowMaps || header.cascadesEnabled != 0 || fit.shadowType > 1);
    texture->SetFilterMode(filtered ? kTexFilterBilinear : kTexFilterNearest);
    if (!texture->IsCreated() && !texture->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    SyncFence(header.preparationFence);

    // The light's own built-in values.
    const ShadowMapFit& f = fit;
    if (f.lightType == kShadowMapDirectionalLight)
        SetShadowMapBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(f.lightDirection.x, f.lightDirection.y, f.lightDirection.z, 0.0f));
    else
        SetShadowMapBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(f.lightPosition.x, f.lightPosition.y, f.lightPosition.z, 1.0f));
    if (f.lightType == kShadowMapPointLight)
    {
        Vector4f positionRange, projectionParams;
        ComputePointShadowParams(f.lightPosition, f.range, f.shadowNearPlane, f.shadowBias, positionRange, projectionParams);
        SetShadowMapBuiltinVector(device, "_LightPositionRange", positionRange);
        SetShadowMapBuiltinVector(device, "_LightProjectionParams", projectionParams);
        SetShadowMapBuiltinVector(device, "zelko_LightShadowBias", Vector4f(LocalLightShadowBias(f), 0.0f, 0.0f, 0.0f));
    }

    // The jobs of every split up front: the casters evenly over each split's jobs.
    const int32_t casterCount = int32_t(f.casters.size());
    const int32_t splits = f.lightType == kShadowMapDirectionalLight ? f.cascadeCount : (point ? 6 : 1);
    // One job per 128 casters, rounded up, but at least one and otherwise no more than the device
    // allows: 300 casters ask for 3 jobs. Without casters the single job gets an empty run.
    const int32_t jobsPerSplit = std::max(1, std::min(device.GetParallelRenderJobCount(casterCount), (casterCount + kShadowMapCastersPerJob - 1) / kShadowMapCastersPerJob));
    dynamic_array<GfxDeviceAsyncCommand::ArgScratch*> scratches(kMemTempAlloc);
    scratches.reserve(size_t(splits * jobsPerSplit));
    const int32_t perJob = casterCount / jobsPerSplit;
    for (int32_t split = 0; split < splits; ++split)
        for (int32_t j = 0; j < jobsPerSplit; ++j)
        {
            ShadowMapJobHeaderScratch* scratch = ZELKO_NEW(ShadowMapJobHeaderScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
            // Each job gets its own copy, so the caller's keywords stay untouched. The map is
            // drawn once from the light and not per eye, hence no stereo variants.
            scratch->passContext.CopyFrom(passContext);
            scratch->passContext.m_Keywords.Disable(GetShaderKeywordIndex("STEREO_INSTANCING_ON"));
            scratch->passContext.m_Keywords.Disable(GetShaderKeywordIndex("STEREO_MULTIVIEW_ON"));
            scratch->splitIndex = split;
            scratch->firstCaster = j * perJob;
            // The last job takes what the division leaves: 301 casters in 3 jobs make 100, 100 and
            // 101.
            scratch->casterCount = j + 1 == jobsPerSplit ? casterCount - scratch->firstCaster : perJob;
            scratches.push_back(scratch);
        }
    auto runSplit = [&](int32_t split) {
        device.ExecuteAsyncJobs(jobsPerSplit, &RunShadowMapJob, scratches.data() + size_t(split * jobsPerSplit), &header, JobFence());
    };
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Activating a target keeps the viewport of whatever drew before: a local light's map is drawn whole.
    const GfxDisplayRect wholeMap{0, 0, f.width, f.height};

    const bool backface = device.GetUserBackfaceFlip();
    // Cube face views keep the world's handedness, while spot and cascade views mirror one axis.
    // Triangles therefore wind the other way in cube faces, and the culled side is flipped to
    // match.
    device.SetUserBackfaceMode(point);
    if (f.lightType == kShadowMapDirectionalLight)
    {
        RenderTexture::SetActive(texture, 0, -1);
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, white, 1.0f, 0);
        const float normalBias = CascadeNormalBias(header);
        for (int32_t e = 0; e < f.cascadeCount; ++e)
        {
            const ShadowCascadeInfo& cascade = f.cascades[e];
            if (cascade.valid == 0)
                continue;
            device.SetProjectionMatrix(cascade.projection);
            device.SetViewMatrix(cascade.view);
            // Read back once the projection is set, since it carries the device's depth scale and
            // sign. Orthographic depth changes by p22 per unit, which turns the bias into a depth
            // offset: planes at 5 and 115 with depth from -1 to 1 give -2 / 110, and a bias of
            // 0.05 becomes about 0.0009.
            const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
            SetShadowMapBuiltinVector(device, "zelko_LightShadowBias",
                             Vector4f(-f.shadowBias * p22, 1.0f, normalBias * std::max(cascade.texelSize.x, cascade.texelSize.y), 0.0f));
            const int32_t column = f.tileColumns > 0 ? e % f.tileColumns : 0;
            const int32_t row = f.tileColumns > 0 ? e / f.tileColumns : 0;
            const GfxDisplayRect tile{column * f.tileWidth, row * f.tileHeight, f.tileWidth, f.tileHeight};
            device.SetViewport(tile);
            // A lone map has no border from FitCascade, so its outer ring of texels keeps the
            // cleared value: of 1024 texels, 1 to 1022 are drawn.
            const bool scissor = f.cascadeCount == 1;
            if (scissor)
                device.SetScissorRect(GfxDisplayRect{tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2});
            runSplit(e);
            if (scissor)
                device.DisableScissor();
        }
    }
    else if (point)
    {
        for (int32_t face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face);
            device.SetViewport(wholeMap);
            device.Clear(kGfxClearColor | kGfxClearDepthStencil, white, 1.0f, 0);
            device.SetProjectionMatrix(f.cubeFaceProjections[face]);
            device.SetViewMatrix(f.cubeFaceViews[face]);
            runSplit(face);
        }
    }
    else
    {
        RenderTexture::SetActive(texture, 0, -1);
        device.SetViewport(wholeMap);
        device.Clear(kGfxClearColor | kGfxClearDepthStencil, white, 1.0f, 0);
        device.SetProjectionMatrix(f.spotProjection);
        device.SetViewMatrix(f.spotView);
        const float bias = LocalLightShadowBias(f);
        // The bias moves depth away from the light, which is toward smaller values on a
        // reversed-depth device.
        SetShadowMapBuiltinVector(device, "zelko_LightShadowBias", Vector4f(f.reversedDepth != 0 ? -bias : bias, 0.0f, 0.0f, 0.0f));
        runSplit(0);
    }
    device.SetUserBackfaceMode(backface);
    for (GfxDeviceAsyncCommand::ArgScratch* scratch : scratches)
        scratch->Release();
    return texture;
}
