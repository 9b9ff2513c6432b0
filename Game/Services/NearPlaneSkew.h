#pragma once
// Makes its camera clip at a horizontal plane by an oblique projection, set each frame in the late
// update from the plane's transform. Main thread.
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
