/*
 * Delivers a clip's events to script methods in two layers. FireEventsUpTo moves a state's event
 * cursor through the clip's list up to a time limit and, given an owner, passes the events it
 * reaches to FireAnimationEvent. That walks the game object's components, finds the method by name
 * and has the two helpers build its argument from the event. FireAnimationEventOnObject enters at
 * the second layer, with no state. Handlers may change the clip, the state or the components, so
 * both loops read them afresh after a call.
 */
#include "Runtime/Animation/AnimationEventCall.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"

#include <cstring>

namespace
{
// These numbers are stored unchanged in the managed record's m_Origin, so changing one changes
// what a handler receives.
enum AnimationEventCallSource : int32_t
{
    kAnimationEventCallSourceNone = 0,
    kAnimationEventCallSourceLegacy = 1,
    kAnimationEventCallSourceAnimator = 2
};

// The managed record a handler taking the whole event receives, filled from the stored event.
ScriptingObjectPtr AnimationEventCallMakeRecord(const AnimationEvent& event, AnimationState* sender, const void* stateInfo,
                                                const void* clipInfo)
{
    ScriptingClassPtr klass = GetAnimationScriptingClasses().animationEvent;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = NewScriptingObject(klass);
    if (object == nullptr)
        return nullptr;
    // The fields are written straight into the managed object's memory, so this struct's layout
    // has to match the managed class field for field.
    ZelkoEngine::AnimationEvent& record = *reinterpret_cast<ZelkoEngine::AnimationEvent*>(object);
    record.m_FireTime = event.time;
    record.m_TargetMethod = reinterpret_cast<ManagedString*>(CreateScriptingString(event.functionName.c_str()));
    record.m_TextValue = reinterpret_cast<ManagedString*>(CreateScriptingString(event.data.c_str()));
    record.m_ObjectRef = reinterpret_cast<ZelkoEngine::Object*>(InstanceIDToScriptingWrapper(event.objectReferenceParameter.GetInstanceID()));
    record.m_FloatArg = event.floatParameter;
    record.m_IntArg = event.intParameter;
    record.m_SendOptions = event.messageOptions;
    // The sender wins over the clip information: with both given the origin is 1, with clip
    // information alone 2. State information alone leaves it 0.
    record.m_Origin = sender != nullptr ? kAnimationEventCallSourceLegacy
                      : clipInfo != nullptr ? kAnimationEventCallSourceAnimator
                                            : kAnimationEventCallSourceNone;
    record.m_LegacyState = nullptr;
    if (sender != nullptr)
        record.m_LegacyState = reinterpret_cast<ZelkoEngine::AnimationState*>(
            GetOrCreateTrackedReferenceWrapper(sender, GetAnimationScriptingClasses().animationState));
    // The copy length comes from the record's field, so a non-null pointer must lead to at least
    // that many bytes; the same holds for the clip information below.
    if (stateInfo != nullptr)
        std::memcpy(&record.m_ControllerStateInfo, stateInfo, sizeof(record.m_ControllerStateInfo));
    if (clipInfo != nullptr)
        std::memcpy(&record.m_ControllerClipInfo, clipInfo, sizeof(record.m_ControllerClipInfo));
    return object;
}

// Puts the argument the method's one parameter asks for on the invocation; false when the
// parameter is of no kind an event can give.
bool AnimationEventCallAddArgument(ScriptingInvocation& invocation, ScriptingMethodPtr method, const AnimationEvent& event,
                                   AnimationState* sender, const void* stateInfo, const void* clipInfo)
{
    // Reads parameter 0 without checking the count, so the caller must have made sure that the
    // method has one.
    ScriptingTypePtr type = GetScriptingMethodParamType(method, 0);
    const uint8_t kind = GetScriptingTypeKind(type);
    if (kind == kManagedTypeR4)
    {
        invocation.AddFloat(event.floatParameter);
        return true;
    }
    if (kind == kManagedTypeI4)
    {
        invocation.AddInt(event.intParameter);
        return true;
    }
    if (kind == kManagedTypeString)
    {
        invocation.AddString(event.data.c_str());
        return true;
    }
    ScriptingClassPtr parameterClass = GetScriptingClassFromType(type);
    if (parameterClass == nullptr)
        return false;
    if (parameterClass == GetAnimationScriptingClasses().animationEvent)
    {
        // The record is null when its class is missing or the object can't be created; the result
        // is still true, so the handler is called all the same.
        invocation.AddObject(AnimationEventCallMakeRecord(event, sender, stateInfo, clipInfo));
        return true;
    }
    if (ScriptingClassIsSubclassOf(parameterClass, GetCoreScriptingClasses().object))
    {
        ScriptingObjectPtr argument = InstanceIDToScriptingWrapper(event.objectReferenceParameter.GetInstanceID());
        // An empty reference is accepted for every Object parameter. An object of an unrelated
        // class, such as a material where the method wants a texture, is not passed on and the
        // call is refused.
        if (argument == nullptr || ScriptingClassIsSubclassOf(GetScriptingObjectClass(argument), parameterClass))
        {
            invocation.AddObject(argument);
            return true;
        }
    }
    if (IsScriptingClassEnum(parameterClass))
    {
        invocation.AddEnum(event.intParameter);
        return true;
    }
    return false;
}
}

void FireAnimationEvent(const AnimationEvent& liveEvent, Zelko::Component& target, AnimationState* sender,
                        const void* stateInfo, const void* clipInfo)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    // The callers hand an entry of a clip's event list, which a handler may add to or clear:
    // every script receives this copy, so nothing of that list is held across a call.
    const AnimationEvent event = liveEvent;
    // Taken before any handler runs: after a call the pointer may dangle, so it is only compared
    // with what this ID finds and not dereferenced until they agree.
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    // By index over the live component list, re-read after each call, and checking the game
    // object after each call: a handler may add or remove components, or destroy the game object
    // later in the frame.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentContainer()[i].component);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || behaviour->GetClass() == nullptr)
            continue;
        ScriptingMethodPtr method = FindScriptMethodCached(behaviour->GetClass(), event.functionName.c_str());
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(behaviour->GetInstance(), method);
        invocation.contextInstanceID = behaviour->GetInstanceID();
        const int32_t parameters = GetScriptingMethodParamCount(method);
        // The order of the tests matters: the argument is built only for exactly one parameter,
        // and a method with none goes straight to the call. A refused method is logged against its
        // script, and the walk goes on to the next component.
        if (parameters > 1 || (parameters == 1 && !AnimationEventCallAddArgument(invocation, method, event, sender, stateInfo, clipInfo)))
        {
            const core::string message = Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.",
                                                event.functionName.c_str(), behaviour->ScriptClassName().c_str());
            ErrorStringObject(message.c_str(), behaviour->GetInstanceID());
            continue;
        }
        // The earlier flags are put back after the call instead of being cleared, so an event
        // fired from inside another handler leaves the outer handler's restriction in place.
        const uint32_t previous = SetDisallowedCallFlags(kDisallowImmediateDestruction);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        SetDisallowedCallFlags(previous);
        if (Object::FindObjectInMemory(gameObjectID) != gameObject)
            return;
    }
}

void FireAnimationEventOnObject(const AnimationEvent& event, Object& target, const void* stateInfo, const void* clipInfo)
{
    if (Zelko::Component* component = dynamic_pptr_cast<Zelko::Component>(&target))
        FireAnimationEvent(event, *component, nullptr, stateInfo, clipInfo);
}

// Returns true when the walk reached the limit or ran out of events, and false when a handler
// caused a resync, which ends the walk early.
bool FireEventsUpTo(AnimationState& state, bool forward, Animation* owner, bool reverseSign, float limit, float origin, float originTime)
{
    // Kept for the whole walk, to tell later whether a handler moved the state's time.
    const float w = state.m_WrappedTime;
    if (state.GetEventCursorState() == AnimationState::kEventResync)
    {
        // Finds the first event at or beyond the current time in the direction of play. With
        // events at 0.2, 0.5 and 0.9 and a time of 0.6, forward play starts at index 2 and
        // backward play at index 1; at exactly 0.5 both start at index 1.
        int32_t found = -1;
        if (state.m_Clip != nullptr)
        {
            const dynamic_array<AnimationEvent>& events = state.m_Clip->GetEvents();
            const int32_t count = int32_t(events.size());
            if (forward)
            {
                for (int32_t i = 0; i < count && found == -1; ++i)
                    if (events[i].time >= w)
                        found = i;
            }
            else
            {
                for (int32_t i = count - 1; i >= 0 && found == -1; --i)
                    if (events[i].time <= w)
                        found = i;
            }
        }
        if (found != -1)
        {
            state.m_EventCursor = found;
            state.SetEventCursorState(0);
        }
        else
            state.SetEventCursorState(AnimationState::kEventsExhausted);
    }
    if (state.m_EventCursor < 0)
        return true;
    // By index over the live list, re-read after every call: a handler may change the clip or the
    // state, and nothing of the list is kept across the call but the event's time.
    while (state.m_Clip != nullptr && state.m_EventCursor >= 0 && state.m_EventCursor < int32_t(state.m_Clip->GetEvents().size()))
    {
        const AnimationEvent& event = state.m_Clip->GetEvents()[state.m_EventCursor];
        const float eventTime = event.time;
        // An event exactly at the limit still fires. One beyond it stays under the cursor for a
        // later call: with a forward limit of 1.0, an event at 1.0 fires and one at 1.2 waits.
        if (forward ? eventTime > limit : eventTime < limit)
            return true;
        const int speedSign = state.m_Speed > 0.0f ? 1 : (state.m_Speed < 0.0f ? -1 : 0);
        if (owner != nullptr)
            FireAnimationEvent(event, *owner, &state, nullptr, nullptr);
        // Without a resync request the cursor steps past the event, even when there was no owner
        // to receive it.
        if (state.GetEventCursorState() != AnimationState::kEventResync)
        {
            state.m_EventCursor += forward ? 1 : -1;
            continue;
        }
        const int newSign = state.m_Speed > 0.0f ? 1 : (state.m_Speed < 0.0f ? -1 : 0);
        // With the direction unchanged or the time moved, the resync request stays set, and the
        // next call searches again from the state's new time.
        if (newSign == speedSign || state.m_WrappedTime != w)
            return false;
        // The handler turned or stopped the state without moving it: it stands on this event.
        const float offset = reverseSign ? -(eventTime - origin) : eventTime - origin;
        // Carries the event's distance from the origin over to unwrapped time. With origin 0.25,
        // originTime 2.25 and an event at 0.75 the state lands on 2.75, or on 1.75 when
        // reverseSign is set.
        state.m_Time = originTime + offset;
        state.m_WrappedTime = eventTime;
        if (state.m_Speed == 0.0f)
            state.SetEventCursorState(AnimationState::kEventPaused);
        else
        {
            // Steps against the old direction, so play that turned at index 2 going forward
            // continues at index 1. Leaving the resync set would find this same event again,
            // because the search accepts an equal time.
            state.m_EventCursor += forward ? -1 : 1;
            state.SetEventCursorState(0);
        }
        return false;
    }
    return true;
}
