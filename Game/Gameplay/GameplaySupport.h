#pragma once
// Small helpers the level's behaviours share: managed texts of the game's names, the tag and
// name tests of touching objects, and the lookups that a missing scene object turns into the
// runtime's null-reference error (which ends the calling handler, as the engine reports it).
// Main thread.
#include <cstring>
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Game/Names/ManagedTexts.h"
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SceneRegistry;
struct SoundEffects;

namespace Gameplay
{
// The reference itself, for a member access through it: null raises NullReferenceException, as
// using it would. A destroyed object still passes (ScriptSupport::Needed refuses those too).
template<class T> T* Required(T* value)
{
    return ManagedNonNull(value);
}

using GameTexts::Text;

// The component of the holder; a missing holder raises NullReferenceException, a holder without
// the component answers null.
template<class T> T* ComponentOf(ZelkoEngine::GameObject* holder)
{
    if (!ZelkoEngine::Object::op_Implicit(holder))
        RaiseManagedNullReference();
    return ComponentOfClass<T>(holder);
}

// As ComponentOf, and a holder without the component raises as well.
template<class T> T* RequiredComponentOf(ZelkoEngine::GameObject* holder)
{
    T* found = ComponentOf<T>(holder);
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}

template<class T> T* RequiredComponentOf(ZelkoEngine::Component* holder)
{
    if (!ZelkoEngine::Object::op_Implicit(holder))
        RaiseManagedNullReference();
    T* found = ComponentOfClass<T>(holder);
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}

// The scene's registry; NullReferenceException without one.
SceneRegistry* RequiredRegistry();

// The sound effects of the scene's sound object; a missing object raises NullReferenceException.
SoundEffects* SoundsOf(SceneRegistry* registry);

// Whether the component's game object bears the tag (one of the game's tag names).
bool HasTag(ZelkoEngine::Component* other, const char* tag);
bool HasTag(ZelkoEngine::GameObject* other, const char* tag);
bool HasName(ZelkoEngine::GameObject* other, const char* name);

// The flag slot at the index of a saved flag array: a missing array raises NullReferenceException, an
// index outside it IndexOutOfRangeException.
bool& FlagAt(ManagedArrayOf<bool>* flags, int32_t index);
}

// The element slot of a typed managed array (no bounds check: callers check first).
template<class T> T& Item(ManagedArrayOf<T>* array, int32_t index)
{
    return array->template At<T>(index);
}
