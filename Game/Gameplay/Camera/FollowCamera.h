/*
 * Declares a follow camera whose tuning values sit beside the results of its last step.
 */
#pragma once
// FollowCamera always follows its one target the same way. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct FollowCameraHeightSlider;

struct FollowCamera : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Transform* target;
    ZelkoEngine::Transform* targetMarker;
    float followSpeed;
    float heightSpeed;
    float pitchSpeed;
    float startHeight;
    float height;
    float distance;
    FollowCameraHeightSlider* heightSlider;
    // Read from the slider again on each followed frame and added to height.
    float heightOffset;
    ZelkoEngine::Vector3 euler;
    float pitchGoal;
    // Carried from frame to frame: the next step smooths onward from this value.
    float pitch;
    float dz;
    float dy;

    void Ctor();
    void Start();
    void Update() { FrameStep(); }
    void FrameStep();
    ZELKO_MANAGED_CLASS();
};
