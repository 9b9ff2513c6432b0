#pragma once
// FrameAnimator plays a flip-book of textures, each for its own duration, advanced by the per-frame
// update in scaled game time (it stands still while the time scale is 0): loop modes 1 and 2 start
// again at the first frame after the last, any other mode plays the list once and stops on its
// first frame. LoadingOverlay is the full-screen screen a button shows between its click and the
// scene load: once shown (nothing hides it; the scene ends it) it draws at GUI depth -3 a button
// taking the touches, the background, the localized caption and the animator's current texture. A
// missing frame list raises NullReferenceException, an index past it IndexOutOfRangeException. Main
// thread.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct AnimationFrame : ManagedObject
{
    ZelkoEngine::Texture* texture;
    float duration; // seconds
    ZELKO_MANAGED_CLASS();
};
