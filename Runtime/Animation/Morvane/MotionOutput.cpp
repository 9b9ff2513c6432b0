/*
 * Resets, combines and converts motion records. Copying, weighted summing, normalizing and
 * blending share CombineParts, which picks the parts by flags and mask and leaves the arithmetic
 * to a small operation struct. A weighted sum runs in a fixed order: ClearMotionOutputForBlend,
 * AddWeightedMotionOutput for each source, then NormalizeMotionOutput with the sum of the weights.
 * The remaining functions turn velocities into a step's delta and back through the record's
 * deltaTime, which the combinations leave untouched.
 */
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Morvane::animation
{
namespace
{
using math::vec;
typedef Float4Ops F;

// q at unit length by the refined reciprocal square root; a zero vector stays zero.
vec Normalize4(vec q)
{
    const vec length2 = F::Dot4(q, q);
    // Unlike QuatNormalize, a zero input is handed back as it is, so callers can still detect it.
    return F::Select(F::Less(F::Splat(0.0f), length2), F::Mul(q, F::RsqrtRefined(length2)), q);
}

// Applies one combination to the parts of dst that the flags and mask select: Op gives what becomes
// of positions and velocities (Linear), rotations, scales, the two weights and the foot speeds.
template<class Op>
void CombineParts(MotionOutput& dst, const MotionOutput& src, bool root, bool isHuman, const human::HumanPoseMask& mask, const Op& op)
{
    // Without this exit, the mask's root bit alone would select the body motion of a record that
    // has neither root motion nor a human.
    if (!root && !isHuman)
        return;
    auto xformPart = [&op](math::xform& d, const math::xform& s) {
        math::Store(d.t, op.Linear(math::Load(d.t), math::Load(s.t)));
        math::Store(d.q, op.Rotation(math::Load(d.q), math::Load(s.q)));
        math::Store(d.s, op.Scale(math::Load(d.s), math::Load(s.s)));
    };
    // Root motion selects these parts whatever the mask says; without it the mask's root bit
    // decides.
    if (root || mask.Test(human::HumanPoseMask::kRootBit))
    {
        math::Store(dst.velocity, op.Linear(math::Load(dst.velocity), math::Load(src.velocity)));
        math::Store(dst.angularVelocity, op.Linear(math::Load(dst.angularVelocity), math::Load(src.angularVelocity)));
        dst.gravityWeight = op.Weight(dst.gravityWeight, src.gravityWeight);
        xformPart(dst.rootX, src.rootX);
        xformPart(dst.motionX, src.motionX);
        xformPart(dst.targetX, src.targetX);
    }
    if (!isHuman)
        return;
    if (human::MaskHasLeftFootGoal(mask))
    {
        xformPart(dst.leftFootX, src.leftFootX);
        xformPart(dst.leftFootDeltaX, src.leftFootDeltaX);
        dst.leftFootSpeed = op.Speed(dst.leftFootSpeed, src.leftFootSpeed);
        dst.leftFootAngularSpeed = op.Speed(dst.leftFootAngularSpeed, src.leftFootAngularSpeed);
    }
    if (human::MaskHasRightFootGoal(mask))
    {
        xformPart(dst.rightFootX, src.rightFootX);
        xformPart(dst.rightFootDeltaX, src.rightFootDeltaX);
        dst.rightFootSpeed = op.Speed(dst.rightFootSpeed, src.rightFootSpeed);
        dst.rightFootAngularSpeed = op.Speed(dst.rightFootAngularSpeed, src.rightFootAngularSpeed);
    }
    // This weight depends on isHuman alone; no mask bit guards it.
    dst.motionXZWeight = op.Weight(dst.motionXZWeight, src.motionXZWeight);
}

struct CopyOp
{
    vec Linear(vec, vec b) const { return b; }
    vec Rotation(vec, vec b) const { return b; }
    vec Scale(vec, vec b) const { return b; }
    float Weight(float, float b) const { return b; }
    float Speed(float, float b) const { return b; }
};

// Adds weight times src to a running sum. Each rotation is first flipped into the sum's
// hemisphere, since q and -q are the same rotation and would otherwise cancel. Scale is not
// accumulated, and speeds take the larger value regardless of weight.
struct AddWeightedOp
{
    vec w;
    float weight;
    vec Linear(vec a, vec b) const { return F::Add(a, F::Mul(w, b)); }
    vec Rotation(vec a, vec b) const { return F::Add(a, F::Mul(w, math::QuatAlignHemisphere(a, b))); }
    vec Scale(vec a, vec) const { return a; }
    float Weight(float a, float b) const { return a + weight * b; }
    float Speed(float a, float b) const { return a > b ? a : b; }
};

// Finishes a weighted sum. Positions and velocities are not divided, so weight short of 1 acts as
// a share of zero motion; rotations get the same share as identity before normalizing. The two
// scalar weights become true averages: a sum of 0.3 at a total of 0.6 gives 0.5.
struct NormalizeOp
{
    vec identityShare;
    float total;
    vec Linear(vec a, vec) const { return a; }
    vec Rotation(vec a, vec) const { return Normalize4(F::Add(a, identityShare)); }
    vec Scale(vec a, vec) const { return a; }
    float Weight(float a, float) const { return total > 0.0f ? a / total : a; }
    float Speed(float a, float) const { return a; }
};

// Linear interpolation from dst to src: 2 and 6 at factor 0.25 give 3. Rotations are interpolated
// per component within one hemisphere and then brought back to unit length. Speeds take the larger
// value, whatever the factor.
struct BlendOp
{
    vec t;
    float factor;
    vec Linear(vec a, vec b) const { return F::Add(a, F::Mul(t, F::Sub(b, a))); }
    vec Rotation(vec a, vec b) const { return Normalize4(F::Add(a, F::Mul(t, F::Sub(math::QuatAlignHemisphere(a, b), a)))); }
    vec Scale(vec a, vec b) const { return Linear(a, b); }
    float Weight(float a, float b) const { return a + factor * (b - a); }
    float Speed(float a, float b) const { return a > b ? a : b; }
};

// atan(v) for |v| <= 1 by the engine's odd polynomial.
float AtanPolynomial(float v)
{
    const float v2 = v * v;
    // Only even powers sit inside the brackets, so a negative v gives the mirrored result. At v =
    // 1 the coefficients sum to about 0.785398, a quarter of pi.
    return v * (0.99999946f + v2 * (-0.3332646f + v2 * (0.19881524f + v2 * (-0.13487266f + v2 * (0.08387136f + v2 * (-0.037013143f + v2 * 0.007862508f))))));
}

float HalfPi()
{
    const uint32_t bits = 0x3FC90FDBu;
    float value;
    // Copying the bytes reads the pattern as a float without breaking the aliasing rules.
    memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace

void ResetMotionOutput(MotionOutput& record)
{
    record.deltaTime = 0.0f;
    record.velocity = math::float4{0, 0, 0, 0};
    record.angularVelocity = math::float4{0, 0, 0, 0};
    for (math::xform* x : {&record.rootX, &record.motionX, &record.leftFootX, &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX, &record.targetX})
        *x = math::XformIdentity();
    record.leftFootSpeed = record.leftFootAngularSpeed = record.rightFootSpeed = record.rightFootAngularSpeed = 0.0f;
    record.gravityWeight = record.motionXZWeight = 0.0f;
}

// Leaves rootX, motionX, gravityWeight and motionXZWeight as they are.
void ResetMotionOutputKeepPose(MotionOutput& record)
{
    record.deltaTime = 0.0f;
    record.velocity = math::float4{0, 0, 0, 0};
    record.angularVelocity = math::float4{0, 0, 0, 0};
    for (math::xform* x : {&record.leftFootX, &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX, &record.targetX})
        *x = math::XformIdentity();
    record.leftFootSpeed = record.leftFootAngularSpeed = record.rightFootSpeed = record.rightFootAngularSpeed = 0.0f;
}

void ClearMotionOutputForBlend(MotionOutput& record)
{
    record.velocity = math::float4{0, 0, 0, 0};
    record.angularVelocity = math::float4{0, 0, 0, 0};
    // Rotations start at zero, not identity, because an identity would count as an extra source in
    // the sum. Scales start at one because summing never changes them.
    for (math::xform* x : {&record.rootX, &record.motionX, &record.leftFootX, &record.rightFootX, &record.leftFootDeltaX, &record.rightFootDeltaX, &record.targetX})
        *x = math::xform{{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    record.leftFootSpeed = record.leftFootAngularSpeed = record.rightFootSpeed = record.rightFootAngularSpeed = 0.0f;
    record.gravityWeight = record.motionXZWeight = 0.0f;
}

void CopyMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask)
{
    CombineParts(dst, src, hasRootMotion, isHuman, mask, CopyOp{});
}

void AddWeightedMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float weight)
{
    CombineParts(dst, src, hasRootMotion, isHuman, mask, AddWeightedOp{F::Splat(weight), weight});
}

void NormalizeMotionOutput(MotionOutput& record, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float totalWeight)
{
    float missing = 1.0f - totalWeight;
    // A total of 0.6 leaves 0.4 for the identity; a total above 1 leaves nothing.
    missing = missing < 0.0f ? 0.0f : missing > 1.0f ? 1.0f : missing;
    // The record can serve as both source and destination because NormalizeOp ignores its second
    // argument.
    CombineParts(record, record, hasRootMotion, isHuman, mask, NormalizeOp{F::Set(0.0f, 0.0f, 0.0f, missing), totalWeight});
}

void BlendMotionOutput(MotionOutput& dst, const MotionOutput& src, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, float t)
{
    // Written as a negation so that a NaN factor also takes the copy path.
    if (!(t < 1.0f))
    {
        CopyMotionOutput(dst, src, hasRootMotion, isHuman, mask);
        return;
    }
    CombineParts(dst, src, hasRootMotion, isHuman, mask, BlendOp{F::Splat(t), t});
}

math::float4 GetDeltaPosition(const MotionOutput& record)
{
    math::float4 delta;
    math::Store(delta, F::Mul(math::Load(record.velocity), F::Splat(record.deltaTime)));
    return delta;
}

math::float4 GetDeltaRotation(const MotionOutput& record)
{
    // The direction of v is the rotation axis and its length the angle in radians.
    const vec v = F::Mul(math::Load(record.angularVelocity), F::Splat(record.deltaTime));
    const float angle = std::sqrt(F::Lane<0>(F::Dot3(v, v)));
    // No rotation means no axis, and the division by angle below would fail.
    if (angle == 0.0f)
        return math::QuatIdentity();
    const vec half = F::Splat(angle * 0.5f);
    const vec sine = F::Sin(half);
    const vec axis = F::Mul(v, F::Splat(1.0f / angle));
    math::float4 q;
    math::Store(q, F::Mul(axis, sine));
    // Must follow the Store, which fills all four lanes. For angular velocity (0, 2, 0) and a step
    // of 0.5, the angle is 1 and q is about (0, 0.479, 0, 0.878).
    q.w = F::Lane<0>(F::Cos(half));
    return q;
}

math::xform GetDeltaX(const MotionOutput& record)
{
    math::xform x;
    const math::float4 t = GetDeltaPosition(record);
    x.t = math::float3{t.x, t.y, t.z, t.w};
    x.q = GetDeltaRotation(record);
    x.s = math::float3{1, 1, 1, 1};
    return x;
}

void SetVelocityFromDeltaPosition(MotionOutput& record, const math::float4& delta)
{
    if (record.deltaTime == 0.0f)
    {
        record.velocity = math::float4{0, 0, 0, 0};
        return;
    }
    math::Store(record.velocity, F::Mul(math::Load(delta), F::Splat(1.0f / record.deltaTime)));
}

void SetAngularVelocityFromDeltaRotation(MotionOutput& record, const math::float4& delta)
{
    const vec q = Normalize4(math::Load(delta));
    // For a unit quaternion this is the sine of half the angle; a zero quaternion stays zero and
    // is caught by the next test.
    const float s = std::sqrt(F::Lane<0>(F::Dot3(q, q)));
    if (record.deltaTime == 0.0f || s == 0.0f)
    {
        record.angularVelocity = math::float4{0, 0, 0, 0};
        return;
    }
    // The refined estimate can leave s a little above 1; the angle is then a half turn.
    const float cosine2 = 1.0f - s * s;
    const float c = std::sqrt(cosine2 > 0.0f ? cosine2 : 0.0f);
    const float r = c > 0.0f ? s / c : __builtin_inff();
    // The polynomial holds only up to 1, so larger ratios use atan(r) = pi/2 - atan(1/r). With s =
    // 0.8 and c = 0.6, r is 1.333 and half is 1.5708 - 0.6435 = 0.9273. An infinite r gives
    // exactly HalfPi.
    const float half = std::fabs(r) > 1.0f ? HalfPi() - AtanPolynomial(1.0f / r) : AtanPolynomial(r);
    // Dividing by s turns q's xyz into a unit axis, which is then scaled to the full angle per
    // unit of time. The w lane is scaled along with it, but GetDeltaRotation measures xyz only and
    // overwrites w.
    math::Store(record.angularVelocity, F::Mul(q, F::Splat(2.0f * half / s / record.deltaTime)));
}

// deltaTime must be set beforehand, since both conversions divide by it and store zero when it is
// zero. The delta's scale is ignored.
void SetVelocitiesFromDeltaX(MotionOutput& record, const math::xform& delta)
{
    SetVelocityFromDeltaPosition(record, math::float4{delta.t.x, delta.t.y, delta.t.z, delta.t.w});
    SetAngularVelocityFromDeltaRotation(record, delta.q);
}
} // namespace Morvane::animation
