/*
 * Maps normalized play time onto a clip and turns flat arrays of curve values into transforms and
 * human poses. Those reads go through the constant's index table: a fixed table position holds a
 * curve index, which picks a float from a sampled array or from the stored start and stop values.
 * An unbound position yields a default, so a clip with few curves still gives a complete pose.
 * EvaluateClipHumanPose needs the sampled values and an already filled motion output, so it comes
 * last for a sample.
 */
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"

namespace Morvane::animation
{
namespace
{
// Block starts in the index table, each block ending where the next begins: seven positions per
// goal from 14, 55 muscles from 42, 20 fingers per hand from 97 and 117, three per translation
// from 137.
constexpr int32_t kGoalBindingsFirst = 14;
constexpr int32_t kMuscleBindingsFirst = 42;
constexpr int32_t kLeftFingerBindingsFirst = 97;
constexpr int32_t kRightFingerBindingsFirst = 117;
constexpr int32_t kTDoFBindingsFirst = 137;

// Reads binding positions of the index table from one source of per-curve floats; an index the
// constant's value count does not cover reads as unbound.
template<class Source>
struct BoundValueReader
{
    const ClipMuscleConstant& constant;
    Source source;
    // Exclusive bound on the indices passed to source; 0 makes every read return its unbound value
    // without touching the data.
    uint32_t limit;

    float Read(int32_t position, float unbound) const
    {
        const int32_t index = constant.m_IndexArray[position];
        return index >= 0 && uint32_t(index) < limit ? source(uint32_t(index)) : unbound;
    }

    math::xform ReadX(int32_t first) const
    {
        math::xform x = math::XformIdentity();
        x.t = {Read(first, 0), Read(first + 1, 0), Read(first + 2, 0), 0};
        // An unbound w reads 1, so four unbound values form the identity (0, 0, 0, 1) instead of a
        // zero quaternion that has no direction to normalise.
        const math::vec q = Float4Ops::Set(Read(first + 3, 0), Read(first + 4, 0), Read(first + 5, 0), Read(first + 6, 1));
        math::Store(x.q, math::QuatNormalize(q));
        return x;
    }

    void ReadPose(human::HumanPose& pose) const
    {
        const math::xform root = ReadX(kRootBindingsFirst);
        pose.m_RootX = root;
        for (int32_t goal = 0; goal < int32_t(human::HumanPose::kGoalCount); ++goal)
        {
            const math::xform x = ReadX(kGoalBindingsFirst + 7 * goal);
            pose.m_GoalArray[goal].m_X.t = x.t;
            pose.m_GoalArray[goal].m_X.q = x.q;
        }
        for (int32_t j = 0; j < int32_t(human::HumanPose::kDoFCount); ++j)
            pose.m_DoFArray[j] = Read(kMuscleBindingsFirst + j, 0);
        for (int32_t k = 0; k < int32_t(human::HandPose::kDoFCount); ++k)
        {
            pose.m_LeftHandPose.m_DoFArray[k] = Read(kLeftFingerBindingsFirst + k, 0);
            pose.m_RightHandPose.m_DoFArray[k] = Read(kRightFingerBindingsFirst + k, 0);
        }
        for (int32_t m = 0; m < int32_t(human::HumanPose::kTDoFCount); ++m)
        {
            // Translation 2, for example, takes positions 143 to 145.
            const int32_t first = kTDoFBindingsFirst + 3 * m;
            pose.m_TDoFArray[m] = {Read(first, 0), Read(first + 1, 0), Read(first + 2, 0), 0};
        }
    }
};

// Values exist for the constant's value count; none without a source.
template<class Source>
BoundValueReader<Source> MakeReader(const ClipMuscleConstant& constant, const void* data, Source source)
{
    return BoundValueReader<Source>{constant, source, data == nullptr ? 0u : constant.m_ValueArrayCount};
}

auto DeltaReader(const ClipMuscleConstant& constant, const ValueDelta* deltas, bool stop)
{
    return MakeReader(constant, deltas, [deltas, stop](uint32_t i) { return stop ? deltas[i].m_Stop : deltas[i].m_Start; });
}

// A sampled array holds the clip's own curve count, which a stored constant may state apart from
// its value count: only indices below both are read.
auto SampledValues(const ClipMuscleConstant& constant, const float* values)
{
    BoundValueReader reader = MakeReader(constant, values, [values](uint32_t i) { return values[i]; });
    const Clip* clip = constant.m_Clip.Get();
    // With 120 stored values but 100 curves in the clip, index 110 reads as unbound instead of
    // running past the sampled array.
    reader.limit = std::min(reader.limit, clip == nullptr ? 0u : GetClipCurveCount(*clip));
    return reader;
}

// Tests positions first to end - 1 for an entry other than -1, the unbound mark.
bool AnyBound(const int32_t* indexArray, int32_t first, int32_t end)
{
    for (int32_t i = first; i < end; ++i)
    {
        if (indexArray[i] != -1)
            return true;
    }
    return false;
}
} // namespace

ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, RuntimeBaseAllocator& allocator)
{
    ClipMuscleConstant* constant = NewBlobRecord<ClipMuscleConstant>(&allocator, 16);
    if (constant == nullptr)
        return nullptr;
    constant->m_Clip.Set(clip);
    const uint32_t count = clip == nullptr ? 0 : GetClipCurveCount(*clip);
    if (count != 0)
    {
        ValueDelta* deltas = allocator.AllocateArray<ValueDelta>(count, 4);
        if (deltas == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < count; ++i)
            new (deltas + i) ValueDelta;
        constant->m_ValueArrayDelta.Set(deltas);
        // Set only once the array exists: readers take this count as their bound on the array.
        constant->m_ValueArrayCount = count;
    }
    return constant;
}

// Looping splits the shifted time into whole loops and a fraction: 2.25 gives cycle 2 and t 0.25,
// while -1.25 with timeIsNegative gives cycle -1 and t 0.75. Without looping the time is clamped
// to 0..1, cycleOffset has no effect and cycle is 0.
float ComputeClipTime(bool loop, float& normalizedTime, float& cycle, bool timeIsNegative, float time, float startTime, float stopTime, float cycleOffset,
                      float speed)
{
    const float shifted = time + cycleOffset;
    const float whole = std::trunc(shifted);
    const float fraction = shifted - whole;
    cycle = loop ? whole : 0.0f;
    float t;
    if (loop)
        t = timeIsNegative ? fraction + 1.0f : fraction;
    else
        t = time < 0.0f ? 0.0f : (time > 1.0f ? 1.0f : time);
    // The sign bit is tested, so -0.0f also plays backwards; t 0.25 becomes 0.75, while cycle
    // keeps its sign.
    if (std::signbit(speed))
        t = 1.0f - t;
    normalizedTime = t;
    return startTime + (stopTime - startTime) * t;
}

int32_t ClampCycleCount(float cycles)
{
    // The negated comparison also catches NaN, which becomes 0. The bounds are checked first
    // because converting a float outside the int range is undefined.
    if (!(cycles > float(INT32_MIN)))
        return std::isnan(cycles) ? 0 : INT32_MIN;
    // 2147483520 is the largest float below 2^31.
    return cycles >= 2147483520.0f ? INT32_MAX : int32_t(cycles);
}

math::xform ReadDeltaStartX(const ClipMuscleConstant& constant, int32_t first)
{
    return DeltaReader(constant, constant.m_ValueArrayDelta.Get(), false).ReadX(first);
}

math::xform ReadDeltaStopX(const ClipMuscleConstant& constant, int32_t first)
{
    return DeltaReader(constant, constant.m_ValueArrayDelta.Get(), true).ReadX(first);
}

math::xform ReadValuesX(const ClipMuscleConstant& constant, const float* values, int32_t first)
{
    return SampledValues(constant, values).ReadX(first);
}

void ReadHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose)
{
    SampledValues(constant, values).ReadPose(pose);
}

// Reads the array passed in, not the constant's own; the constant supplies the index table and the
// value count. A null array gives the unbound pose.
void ReadHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, human::HumanPose& pose)
{
    DeltaReader(constant, deltas, false).ReadPose(pose);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant.m_IndexArray, kMotionBindingsFirst, kRootBindingsFirst);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return AnyBound(constant.m_IndexArray, kRootBindingsFirst, kGoalBindingsFirst);
}

// Covers goals, muscles, fingers and translations; root curves alone do not count.
bool HasHumanCurves(const int32_t* indexArray)
{
    return AnyBound(indexArray, kGoalBindingsFirst, int32_t(ClipMuscleConstant::kIndexCount));
}

int32_t GetTotalCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip == nullptr ? 0 : int32_t(GetClipCurveCount(*clip));
}

void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, const MotionOutput& motion,
                           human::HumanPose& pose)
{
    float t = 0, cycle = 0;
    // Only t is used afterwards; the 0..1 range makes the returned clip time irrelevant here.
    ComputeClipTime(constant.m_LoopTime, t, cycle, input.time < 0.0f, input.time, 0.0f, 1.0f, constant.m_CycleOffset + input.cycleOffset, input.speed);
    ReadHumanPose(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // m_DeltaPose leads from the stop pose to the start pose, so a share of t adds nothing at
        // the loop's beginning and the full difference at its end, where the pose meets the start
        // again.
        human::HumanPose share;
        human::HumanPoseWeight(share, constant.m_DeltaPose, t);
        human::HumanPoseAdd(pose, pose, share);
    }
    // Mirroring follows the blend because m_DeltaPose is taken from unmirrored samples. Two set
    // flags cancel out.
    if (constant.m_Mirror != input.mirror)
        human::HumanPoseMirror(pose);
    // Assigned after mirroring, since motion.rootX already carries it. The goals are relative to
    // the root until the loop below places them with this final root.
    pose.m_RootX = motion.rootX;
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = math::Mul(pose.m_RootX, goal.m_X);
}
} // namespace Morvane::animation
