#pragma once
// Follows a target smoothly in x and y (smoothTime), each frame after the others moved (late
// update). Main thread.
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
