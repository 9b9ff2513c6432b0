/*
 * Implements the shared lookups and tests so that a missing object raises a managed exception at
 * once, instead of handing callers a null or false they might overlook.
 */
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"

namespace Gameplay
{
SceneRegistry* RequiredRegistry()
{
    SceneRegistry* found = SceneRegistry::Find();
    if (found == nullptr)
        RaiseManagedNullReference();
    return found;
}

// The registry must not be null, as from RequiredRegistry. The result can still be null when the
// sound object exists but has no SoundEffects component.
SoundEffects* SoundsOf(SceneRegistry* registry)
{
    return ComponentOf<SoundEffects>(registry->GetSoundObject());
}

// A missing or destroyed object raises instead of answering false, so callers with an optional
// object must test it first.
bool HasTag(ZelkoEngine::Component* other, const char* tag)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_tag(), Text(tag));
}

bool HasTag(ZelkoEngine::GameObject* other, const char* tag)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_tag(), Text(tag));
}

bool HasName(ZelkoEngine::GameObject* other, const char* name)
{
    if (!ZelkoEngine::Object::op_Implicit(other))
        RaiseManagedNullReference();
    return System::StringOperations::Equals(other->get_name(), Text(name));
}

// Returns a reference into the array, so callers can both read the flag and assign to it in place.
bool& FlagAt(ManagedArrayOf<bool>* flags, int32_t index)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    if (index < 0 || index >= flags->length)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return flags->At<bool>(index);
}
}
