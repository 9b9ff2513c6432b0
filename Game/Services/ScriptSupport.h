#pragma once
// What the game's behaviours share when they reach each other: the managed null-reference rule
// for a missing or destroyed object at its point of use, the components of the registry's
// service objects, and the game's names as managed strings. Main thread.
#include <cstring>
#include <type_traits>
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"

namespace ScriptSupport
{
// What the runtime's platform query answers on the phone player.
constexpr int32_t kPhonePlayer = 8;

// The runtime's error for an index past the end of an array.
[[noreturn]] inline void RaiseIndexOutOfRange()
{
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

// The object itself; a null or destroyed one raises NullReferenceException, as using it would.
template<class T>
T* Needed(T* object)
{
    if constexpr (ManagedClassNamedOnly<T>::value)
    {
        if (!ObjectExists(object))
            RaiseManagedNullReference();
        return object;
    }
    else if constexpr (std::is_base_of_v<ZelkoEngine::Object, T>)
    {
        if (!ZelkoEngine::Object::op_Implicit(object))
            RaiseManagedNullReference();
        return object;
    }
    else
        return ManagedNonNull(object);
}

// The T of the holder (null when it has none); a missing holder raises NullReferenceException.
template<class T>
T* ComponentOf(ZelkoEngine::GameObject* holder)
{
    return ComponentOfClass<T>(Needed(holder));
}

// The scene's registry, found by its object's name; a missing object raises
// NullReferenceException, a missing component gives null (raising where it is used).
inline SceneRegistry* FindRegistry()
{
    return ScriptSupport::ComponentOf<SceneRegistry>(ZelkoEngine::GameObject::Find(
        NewManagedString(GameNames::RegistryObjectName, std::strlen(GameNames::RegistryObjectName))));
}

inline ManagedString* NameText(const char* name)
{
    return NewManagedString(name, std::strlen(name));
}

// A new empty managed string: the caption of a button that shows only its image or style.
inline ManagedString* Empty()
{
    return NewManagedString("", 0);
}

// The T of one of the registry's service objects, found as the screens find their services: a
// missing or destroyed registry raises NullReferenceException, a holder without a T gives null.
template<class T>
T* ServiceOf(SceneRegistry* registry, ZelkoEngine::GameObject* (SceneRegistry::*holder)())
{
    return ComponentOf<T>((Needed(registry)->*holder)());
}
}

namespace ZelkoEngine { struct WaitForSeconds; }
struct TextTable;

namespace ScriptSupport
{
// A yield value that resumes a coroutine after that many seconds of scaled game time.
ZelkoEngine::WaitForSeconds* WaitSeconds(float seconds);
// The same as the coroutine's current value.
ManagedObject* WaitSecondsValue(float seconds);

// The two steps of the game's "wait, then act" coroutines, over the coroutine's state (0 first,
// 1 after the wait, -1 finished) and current value: the first step runs start, which answers the
// seconds to wait, and yields the wait; the second runs finish and ends; a finished coroutine
// stays finished. Each part runs at the step the behaviour ran it, so a screen destroyed during
// the wait raises when finish reaches it.
template<class Start, class Finish>
bool WaitThenFinish(int32_t& state, ManagedObject*& current, Start start, Finish finish)
{
    switch (state)
    {
        case 0:
            current = WaitSecondsValue(start());
            state = 1;
            return true;
        case 1:
            state = -1;
            current = nullptr;
            finish();
            return false;
        default:
            return false;
    }
}

// The text table of the registry's texts: raises NullReferenceException for a missing registry
// and for texts without their component.
TextTable* TextTableOf(SceneRegistry* registry);
// The last step of every way out of a scene: loads the named scene (single mode), or, for the
// quit marker, asks the application to quit and logs the game's quit line.
void LoadSceneOrQuit(ManagedString* target);
}
