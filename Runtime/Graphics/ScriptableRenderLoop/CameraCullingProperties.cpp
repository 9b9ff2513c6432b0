/*
 * Gathers what a camera's cull hands on, rejecting an unfit camera first and then filling the
 * record in dependency order. The camera's own clip values and matrices come first, since the view
 * direction, the rebuilt projection and the frustum test read them back from the record. The test
 * picks the culling matrix, and the shadow planes are extracted from that choice, so they describe
 * the frustum used for culling. The axes must be ready before the shadow far plane, which is built
 * from the forward axis.
 */
#include "Runtime/Graphics/ScriptableRenderLoop/CameraCullingProperties.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include <algorithm>
#include <cmath>

namespace
{
constexpr float kRadiansToDegrees = 57.295779513082320876798f;

// The unit vector of v, or the fallback when v is too short to have a direction. A NaN length
// fails the comparison too, so it also gives the fallback.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : fallback;
}

// True when every far corner of the clip-to-world frustum lies where its near corner, scaled
// from the position by far / near, puts it: the frustum is a camera's frustum from there.
bool IsFrustumFromPosition(const Matrix4x4f& clipToWorld, const Vector3f& position, float projectionNear, float projectionFar)
{
    // Written as a negation so that NaN is refused along with zero and negative near distances;
    // the division below needs a positive one.
    if (!(projectionNear > 0.0f))
        return false;
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);
    const float scale = projectionFar / projectionNear;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f extrapolated = position + (nearCorner - position) * scale;
        // The miss may be at most a tenth of the near-to-far edge, squared on both sides to avoid
        // roots. An orthographic box normally fails: with half-size 5, near 1 and far 11, the
        // scale of 11 puts a corner 55 to the side instead of 5, against an edge only 10 long.
        if (!(SqrMagnitude(extrapolated - farCorner) <= 0.01f * SqrMagnitude(farCorner - nearCorner)))
            return false;
    }
    return true;
}
}

void FillCameraIdentity(const Camera& camera, CameraIdentity& out)
{
    out = CameraIdentity();
    out.cullingMask = camera.GetCullingMask();
    out.instanceID = camera.GetInstanceID();
}

bool FillCameraCullingProperties(const Camera& camera, bool, CameraCullingProperties& out)
{
    if (!camera.IsValidToRender())
        return false;

    SceneCullingParameters& parameters = out.cullingParameters;
    camera.CalculateCullingParameters(parameters);
    // Set after the call above, so these flags and this mask stand whatever it stored there.
    parameters.cullFlags = SceneCullingParameters::kCullShadows | SceneCullingParameters::kCullReflectionProbes;
    parameters.cullingMask = camera.GetCullingMask();
    FillCameraIdentity(camera, out.identity);
    out.farClip = camera.GetFar();
    out.reserved = 0;
    out.viewport = camera.GetScreenViewportRect();

    out.worldToCamera = camera.GetWorldToCameraMatrix();
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f position = out.cameraToWorld.GetPosition();
    // The camera looks down its negative z axis, so the third column of its matrix is negated.
    out.viewDirection = NormalizedOr(Vector3f(-out.cameraToWorld.Get(0, 2), -out.cameraToWorld.Get(1, 2), -out.cameraToWorld.Get(2, 2)),
                                     Vector3f(0.0f, 0.0f, 1.0f));
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.nearClip = camera.GetNear();
    out.farClipDistance = camera.GetFar();
    out.aspect = camera.GetAspect();

    if (camera.GetOrthographic())
    {
        const float size = camera.GetOrthographicSize();
        // The size is half the height: 5 with an aspect of 2 spans -10 to 10 across and -5 to 5
        // up.
        out.implicitProjection.SetOrtho(-size * out.aspect, size * out.aspect, -size, size, out.projectionNear, out.projectionFar);
    }
    else
        out.implicitProjection.SetPerspective(camera.GetFieldOfView(), out.aspect, out.projectionNear, out.projectionFar);
    out.worldToClip = camera.GetWorldToClipMatrix();
    Matrix4x4f::Invert(out.worldToClip, out.clipToWorld);
    if (IsFrustumFromPosition(out.clipToWorld, position, out.projectionNear, out.projectionFar))
        out.cullingWorldToClip = out.worldToClip;
    else
    {
        // The inverse is taken again here so that clipToWorld stays paired with the culling
        // matrix; worldToClip keeps the camera's own.
        MultiplyMatrices4x4(out.implicitProjection, out.worldToCamera, out.cullingWorldToClip);
        Matrix4x4f::Invert(out.cullingWorldToClip, out.clipToWorld);
    }
    out.stereoViewProjection[0] = Matrix4x4f{};
    out.stereoViewProjection[1] = Matrix4x4f{};

    // Up: the world's up axis with its depth in the camera's space dropped.
    Vector3f localUp = out.worldToCamera.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f));
    // Without depth the vector is perpendicular to the view. For a camera looking straight down
    // nothing is left of it, so up falls back to +y; the cross product with forward is then zero
    // as well, and right falls back to +x.
    localUp.z = 0.0f;
    out.forward = out.viewDirection;
    out.up = NormalizedOr(out.cameraToWorld.MultiplyVector3(localUp), Vector3f(0.0f, 1.0f, 0.0f));
    out.right = NormalizedOr(Cross(out.up, out.forward), Vector3f(1.0f, 0.0f, 0.0f));
    Quaternionf rotation;
    Matrix4x4ToQuaternion(out.cameraToWorld, rotation);
    out.eulerAngles = QuaternionToEuler(Normalize(rotation), 4) * kRadiansToDegrees;
    out.farPlaneWidth = camera.GetFarPlaneWidth();

    // No render pipeline asset exists in this system, so the quality level's shadow distance
    // always bounds the far clip.
    const QualitySettings* quality = GetQualitySettingsPtr();
    out.shadowDistance = quality != nullptr ? std::min(out.farClip, quality->GetCurrentShadowDistance()) : out.farClip;
    out.shadowFarReference = Dot(position, out.forward);
    ExtractProjectionPlanes(out.cullingWorldToClip, out.shadowCullingPlanes);
    // Replaces the far plane just extracted, so it must follow the extraction and precede the
    // copy. For a camera at z = 10 looking along +z with a shadow distance of 50, the distance
    // term is 60: a point at z = 60 lies on the plane, and one at z = 40 is 20 inside.
    out.shadowCullingPlanes[kPlaneFrustumFar] = Plane(-out.forward, out.shadowFarReference + out.shadowDistance);
    std::copy(out.shadowCullingPlanes, out.shadowCullingPlanes + CameraCullingProperties::kShadowPlaneCount, out.shadowCullingPlanesCopy);

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + SceneCullingParameters::kLayerCount, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    return true;
}
