#pragma once
// The turn tween the spinning props share: whole turns of an object about a named axis.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// One turn-by tween of the object: the axis entry at the amount of whole turns.
void StartTurns(ZelkoEngine::GameObject* target, ManagedString* axisKey, float turns, float seconds, int32_t loop, int32_t easing,
                const char* onComplete = nullptr);
