#pragma once
// Glues its object to a target's position (and facing, with copyFacing) each frame in the late
// update, after the others moved. Main thread.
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
