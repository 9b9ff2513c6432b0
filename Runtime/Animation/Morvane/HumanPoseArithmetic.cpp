/*
 * Does the arithmetic on whole humanoid poses: copying, resetting, adding, subtracting, scaling,
 * mirroring and blending. ForEachValue walks the body muscles, finger muscles and translations and
 * gives its callbacks the mask bit of each, while the root and the goal transforms are handled as
 * numbered frames through Frame. A weighted blend runs HumanPoseClearForBlend, then
 * HumanPoseAccumulate once per pose, then HumanPoseFinishBlend with the sum of the weights; until
 * that last call the rotations are plain sums, not unit quaternions. The look-at fields change
 * only in a full HumanPoseCopy and in HumanPoseResetValues.
 */
#include <utility>
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/Human.h"

namespace Morvane::human
{
namespace
{
using math::vec;
typedef Float4Ops F;
typedef HumanPoseMask M;

// The frames of a pose by number: 0 the root, 1 + g goal g's m_X; and the mask bit of each.
math::xform& Frame(HumanPose& pose, int32_t frame) { return frame == 0 ? pose.m_RootX : pose.m_GoalArray[frame - 1].m_X; }
const math::xform& Frame(const HumanPose& pose, int32_t frame) { return frame == 0 ? pose.m_RootX : pose.m_GoalArray[frame - 1].m_X; }
// Goal bits are consecutive, so frame 3, which is goal 2, tests kFirstGoalBit + 2.
int32_t FrameBit(int32_t frame) { return frame == 0 ? M::kRootBit : M::kFirstGoalBit + frame - 1; }
constexpr int32_t kFrameCount = 1 + kGoalCount;

// Side 0 is the left hand and 1 the right; ForEachValue adds the side to kLeftHandBit, so the
// right hand's bit must directly follow the left's.
float* Fingers(HumanPose& pose, int32_t side) { return side == 0 ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray; }
const float* Fingers(const HumanPose& pose, int32_t side) { return side == 0 ? pose.m_LeftHandPose.m_DoFArray : pose.m_RightHandPose.m_DoFArray; }

// Calls value(dst, a, b, bit) for every float of the values (translations four at a time as vec
// through vector(dst, a, b, bit)), with the mask bit each belongs to.
template<class Scalar, class Vector>
void ForEachValue(HumanPose& dst, const HumanPose& a, const HumanPose& b, Scalar scalar, Vector vector)
{
    // Each value is read before its own slot is written and depends on no other slot, so dst may
    // be the same pose as a or b. Several callers below rely on this.
    for (int32_t i = 0; i < kMuscleCount; ++i)
        dst.m_DoFArray[i] = scalar(a.m_DoFArray[i], b.m_DoFArray[i], M::kFirstMuscleBit + i);
    // All the finger muscles of a hand share one bit, so a hand is masked as a whole.
    for (int32_t side = 0; side < 2; ++side)
    {
        float* d = Fingers(dst, side);
        const float* x = Fingers(a, side);
        const float* y = Fingers(b, side);
        for (size_t i = 0; i < HandPose::kDoFCount; ++i)
            d[i] = scalar(x[i], y[i], M::kLeftHandBit + side);
    }
    // The vector callback also processes the fourth lane, which is stored back with the rest.
    for (int32_t i = 0; i < kTDoFCount; ++i)
        math::Store(dst.m_TDoFArray[i], vector(math::Load(a.m_TDoFArray[i]), math::Load(b.m_TDoFArray[i]), M::kFirstTDoFBit + i));
}

// The same over one pose alone.
template<class Scalar, class Vector>
void ForEachValue(HumanPose& pose, Scalar scalar, Vector vector)
{
    ForEachValue(pose, pose, pose, [&scalar](float v, float, int32_t bit) { return scalar(v, bit); },
                 [&vector](vec v, vec, int32_t bit) { return vector(v, bit); });
}

// fn(pose frame, other frame) for each frame whose mask bit is set.
template<class Fn>
void ForEachMaskedFrame(HumanPose& pose, const HumanPose& other, const HumanPoseMask& mask, Fn fn)
{
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        // Frames with a clear bit are left as they are, not reset.
        if (mask.Test(FrameBit(f)))
            fn(Frame(pose, f), Frame(other, f));
    }
}

// The rotation is four zeros, a starting sum and not a valid quaternion: it must be added to and
// normalised before use. The scale is already one because the accumulation never touches it.
math::xform Blank() { return math::xform{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}}; }

void Swap(float* a, float* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::swap(a[i], b[i]);
}

void SwapTDoF(HumanPose& pose, int32_t first, int32_t second, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::swap(pose.m_TDoFArray[first + i], pose.m_TDoFArray[second + i]);
}

vec Mirrored(vec v, vec signs) { return F::Mul(v, signs); }

// Per body bone the front-back (or nod, down-up, close) muscle stays in a mirror; the sideways and
// twist ones change sign.
constexpr float kMirrorSigns[21] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
} // namespace

// With valuesOnly the root, look-at and goals of dst stay untouched. HumanPoseToSkeleton needs
// that when it lays an override's muscles over a work pose whose root and goals are already
// placed.
void HumanPoseCopy(HumanPose& dst, const HumanPose& src, bool valuesOnly)
{
    for (int32_t i = 0; i < kMuscleCount; ++i)
        dst.m_DoFArray[i] = src.m_DoFArray[i];
    hand::CopyHandPoseDoF(src.m_LeftHandPose, dst.m_LeftHandPose);
    hand::CopyHandPoseDoF(src.m_RightHandPose, dst.m_RightHandPose);
    for (int32_t i = 0; i < kTDoFCount; ++i)
        dst.m_TDoFArray[i] = src.m_TDoFArray[i];
    if (valuesOnly)
        return;
    dst.m_RootX = src.m_RootX;
    dst.m_LookAtPosition = src.m_LookAtPosition;
    dst.m_LookAtWeight = src.m_LookAtWeight;
    for (int32_t g = 0; g < kGoalCount; ++g)
        dst.m_GoalArray[g] = src.m_GoalArray[g];
}

// Parts outside the mask become zero or identity in dst rather than keeping their old content. A
// full mask takes the plain copy, which also brings the look-at, goal weights and hints; a partial
// mask leaves those fields of dst alone.
void HumanPoseCopyMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask)
{
    bool full = true;
    for (int32_t bit = 0; bit < M::kBitCount && full; ++bit)
        full = mask.Test(bit);
    if (full)
    {
        HumanPoseCopy(dst, src, false);
        return;
    }
    const vec zero = F::Splat(0.0f);
    ForEachValue(dst, src, src, [&mask](float v, float, int32_t bit) { return mask.Test(bit) ? v : 0.0f; },
                 [&mask, zero](vec v, vec, int32_t bit) { return mask.Test(bit) ? v : zero; });
    for (int32_t f = 0; f < kFrameCount; ++f)
        Frame(dst, f) = mask.Test(FrameBit(f)) ? Frame(src, f) : math::XformIdentity();
}

// Clears in place what the mask leaves out; the look-at, goal weights and hints have no part in
// this and stay.
void HumanPoseResetUnmasked(HumanPose& pose, const HumanPoseMask& mask)
{
    const vec zero = F::Splat(0.0f);
    ForEachValue(pose, [&mask](float v, int32_t bit) { return mask.Test(bit) ? v : 0.0f; }, [&mask, zero](vec v, int32_t bit) { return mask.Test(bit) ? v : zero; });
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        if (!mask.Test(FrameBit(f)))
            Frame(pose, f) = math::XformIdentity();
    }
}

void HumanPoseResetValues(HumanPose& pose)
{
    const vec zero = F::Splat(0.0f);
    ForEachValue(pose, [](float, int32_t) { return 0.0f; }, [zero](vec, int32_t) { return zero; });
    for (int32_t f = 0; f < kFrameCount; ++f)
        Frame(pose, f) = math::XformIdentity();
    pose.m_LookAtPosition = math::float3{0, 0, 0, 0};
    pose.m_LookAtWeight = math::float4{0, 0, 0, 0};
}

// The frames start from Blank, not identity, since an identity rotation here would count as an
// extra pose of weight one in the sum.
void HumanPoseClearForBlend(HumanPose& pose)
{
    const vec zero = F::Splat(0.0f);
    ForEachValue(pose, [](float, int32_t) { return 0.0f; }, [zero](vec, int32_t) { return zero; });
    for (int32_t f = 0; f < kFrameCount; ++f)
        Frame(pose, f) = Blank();
}

void HumanPoseAdd(HumanPose& out, const HumanPose& base, const HumanPose& delta)
{
    // The base is the left operand, so the delta acts in the base's own frame, matching the way
    // HumanPoseSub measures it.
    for (int32_t f = 0; f < kFrameCount; ++f)
        Frame(out, f) = math::Mul(Frame(base, f), Frame(delta, f));
    ForEachValue(out, base, delta, [](float a, float b, int32_t) { return a + b; }, [](vec a, vec b, int32_t) { return F::Add(a, b); });
}

// Gives the delta that leads from b to a, expressed in b's frame. With b at x = 1 turned 90
// degrees about z and a at x = 3, the offset (2, 0, 0) becomes (0, -2, 0). The conjugate stands
// for the inverse, so b's rotations must be unit length.
void HumanPoseSub(HumanPose& out, const HumanPose& a, const HumanPose& b)
{
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        const math::xform& x = Frame(a, f);
        const math::xform& y = Frame(b, f);
        const vec conj = F::QuatConj(math::Load(y.q));
        math::xform r;
        math::Store(r.t, math::QuatRotate(conj, F::Sub(math::Load(x.t), math::Load(y.t))));
        math::Store(r.q, F::QuatMul(conj, math::Load(x.q)));
        r.s = math::float3{1, 1, 1, 1};
        // The result is built in a local first, so out may be a or b.
        Frame(out, f) = r;
    }
    ForEachValue(out, a, b, [](float x, float y, int32_t) { return x - y; }, [](vec x, vec y, int32_t) { return F::Sub(x, y); });
}

void HumanPoseWeight(HumanPose& out, const HumanPose& in, float w)
{
    const vec weight = F::Splat(w);
    // Only the x, y and z parts are scaled; normalising then scales the tangent of the half angle,
    // not the angle. A 90 degree turn at weight 0.5 becomes about 53 degrees, while weight 1 gives
    // the rotation back and weight 0 leaves only the w part.
    const vec vectorPart = F::Set(w, w, w, 1.0f);
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        const math::xform& x = Frame(in, f);
        math::xform r;
        math::Store(r.t, F::Mul(weight, math::Load(x.t)));
        math::Store(r.q, math::QuatNormalize(F::Mul(vectorPart, math::Load(x.q))));
        r.s = math::float3{1, 1, 1, 1};
        Frame(out, f) = r;
    }
    ForEachValue(out, in, in, [w](float v, float, int32_t) { return w * v; }, [weight](vec v, vec, int32_t) { return F::Mul(weight, v); });
}

void HumanPoseMirror(HumanPose& pose)
{
    // The first 21 muscles have no partner on the other side, so they mirror by sign; the paired
    // runs below swap places with their signs kept.
    for (int32_t i = 0; i < 21; ++i)
        pose.m_DoFArray[i] *= kMirrorSigns[i];
    Swap(pose.m_DoFArray + 37, pose.m_DoFArray + 46, 9);
    Swap(pose.m_DoFArray + 21, pose.m_DoFArray + 29, 8);

    // Only the transforms trade sides; the goals' weights and hints stay in their slots.
    std::swap(pose.m_GoalArray[kLeftFootGoal].m_X, pose.m_GoalArray[kRightFootGoal].m_X);
    std::swap(pose.m_GoalArray[kLeftHandGoal].m_X, pose.m_GoalArray[kRightHandGoal].m_X);
    // The mirror plane is x = 0. Positions negate x, while rotations negate y and z: a turn of 30
    // degrees about y becomes -30, and a turn about x is unchanged.
    const vec positionSigns = F::Set(-1.0f, 1.0f, 1.0f, 0.0f);
    const vec rotationSigns = F::Set(1.0f, -1.0f, -1.0f, 1.0f);
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        math::xform& x = pose.m_GoalArray[g].m_X;
        math::Store(x.t, Mirrored(math::Load(x.t), positionSigns));
        // The goal frames' own axes point the other way on the other side.
        const vec turn = g < kLeftHandGoal ? F::Set(0.0f, 1.0f, 0.0f, 0.0f) : F::Set(0.0f, 0.0f, 1.0f, 0.0f);
        // The half turn, about y for feet and z for hands, is multiplied on the right so that it
        // acts in the goal's own axes. The choice above needs the foot goals numbered below
        // kLeftHandGoal.
        math::Store(x.q, math::QuatNormalize(F::QuatMul(Mirrored(math::Load(x.q), rotationSigns), turn)));
    }
    math::Store(pose.m_RootX.t, Mirrored(math::Load(pose.m_RootX.t), positionSigns));
    math::Store(pose.m_RootX.q, Mirrored(math::Load(pose.m_RootX.q), rotationSigns));

    Swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray, int32_t(HandPose::kDoFCount));
    // Every translation has its x negated, then the paired runs trade places; entries 0 to 4 are
    // in no pair and keep their index.
    for (math::float3& t : pose.m_TDoFArray)
        math::Store(t, Mirrored(math::Load(t), positionSigns));
    SwapTDoF(pose, 13, 17, 4);
    SwapTDoF(pose, 5, 9, 4);
}

void HumanPoseAccumulate(HumanPose& acc, const HumanPose& pose, float w)
{
    const vec weight = F::Splat(w);
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        math::xform& a = Frame(acc, f);
        const math::xform& x = Frame(pose, f);
        const vec q = math::Load(x.q);
        const vec accQ = math::Load(a.q);
        math::Store(a.t, F::Add(math::Load(a.t), F::Mul(weight, math::Load(x.t))));
        // A quaternion and its negative are the same rotation, so the new term is first flipped to
        // the sum's side; otherwise two nearly equal rotations could cancel out.
        math::Store(a.q, F::Add(accQ, math::QuatAlignHemisphere(accQ, F::Mul(weight, q))));
    }
    ForEachValue(acc, acc, pose, [w](float a, float v, int32_t) { return a + w * v; },
                 [weight](vec a, vec v, int32_t) { return F::Add(a, F::Mul(weight, v)); });
}

void HumanPoseFinishBlend(HumanPose& acc, float weightSum)
{
    // Weights summing to 0.75 leave 0.25 of identity to add, so rotations fall back towards rest
    // as the unfilled translations and muscles do towards zero. Without it normalising would hide
    // the shortfall, and a sum of zero would have no rotation at all.
    float missing = 1.0f - weightSum;
    missing = missing < 0.0f ? 0.0f : missing > 1.0f ? 1.0f : missing;
    const vec identityShare = F::Set(0.0f, 0.0f, 0.0f, missing);
    for (int32_t f = 0; f < kFrameCount; ++f)
    {
        math::xform& a = Frame(acc, f);
        math::Store(a.q, math::QuatNormalize(F::Add(math::Load(a.q), identityShare)));
    }
}

void HumanPoseBlendMasked(HumanPose& pose, const HumanPose& other, const HumanPoseMask& mask, float w)
{
    // Written as a negation so that a NaN weight also returns here.
    if (!(w > 0.0f))
        return;
    // A weight of one or more copies the masked parts exactly and never extrapolates.
    if (w >= 1.0f)
    {
        ForEachValue(pose, pose, other, [&mask](float a, float b, int32_t bit) { return mask.Test(bit) ? b : a; },
                     [&mask](vec a, vec b, int32_t bit) { return mask.Test(bit) ? b : a; });
        ForEachMaskedFrame(pose, other, mask, [](math::xform& x, const math::xform& o) { x = o; });
        return;
    }
    const vec weight = F::Splat(w);
    const vec keep = F::Splat(1.0f - w);
    ForEachValue(pose, pose, other, [&mask, w](float a, float b, int32_t bit) { return mask.Test(bit) ? (1.0f - w) * a + w * b : a; },
                 [&mask, weight, keep](vec a, vec b, int32_t bit) { return mask.Test(bit) ? F::Add(F::Mul(keep, a), F::Mul(weight, b)) : a; });
    ForEachMaskedFrame(pose, other, mask, [weight](math::xform& x, const math::xform& o) {
        const vec q = math::Load(x.q);
        math::Store(x.t, F::Add(math::Load(x.t), F::Mul(weight, F::Sub(math::Load(o.t), math::Load(x.t)))));
        math::Store(x.s, F::Add(math::Load(x.s), F::Mul(weight, F::Sub(math::Load(o.s), math::Load(x.s)))));
        // Aligning the target first makes the blend take the shorter way round; the straight-line
        // mix is then normalised.
        const vec target = math::QuatAlignHemisphere(q, math::Load(o.q));
        math::Store(x.q, math::QuatNormalize(F::Add(q, F::Mul(weight, F::Sub(target, q)))));
    });
}

void HumanPoseAddMasked(HumanPose& pose, const HumanPose& other, const HumanPoseMask& mask, float w)
{
    // Weights above one are allowed here, unlike in HumanPoseBlendMasked: a weight of 2 adds a
    // muscle's delta twice.
    if (!(w > 0.0f))
        return;
    const vec weight = F::Splat(w);
    ForEachValue(pose, pose, other, [&mask, w](float a, float b, int32_t bit) { return mask.Test(bit) ? a + w * b : a; },
                 [&mask, weight](vec a, vec b, int32_t bit) { return mask.Test(bit) ? F::Add(a, F::Mul(weight, b)) : a; });
    const vec vectorPart = F::Set(w, w, w, 1.0f);
    ForEachMaskedFrame(pose, other, mask, [weight, vectorPart](math::xform& x, const math::xform& o) {
        const vec q = math::Load(x.q);
        // The delta's translation is in the frame being changed, so it is scaled by that frame's
        // scale and turned by its rotation as it was before the delta's turn.
        const vec step = F::Mul(weight, F::Mul(math::Load(o.t), math::Load(x.s)));
        math::Store(x.t, F::Add(math::Load(x.t), math::QuatRotate(q, step)));
        math::Store(x.q, F::QuatMul(q, math::QuatNormalize(F::Mul(vectorPart, math::Load(o.q)))));
    });
}
} // namespace Morvane::human
