/*
 * Keeps the animation module's lookup entries as one macro list that takes another macro, ENTRY,
 * and applies it to each row. The list is handed to the declaring macro at the end and to the
 * defining macro in the source file, so both see the same members in the same order. A row gives
 * the member name, the kind of lookup, the namespace, the class and the method name. The strings
 * name managed code, so the C++ compiler can't tell when one of them goes stale.
 */
#pragma once
// Managed classes and methods of the animation module ("ZelkoEngine.AnimationModule.dll"): animation events, playables and
// their outputs, animator states and state-machine behaviours.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

// A row for a class passes nullptr as its method; the one method row, for
// OnInvalidateOverrideController, repeats its namespace and class instead of referring to the
// class row above it. Every row but the last ends in a backslash with nothing after it, because
// the backslash joins the rows into one macro. A line comment between rows would swallow all the
// rows after it, since lines are joined before comments are removed.
#define ANIMATION_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(animationEvent, ClassLogged, "ZelkoEngine", "AnimationEvent", nullptr) \
    ENTRY(aimConstraint, ClassQuiet, "ZelkoEngine.Animations", "AimConstraint", nullptr) \
    ENTRY(animationClipPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimationClipPlayable", nullptr) \
    ENTRY(animationLayerMixerPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimationLayerMixerPlayable", nullptr) \
    ENTRY(animationMixerPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimationMixerPlayable", nullptr) \
    ENTRY(animationMotionXToDeltaPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr) \
    ENTRY(animationOffsetPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimationOffsetPlayable", nullptr) \
    ENTRY(animationPlayableOutput, ClassLogged, "ZelkoEngine.Animations", "AnimationPlayableOutput", nullptr) \
    ENTRY(animatorControllerPlayable, ClassLogged, "ZelkoEngine.Animations", "AnimatorControllerPlayable", nullptr) \
    ENTRY(constraintSource, ClassQuiet, "ZelkoEngine.Animations", "ConstraintSource", nullptr) \
    ENTRY(lookAtConstraint, ClassQuiet, "ZelkoEngine.Animations", "LookAtConstraint", nullptr) \
    ENTRY(parentConstraint, ClassQuiet, "ZelkoEngine.Animations", "ParentConstraint", nullptr) \
    ENTRY(positionConstraint, ClassQuiet, "ZelkoEngine.Animations", "PositionConstraint", nullptr) \
    ENTRY(rotationConstraint, ClassQuiet, "ZelkoEngine.Animations", "RotationConstraint", nullptr) \
    ENTRY(scaleConstraint, ClassQuiet, "ZelkoEngine.Animations", "ScaleConstraint", nullptr) \
    ENTRY(animationState, ClassQuiet, "ZelkoEngine", "AnimationState", nullptr) \
    ENTRY(animator, ClassQuiet, "ZelkoEngine", "Animator", nullptr) \
    ENTRY(animatorClipInfo, ClassQuiet, "ZelkoEngine", "AnimatorClipInfo", nullptr) \
    ENTRY(animatorControllerParameter, ClassQuiet, "ZelkoEngine", "AnimatorControllerParameter", nullptr) \
    ENTRY(animatorOverrideController, ClassQuiet, "ZelkoEngine", "AnimatorOverrideController", nullptr) \
    ENTRY(animatorOverrideController_OnInvalidateOverrideController, MethodLogged, "ZelkoEngine", "AnimatorOverrideController", "OnInvalidateOverrideController") \
    ENTRY(animatorStateInfo, ClassLogged, "ZelkoEngine", "AnimatorStateInfo", nullptr) \
    ENTRY(animatorTransitionInfo, ClassLogged, "ZelkoEngine", "AnimatorTransitionInfo", nullptr) \
    ENTRY(avatar, ClassQuiet, "ZelkoEngine", "Avatar", nullptr) \
    ENTRY(avatarMask, ClassQuiet, "ZelkoEngine", "AvatarMask", nullptr) \
    ENTRY(animationHumanStream, ClassLogged, "ZelkoEngine.Experimental.Animations", "AnimationHumanStream", nullptr) \
    ENTRY(animationScriptPlayable, ClassLogged, "ZelkoEngine.Experimental.Animations", "AnimationScriptPlayable", nullptr) \
    ENTRY(animationStream, ClassLogged, "ZelkoEngine.Experimental.Animations", "AnimationStream", nullptr) \
    ENTRY(humanBone, ClassLogged, "ZelkoEngine", "HumanBone", nullptr) \
    ENTRY(runtimeAnimatorController, ClassQuiet, "ZelkoEngine", "RuntimeAnimatorController", nullptr) \
    ENTRY(sharedBetweenAnimatorsAttribute, ClassLogged, "ZelkoEngine", "SharedBetweenAnimatorsAttribute", nullptr) \
    ENTRY(skeletonBone, ClassLogged, "ZelkoEngine", "SkeletonBone", nullptr) \
    ENTRY(stateMachineBehaviour, ClassLogged, "ZelkoEngine", "StateMachineBehaviour", nullptr)

// Pass the same record name and list here as to the defining macro in the source file, or the two
// would describe different records.
ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(AnimationScriptingClasses, ANIMATION_SCRIPTING_CLASSES)
