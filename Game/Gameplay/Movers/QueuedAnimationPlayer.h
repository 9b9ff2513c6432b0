#pragma once
// Queues a clip on its object's legacy animation. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// Queues its clip after the clips that play, when told to by message or animation event.
struct QueuedAnimationPlayer : ZelkoEngine::MonoBehaviour
{
    ManagedString* clipName;

    // NullReferenceException without an Animation on the object.
    void Play();
    ZELKO_MANAGED_CLASS();
};
