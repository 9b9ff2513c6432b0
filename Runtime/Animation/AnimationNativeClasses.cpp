#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kAnimationClasses[] = {
    ZELKO_NATIVE_CLASS(111, Animation),
    ZELKO_NATIVE_CLASS(95, Animator),
    ZELKO_NATIVE_CLASS(207, Motion),
    ZELKO_NATIVE_CLASS(74, AnimationClip),
    ZELKO_NATIVE_CLASS(90, Avatar),
};
const NativeClassTable s_AnimationClassTable(kAnimationClasses);
}
