#pragma once
// The records of the test controller the animation tests share, in code: parameters Speed (float
// 0.5), Jump (trigger), Grounded (bool, true) and Count (int); layer "Base" over the machine
// "Base" and layer "Upper" (weight 0.5, timing) synchronized with it; states Move (a one-
// dimensional tree of clips 0 and 1 by Speed; clip 2 on Upper), Idle (clip 0, a behaviour) and
// Jump (clip 1); Move leaves for Idle at exit time 0.75 over 0.25, Idle for Jump on the trigger
// (interruptible from its source), Jump for Move when grounded; any state goes through the
// entry selector of "Sub" on Count 3, whose pair ends in Idle when grounded or, through the exit
// selector, in Move.
#include <vector>
#include "Runtime/Animation/AnimatorController.h"

class AnimationClip;

namespace TestControllerRecords
{
AnimatorController::Records Make(const std::vector<AnimationClip*>& clips, MonoBehaviour* behaviour = nullptr);
// The base layer alone, with one motion per state.
void KeepBaseLayerOnly(AnimatorController::Records& records);
inline void Apply(AnimatorController& controller, const std::vector<AnimationClip*>& clips, MonoBehaviour* behaviour = nullptr)
{
    controller.SetRecords(Make(clips, behaviour));
}
} // namespace TestControllerRecords
