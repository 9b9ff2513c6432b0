#pragma once
// Hides its children at start; Reveal shows them and moves its object to targetY with a tween.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Tween/TweenCurves.h"

struct ChildRevealer : ZelkoEngine::MonoBehaviour
{
    float targetY;
    float time;
    int32_t easing;

    void Ctor() { easing = int32_t(TweenEasing::Linear); }
    void Start();
    // Shows the children and moves this object to targetY in time seconds.
    void Reveal();
    ZELKO_MANAGED_CLASS();
};
