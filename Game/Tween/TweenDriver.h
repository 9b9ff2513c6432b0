#pragma once
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The hidden behaviour that advances the kit once per frame; made on the first tween and kept
// across scene loads.
struct TweenDriver : ZelkoEngine::MonoBehaviour
{
    void Update();
    ZELKO_MANAGED_CLASS();
};
