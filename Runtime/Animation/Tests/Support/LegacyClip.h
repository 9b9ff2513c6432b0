#pragma once
// Clips made in code for tests of what plays them: marked legacy, with one float curve keyed at
// 0 and at length, so that their range runs from 0 to length.
#include "Runtime/Animation/AnimationClip.h"

namespace LegacyClip
{
inline void GiveRange(AnimationClip& clip, float length)
{
    clip.SetLegacy(true);
    clip.ClearCurves();
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(length, 1.0f));
    clip.AddFloatCurve(curve, core::string(), nullptr, core::string("m_TestWeight"));
}
} // namespace LegacyClip
