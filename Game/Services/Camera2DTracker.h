#pragma once
// Small behaviours beside the touch controls, each working on its own object once per frame after
// the others moved (late update): TransformTracker glues an object to another one, Camera2DTracker
// follows a target smoothly in x and y, CameraZoomer slides a camera along its view within limits
// and keeps it in front of obstacles, AxisClamp limits a local rotation about one axis,
// NearPlaneSkew makes its camera clip at a horizontal plane by an oblique projection. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
