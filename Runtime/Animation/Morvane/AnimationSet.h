#pragma once
// How a list of clips feeds value arrays: an AnimationSet binds each clip's sampled curve floats to
// the entries of the set's value-array layout, and the fill operations below write value arrays
// from sampled curves or from a clip constant's start and stop values, converting Euler curves to
// rotations. Built by the animation module's set builder and read-only afterwards; the fills keep
// no state and never allocate: any thread, one destination per call.
#include <cstdint>
#include "Runtime/Animation/Morvane/Skeleton.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

class AnimationClip;

namespace Morvane::animation
{
struct ClipMuscleConstant;

// One clip's bindings: per value-array entry of each kind the index of its first float in the
// clip's sampled output, -1 where the clip does not animate it.
struct AnimationSetClip
{
    const AnimationClip* clip;
    uint32_t valueCount;
    int16_t* positionCurve;
    int16_t* quaternionCurve;
    int16_t* eulerCurve;
    int16_t* eulerOrder;
    int16_t* scaleCurve;
    int16_t* floatCurve;
    int16_t* intCurve;
    int16_t* intIsReference;
    // The table reference-typed integers index (the clip's, not owned) and its length in entries.
    const uint32_t* referenceTable;
    uint32_t referenceCount;
};

struct AnimationSet
{
    uint32_t clipCount;
    AnimationSetClip* clips;
    ValueArrayConstant* values;
    int32_t index0;
    int32_t index1;
    uint32_t flags;
};

AnimationSet* CreateAnimationSet(uint32_t clipCount, RuntimeBaseAllocator& allocator);
void DestroyAnimationSet(AnimationSet* set, RuntimeBaseAllocator& allocator);

// Angles in degrees, rotation order 0-5, through the fast sine and cosine; not normalised.
math::float4 QuaternionFromEulerDegrees(float x, float y, float z, int32_t order);

// The sampled curve floats of one clip: curves[0 .. count). An index from the bindings that
// reaches past them counts as unbound.
struct SampledCurves
{
    const float* values;
    uint32_t count;
};

// Fills every entry of the destination (whose counts the caller sized) from the curves, or from
// defaults where the clip does not animate it; writtenMask gets 1 for a curve, defaultFlag for a
// default. readMask (or null for all) limits positions, quaternions, scales and floats.
void ValueArrayFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t referenceStride,
                          ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask);
void FloatValuesFromCurves(const ValueArray& defaults, const SampledCurves& curves, const AnimationSetClip& bindings, uint32_t referenceStride,
                           ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag, const ValueArrayMask* readMask);
// One source of a mix made straight from a clip's curves: what ValueArrayFromCurves would fill
// from them with these defaults and default flag, at the source's weight.
struct MixedCurves
{
    const ValueArray* defaults;
    SampledCurves curves;
    const AnimationSetClip* bindings;
    float weight;
    bool defaultFlag;
};
// Accumulates the sources in order into the mix: the values, written flags and weight sums that
// filling a share from each source (its written mask clear) and accumulating the share
// (ValueArrayAccumulate) would leave, without the shares.
void ValueArrayAccumulateFromCurves(const MixedCurves* sources, uint32_t sourceCount, uint32_t referenceStride, const ValueArrayMask* readMask,
                                    ValueArray& output, ValueArrayMask& writtenMask, ValueArrayWeight& weights);
// One position, quaternion and scale entry (-1 skips that kind); no read mask.
void ValueArrayEntryFromCurves(int32_t position, int32_t quaternion, int32_t scale, const ValueArray& defaults, const SampledCurves& curves,
                               const AnimationSetClip& bindings, ValueArray& destination, ValueArrayMask& writtenMask, bool defaultFlag);

// Start, stop and reference values from the clip constant's per-curve deltas and reference pose.
void ValueArraysFromClipDeltas(const ClipMuscleConstant& constant, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start,
                               ValueArray& stop, ValueArray& reference);
void FloatValuesFromClipDeltas(const ClipMuscleConstant& constant, const AnimationSetClip& bindings, const ValueArrayMask* readMask, ValueArray& start,
                               ValueArray& stop, ValueArray& reference);
void TransformFromClipDeltas(int32_t position, int32_t quaternion, int32_t scale, const ClipMuscleConstant& constant, const AnimationSetClip& bindings,
                             const ValueArrayMask* readMask, math::xform& start, math::xform& stop, math::xform& reference);

// Poses nodes from a value array: node i takes (position, quaternion, scale) from the entries
// bindings[3i .. 3i+2] (-1 takes that part from the default pose), where the filter is null or -1.
void SkeletonPoseFromValueArray(uint32_t nodeCount, const skeleton::SkeletonPose& defaultPose, const ValueArray& values, const int32_t* bindings,
                                skeleton::SkeletonPose& output, const int32_t* nodeFilter, bool skipRoot);
} // namespace Morvane::animation
