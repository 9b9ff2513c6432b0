#pragma once
// One frame of a FrameAnimator's flip-book: a texture and its duration in seconds.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct AnimationFrame : ManagedObject
{
    ZelkoEngine::Texture* texture;
    float duration; // seconds
    ZELKO_MANAGED_CLASS();
};
