#pragma once
// The level's main camera: flies its intro path when the level starts, then follows a target (the
// first ball, a new explosive piece, a prop) from above and behind with smoothed position and
// pitch, fades the screen out on request, flies toward an object for a celebration and zooms
// between a near and a far distance. The camera never yaws or rolls. Driven by a small state number
// (0 follow, 1 follow the default target, 2 fade out, 3 celebration, 5 intro flight). FollowCamera
// always follows its one target the same way. CameraZone is the trigger that travels with the
// target and asks for the zooms. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/FollowStepResult.h"

FollowStepResult ComputeFollowStep(ZelkoEngine::Vector3 camera, ZelkoEngine::Vector3 target, float pitch, float dt, float followSpeed,
                                   float heightSpeed, float pitchSpeed, float height, float distance);
