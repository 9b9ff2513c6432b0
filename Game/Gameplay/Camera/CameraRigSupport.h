#pragma once
// The camera rig's follow step: the smoothed position and pitch toward a target over one frame.
// Pure function, any thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Camera/FollowStepResult.h"

FollowStepResult ComputeFollowStep(ZelkoEngine::Vector3 camera, ZelkoEngine::Vector3 target, float pitch, float dt, float followSpeed,
                                   float heightSpeed, float pitchSpeed, float height, float distance);
