#pragma once
// AccelRollControl rolls a rigid body by tilting. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Pushes its rigid body with the tilt and turns the object as a ball of its collider's size would
// roll over the distance it moved; a collider without extent gives no turn.
struct AccelRollControl : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Vector3 push;
    float pushScale;
    float circumference;
    ZelkoEngine::Vector3 lastPosition;

    void Start();
    void Update();
    void LateUpdate();
    void Placeholder() {}
    ZELKO_MANAGED_CLASS();
};
