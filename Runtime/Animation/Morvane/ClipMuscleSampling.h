#pragma once
// What the clip playables, the clip builder and the root-motion steps do with a clip constant:
// create it around a sampled clip, map a state's normalized time onto the clip's time line, read
// transforms and human poses out of a sampled value array through the 200-entry index table, tell
// which curves the clip has, and evaluate its human pose. Everything but the creation only reads
// the constant and writes records the caller owns: any thread, no allocation, no lock.
#include <cstdint>
#include "Runtime/Animation/Morvane/HumanPose.h"
#include "Runtime/Animation/Morvane/Math.h"
#include "Runtime/Animation/Morvane/Memory.h"

namespace Morvane::animation
{
struct Clip;
struct ClipMuscleConstant;
struct MotionOutput;
struct ValueDelta;

// What a clip playable asks of one sample.
struct ClipMuscleInput
{
    // Normalized times (1 = one clip length) now and at the previous sample.
    float time = 0;
    float previousTime = 0;
    // Signed; its sign bit plays the clip backwards.
    float speed = 1;
    // Exclusive-or with the clip's own mirror.
    bool mirror = false;
    // Added to the clip's cycle offset.
    float cycleOffset = 0;
    // The motion transform includes every whole loop since time 0.
    bool accumulateCycles = false;
    // The motion transform is given relative to the start transform.
    bool relativeToStart = false;
};

// The first index-table positions of the seven-value transforms.
constexpr int32_t kMotionBindingsFirst = 0;
constexpr int32_t kRootBindingsFirst = 7;
constexpr int32_t kLeftFootGoalBindingsFirst = 14;
constexpr int32_t kRightFootGoalBindingsFirst = 21;

// A constant in its default settings around the sampled clip, with zeroed start and stop values
// for every curve; null when the allocator cannot supply it.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, RuntimeBaseAllocator& allocator);

// The clip time of a state's normalized time; normalizedTime and cycle (the loops crossed) are
// set as well. The integer part is taken in floating point, so any play time is defined.
float ComputeClipTime(bool loop, float& normalizedTime, float& cycle, bool timeIsNegative, float time, float startTime, float stopTime, float cycleOffset,
                      float speed);
// A loop count of the float cycle, brought into the int range.
int32_t ClampCycleCount(float cycles);

// The transform of the seven bindings first .. first + 6 (t.xyz, q.xyzw): unbound values read 0
// (1 for q.w), q is normalised, s is 1. From the start or stop values or a sampled value array.
math::xform ReadDeltaStartX(const ClipMuscleConstant& constant, int32_t first);
math::xform ReadDeltaStopX(const ClipMuscleConstant& constant, int32_t first);
math::xform ReadValuesX(const ClipMuscleConstant& constant, const float* values, int32_t first);

// The root, goals, muscles, fingers and translations of a sampled value array; unbound values 0.
void ReadHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
// The same from each curve's start value.
void ReadHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, human::HumanPose& pose);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const int32_t* indexArray);
int32_t GetTotalCurveCount(const ClipMuscleConstant& constant);

// The clip's human pose at the input's time: loop blend, mirroring, and the root and goals placed
// with the motion output that EvaluateClipRootMotion filled for the same sample.
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, const MotionOutput& motion,
                           human::HumanPose& pose);
} // namespace Morvane::animation
