#pragma once
// Holds its object's legacy animation at one frame: at start the clip is set to poseTime with
// speed 0 and played. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"

struct AnimationPose : ZelkoEngine::MonoBehaviour
{
    PropClip clip;
    float poseTime;
    void Start();
    ZELKO_MANAGED_CLASS();
};
