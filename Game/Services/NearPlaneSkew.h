#pragma once
// Small behaviours beside the touch controls, each working on its own object once per frame after
// the others moved (late update): TransformTracker glues an object to another one, Camera2DTracker
// follows a target smoothly in x and y, CameraZoomer slides a camera along its view within limits
// and keeps it in front of obstacles, AxisClamp limits a local rotation about one axis,
// NearPlaneSkew makes its camera clip at a horizontal plane by an oblique projection. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
