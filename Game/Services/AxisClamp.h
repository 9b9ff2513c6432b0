#pragma once
// Small behaviours beside the touch controls, each working on its own object once per frame after
// the others moved (late update): TransformTracker glues an object to another one, Camera2DTracker
// follows a target smoothly in x and y, CameraZoomer slides a camera along its view within limits
// and keeps it in front of obstacles, AxisClamp limits a local rotation about one axis,
// NearPlaneSkew makes its camera clip at a horizontal plane by an oblique projection. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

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
