/*
 * Connects the C++ faces of the module's managed classes to the engine and describes those classes
 * to the managed runtime. A script call enters a forwarder, which passes the instance and its
 * arguments to a typed internal-call object bound to a managed signature. The state enumerator has
 * no engine call of its own and works through the count and index forwarders of Animation.
 * AnimatorControllerPlayable keeps its own rules for storing a handle, and its shared null value
 * has to be initialised before it is read. The tables at the end give the names, fields and
 * methods under which the types appear to scripts.
 */
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"

// The registration tables below all pass this assembly name, so changing it here moves the whole
// module at once.
#define ANIMATION_MODULE "ZelkoEngine.AnimationModule.dll"

namespace ZelkoEngine
{
    namespace
    {
        // State results come back as this base pointer and the forwarders downcast them with
        // static_cast, which checks nothing at run time. A binding whose engine side returned
        // another class would go unnoticed here.
        typedef ManagedObject* Ptr;
        // This signature lists the instance as a parameter. The other strings leave it out,
        // although the C++ type of every call still has it first. The strings are lookup keys, so
        // a changed character in one breaks the binding without a compile error.
        ManagedInternalCall<void(Ptr)> s_Stop("ZelkoEngine.Animation::INTERNAL_CALL_Stop(ZelkoEngine.Animation)");
        // The string names the managed enum while the C++ type takes int32_t. The forwarder
        // converts explicitly, which loses nothing because PlayMode has int32_t as its underlying
        // type.
        ManagedInternalCall<bool(Ptr, ManagedString*, int32_t)> s_Play("ZelkoEngine.Animation::Play(System.String,ZelkoEngine.PlayMode)");
        ManagedInternalCall<Ptr(Ptr, ManagedString*, int32_t, int32_t)> s_PlayQueued(
            "ZelkoEngine.Animation::PlayQueued(System.String,ZelkoEngine.QueueMode,ZelkoEngine.PlayMode)");
        ManagedInternalCall<Ptr(Ptr, ManagedString*)> s_GetState("ZelkoEngine.Animation::GetState(System.String)");
        ManagedInternalCall<Ptr(Ptr, int32_t)> s_GetStateAtIndex("ZelkoEngine.Animation::GetStateAtIndex(System.Int32)");
        ManagedInternalCall<int32_t(Ptr)> s_GetStateCount("ZelkoEngine.Animation::GetStateCount()");
        ManagedInternalCall<void(Ptr, float)> s_SetTime("ZelkoEngine.AnimationState::set_time(System.Single)");
        ManagedInternalCall<void(Ptr, float)> s_SetSpeed("ZelkoEngine.AnimationState::set_speed(System.Single)");

        // The text both string fields of a new event hold.
        constexpr char kNoEventText[] = "";
    }

    // The value goes on exactly as given: there is no clamping here, so a negative number or a NaN
    // reaches the engine call too.
    void AnimationState::set_time(float value) { s_SetTime(this, value); }
    void AnimationState::set_speed(float value) { s_SetSpeed(this, value); }

    void Animation::Stop() { s_Stop(this); }
    bool Animation::Play(ManagedString* animation, PlayMode mode) { return s_Play(this, animation, int32_t(mode)); }
    AnimationState* Animation::PlayQueued(ManagedString* animation, QueueMode queue, PlayMode mode)
    {
        // Both modes cross as int32_t, so the compiler cannot catch them being swapped. The queue
        // mode goes first, as in the signature string: PlayNow with StopAll passes 2 and then 4.
        return static_cast<AnimationState*>(s_PlayQueued(this, animation, int32_t(queue), int32_t(mode)));
    }
    // A name without a state comes back as null rather than as an exception, and get_Item passes
    // that null on to the script.
    AnimationState* Animation::GetState(ManagedString* name) { return static_cast<AnimationState*>(s_GetState(this, name)); }
    // The index is not checked on this side. The enumerator relies on the engine to reject a
    // position outside the list, such as the -1 it holds before its first step.
    AnimationState* Animation::GetStateAtIndex(int32_t index) { return static_cast<AnimationState*>(s_GetStateAtIndex(this, index)); }
    int32_t Animation::GetStateCount() { return s_GetStateCount(this); }
    ManagedObject* Animation::GetEnumerator()
    {
        // Allocation and construction are separate steps. Ctor has to follow before the object is
        // handed out, because it sets the two fields that MoveNext and get_Current read.
        auto* enumerator = static_cast<StateEnumerator*>(AllocateManagedObject(&StateEnumerator::s_ManagedClass));
        enumerator->Ctor(this);
        return enumerator;
    }

    void Animation::StateEnumerator::Ctor(Animation* animation)
    {
        // The position starts one before the first state because MoveNext advances before it
        // compares. With three states it returns true at 0, 1 and 2, and false at 3.
        m_Index = -1;
        m_Animation = animation;
    }
    ManagedObject* Animation::StateEnumerator::get_Current()
    {
        // Calling a member through a null pointer is undefined in C++, so the managed exception
        // has to be raised before the forwarder is reached.
        if (m_Animation == nullptr)
            RaiseManagedNullReference();
        // Nothing here checks that the enumerator stands on a state. Before the first MoveNext the
        // index is -1 and the engine call raises its out of bounds error; after the last step the
        // index is equally outside the list.
        return m_Animation->GetStateAtIndex(m_Index);
    }
    bool Animation::StateEnumerator::MoveNext()
    {
        if (m_Animation == nullptr)
            RaiseManagedNullReference();
        // Asking for the count at each step lets the walk reach states added while it runs, such
        // as the clones made by PlayQueued. A count stored in Ctor would end the walk too early.
        const int32_t count = m_Animation->GetStateCount();
        // The index moves even on the step that returns false. After a finished walk over three
        // states it is 3, and one more call makes it 4, so only Reset brings the enumerator back
        // to the start.
        ++m_Index;
        return m_Index < count;
    }

    // Every field is written, so running this over an object that already holds values leaves none
    // of them behind.
    void AnimationEvent::Ctor()
    {
        m_FireTime = 0.0f;
        // One managed string is created and both text fields point to it. Sharing is harmless
        // because managed strings are immutable, and a script reading either field of a new event
        // gets a string instead of null.
        m_TargetMethod = NewManagedString(kNoEventText, 0);
        m_TextValue = m_TargetMethod;
        m_ObjectRef = nullptr;
        m_FloatArg = 0.0f;
        m_IntArg = 0;
        m_SendOptions = 0;
        m_Origin = 0;
        m_LegacyState = nullptr;
        // The empty braces value-initialise the whole record, so its numbers become zero without
        // being listed one by one.
        m_ControllerStateInfo = AnimatorStateInfo{};
        m_ControllerClipInfo = AnimatorClipInfo{};
    }

    // The controller arrives as an ordinary argument of a static method, not as an instance, so
    // the null test has to be made here by hand.
    void AnimatorOverrideController::OnInvalidateOverrideController(AnimatorOverrideController* controller)
    {
        if (controller == nullptr)
            RaiseManagedNullReference();
        // Having no callback is a normal state, in which the notification does nothing. Without
        // this test Invoke would be called through a null delegate.
        if (controller->m_OnInvalidated != nullptr)
            controller->m_OnInvalidated->Invoke();
    }

    namespace Animations
    {
        // Holds the null handle only once StaticInitialize has run, so read it through get_Null
        // and not directly.
        AnimatorControllerPlayable AnimatorControllerPlayable::s_NullValue;

        void AnimatorControllerPlayable::Ctor(Playables::PlayableHandle handle)
        {
            // AssignHandle looks at the stored handle before it accepts a new one, so the field
            // must hold a known null first. This also lets Ctor replace a valid handle where
            // AssignHandle alone would refuse. If the new handle is then rejected, the playable is
            // left with the null handle.
            m_Handle = Playables::PlayableHandle::get_Null();
            AssignHandle(handle);
        }
        void AnimatorControllerPlayable::AssignHandle(Playables::PlayableHandle handle)
        {
            // The question is whether the handle already stored is valid, not the new one. A
            // stored handle that is null or no longer valid may be replaced. This test comes
            // before the kind check, so a playable that is already bound raises
            // InvalidOperationException even when the new handle is of the wrong kind.
            if (m_Handle.IsValid())
                RaiseManagedExceptionByName("System", "InvalidOperationException",
                                            "Cannot call AssignHandle on a playable that already holds a valid handle.");
            // The kind is checked before the store, so a rejected handle leaves the field as it
            // was.
            Playables::RequirePlayableOfClass(handle, &s_ManagedClass);
            m_Handle = handle;
        }
        // The null value is built through the same path as the others, so the kind check has to
        // let a null handle pass. If it did not, initialising the class would raise.
        void AnimatorControllerPlayable::StaticInitialize() { s_NullValue.Ctor(Playables::PlayableHandle::get_Null()); }
        AnimatorControllerPlayable AnimatorControllerPlayable::get_Null()
        {
            // This has to come before the read, or the caller could get a copy of the value from
            // before StaticInitialize. The return is by value, so a caller cannot alter the shared
            // null.
            EnsureManagedClassInitialized(&s_ManagedClass);
            return s_NullValue;
        }
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Animations;
using namespace ZelkoEngine::Experimental::Animations;

// From here on come the tables the runtime reads. Scripts see the quoted names, not the C++ ones,
// so Ctor is entered as ".ctor" with the special-name flag. Play and PlayQueued are overloaded,
// and a plain member pointer to either would be ambiguous; the static_cast picks one form for each
// entry. The access flags are data for the runtime and do not restrict C++ code, which is why the
// enumerator can use GetStateCount although it is entered as private. A field or method added to a
// struct needs its own entry here.
ZELKO_BEGIN_MANAGED_ENUM(PlayMode, ANIMATION_MODULE, "ZelkoEngine", "PlayMode")
    ZELKO_ENUM_VALUE("StopSameLayer", PlayMode::StopSameLayer)
    ZELKO_ENUM_VALUE("StopAll", PlayMode::StopAll)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_ENUM(QueueMode, ANIMATION_MODULE, "ZelkoEngine", "QueueMode")
    ZELKO_ENUM_VALUE("CompleteOthers", QueueMode::CompleteOthers)
    ZELKO_ENUM_VALUE("PlayNow", QueueMode::PlayNow)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationState, ANIMATION_MODULE, "ZelkoEngine", "AnimationState", TrackedReference)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD_NAMED(&AnimationState::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_time, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(set_speed, kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(Animation::StateEnumerator, Animation, "StateEnumerator", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_INTERFACE(System::Collections::IEnumerator)
    ZELKO_FIELD(m_Animation, kManagedFieldPrivate)
    ZELKO_FIELD(m_Index, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Animation::StateEnumerator::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_Current, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(MoveNext, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(Reset, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Animation, ANIMATION_MODULE, "ZelkoEngine", "Animation", Behaviour)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_METHOD(Stop, kManagedMethodPublic)
    ZELKO_METHOD(get_Item, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD_NAMED(static_cast<bool (Animation::*)(ManagedString*, PlayMode)>(&Animation::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<bool (Animation::*)(ManagedString*)>(&Animation::Play), "Play", kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<AnimationState* (Animation::*)(ManagedString*, QueueMode, PlayMode)>(&Animation::PlayQueued), "PlayQueued",
                       kManagedMethodPublic)
    ZELKO_METHOD_NAMED(static_cast<AnimationState* (Animation::*)(ManagedString*)>(&Animation::PlayQueued), "PlayQueued", kManagedMethodPublic)
    ZELKO_METHOD(GetEnumerator, kManagedMethodPublic)
    ZELKO_METHOD(GetState, kManagedMethodPublic)
    ZELKO_METHOD(GetStateAtIndex, kManagedMethodPrivate)
    ZELKO_METHOD(GetStateCount, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(AnimatorStateInfo, ANIMATION_MODULE, "ZelkoEngine", "AnimatorStateInfo")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Name, kManagedFieldPrivate)
    ZELKO_FIELD(m_Path, kManagedFieldPrivate)
    ZELKO_FIELD(m_FullPath, kManagedFieldPrivate)
    ZELKO_FIELD(m_NormalizedTime, kManagedFieldPrivate)
    ZELKO_FIELD(m_Length, kManagedFieldPrivate)
    ZELKO_FIELD(m_Speed, kManagedFieldPrivate)
    ZELKO_FIELD(m_SpeedMultiplier, kManagedFieldPrivate)
    ZELKO_FIELD(m_Tag, kManagedFieldPrivate)
    ZELKO_FIELD(m_Loop, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(AnimatorClipInfo, ANIMATION_MODULE, "ZelkoEngine", "AnimatorClipInfo")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_ClipInstanceID, kManagedFieldPrivate)
    ZELKO_FIELD(m_Weight, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimationEvent, ANIMATION_MODULE, "ZelkoEngine", "AnimationEvent", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_FireTime, kManagedFieldPrivate)
    ZELKO_FIELD(m_TargetMethod, kManagedFieldPrivate)
    ZELKO_FIELD(m_TextValue, kManagedFieldPrivate)
    ZELKO_FIELD(m_ObjectRef, kManagedFieldPrivate)
    ZELKO_FIELD(m_FloatArg, kManagedFieldPrivate)
    ZELKO_FIELD(m_IntArg, kManagedFieldPrivate)
    ZELKO_FIELD(m_SendOptions, kManagedFieldPrivate)
    ZELKO_FIELD(m_Origin, kManagedFieldPrivate)
    ZELKO_FIELD(m_LegacyState, kManagedFieldPrivate)
    ZELKO_FIELD(m_ControllerStateInfo, kManagedFieldPrivate)
    ZELKO_FIELD(m_ControllerClipInfo, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&AnimationEvent::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RuntimeAnimatorController, ANIMATION_MODULE, "ZelkoEngine", "RuntimeAnimatorController", Object)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(AnimatorOverrideController::OnOverrideControllerDirtyCallback, AnimatorOverrideController,
                                 "OnOverrideControllerDirtyCallback", System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnimatorOverrideController, ANIMATION_MODULE, "ZelkoEngine", "AnimatorOverrideController", RuntimeAnimatorController)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic)
    ZELKO_FIELD(m_OnInvalidated, kManagedFieldPrivate | kManagedFieldNotSerialized)
    ZELKO_METHOD(OnInvalidateOverrideController, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

#define EMPTY_CLASS(T, NS, NAME, PARENT)                                                                              \
    ZELKO_BEGIN_MANAGED_CLASS(T, ANIMATION_MODULE, NS, NAME, PARENT)                                                  \
    ZELKO_END_MANAGED_CLASS()
EMPTY_CLASS(Avatar, "ZelkoEngine", "Avatar", Object)
EMPTY_CLASS(Animator, "ZelkoEngine", "Animator", Behaviour)
EMPTY_CLASS(AnimatorControllerParameter, "ZelkoEngine", "AnimatorControllerParameter", ManagedObject)
EMPTY_CLASS(AnimatorTransitionInfo, "ZelkoEngine", "AnimatorTransitionInfo", ManagedObject)
EMPTY_CLASS(AvatarMask, "ZelkoEngine", "AvatarMask", Object)
EMPTY_CLASS(HumanBone, "ZelkoEngine", "HumanBone", ManagedObject)
EMPTY_CLASS(SharedBetweenAnimatorsAttribute, "ZelkoEngine", "SharedBetweenAnimatorsAttribute", System::Attribute)
EMPTY_CLASS(SkeletonBone, "ZelkoEngine", "SkeletonBone", ManagedObject)
EMPTY_CLASS(StateMachineBehaviour, "ZelkoEngine", "StateMachineBehaviour", ScriptableObject)
EMPTY_CLASS(AimConstraint, "ZelkoEngine.Animations", "AimConstraint", Behaviour)
EMPTY_CLASS(ConstraintSource, "ZelkoEngine.Animations", "ConstraintSource", ManagedObject)
EMPTY_CLASS(LookAtConstraint, "ZelkoEngine.Animations", "LookAtConstraint", Behaviour)
EMPTY_CLASS(ParentConstraint, "ZelkoEngine.Animations", "ParentConstraint", Behaviour)
EMPTY_CLASS(PositionConstraint, "ZelkoEngine.Animations", "PositionConstraint", Behaviour)
EMPTY_CLASS(RotationConstraint, "ZelkoEngine.Animations", "RotationConstraint", Behaviour)
EMPTY_CLASS(ScaleConstraint, "ZelkoEngine.Animations", "ScaleConstraint", Behaviour)
EMPTY_CLASS(AnimationHumanStream, "ZelkoEngine.Experimental.Animations", "AnimationHumanStream", ManagedObject)
EMPTY_CLASS(AnimationStream, "ZelkoEngine.Experimental.Animations", "AnimationStream", ManagedObject)
#undef EMPTY_CLASS

#define PLAYABLE_KIND(T, NS, NAME)                                                                                    \
    ZELKO_BEGIN_MANAGED_VALUE_TYPE(T, ANIMATION_MODULE, NS, NAME)                                                     \
        ZELKO_PLAYABLE_KIND_MEMBERS()                                                                                 \
    ZELKO_END_MANAGED_CLASS()
PLAYABLE_KIND(AnimationClipPlayable, "ZelkoEngine.Animations", "AnimationClipPlayable")
PLAYABLE_KIND(AnimationLayerMixerPlayable, "ZelkoEngine.Animations", "AnimationLayerMixerPlayable")
PLAYABLE_KIND(AnimationMixerPlayable, "ZelkoEngine.Animations", "AnimationMixerPlayable")
PLAYABLE_KIND(AnimationMotionXToDeltaPlayable, "ZelkoEngine.Animations", "AnimationMotionXToDeltaPlayable")
PLAYABLE_KIND(AnimationOffsetPlayable, "ZelkoEngine.Animations", "AnimationOffsetPlayable")
PLAYABLE_KIND(AnimationPlayableOutput, "ZelkoEngine.Animations", "AnimationPlayableOutput")
PLAYABLE_KIND(AnimationScriptPlayable, "ZelkoEngine.Experimental.Animations", "AnimationScriptPlayable")
#undef PLAYABLE_KIND

ZELKO_BEGIN_MANAGED_VALUE_TYPE(AnimatorControllerPlayable, ANIMATION_MODULE, "ZelkoEngine.Animations", "AnimatorControllerPlayable")
    ZELKO_PLAYABLE_KIND_MEMBERS()
    ZELKO_METHOD(AssignHandle, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
