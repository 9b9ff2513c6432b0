#pragma once
// Small behaviours beside the touch controls, each working on its own object once per frame
// after the others moved (late update): TransformTracker glues an object to another one,
// Camera2DTracker follows a target smoothly in x and y, CameraZoomer slides a camera along its
// view within limits and keeps it in front of obstacles, AxisClamp limits a local rotation about
// one axis, NearPlaneSkew makes its camera clip at a horizontal plane by an oblique projection.
// A missing target, origin, plane, parent or camera raises NullReferenceException each frame.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct TransformTracker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* target;
    bool copyFacing;
    ZelkoEngine::Transform* ownTransform;

    void Start();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};

struct Camera2DTracker : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* target;
    float smoothTime;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::Vector2 followVelocity;

    void Ctor() { smoothTime = 0.3f; }
    void Start();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};

// zoom is the wanted distance along the view from the rest position; the camera eases toward a
// nearer target (an obstacle between the origin and the wanted position, or a smaller zoom) and
// jumps to a farther one unless smoothForward is set.
struct CameraZoomer : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* origin;
    float zoom;
    float zoomMin;
    float zoomMax;
    float smoothTime;
    bool smoothForward;
    ZelkoEngine::Vector3 restLocal;
    ZelkoEngine::Transform* ownTransform;
    float currentZoom;
    float targetZoom;
    float zoomVelocity;

    void Ctor();
    void Start();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};

struct AxisClamp : ZelkoEngine::MonoBehaviour
{
    int32_t axis;
    float minAngle;
    float maxAngle;
    ZelkoEngine::Transform* ownTransform;
    ZelkoEngine::Vector3 axisVector;
    ZelkoEngine::Quaternion minRotation;
    ZelkoEngine::Quaternion maxRotation;
    float range;

    void Start();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};

struct NearPlaneSkew : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* plane;

    void LateUpdate();
    void Placeholder() {}
    // The projection whose near plane is the camera-space clip plane (a, b, c, d): the third row
    // becomes the plane scaled to meet the far corner opposite it, minus the fourth row.
    ZelkoEngine::Matrix4x4 Skew(ZelkoEngine::Matrix4x4 projection, ZelkoEngine::Vector4 clipPlane);
    ZELKO_MANAGED_CLASS();
};
