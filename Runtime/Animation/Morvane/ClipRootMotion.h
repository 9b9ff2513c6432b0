#pragma once
// A clip's root motion: the start, stop and average-speed figures worked out once when the clip
// constant is built, and, each frame, the motion between two samplings of the clip (how far and
// how much the character moved and turned, where its motion, body and feet are), with the clip's
// loop, bake-into-pose, offset and mirror settings applied. The precomputations run on the thread
// that builds the constant and use only temporaries of their own; the evaluation reads the shared
// constant and writes the caller's records: any thread, no allocation.
#include <cstdint>
#include "Runtime/Animation/Morvane/Math.h"

namespace Morvane::animation
{
struct ClipMuscleConstant;
struct ClipMuscleInput;
struct MotionOutput;

// The intervals the clip builder averages speeds over.
constexpr int32_t kAverageSpeedIntervals = 20;

// Fills the start and stop values of every curve, the start and stop root transforms and, for a
// human clip, the start-minus-stop pose and the feet at the start.
void PrecomputeClipStartStop(ClipMuscleConstant& constant, bool isHuman);
// The average velocity and yaw rate of the motion over intervalCount steps; both 0 when the clip
// has no time span or the count is not positive.
void PrecomputeClipAverageSpeed(ClipMuscleConstant& constant, int32_t intervalCount);

// The rotation about the up axis that q contains (the heading), identity when q has none.
math::float4 HeadingRotation(const math::float4& q);
// The rotation of the clip's orientation offset in degrees about the up axis.
math::float4 OrientationOffsetRotation(float degrees);

// x composed with itself n times (identity for n <= 0); scale 1.
math::xform ComposeXformPower(const math::xform& x, int64_t n);
// x moved by cycles whole loops from start to stop (backwards when the count or the speed is
// negative).
math::xform AddLoopCycles(const math::xform& x, const math::xform& start, const math::xform& stop, int32_t cycles, float speed);
// x offset in position and rotation, then locked in rotation, height or ground position to the
// reference as the flags say.
void ApplyMotionOffset(math::xform& x, const math::float4& offsetPosition, const math::float4& offsetRotation, const math::xform& reference,
                       bool lockRotation, bool lockY, bool lockXZ);

// What the evaluation worked out, for inspection: the current, stop and start motion transforms.
struct ClipRootMotionDebug
{
    math::xform current;
    math::xform stop;
    math::xform start;
};

// The motion between the previous and current values of one clip (both may be the same array).
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* previousValues, const float* currentValues,
                            MotionOutput& output, bool isHuman, ClipRootMotionDebug* debug);
} // namespace Morvane::animation
