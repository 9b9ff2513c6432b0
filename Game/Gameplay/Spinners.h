#pragma once
// The rotating props driven by the tween kit: Spinner turns its object one whole turn forward or
// back about a named axis when asked; SpinLoop turns it from the start on (by default one turn a
// second about y, forever); SwingSpinner turns it `amount` turns, waits `delay` after each turn
// ends (the kit's completion calls Rearm) and turns again, alternating direction with `invert`.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One turn-by tween of the object: the axis entry at the amount of whole turns.
void StartTurns(ZelkoEngine::GameObject* target, ManagedString* axisKey, float turns, float seconds, int32_t loop, int32_t easing,
                const char* onComplete = nullptr);
