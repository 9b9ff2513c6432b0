#pragma once
// What a camera's cull tells a culling client beyond the scene culling parameters: the camera's
// identity, viewport, clip values, matrices, axes, shadow planes and layer distances, filled once
// per cull by FillCameraCullingProperties. A render pipeline or a terrain system would read it;
// neither exists in this system, so camera culling fills it into its results for them. Plain data.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class Camera;

// Who culls: the camera's culling mask and instance ID; a source word of 0 says the node
// sources come from the renderer scene.
struct CameraIdentity
{
    uint32_t reserved = 0;
    uint32_t cullingMask = 0;
    int32_t instanceID = 0;
    uint32_t nodeSource = 0;
};

struct CameraCullingProperties
{
    static constexpr int kShadowPlaneCount = 6;

    SceneCullingParameters cullingParameters;
    float farClip = 0.0f;
    uint64_t reserved = 0;
    Rectf viewport{};
    Vector3f viewDirection;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float nearClip = 0.0f;
    float farClipDistance = 0.0f;
    float aspect = 0.0f;

    Matrix4x4f cameraToWorld{};
    Matrix4x4f worldToClip{};
    // The inverse of the culling world-to-clip.
    Matrix4x4f clipToWorld{};
    // The camera's world-to-clip, or the rebuilt projection times world-to-camera when the
    // camera's frustum is not the one of a camera at its position.
    Matrix4x4f cullingWorldToClip{};
    Matrix4x4f implicitProjection{};
    // No VR device exists: both stay zero.
    Matrix4x4f stereoViewProjection[2]{};
    Matrix4x4f worldToCamera{};

    Vector3f up;
    Vector3f right;
    Vector3f forward;
    // Degrees, rotation order 4.
    Vector3f eulerAngles;
    float farPlaneWidth = 0.0f;

    // The culling frustum with its far plane at the shadow distance, twice, and the far plane's
    // distance term before the distance is added (position . forward).
    Plane shadowCullingPlanes[kShadowPlaneCount];
    Plane shadowCullingPlanesCopy[kShadowPlaneCount];
    float shadowFarReference = 0.0f;
    float shadowDistance = 0.0f;

    float layerCullDistances[SceneCullingParameters::kLayerCount] = {};
    bool layerCullSpherical = false;

    CameraIdentity identity;
};

// False, out unchanged, when the camera is not valid to render; else fills out. The stereo flag
// asks for the combined stereo culling matrices, which only a VR device gives (none exists), so
// it changes nothing here. Main thread.
bool FillCameraCullingProperties(const Camera& camera, bool stereo, CameraCullingProperties& out);
// The camera's identity record.
void FillCameraIdentity(const Camera& camera, CameraIdentity& out);
