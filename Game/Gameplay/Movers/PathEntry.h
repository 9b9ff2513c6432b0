#pragma once
// One named path a PathFollower sends an actor along: its time, loop, easing, mover and the
// object told when it completes.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct PathEntry : ManagedObject
{
    ManagedString* pathName;
    float time; // 0: worked out from the path and the walking speed
    int32_t loopKind;
    int32_t easeKind;
    bool flag;
    ZelkoEngine::GameObject* mover;
    ZelkoEngine::GameObject* completionTarget;
    ZELKO_MANAGED_CLASS();
};
