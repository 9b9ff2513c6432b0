#pragma once
// The tweening kit's argument table type and tween kinds, shared by the facade and its driver.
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
