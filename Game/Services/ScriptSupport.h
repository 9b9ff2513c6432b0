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
// The object itself; a null or destroyed one raises NullReferenceException, as using it would.
template<class T>
T* Needed(T* object)
{
    if constexpr (std::is_base_of_v<ZelkoEngine::Object, T>)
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
    return Needed(holder)->template GetComponent<T>();
}

// The scene's registry, found by its object's name; a missing object raises
// NullReferenceException, a missing component gives null (raising where it is used).
inline SceneRegistry* FindRegistry()
{
    return ComponentOf<SceneRegistry>(ZelkoEngine::GameObject::Find(
        NewManagedString(GameNames::RegistryObjectName, std::strlen(GameNames::RegistryObjectName))));
}

inline ManagedString* NameText(const char* name)
{
    return NewManagedString(name, std::strlen(name));
}
}

namespace ZelkoEngine { struct WaitForSeconds; }

namespace ScriptSupport
{
// A yield value that resumes a coroutine after that many seconds of scaled game time.
ZelkoEngine::WaitForSeconds* WaitSeconds(float seconds);
// The last step of every way out of a scene: loads the named scene (single mode), or, for the
// quit marker, asks the application to quit and logs the game's quit line.
void LoadSceneOrQuit(ManagedString* target);
}
