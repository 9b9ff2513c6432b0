#pragma once
// Limits its object's local rotation about one axis to [minAngle, maxAngle], each frame after the
// others moved (late update). Main thread.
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
