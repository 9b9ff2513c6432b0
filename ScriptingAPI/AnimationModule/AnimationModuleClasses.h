/*
 * Declares the C++ structs that stand for the module's managed classes, with the record layouts
 * shared with the engine. Short overloads fill in their default modes and call the long forms,
 * which the .cpp sends on to the engine. A script's loop over an Animation gets a StateEnumerator,
 * which moves by index and fetches each state through the same component. The typed playables wrap
 * a PlayableHandle and accept only a handle of their own kind, a null one or an invalid one. Each
 * struct marked with ZELKO_MANAGED_CLASS has a matching registration table in the .cpp.
 */
#pragma once
// The managed classes of the animation module ("ZelkoEngine.AnimationModule.dll"). Scripts drive
// the legacy animation component through Animation and AnimationState; every member forwards to
// one internal call, and the engine side resolves the component or state and raises for a null
// or destroyed one. The managed side adds only the defaults, the state enumerator and the kind
// checks of the typed playables. The other classes the engine resolves by name are declared
// without members. Main thread.
#include "ScriptingAPI/CoreModule/PlayablesApi.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"

namespace ZelkoEngine
{
    // The numbers reach the engine as plain integers and are registered with the managed enum, so
    // they are a contract. They are not consecutive: do not renumber them or use them as array
    // indices.
    enum class PlayMode : int32_t
    {
        StopSameLayer = 0,
        StopAll = 4
    };
    // Passed on as its number, like PlayMode, and with a gap too: 0 and 2.
    enum class QueueMode : int32_t
    {
        CompleteOthers = 0,
        PlayNow = 2
    };

    // Holds no time or speed of its own. The setters write straight through to the engine, so
    // nothing here can go out of step with it.
    struct AnimationState : TrackedReference
    {
        // Repeats the inherited constructor so that the registration table can take the address of
        // a member of this very class. The address of the inherited one would have the type of a
        // TrackedReference member.
        void Ctor() { TrackedReference::Ctor(); }
        void set_time(float value);
        void set_speed(float value);
        ZELKO_MANAGED_CLASS();
    };

    // The legacy animation component.
    struct Animation : Behaviour
    {
        // Walks the component's states by index; the count is read anew at every step.
        struct StateEnumerator : ManagedObject
        {
            // MoveNext and get_Current raise a null reference when this is null; Reset does not
            // look at it.
            Animation* m_Animation;
            // It is -1 before the first step, a state's position during the walk, and the count or
            // more once MoveNext has returned false.
            int32_t m_Index;

            void Ctor(Animation* animation);
            ManagedObject* get_Current();
            bool MoveNext();
            // Only the position goes back, so the next MoveNext lands on state 0 of the same
            // component.
            void Reset() { m_Index = -1; }
            ZELKO_MANAGED_CLASS();
        };

        void Stop();
        AnimationState* get_Item(ManagedString* name) { return GetState(name); }
        bool Play(ManagedString* animation, PlayMode mode);
        // The default mode is the enum's zero value, so the engine receives 0.
        bool Play(ManagedString* animation) { return Play(animation, PlayMode::StopSameLayer); }
        AnimationState* PlayQueued(ManagedString* animation, QueueMode queue, PlayMode mode);
        // Both defaults are zero: the queued state waits for the others, and the mode is
        // StopSameLayer.
        AnimationState* PlayQueued(ManagedString* animation) { return PlayQueued(animation, QueueMode::CompleteOthers, PlayMode::StopSameLayer); }
        ManagedObject* GetEnumerator();
        AnimationState* GetState(ManagedString* name);
        // The index counts from 0 up to GetStateCount() - 1; another value is left to the engine
        // to reject.
        AnimationState* GetStateAtIndex(int32_t index);
        int32_t GetStateCount();
        ZELKO_MANAGED_CLASS();
    };

    // The nine fields are four bytes each, which leaves no padding between them. Inside
    // AnimationEvent the record covers offsets 72 to 108.
    struct AnimatorStateInfo
    {
        int32_t m_Name;
        int32_t m_Path;
        int32_t m_FullPath;
        float m_NormalizedTime;
        float m_Length;
        float m_Speed;
        float m_SpeedMultiplier;
        int32_t m_Tag;
        int32_t m_Loop;
        ZELKO_MANAGED_CLASS();
    };
    // A field added or widened stops the build here, before the engine's block copy could fill the
    // wrong members.
    static_assert(sizeof(AnimatorStateInfo) == 36, "the animator's state record is nine words");

    struct AnimatorClipInfo
    {
        int32_t m_ClipInstanceID;
        float m_Weight;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(AnimatorClipInfo) == 8, "the animator's clip record is two words");

    // Filled by the engine in one copy of the block from m_FireTime to the end, so the fields
    // stay exactly these, in this order.
    struct AnimationEvent : ManagedObject
    {
        // The copied block starts here, at offset 16. With 8-byte pointers, four bytes of padding
        // follow, so the next field is at 24. The block ends at 116 behind the clip record, which
        // makes 100 bytes.
        float m_FireTime;
        ManagedString* m_TargetMethod;
        ManagedString* m_TextValue;
        Object* m_ObjectRef;
        float m_FloatArg;
        int32_t m_IntArg;
        int32_t m_SendOptions;
        int32_t m_Origin;
        AnimationState* m_LegacyState;
        // Stored inline and not through a pointer, so that the single copy fills the record
        // itself.
        AnimatorStateInfo m_ControllerStateInfo;
        AnimatorClipInfo m_ControllerClipInfo;

        void Ctor();
        ZELKO_MANAGED_CLASS();
    };

    struct RuntimeAnimatorController : Object
    {
        ZELKO_MANAGED_CLASS();
    };
    struct AnimatorOverrideController : RuntimeAnimatorController
    {
        struct OnOverrideControllerDirtyCallback : System::MulticastDelegate
        {
            // Calls the bound method without arguments or result; the caller has to rule out a
            // null delegate first.
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        // Null as long as nobody has set a callback, and registered as not serialized.
        OnOverrideControllerDirtyCallback* m_OnInvalidated;
        // Engine-called when the controller's overrides become invalid.
        static void OnInvalidateOverrideController(AnimatorOverrideController* controller);
        ZELKO_MANAGED_CLASS();
    };

// The semicolon is left to the place of use. Each name declared this way also needs its
// EMPTY_CLASS line in the .cpp, with the same parent in both places.
#define ZELKO_ANIMATION_EMPTY_CLASS(NAME, PARENT)                                                                     \
    struct NAME : PARENT                                                                                             \
    {                                                                                                                \
        ZELKO_MANAGED_CLASS();                                                                                       \
    }
    ZELKO_ANIMATION_EMPTY_CLASS(Avatar, Object);
    ZELKO_ANIMATION_EMPTY_CLASS(Animator, Behaviour);
    ZELKO_ANIMATION_EMPTY_CLASS(AnimatorControllerParameter, ManagedObject);
    ZELKO_ANIMATION_EMPTY_CLASS(AnimatorTransitionInfo, ManagedObject);
    ZELKO_ANIMATION_EMPTY_CLASS(AvatarMask, Object);
    ZELKO_ANIMATION_EMPTY_CLASS(HumanBone, ManagedObject);
    ZELKO_ANIMATION_EMPTY_CLASS(SharedBetweenAnimatorsAttribute, System::Attribute);
    ZELKO_ANIMATION_EMPTY_CLASS(SkeletonBone, ManagedObject);
    ZELKO_ANIMATION_EMPTY_CLASS(StateMachineBehaviour, ScriptableObject);

    namespace Animations
    {
        ZELKO_ANIMATION_EMPTY_CLASS(AimConstraint, Behaviour);
        ZELKO_ANIMATION_EMPTY_CLASS(ConstraintSource, ManagedObject);
        ZELKO_ANIMATION_EMPTY_CLASS(LookAtConstraint, Behaviour);
        ZELKO_ANIMATION_EMPTY_CLASS(ParentConstraint, Behaviour);
        ZELKO_ANIMATION_EMPTY_CLASS(PositionConstraint, Behaviour);
        ZELKO_ANIMATION_EMPTY_CLASS(RotationConstraint, Behaviour);
        ZELKO_ANIMATION_EMPTY_CLASS(ScaleConstraint, Behaviour);

// Passing the struct to its own base template gives every kind a separate base type, so two kinds
// cannot be mixed up through a common base.
#define ZELKO_ANIMATION_PLAYABLE(NAME)                                                                                \
    struct NAME : Playables::PlayableKind<NAME>                                                                       \
    {                                                                                                                \
        ZELKO_MANAGED_CLASS();                                                                                       \
    }
        ZELKO_ANIMATION_PLAYABLE(AnimationClipPlayable);
        ZELKO_ANIMATION_PLAYABLE(AnimationLayerMixerPlayable);
        ZELKO_ANIMATION_PLAYABLE(AnimationMixerPlayable);
        ZELKO_ANIMATION_PLAYABLE(AnimationMotionXToDeltaPlayable);
        ZELKO_ANIMATION_PLAYABLE(AnimationOffsetPlayable);

        // Built on the output base and not on PlayableKind, though it is registered with the same
        // macro as the playables.
        struct AnimationPlayableOutput : Playables::PlayableOutputKind<AnimationPlayableOutput>
        {
            ZELKO_MANAGED_CLASS();
        };

        // Stores its handle through AssignHandle, which refuses to replace a valid handle.
        struct AnimatorControllerPlayable
        {
            Playables::PlayableHandle m_Handle;
            static AnimatorControllerPlayable s_NullValue;

            void Ctor(Playables::PlayableHandle handle);
            void AssignHandle(Playables::PlayableHandle handle);
            Playables::PlayableHandle GetHandle() const { return m_Handle; }
            // Compares the handles, so two playables made from the null handle are equal.
            bool Equals(AnimatorControllerPlayable other) const
            {
                return Playables::PlayableHandle::CompareVersion(m_Handle, other.m_Handle);
            }
            static AnimatorControllerPlayable get_Null();
            static void StaticInitialize();
            ZELKO_MANAGED_CLASS();
        };
    }

    namespace Experimental
    {
        namespace Animations
        {
            ZELKO_ANIMATION_EMPTY_CLASS(AnimationHumanStream, ManagedObject);
            ZELKO_ANIMATION_EMPTY_CLASS(AnimationStream, ManagedObject);
            ZELKO_ANIMATION_PLAYABLE(AnimationScriptPlayable);
        }
    }
#undef ZELKO_ANIMATION_EMPTY_CLASS
}
