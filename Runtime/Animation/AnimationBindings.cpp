// The internal calls of the managed legacy animation component and its states. The component
// comes first and raises an empty NullReferenceException when null or destroyed; a state whose
// native side is gone raises one with "GetRef". Main thread.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"

namespace
{
// A null managed string becomes an empty name, so the calls below pass null and "" on alike.
core::string NameOf(ManagedString* name)
{
    return name != nullptr ? ScriptingStringToUtf8(name) : core::string();
}

// A null state goes back to managed code as null instead of being dereferenced; a live one gives
// its wrapper, made on the first request.
ScriptingObjectPtr WrapperOf(AnimationState* state)
{
    return state != nullptr ? state->GetOrCreateScriptingObject() : nullptr;
}

AnimationState& StateSelf(ScriptingObjectPtr self)
{
    // The raise has to leave this function: the dereference at the end relies on a null state
    // never getting that far.
    AnimationState* state = AnimationState::FromScriptingObject(self);
    if (state == nullptr)
        RaiseNullReferenceException("GetRef");
    return *state;
}

bool Animation_Play(ScriptingObjectPtr self, ManagedString* name, int32_t playMode)
{
    // The object expression is evaluated before the arguments (C++17), so a missing component
    // raises before the name is converted.
    return GetScriptingObjectSelf<Animation>(self).Play(NameOf(name), playMode);
}

ScriptingObjectPtr Animation_PlayQueued(ScriptingObjectPtr self, ManagedString* name, int32_t queueMode, int32_t playMode)
{
    return WrapperOf(GetScriptingObjectSelf<Animation>(self).PlayQueued(NameOf(name), queueMode, playMode));
}

void Animation_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    GetScriptingObjectSelf<Animation>(self).Stop();
}

ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ManagedString* name)
{
    return WrapperOf(GetScriptingObjectSelf<Animation>(self).GetState(NameOf(name)));
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = GetScriptingObjectSelf<Animation>(self);
    // With three states, 0 to 2 pass and -1 or 3 raise. The component is resolved first, so a
    // destroyed one raises its own exception, not this one.
    if (index < 0 || index >= animation.GetStateCount())
        RaiseZelkoException("Animation State out of bounds!");
    return WrapperOf(animation.GetStateAtIndex(index));
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Animation>(self).GetStateCount();
}

void AnimationState_set_time(ScriptingObjectPtr self, float value)
{
    StateSelf(self).SetTime(value);
}

void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    StateSelf(self).SetSpeed(value);
}
}

// Class and method here spell the function names above, joined by an underscore, so a function and
// its row have to be renamed together.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, Play)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, PlayQueued)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, INTERNAL_CALL_Stop)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, GetState)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, GetStateAtIndex)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Animation, GetStateCount)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AnimationState, set_time)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", AnimationState, set_speed)
