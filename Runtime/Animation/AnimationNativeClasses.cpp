/*
 * Lists the native animation classes, each entry pairing a number with a class, and hands the list
 * to a static table object. Nothing here is called by name: constructing that object during static
 * initialization does the work.
 */
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Constraints/AimConstraint.h"
#include "Runtime/Animation/Constraints/LookAtConstraint.h"
#include "Runtime/Animation/Constraints/ParentConstraint.h"
#include "Runtime/Animation/Constraints/PositionConstraint.h"
#include "Runtime/Animation/Constraints/RotationConstraint.h"
#include "Runtime/Animation/Constraints/ScaleConstraint.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kAnimationClasses[] = {
    ZELKO_NATIVE_CLASS(111, Animation),
    ZELKO_NATIVE_CLASS(95, Animator),
    ZELKO_NATIVE_CLASS(93, RuntimeAnimatorController),
    ZELKO_NATIVE_CLASS(207, Motion),
    ZELKO_NATIVE_CLASS(74, AnimationClip),
    ZELKO_NATIVE_CLASS(90, Avatar),
    ZELKO_NATIVE_CLASS(93, RuntimeAnimatorController),
    ZELKO_NATIVE_CLASS(1100, AimConstraint),
    ZELKO_NATIVE_CLASS(1101, LookAtConstraint),
    ZELKO_NATIVE_CLASS(1102, ParentConstraint),
    ZELKO_NATIVE_CLASS(1103, PositionConstraint),
    ZELKO_NATIVE_CLASS(1104, RotationConstraint),
    ZELKO_NATIVE_CLASS(1105, ScaleConstraint),
    ZELKO_NATIVE_CLASS(1106, AnimatorController),
    ZELKO_NATIVE_CLASS(221, AnimatorOverrideController),
};
// Must stay below the array, since statics in one source file are initialized in the order they
// are defined. The array is passed whole, so a row added to it needs no change here.
const NativeClassTable s_AnimationClassTable(kAnimationClasses);
}
