/*
 * Derives a clip's root motion: the motion transform, the body relative to it, the step between
 * two samples, and the resulting velocities. The two precompute functions sample the clip
 * themselves and write start, stop and average values into the constant. PrecomputeClipStartStop
 * goes first, because the average speed uses the start transform and the evaluation uses the
 * stored deltas. EvaluateClipRootMotion then only reads the constant and two arrays sampled by the
 * caller. It takes the motion from motion curves where bound, otherwise from the root's position
 * and heading, and leaves the remaining movement in the body transform.
 */
#include "Runtime/Animation/Morvane/ClipRootMotion.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipMuscleSampling.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"

namespace Morvane::animation
{
namespace
{
using math::vec;
typedef Float4Ops F;

math::float4 ToFloat4(vec v)
{
    math::float4 r;
    math::Store(r, v);
    return r;
}

// InvMul(a, b) expresses b in the frame of a, so passing the identity as b leaves the plain
// inverse.
math::xform Inverse(const math::xform& x)
{
    return math::InvMul(x, math::XformIdentity());
}

// x with its rotation replaced by its heading.
math::xform Projected(math::xform x)
{
    x.q = HeadingRotation(x.q);
    return x;
}

// a / b, dividing by 1e-6 where |b| is smaller, so that a near-zero w gives a large finite ratio
// rather than an infinity.
float GuardedRatio(float a, float b)
{
    return a / (std::fabs(b) < 1e-6f ? 1e-6f : b);
}

// A frame scaled as a pose weight scales it: translation times w, the rotation's vector part
// times w with w kept and renormalised, scale 1.
math::xform WeightedX(const math::xform& x, float w)
{
    math::xform r = math::XformIdentity();
    math::Store(r.t, F::Mul(math::Load(x.t), F::Splat(w)));
    // Scaling x, y and z scales the tangent of the half angle, not the angle: half of a 90 degree
    // turn comes out as 2 * atan(0.5), about 53.1 degrees. Weight 0 gives no turn and weight 1 the
    // full one.
    math::Store(r.q, math::QuatNormalize(F::Mul(math::Load(x.q), F::Set(w, w, w, 1.0f))));
    return r;
}

// Reflects across the plane x = 0: x changes sign in the translation, y and z in the rotation, so
// a heading of 30 degrees becomes -30.
void MirrorX(math::xform& x)
{
    math::Store(x.t, F::Mul(math::Load(x.t), F::Set(-1.0f, 1.0f, 1.0f, 0.0f)));
    math::Store(x.q, F::Mul(math::Load(x.q), F::Set(1.0f, -1.0f, -1.0f, 1.0f)));
}

// A foot goal of the other side: mirrored, then turned half about its own up axis.
void MirrorFootGoal(math::xform& x)
{
    MirrorX(x);
    math::Store(x.q, math::QuatNormalize(F::QuatMul(math::Load(x.q), F::Set(0.0f, 1.0f, 0.0f, 0.0f))));
}

// The clip's sampled floats at one clip time, with one memory reused in turn.
struct ClipSampler
{
    // Used by both the constructor and the destructor body, so it has to outlive the memory and
    // output taken from it.
    memory::HeapAllocator allocator{kMemTempAlloc};
    const Clip* clip;
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    explicit ClipSampler(const Clip* sampled) : clip(sampled)
    {
        if (clip == nullptr)
            return;
        memory = CreateClipMemory(*clip, allocator);
        output = CreateClipOutput(*clip, allocator);
    }
    ~ClipSampler()
    {
        DestroyClipOutput(output, allocator);
        DestroyClipMemory(memory, allocator);
    }
    // A copy would share memory and output, and both destructors would then destroy them.
    ClipSampler(const ClipSampler&) = delete;
    ClipSampler& operator=(const ClipSampler&) = delete;

    bool IsUsable() const { return memory != nullptr && output != nullptr; }
    // Call only when IsUsable() holds. The returned array belongs to output and is overwritten by
    // the next call, so values needed longer must be copied first.
    const float* Sample(float time)
    {
        ClipInput input;
        input.time = time;
        EvaluateClip(*clip, input, *memory, *output);
        return output->values;
    }
};

// The foot goal on the ground under the root: the lowest height of the transform and both feet.
void LowerToFeet(math::xform& x, const math::xform& root, const math::xform& leftGoal, const math::xform& rightGoal)
{
    const float left = math::Mul(root, leftGoal).t.y;
    const float right = math::Mul(root, rightGoal).t.y;
    // Only the height changes, and only downwards: height 1.0 with feet at 0.1 and 0.3 becomes
    // 0.1. fmin passes over a NaN operand if the other is a number.
    x.t.y = std::fmin(x.t.y, std::fmin(left, right));
}
} // namespace

// Removes the tilt from a unit quaternion and keeps the turn about Y. The tilt is undone by the
// shortest rotation that brings the turned up axis back to vertical; what remains has x and z near
// zero, so they are dropped and y and w renormalised.
math::float4 HeadingRotation(const math::float4& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    // Where q takes the up axis, and the shortest arc that brings it back up.
    const vec up = F::Set(2.0f * (x * y - z * w), 2.0f * (y * y + w * w - 0.5f), 2.0f * (y * z + x * w), 0.0f);
    const vec axis = F::Cross3(up, F::Set(0.0f, 1.0f, 0.0f, 0.0f));
    // The cross product with dot plus length as w is the half-angle form of the shortest arc,
    // which avoids trigonometry. Both parts vanish when up points straight down, as no single
    // shortest arc exists there.
    const float cosine = F::Lane<1>(up) + math::Length3(up);
    const vec back = math::QuatNormalize(F::Add(axis, F::Set(0.0f, 0.0f, 0.0f, cosine)));
    const math::float4 h = ToFloat4(F::QuatMul(back, math::Load(q)));
    const float length2 = h.y * h.y + h.w * h.w;
    // Written as a negated comparison so that NaN also ends in the identity.
    if (!(length2 > 1e-30f))
        return math::QuatIdentity();
    const float scale = 1.0f / std::sqrt(length2);
    return math::float4{0.0f, h.y * scale, 0.0f, h.w * scale};
}

// Builds a rotation about Y from the tangent of the half angle: (0, tan, 0, 1) normalised equals
// (0, sin, 0, cos). 90 degrees gives tangent 1 and so (0, 0.7071, 0, 0.7071).
math::float4 OrientationOffsetRotation(float degrees)
{
    constexpr float kPi = 3.14159265f;
    const float a = degrees * 0.017453292f;
    float r = std::fabs(a) + kPi;
    r = r - std::trunc(r / 6.2831855f) * 6.2831855f - kPi;
    r = std::copysign(r, a);
    float half = r * 0.5f;
    // Keeps the half angle just short of a quarter turn, where the cosine reaches zero; at 180
    // degrees the tangent stays near a million instead of overflowing.
    half = half < -1.5707954f ? -1.5707954f : (half > 1.5707954f ? 1.5707954f : half);
    const vec angle = F::Splat(half);
    const float tangent = F::Lane<0>(F::Sin(angle)) / F::Lane<0>(F::Cos(angle));
    return ToFloat4(math::QuatNormalize(F::Set(0.0f, tangent, 0.0f, 1.0f)));
}

math::xform ComposeXformPower(const math::xform& x, int64_t n)
{
    // Composition is associative, so the powers of two are composed in; a long play time asks
    // for many loops, which a plain repetition would walk one by one.
    math::xform result = math::XformIdentity();
    math::xform step = x;
    // Scale is forced to 1 so that it cannot compound over the repeated squarings.
    step.s = {1, 1, 1, 1};
    // Each set bit of n multiplies in the matching power: n = 5 combines step with its fourth
    // power. Zero or a negative n skips the loop and gives the identity.
    while (n > 0)
    {
        if ((n & 1) != 0)
            result = math::Mul(result, step);
        n >>= 1;
        if (n > 0)
            step = math::Mul(step, step);
    }
    result.s = {1, 1, 1, 1};
    return result;
}

// Moves x by whole loops. d is the transform that carries a onto b, so one application adds one
// loop's travel: with start at z 0, stop at z 2 and 3 cycles at positive speed, x at z 0.5 ends at
// 6.5.
math::xform AddLoopCycles(const math::xform& x, const math::xform& start, const math::xform& stop, int32_t cycles, float speed)
{
    if (cycles == 0)
        return x;
    // A negative count or a negative speed alone runs the loop from stop to start; both together
    // run it forwards again.
    const bool reverse = (cycles < 0) != (speed < 0.0f);
    const math::xform& a = reverse ? stop : start;
    const math::xform& b = reverse ? start : stop;
    const vec aConj = F::QuatConj(math::Load(a.q));
    const vec bq = math::Load(b.q), bs = math::Load(b.s);
    const vec rcp = math::RcpSafe(bs);
    const vec inner = math::QuatRotate(aConj, F::Sub(F::Splat(0.0f), math::Load(a.t)));
    math::xform d;
    math::Store(d.t, F::Add(math::Load(b.t), math::QuatRotate(bq, F::Mul(F::Mul(bs, inner), rcp))));
    math::Store(d.q, F::QuatMul(bq, aConj));
    math::Store(d.s, F::Mul(bs, rcp));
    // Widened before negating because ClampCycleCount can return INT32_MIN, whose magnitude does
    // not fit in 32 bits.
    const int64_t count = cycles < 0 ? -int64_t(cycles) : int64_t(cycles);
    // The loops multiply from the left, so they act in the space that start and stop are given in,
    // not in the local frame of x.
    return math::Mul(ComposeXformPower(d, count), x);
}

// The position offset is added and the rotation offset multiplied from the left; the offset
// rotation does not turn the translation. Locks are applied last, so a locked part equals the
// reference exactly, whatever the offsets did.
void ApplyMotionOffset(math::xform& x, const math::float4& offsetPosition, const math::float4& offsetRotation, const math::xform& reference,
                       bool lockRotation, bool lockY, bool lockXZ)
{
    math::Store(x.t, F::Add(math::Load(x.t), math::Load(offsetPosition)));
    math::Store(x.q, math::QuatNormalize(F::QuatMul(math::Load(offsetRotation), math::Load(x.q))));
    if (lockRotation)
        x.q = reference.q;
    if (lockY)
        x.t.y = reference.t.y;
    if (lockXZ)
    {
        x.t.x = reference.t.x;
        x.t.z = reference.t.z;
    }
}

// Needs the clip, the index table and the start and stop times set beforehand. Without a usable
// sampler, curves or temporary memory it returns with the constant unchanged.
void PrecomputeClipStartStop(ClipMuscleConstant& constant, bool isHuman)
{
    ClipSampler sampler(constant.m_Clip.Get());
    if (!sampler.IsUsable())
        return;
    const uint32_t total = GetClipCurveCount(*sampler.clip);
    if (total == 0)
        return;
    memory::HeapAllocator allocator(kMemTempAlloc);
    float* start = allocator.AllocateArray<float>(total, 4);
    if (start == nullptr)
        return;
    // Copied because the next Sample call reuses the same output. The stop values need no copy, as
    // nothing is sampled after them.
    memcpy(start, sampler.Sample(constant.m_StartTime), size_t(total) * sizeof(float));
    const float* stop = sampler.Sample(constant.m_StopTime);

    ValueDelta* deltas = constant.m_ValueArrayDelta.Get();
    // Bounded by both the stored value count and the clip's curve count, so neither array is
    // overrun.
    const uint32_t count = deltas == nullptr ? 0 : std::min(constant.m_ValueArrayCount, total);
    for (uint32_t i = 0; i < count; ++i)
        deltas[i] = ValueDelta{start[i], stop[i]};
    // These are the full root transforms, without the heading projection or offsets that the
    // evaluation applies to its own start and stop.
    constant.m_StartX = ReadValuesX(constant, start, kRootBindingsFirst);
    constant.m_StopX = ReadValuesX(constant, stop, kRootBindingsFirst);
    if (isHuman)
    {
        human::HumanPose startPose, stopPose;
        ReadHumanPose(constant, start, startPose);
        ReadHumanPose(constant, stop, stopPose);
        // The difference leads from stop to start: stop composed with it gives start. The loop
        // blend and the stop feet in EvaluateClipRootMotion rely on this direction.
        human::HumanPoseSub(constant.m_DeltaPose, startPose, stopPose);
        constant.m_LeftFootStartX = startPose.m_GoalArray[human::kLeftFootGoal].m_X;
        constant.m_RightFootStartX = startPose.m_GoalArray[human::kRightFootGoal].m_X;
    }
    allocator.Deallocate(start);
}

// Samples intervalCount + 1 times, evenly spaced, and averages the local velocity and turn rate of
// the steps. Both results are zeroed first, so each early return leaves zero speeds.
void PrecomputeClipAverageSpeed(ClipMuscleConstant& constant, int32_t intervalCount)
{
    constant.m_AverageSpeed = {0, 0, 0, 0};
    constant.m_AverageAngularSpeed = 0.0f;
    const float span = constant.m_StopTime - constant.m_StartTime;
    // Without a span or an interval there is no step to average over.
    if (intervalCount <= 0 || !(span > 0.0f) || !std::isfinite(span))
        return;
    ClipSampler sampler(constant.m_Clip.Get());
    if (!sampler.IsUsable())
        return;
    const float dt = span / float(intervalCount);
    const bool motionCurves = HasMotionCurves(constant);
    math::float4 offset = OrientationOffsetRotation(constant.m_OrientationOffsetY);
    if (constant.m_KeepOriginalOrientation)
        offset = ToFloat4(math::QuatNormalize(F::QuatMul(math::Load(offset), F::QuatConj(math::Load(constant.m_StartX.q)))));

    auto motionAt = [&](float time) {
        const float* values = sampler.Sample(time);
        if (motionCurves)
            return ReadValuesX(constant, values, kMotionBindingsFirst);
        math::xform root = ReadValuesX(constant, values, kRootBindingsFirst);
        // With m_LoopBlendOrientation the heading stays that of the start for every sample, so the
        // angular speed comes out as zero and the steps are measured in one fixed frame.
        const math::float4 basis = constant.m_LoopBlendOrientation ? constant.m_StartX.q : root.q;
        math::Store(root.q, math::QuatNormalize(F::QuatMul(math::Load(offset), math::Load(HeadingRotation(basis)))));
        return root;
    };

    vec speedSum = F::Splat(0.0f);
    float angularSum = 0.0f;
    float time = constant.m_StartTime;
    math::xform previous = motionAt(time);
    for (int32_t i = 0; i < intervalCount; ++i)
    {
        time += dt;
        const math::xform current = motionAt(time);
        // The step is expressed in the previous sample's frame, so walking a full circle averages
        // to a forward speed instead of cancelling out.
        const vec conj = F::QuatConj(math::Load(previous.q));
        vec d = F::Mul(math::QuatRotate(conj, F::Sub(math::Load(current.t), math::Load(previous.t))), math::RcpSafe(math::Load(previous.s)));
        math::float4 r = ToFloat4(F::QuatMul(conj, math::Load(current.q)));
        if (constant.m_Mirror)
        {
            d = F::Mul(d, F::Set(-1.0f, 1.0f, 1.0f, 1.0f));
            r.y = -r.y;
            r.z = -r.z;
        }
        // Half the turn about Y. The ratio is the same for q and -q, so the quaternion's sign does
        // not matter, but a step is read as at most 180 degrees either way. For y 0.2588 and w
        // 0.9659 it is 15 degrees, a 30 degree step.
        const float angle = std::atan(GuardedRatio(r.y, r.w));
        speedSum = F::Add(speedSum, F::Mul(d, F::Splat(1.0f / dt)));
        angularSum += 2.0f * angle / dt;
        previous = current;
    }
    math::float4 average = ToFloat4(F::Mul(speedSum, F::Splat(1.0f / float(intervalCount))));
    average.w = 0.0f;
    // Movement blended into the pose is no longer motion of the clip, so its average is cleared.
    if (constant.m_LoopBlendPositionXZ)
        average.x = average.z = 0.0f;
    if (constant.m_LoopBlendPositionY)
        average.y = 0.0f;
    constant.m_AverageSpeed = {average.x, average.y, average.z, average.w};
    constant.m_AverageAngularSpeed = angularSum / float(intervalCount);
}

void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* previousValues, const float* currentValues,
                            MotionOutput& output, bool isHuman, ClipRootMotionDebug* debug)
{
    const bool motionCurves = HasMotionCurves(constant);
    const bool rootCurves = HasRootCurves(constant);
    // Reset comes before the early return, so a clip without any motion source still leaves a
    // defined output.
    ResetMotionOutput(output);
    if (debug != nullptr)
        debug->current = debug->stop = debug->start = math::XformIdentity();
    if (!motionCurves && !rootCurves && !isHuman)
        return;

    // 2. The normalized times; both take the negative-time correction from the current time.
    const float cycleOffset = constant.m_CycleOffset + input.cycleOffset;
    const bool negative = input.time < 0.0f;
    float t1 = 0, c1 = 0, t0 = 0, c0 = 0;
    // Only the normalized times and loop counts are kept; the returned clip times are not needed,
    // as the values are already sampled.
    ComputeClipTime(constant.m_LoopTime, t1, c1, negative, input.time, 0.0f, 1.0f, cycleOffset, input.speed);
    ComputeClipTime(constant.m_LoopTime, t0, c0, negative, input.previousTime, 0.0f, 1.0f, cycleOffset, input.speed);

    // 3. The root and the feet at both samples.
    const math::xform rootCurrent = ReadValuesX(constant, currentValues, kRootBindingsFirst);
    const math::xform rootPrevious = ReadValuesX(constant, previousValues, kRootBindingsFirst);
    math::xform feetCurrent[2] = {math::XformIdentity(), math::XformIdentity()};
    math::xform feetPrevious[2] = {math::XformIdentity(), math::XformIdentity()};
    if (isHuman)
    {
        feetCurrent[0] = ReadValuesX(constant, currentValues, kLeftFootGoalBindingsFirst);
        feetCurrent[1] = ReadValuesX(constant, currentValues, kRightFootGoalBindingsFirst);
        feetPrevious[0] = ReadValuesX(constant, previousValues, kLeftFootGoalBindingsFirst);
        feetPrevious[1] = ReadValuesX(constant, previousValues, kRightFootGoalBindingsFirst);
    }

    // 4. The start, stop, current and previous motion transforms.
    math::xform start, stop, current, previous;
    // Bound motion curves are taken as they are; heading projection, foot height, offsets and
    // locks apply only to motion derived from the root.
    if (motionCurves)
    {
        start = ReadDeltaStartX(constant, kMotionBindingsFirst);
        stop = ReadDeltaStopX(constant, kMotionBindingsFirst);
        current = ReadValuesX(constant, currentValues, kMotionBindingsFirst);
        previous = ReadValuesX(constant, previousValues, kMotionBindingsFirst);
    }
    else
    {
        const math::xform rootStart = ReadDeltaStartX(constant, kRootBindingsFirst);
        const math::xform rootStop = ReadDeltaStopX(constant, kRootBindingsFirst);
        start = Projected(rootStart);
        stop = Projected(rootStop);
        current = Projected(rootCurrent);
        previous = Projected(rootPrevious);
        if (isHuman && constant.m_HeightFromFeet)
        {
            const human::HumanGoal* deltaGoals = constant.m_DeltaPose.m_GoalArray;
            // The delta goal leads from stop to start, so the start goal times its inverse gives
            // the foot at the stop time without another sample.
            const math::xform stopLeft = math::Mul(constant.m_LeftFootStartX, Inverse(deltaGoals[human::kLeftFootGoal].m_X));
            const math::xform stopRight = math::Mul(constant.m_RightFootStartX, Inverse(deltaGoals[human::kRightFootGoal].m_X));
            LowerToFeet(start, rootStart, constant.m_LeftFootStartX, constant.m_RightFootStartX);
            LowerToFeet(stop, rootStop, stopLeft, stopRight);
            LowerToFeet(current, rootCurrent, feetCurrent[0], feetCurrent[1]);
            LowerToFeet(previous, rootPrevious, feetPrevious[0], feetPrevious[1]);
        }
        // Worked out after the feet may have lowered start. With level 0.2, start height 1.0 and
        // m_KeepOriginalPositionY, the offset is -0.8 and start lands at 0.2; without that flag
        // the level is simply added.
        math::float4 offsetPosition{0.0f, constant.m_Level, 0.0f, 0.0f};
        if (constant.m_KeepOriginalPositionY)
            offsetPosition.y = constant.m_Level - start.t.y;
        if (constant.m_KeepOriginalPositionXZ)
        {
            offsetPosition.x = -start.t.x;
            offsetPosition.z = -start.t.z;
        }
        math::float4 offsetRotation = OrientationOffsetRotation(constant.m_OrientationOffsetY);
        // start holds only a heading here, so its conjugate cancels it and start ends up facing
        // exactly along the orientation offset.
        if (constant.m_KeepOriginalOrientation)
            offsetRotation = ToFloat4(F::QuatMul(math::Load(offsetRotation), F::QuatConj(math::Load(start.q))));
        // start goes first and unlocked, because the other three are locked to its already offset
        // values.
        ApplyMotionOffset(start, offsetPosition, offsetRotation, start, false, false, false);
        for (math::xform* x : {&stop, &current, &previous})
            ApplyMotionOffset(*x, offsetPosition, offsetRotation, start, constant.m_LoopBlendOrientation, constant.m_LoopBlendPositionY,
                              constant.m_LoopBlendPositionXZ);
        output.motionXZWeight = constant.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    // 5. The body relative to the motion.
    math::xform rootX = math::InvMul(current, rootCurrent);

    // 6. Loop blend: the end of the loop meets its start.
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        // change carries the body's pose relative to the motion at the stop onto the one at the
        // start. Weighted by t1 it does nothing at the loop's beginning and closes the whole gap
        // at its end.
        const math::xform change = math::InvMul(math::InvMul(stop, constant.m_StopX), math::InvMul(start, constant.m_StartX));
        rootX = math::Mul(rootX, WeightedX(change, t1));
        if (isHuman)
        {
            const human::HumanGoal* deltaGoals = constant.m_DeltaPose.m_GoalArray;
            const int32_t goals[2] = {human::kLeftFootGoal, human::kRightFootGoal};
            for (int32_t side = 0; side < 2; ++side)
            {
                feetCurrent[side] = math::Mul(feetCurrent[side], WeightedX(deltaGoals[goals[side]].m_X, t1));
                feetPrevious[side] = math::Mul(feetPrevious[side], WeightedX(deltaGoals[goals[side]].m_X, t0));
            }
        }
    }

    // 7. The feet relative to the motion transform.
    if (isHuman)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            feetCurrent[side] = math::Mul(rootX, feetCurrent[side]);
            feetPrevious[side] = math::Mul(rootX, feetPrevious[side]);
        }
    }

    // 8. The step between the samples.
    math::xform delta = math::XformIdentity();
    // Crossed loops are added before the difference is taken. Going from 0.9 to 1.1 changes t from
    // 0.9 to 0.1; with the one crossed loop the step is 0.2 of the clip forwards instead of 0.8
    // backwards.
    if (constant.m_LoopTime)
        delta = math::InvMul(previous, AddLoopCycles(current, start, stop, ClampCycleCount(c1 - c0), input.speed));
    else if (input.time != input.previousTime)
        delta = math::InvMul(previous, current);
    {
        const float w = delta.q.w;
        // Dividing by w gives q and -q the same result with a positive w, so the step is the
        // shorter turn.
        math::Store(delta.q, math::QuatNormalize(F::Set(GuardedRatio(delta.q.x, w), GuardedRatio(delta.q.y, w), GuardedRatio(delta.q.z, w), 1.0f)));
    }
    // Motion derived from the root turns only about Y, so x and z of the rotation are dropped.
    // Locked parts are set to exactly zero, which clears rounding left by the inverse and the loop
    // step.
    if (!motionCurves)
    {
        if (constant.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (constant.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
        if (constant.m_LoopBlendOrientation)
            delta.q = math::QuatIdentity();
        else
            math::Store(delta.q, math::QuatNormalize(F::Set(0.0f, GuardedRatio(delta.q.y, delta.q.w), 0.0f, 1.0f)));
    }

    // 9.
    if (debug != nullptr)
    {
        // Taken before loops are accumulated and mirroring is applied, so these three are the
        // transforms within a single unmirrored loop.
        debug->current = current;
        debug->stop = stop;
        debug->start = start;
    }

    // 10. Every whole loop since time 0.
    if (constant.m_LoopTime && input.accumulateCycles)
        current = AddLoopCycles(current, start, stop, ClampCycleCount(c1), 0.0f);

    // 11. Mirroring.
    if (isHuman && constant.m_Mirror != input.mirror)
    {
        // start is mirrored too because motionX may be expressed relative to it below, and delta
        // because the velocities and foot steps come from it.
        for (math::xform* x : {&current, &start, &stop, &rootX, &delta})
            MirrorX(*x);
        // The left foot of a mirrored pose is the reflected right foot, so the sides trade places
        // before each one is mirrored.
        std::swap(feetCurrent[0], feetCurrent[1]);
        std::swap(feetPrevious[0], feetPrevious[1]);
        for (int32_t side = 0; side < 2; ++side)
        {
            MirrorFootGoal(feetCurrent[side]);
            MirrorFootGoal(feetPrevious[side]);
        }
    }

    // 12, 13. Time step and velocities.
    const float speed = std::fabs(input.speed);
    // Seconds between the samples: from 0.5 to 0.6 in a 2 second clip at speed 2 is 0.1 * 2 / 2 =
    // 0.1. Speed 0 gives 0, which the divisions below test for.
    output.deltaTime = speed == 0.0f ? 0.0f : (input.time - input.previousTime) * (constant.m_StopTime - constant.m_StartTime) / speed;
    if (output.deltaTime != 0.0f)
        math::Store(output.velocity, F::Mul(math::Load(delta.t), F::Splat(1.0f / output.deltaTime)));
    output.velocity.w = 0.0f;
    SetAngularVelocityFromDeltaRotation(output, delta.q);

    // 14. The transforms.
    output.rootX = rootX;
    if (isHuman)
    {
        output.leftFootX = feetCurrent[0];
        output.rightFootX = feetCurrent[1];
    }
    output.motionX = input.relativeToStart ? math::InvMul(start, current) : current;

    // 15. The feet's steps and speeds.
    if (output.deltaTime != 0.0f && isHuman)
    {
        math::xform* footDeltas[2] = {&output.leftFootDeltaX, &output.rightFootDeltaX};
        float* speeds[2] = {&output.leftFootSpeed, &output.rightFootSpeed};
        float* angularSpeeds[2] = {&output.leftFootAngularSpeed, &output.rightFootAngularSpeed};
        for (int32_t side = 0; side < 2; ++side)
        {
            // delta brings the current foot into the previous motion frame, so a foot planted on
            // the ground while the body moves yields the identity and speed 0.
            const math::xform footDelta = math::InvMul(feetPrevious[side], math::Mul(delta, feetCurrent[side]));
            *footDeltas[side] = footDelta;
            *speeds[side] = math::Length3(math::Load(footDelta.t)) / output.deltaTime;
            const math::float4& q = footDelta.q;
            // Each axis gets its own angle in radians, and the length of the three is the turn of
            // the step: 30 degrees about Y alone gives 0.5236, or 5.236 per second over 0.1
            // seconds.
            const vec angles = F::Set(2.0f * std::atan(GuardedRatio(q.x, q.w)), 2.0f * std::atan(GuardedRatio(q.y, q.w)),
                                      2.0f * std::atan(GuardedRatio(q.z, q.w)), 0.0f);
            *angularSpeeds[side] = math::Length3(angles) / output.deltaTime;
        }
    }
}
} // namespace Morvane::animation
