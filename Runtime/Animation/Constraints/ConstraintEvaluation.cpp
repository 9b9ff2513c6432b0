/*
 * Turns constraint records into local poses for their constrained nodes, reading the transform
 * storage and writing only to each record's own output slots. EvaluateConstraintRecord sums the
 * source weights and falls back to the rest pose when they amount to nothing. Otherwise it blends
 * a world target, takes it into the parent's space, blends that with the rest value by the
 * record's weight and restores undriven axes from the current pose. ConstraintEvaluationJob does
 * this for a range of records. Storage must not change meanwhile; the caller applies the poses
 * afterwards, guided by the written flags.
 */
#include "Runtime/Animation/Constraints/ConstraintEvaluation.h"
#include <cmath>
#include "Runtime/Transform/TransformWorldSpace.h"

namespace
{
constexpr float kDegreesToRadians = 0.0174532925f;
constexpr float kEulerDegreesPerRadian = 57.2957795f;

float Component(const Vector3f& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
void SetComponent(Vector3f& v, int axis, float value) { (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value; }

Vector3f NormalizeOrZero(const Vector3f& v)
{
    // The squared length is tested, so 1e-30 means a length of 1e-15. Anything shorter becomes
    // zero, which later steps take as no direction, instead of being divided by almost nothing.
    const float length2 = SqrMagnitude(v);
    return length2 <= 1e-30f ? Vector3f::zero : v * (1.0f / std::sqrt(length2));
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length2 = SqrMagnitude(q);
    return length2 <= 1e-30f ? Quaternionf::identity() : q * (1.0f / std::sqrt(length2));
}

Quaternionf Negated(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, -q.w); }

// a moved toward b by t, b taken in a's hemisphere, normalised.
Quaternionf BlendRotation(const Quaternionf& a, const Quaternionf& b, float t)
{
    // q and -q are the same rotation. Without the flip, nearly equal rotations of opposite sign
    // would cancel towards a zero quaternion at t = 0.5.
    const Quaternionf near = Dot(a, b) < 0.0f ? Negated(b) : b;
    return NormalizeOrIdentity(Quaternionf(a.x + t * (near.x - a.x), a.y + t * (near.y - a.y), a.z + t * (near.z - a.z), a.w + t * (near.w - a.w)));
}

bool IsHierarchyRoot(const TransformAccess& access)
{
    return access.hierarchy->parentIndex[access.index] < 0;
}

Vector3f ToParentPosition(const TransformAccess& access, const Vector3f& world)
{
    return IsHierarchyRoot(access) ? world : WorldPositionToParentSpace(*access.hierarchy, int32_t(access.index), world);
}

Quaternionf ToParentRotation(const TransformAccess& access, const Quaternionf& world)
{
    return IsHierarchyRoot(access) ? world : WorldRotationToParentSpace(*access.hierarchy, int32_t(access.index), world);
}

// Divided by the local scale of every node above: a component below 1e-9 in magnitude gives 0.
Vector3f ToParentScale(const TransformAccess& access, Vector3f scale)
{
    const TransformHierarchy& h = *access.hierarchy;
    // Starts at the parent, leaving out the node's own scale: a world scale of 6 below nodes
    // scaled 2 and 3 gives 6 / 2 / 3 = 1.
    for (int32_t a = h.parentIndex[access.index]; a >= 0; a = h.parentIndex[a])
    {
        const Vector3f& s = h.nodeTRS[a].scale;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float d = Component(s, axis);
            SetComponent(scale, axis, std::fabs(d) < 1e-9f ? 0.0f : Component(scale, axis) / d);
        }
    }
    return scale;
}

Vector3f WorldScale(const TransformAccess& access)
{
    return CalculateGlobalApproximateScale(*access.hierarchy, int32_t(access.index));
}

// Each axis in the mask from target, the others from current.
Vector3f MaskVector(const Vector3f& target, const Vector3f& current, int32_t mask)
{
    Vector3f out = current;
    for (int axis = 0; axis < 3; ++axis)
    {
        if ((mask & (1 << axis)) != 0)
            SetComponent(out, axis, Component(target, axis));
    }
    return out;
}

Quaternionf MaskRotation(const Quaternionf& target, const Quaternionf& current, int32_t mask)
{
    // With all axes or none driven, the round trip through Euler angles, which can alter the value
    // slightly, is avoided.
    if ((mask & 7) == 7)
        return target;
    if ((mask & 7) == 0)
        return current;
    const Vector3f masked = MaskVector(QuaternionToEuler(target, kOrderZXY), QuaternionToEuler(current, kOrderZXY), mask);
    return NormalizeOrIdentity(EulerToQuaternion(masked, kOrderZXY));
}

// The rest blend and mask shared by the rotating kinds, from a rotation in parent space.
Quaternionf FinishRotation(const ConstraintJobRecord& record, const Quaternionf& parentSpace, const Quaternionf& current)
{
    // The weight runs from the rest rotation, not from the current one, so weight 0 yields rest on
    // the driven axes. The mask comes last, so undriven axes keep their current angles whatever
    // the weight.
    const Quaternionf rest = ConstraintEulerToQuaternion(record.rotationAtRest.v);
    return MaskRotation(BlendRotation(rest, parentSpace, record.weight), current, record.rotationAxes);
}

Vector3f FinishTranslation(const ConstraintJobRecord& record, const Vector3f& target, const Vector3f& current)
{
    const Vector3f& rest = record.translationAtRest.v;
    // With rest 2, target 10 and weight 0.25 a driven axis gets 2 + 8 * 0.25 = 4.
    return MaskVector(rest + (target - rest) * record.weight, current, record.translationAxes);
}

// The weighted blend of rotations, sources below 1e-6 of normalised weight left out.
template<class RotationOf>
Quaternionf BlendSources(const float* weights, uint32_t count, RotationOf rotationOf)
{
    Quaternionf blend = Quaternionf::identity();
    bool first = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The negated comparison also leaves out NaN weights.
        if (!(weights[i] >= 1e-6f))
            continue;
        const Quaternionf r = rotationOf(i);
        // The first source used is taken whole and each later one pulls the running blend by its
        // own weight: 0.25 and 0.75 end 0.75 of the way from the first to the second.
        blend = first ? r : BlendRotation(blend, r, weights[i]);
        first = false;
    }
    return NormalizeOrIdentity(blend);
}

// The direction of u made perpendicular to the unit d, through two normalised cross products.
Vector3f PerpendicularTo(const Vector3f& u, const Vector3f& d)
{
    // For u = (1, 1, 0) and d = (1, 0, 0) the inner product gives (0, 0, -1) and the outer (0, 1,
    // 0). Parallel or zero inputs give zero, which leaves the aim without a twist.
    return NormalizeOrZero(Cross(d, NormalizeOrZero(Cross(u, d))));
}

// The rest values go out as they are, without the record's weight or axis masks.
void WriteRest(const ConstraintJobContext& context, const ConstraintJobRecord& record, uint32_t index)
{
    ConstraintPose& local = context.localOutput[index];
    switch (record.kind)
    {
    case kConstraintPosition: local.position = record.translationAtRest.v; context.written[index] = kConstraintWrotePosition; break;
    case kConstraintScale: local.scale = record.scaleAtRest.v; context.written[index] = kConstraintWroteScale; break;
    case kConstraintParent:
        local.position = record.translationAtRest.v;
        local.rotation = ConstraintEulerToQuaternion(record.rotationAtRest.v);
        context.written[index] = kConstraintWrotePosition | kConstraintWroteRotation;
        break;
    default: local.rotation = ConstraintEulerToQuaternion(record.rotationAtRest.v); context.written[index] = kConstraintWroteRotation; break;
    }
    context.worldOutput[index] = local;
}
} // namespace

Quaternionf ConstraintEulerToQuaternion(const Vector3f& degrees)
{
    return NormalizeOrIdentity(EulerToQuaternion(degrees * kDegreesToRadians, kOrderZXY));
}

Vector3f ConstraintQuaternionToEuler(const Quaternionf& q)
{
    return QuaternionToEuler(q, kOrderZXY) * kEulerDegreesPerRadian;
}

Quaternionf ConstraintShortestRotation(const Vector3f& from, const Vector3f& to)
{
    const Vector3f a = NormalizeOrZero(from);
    const Vector3f b = NormalizeOrZero(to);
    const float dot = Dot(a, b);
    if (dot >= 1.0f)
        return Quaternionf::identity();
    // Near opposition the cross product vanishes and gives no axis. A half turn (w = 0) is made
    // about the x axis crossed with a, or the y axis crossed with a when a lies almost along x.
    if (dot <= -0.999999f)
    {
        Vector3f axis(0.0f, -a.z, a.y);
        if (SqrMagnitude(axis) <= 1e-6f)
            axis = Vector3f(a.z, 0.0f, -a.x);
        axis = NormalizeOrZero(axis);
        return Quaternionf(axis.x, axis.y, axis.z, 0.0f);
    }
    const Vector3f c = Cross(a, b);
    // For unit inputs w is 1 + dot, and normalising gives the angle between them: x to y yields
    // (0, 0, 1, 1), a quarter turn about z. A zero input makes all four parts zero, hence
    // identity.
    return NormalizeOrIdentity(Quaternionf(c.x, c.y, c.z, dot + Magnitude(a) * Magnitude(b)));
}

void EvaluateConstraintRecord(const ConstraintJobContext& context, uint32_t index)
{
    const ConstraintJobRecord& record = context.records[index];
    ConstraintPose& local = context.localOutput[index];
    ConstraintPose& world = context.worldOutput[index];
    // The manager sizes the output buffers without initialising them, so the slots are reset
    // first. Channels this kind does not drive keep the defaults and stay unflagged.
    local = ConstraintPose();
    world = ConstraintPose();
    context.written[index] = 0;
    const TransformAccess* sources = context.sources + record.firstSource;
    const float* raw = context.sourceWeights + record.firstSource;
    const uint32_t n = record.sourceCount;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += raw[i];
    // Weights such as 1 and -1 cancel, so the sum is tested as well as the count; the divisions by
    // sum below need it non-zero.
    if (n == 0 || sum == 0.0f)
    {
        WriteRest(context, record, index);
        return;
    }
    // One source keeps its own weight; several share out theirs.
    float normalised[64];
    float* weights = n <= 64 ? normalised : nullptr;
    dynamic_array<float> many(kMemTempJobAlloc);
    if (weights == nullptr)
    {
        // The buffer belongs to many, which must therefore outlive every use of weights.
        many.resize_uninitialized(n);
        weights = many.data();
    }
    // Weights 1 and 3 become 0.25 and 0.75. A NaN sum makes the shared weights 0, keeping NaN out
    // of the blends that use them.
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = n == 1 ? raw[i] : (std::isnan(sum) ? 0.0f : raw[i] / sum);

    const TransformAccess& self = record.constrained;
    const TransformTRS& current = self.hierarchy->nodeTRS[self.index];
    const auto positionOf = [&](uint32_t i) { return CalculateGlobalPosition(*sources[i].hierarchy, int32_t(sources[i].index)); };
    const auto rotationOf = [&](uint32_t i) { return CalculateGlobalRotation(*sources[i].hierarchy, int32_t(sources[i].index)); };

    switch (record.kind)
    {
    case kConstraintPosition:
    {
        Vector3f target = Vector3f::zero;
        for (uint32_t i = 0; i < n; ++i)
            target += positionOf(i) * weights[i];
        world.position = target;
        // The offset is added after the conversion, so it is measured along the parent's axes;
        // world.position leaves it out.
        local.position = FinishTranslation(record, ToParentPosition(self, target) + record.translationOffset.v, current.position);
        context.written[index] = kConstraintWrotePosition;
        break;
    }
    case kConstraintRotation:
    {
        world.rotation = BlendSources(weights, n, rotationOf);
        // Multiplied on the right, the offset turns the node in its own, already constrained
        // frame.
        const Quaternionf parentSpace = NormalizeOrIdentity(ToParentRotation(self, world.rotation) * ConstraintEulerToQuaternion(record.rotationOffset.v));
        local.rotation = FinishRotation(record, parentSpace, current.rotation);
        context.written[index] = kConstraintWroteRotation;
        break;
    }
    case kConstraintScale:
    {
        Vector3f product = Vector3f::one;
        for (uint32_t i = 0; i < n; ++i)
        {
            const Vector3f s = WorldScale(sources[i]);
            for (int axis = 0; axis < 3; ++axis)
            {
                const float c = Component(s, axis);
                // A weighted geometric mean: world scales 4 and 1 at equal weight give 4^0.5 *
                // 1^0.5 = 2. The power is taken of the magnitude, since a fractional power of a
                // negative number is NaN, and copysign restores the sign.
                SetComponent(product, axis, Component(product, axis) * std::copysign(std::pow(std::fabs(c), raw[i] / sum), c));
            }
        }
        world.scale = product;
        Vector3f scale = ToParentScale(self, product);
        const Vector3f& offset = record.scaleOffset.v;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float o = Component(offset, axis);
            const float sign = (n % 2) == 1 && o < 0.0f ? -1.0f : 1.0f;
            // Three sources of weight 1 with an offset of -2 give the exponent 3 / 3 = 1 and a
            // factor of -2.
            SetComponent(scale, axis, Component(scale, axis) * sign * std::pow(std::fabs(o), float(n) / sum));
        }
        Vector3f target = record.scaleAtRest.v;
        for (int axis = 0; axis < 3; ++axis)
        {
            const float s = Component(scale, axis);
            const float rest = Component(record.scaleAtRest.v, axis);
            // The powers above can yield infinity or NaN, for example a zero offset with a
            // negative weight sum; such an axis counts as 1 before the blend with rest.
            SetComponent(target, axis, rest + ((std::isfinite(s) ? s : 1.0f) - rest) * record.weight);
        }
        local.scale = MaskVector(target, current.scale, record.scaleAxes);
        context.written[index] = kConstraintWroteScale;
        break;
    }
    case kConstraintParent:
    {
        Vector3f target = Vector3f::zero;
        Vector3f plain = Vector3f::zero;
        for (uint32_t i = 0; i < n; ++i)
        {
            Vector3f p;
            Quaternionf r;
            CalculateGlobalPositionAndRotation(*sources[i].hierarchy, int32_t(sources[i].index), p, r);
            plain += p * weights[i];
            // The offset turns with its source but is not scaled by it. The offset arrays share
            // the layout of the source array, hence the same firstSource + i.
            target += (p + RotateVector(r, context.sourceTranslationOffsets[record.firstSource + i].v)) * weights[i];
        }
        world.position = plain;
        world.rotation = BlendSources(weights, n, rotationOf);
        // Each offset is joined to its source before blending, so it acts in that source's own
        // frame.
        const Quaternionf offsetBlend = BlendSources(weights, n, [&](uint32_t i) {
            return rotationOf(i) * ConstraintEulerToQuaternion(context.sourceRotationOffsets[record.firstSource + i].v);
        });
        local.position = FinishTranslation(record, ToParentPosition(self, target), current.position);
        local.rotation = FinishRotation(record, NormalizeOrIdentity(ToParentRotation(self, offsetBlend)), current.rotation);
        context.written[index] = kConstraintWrotePosition | kConstraintWroteRotation;
        break;
    }
    default:
    {
        Vector3f target = Vector3f::zero;
        for (uint32_t i = 0; i < n; ++i)
            target += positionOf(i) * weights[i];
        const Vector3f here = CalculateGlobalPosition(*self.hierarchy, int32_t(self.index));
        // If the target coincides with the node, d is zero: aim becomes identity and no twist
        // follows.
        const Vector3f d = NormalizeOrZero(target - here);
        const Vector3f aimAxis = NormalizeOrZero(record.aimVector.v);
        const Vector3f upAxis = NormalizeOrZero(record.upVector.v);
        Vector3f up(0.0f, 1.0f, 0.0f);
        const TransformAccess& upObject = record.worldUpObject;
        switch (record.worldUpType)
        {
        case kWorldUpObject:
            // With no up object the world origin takes its place.
            up = (upObject.hierarchy != nullptr ? CalculateGlobalPosition(*upObject.hierarchy, int32_t(upObject.index)) : Vector3f::zero) - here;
            break;
        case kWorldUpObjectRotation:
            up = upObject.hierarchy != nullptr ? RotateVector(CalculateGlobalRotation(*upObject.hierarchy, int32_t(upObject.index)), record.worldUpVector.v)
                                               : record.worldUpVector.v;
            break;
        case kWorldUpVector: up = record.worldUpVector.v; break;
        case kWorldUpNone: up = Vector3f::zero; break;
        default: break;
        }
        up = NormalizeOrZero(up);
        const Quaternionf aim = ConstraintShortestRotation(aimAxis, d);
        const Vector3f desired = PerpendicularTo(up, d);
        // Both up directions are flattened onto the plane across d, so the turn between them is
        // about d and leaves the aim direction alone.
        const Vector3f rotatedUp = PerpendicularTo(NormalizeOrZero(RotateVector(aim, upAxis)), d);
        Quaternionf twist = Quaternionf::identity();
        if (SqrMagnitude(desired) > 1e-12f)
        {
            twist = ConstraintShortestRotation(rotatedUp, desired);
            // For a half turn ConstraintShortestRotation picks some perpendicular axis, which
            // could swing the node off its target; turning about d cannot.
            if (std::fabs(twist.w) <= 1e-6f)
                twist = Quaternionf(d.x, d.y, d.z, 0.0f);
        }
        // The aim acts first, then the twist about the direction it reached.
        world.rotation = NormalizeOrIdentity(twist * aim);
        const Quaternionf parentSpace = NormalizeOrIdentity(ToParentRotation(self, world.rotation) * ConstraintEulerToQuaternion(record.rotationOffset.v));
        local.rotation = FinishRotation(record, parentSpace, current.rotation);
        context.written[index] = kConstraintWroteRotation;
        break;
    }
    }
}

void ConstraintEvaluationJob(void* userData, unsigned range)
{
    // The context is shared by all ranges and read-only here; it must stay alive until the job's
    // fence is synced.
    const ConstraintJobContext& context = *static_cast<const ConstraintJobContext*>(userData);
    const JobRange& r = context.ranges[range];
    for (int64_t i = r.startIndex; i < r.startIndex + r.rangeSize; ++i)
        EvaluateConstraintRecord(context, uint32_t(i));
}
