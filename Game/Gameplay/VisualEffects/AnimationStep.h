#pragma once
// One step of an AnimationSequence: a clip and how long it plays.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/VisualEffects/VisualEffects.h"

struct AnimationStep : ManagedObject
{
    PropClip clip;
    float duration;
    ZELKO_MANAGED_CLASS();
};
