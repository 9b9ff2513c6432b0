#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One frame of the follow: the camera moves from `camera` toward the target and its pitch toward
// the angle that looks at it; rates are per second and Lerp clamps, so a long frame snaps.
struct FollowStepResult
{
    ZelkoEngine::Vector3 position;
    float pitchGoal;
    float pitch;
    float dy;
    float dz;
};
