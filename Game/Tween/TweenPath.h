#pragma once
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// A named path of points for the kit: registered under its lower-cased name while enabled.
struct TweenPath : ZelkoEngine::MonoBehaviour
{
    ManagedString* pathName;
    ManagedArrayOf<ZelkoEngine::Vector3>* nodes;
    void OnEnable();
    void OnDisable();
    ZELKO_MANAGED_CLASS();
};
