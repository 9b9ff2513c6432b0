/*
 * Gives the runtime a separate class for lists of animation frames, adding no data to ManagedList.
 */
#pragma once
// A FrameAnimator's flip-book of frames.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "Game/Menus/LoadingOverlay/AnimationFrame.h"

struct AnimationFrameList : ManagedList<AnimationFrame*>
{
    ZELKO_MANAGED_CLASS();
};
