#pragma once
// The tweening kit of the game's scripts: a static facade that starts timed moves, turns, looks,
// scales, punches, volume and colour fades and value tweens on game objects, advanced once per
// frame in scaled game time by one hidden driver behaviour (time scale 0 freezes them all). Callers
// pass an argument table (TweenArgs: keys of TweenKeys.inc, compared without case; integer, double
// and enumeration values read as floats). Completion and update methods are sent by name without
// requiring a receiver. The kit never raises: tweens of destroyed objects are dropped silently,
// unusable arguments are ignored. Main thread only.
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

using TweenArgs = System::Collections::Generic::StringObjectDictionary;

enum class TweenKind : int32_t
{
    Move,
    MovePath,
    Rotate,
    Look,
    Scale,
    Punch,
    Audio,
    Color,
    Value
};
