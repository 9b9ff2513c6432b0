#pragma once
// Swings its object to -swingAmount, +swingAmount or the centre with a rotation tween, on
// messages. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SwingMover : ZelkoEngine::MonoBehaviour
{
    float swingAmount;

    void Ctor() { swingAmount = 40.0f; }
    void SwingNegative();
    void SwingPositive();
    void SwingCenter();
    ZELKO_MANAGED_CLASS();
};
