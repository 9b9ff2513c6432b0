#pragma once
#include <initializer_list>
#include <type_traits>
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Tween/TweenSupport.h"

// One entry of an argument table as the game's C++ scripts write it: a key and a boxed value.
struct TweenArgument
{
    const char* key;
    ManagedObject* value;

    TweenArgument(const char* k, float v);
    TweenArgument(const char* k, double v);
    TweenArgument(const char* k, int32_t v);
    // An easing or loop kind goes in by the kit's number, as a script's integer would.
    TweenArgument(const char* k, TweenEasing v) : TweenArgument(k, int32_t(v)) {}
    TweenArgument(const char* k, TweenLoop v) : TweenArgument(k, int32_t(v)) {}
    TweenArgument(const char* k, bool v);
    TweenArgument(const char* k, const char* text);
    TweenArgument(const char* k, ZelkoEngine::Vector3 v);
    TweenArgument(const char* k, ZelkoEngine::Color v);
    template<class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
    TweenArgument(const char* k, E v) : key(k), value(BoxManagedValue(ManagedClassOf<E>::Get(), &v)) {}
    template<class T, std::enable_if_t<std::is_base_of_v<ManagedObject, T>, int> = 0>
    TweenArgument(const char* k, T* object) : key(k), value(object) {}
};
