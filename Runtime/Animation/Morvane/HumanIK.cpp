/*
 * Adjusts a retargeted human pose in place: it turns the upper body and eyes toward a look-at
 * point, then pulls feet and hands to their goals. HumanEvaluateIK runs the stages in a fixed
 * order: clamp the look target, spine and chests, neck and head, eyes, limb positions with hints,
 * and last the end rotations. Steps measure on the global pose and leave their result in the local
 * one, so global entries go stale and are recomputed along a chain before they are read again. The
 * scratch pose serves only the twist solve.
 */
#include <cmath>
#include <initializer_list>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"

namespace Morvane::human
{
namespace
{
using math::vec;
typedef Float4Ops F;

const float kPi = 3.14159265f;
const float kRadiansToDegrees = 180.0f / kPi;

// NaN fails the first comparison and gives 0, so a NaN look-at weight switches its stage off.
float Clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// The rotation taking direction a onto direction b.
vec ShortestArc(vec a, vec b)
{
    math::float4 cross;
    math::Store(cross, F::Cross3(a, b));
    // The cross product has length |a||b| sin and w is |a||b|(1 + cos), so normalising yields the
    // half-angle quaternion without trigonometry or unit inputs. For a = (1, 0, 0) and b = (0, 2,
    // 0) it is (0, 0, 2, 2) before normalising, a quarter turn about z.
    const float w = F::Lane<0>(F::Dot3(a, b)) + math::Length3(a) * math::Length3(b);
    return math::QuatNormalize(F::Set(cross.x, cross.y, cross.z, w));
}

vec PostQ(const skeleton::Skeleton& skeleton, int32_t node) { return math::Load(skeleton::NodePostQ(skeleton, node)); }
vec PreQ(const skeleton::Skeleton& skeleton, int32_t node) { return math::Load(skeleton::NodePreQ(skeleton, node)); }
int32_t ParentOf(const skeleton::Skeleton& skeleton, int32_t node) { return skeleton.m_Node.Get()[node].m_ParentId; }

vec T(const skeleton::SkeletonPose& pose, int32_t node) { return math::Load(pose.m_X.Get()[node].t); }
vec Q(const skeleton::SkeletonPose& pose, int32_t node) { return math::Load(pose.m_X.Get()[node].q); }

// r applied to the node's global rotation, and its local rotation taken from that.
void TurnGlobal(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, int32_t node, vec r)
{
    // r stands on the left, so it turns about global axes. The parent's global rotation must be
    // current, because the local one is derived from it; the global entries of the node's children
    // are stale afterwards.
    math::Store(global.m_X.Get()[node].q, math::QuatNormalize(F::QuatMul(r, Q(global, node))));
    skeleton::SkeletonPoseComputeLocalRotationChain(skeleton, global, local, node, node);
}

vec Blend(vec from, vec to, float weight)
{
    // q and -q are the same rotation. Without the alignment a blend between opposite signs would
    // take the long way round or nearly cancel out.
    const vec aligned = math::QuatAlignHemisphere(from, to);
    return math::QuatNormalize(F::Add(from, F::Mul(F::Splat(weight), F::Sub(aligned, from))));
}

math::float3 ToFloat3(vec v)
{
    math::float3 r;
    math::Store(r, v);
    return r;
}

// The rotation a node has for all-zero muscles.
vec ZeroMuscleRotation(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, int32_t node)
{
    // AxesMusclesToRotation writes into the pose, so the node's rotation is kept aside and put
    // back before returning.
    const math::float4 kept = local.m_X.Get()[node].q;
    skeleton::AxesMusclesToRotation(skeleton, local, math::float4{0, 0, 0, 0}, node);
    const vec zero = Q(local, node);
    local.m_X.Get()[node].q = kept;
    return zero;
}

// Bundles the references the look-at stages share, for the length of one HumanEvaluateIK call.
// Node gives -1 for an absent bone, so Has must be asked before a node is used as an index.
struct LookAt
{
    const Human& human;
    const skeleton::Skeleton& skeleton;
    skeleton::SkeletonPose& local;
    skeleton::SkeletonPose& global;

    int32_t Node(int32_t bone) const { return human.m_HumanBoneIndex[bone]; }
    bool Has(int32_t bone) const { return human.m_HumanBoneIndex[bone] >= 0; }
    vec Frame(int32_t node) const { return math::QuatNormalize(F::QuatMul(Q(global, node), PostQ(skeleton, node))); }
    vec EyeCentre() const
    {
        const int32_t head = Node(kHead);
        if (!Has(kLeftEye) || !Has(kRightEye) || human.m_SkeletonPose.IsNull())
            return T(global, head);
        const math::xform* reference = human.m_SkeletonPose->m_X.Get();
        // The midpoint is an offset in the head's space from the reference pose; the head's
        // current scale, rotation and position then carry it along, so it moves whenever the head
        // turns.
        const vec mid = F::Mul(F::Splat(0.5f), F::Add(math::Load(reference[Node(kLeftEye)].t), math::Load(reference[Node(kRightEye)].t)));
        const math::xform& h = global.m_X.Get()[head];
        return F::Add(math::Load(h.t), math::QuatRotate(math::Load(h.q), F::Mul(math::Load(h.s), mid)));
    }
    // Refreshes the global entries from the spine down to toBone, which is needed after a Turn
    // before anything further along is read. Both bones must be present.
    void Chain(int32_t toBone) { skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, Node(toBone), Node(kSpine)); }
    void Turn(int32_t bone, vec pivot, vec point, vec frame, math::float3 axis, vec target, float weight)
    {
        math::float4 f;
        math::Store(f, frame);
        const math::float4 r = HumanLookAtRotation(ToFloat3(pivot), ToFloat3(point), f, axis, ToFloat3(target), weight);
        TurnGlobal(skeleton, local, global, Node(bone), math::Load(r));
    }
};
} // namespace

// Finds where the gaze ray passes at the target's distance and returns the arc about pivot from
// there to the target. When pivot and point coincide, a full-weight turn hits the target;
// otherwise the two ends lie at different distances from pivot and some error remains.
math::float4 HumanLookAtRotation(const math::float3& pivot, const math::float3& point, const math::float4& frame, const math::float3& axis,
                                 const math::float3& target, float weight)
{
    const vec p = math::Load(point), t = math::Load(target), c = math::Load(pivot);
    const float d = math::Length3(F::Sub(t, p));
    const vec start = F::Sub(p, math::QuatRotate(math::Load(frame), F::Mul(math::Load(axis), F::Splat(d))));
    const vec r = ShortestArc(F::Sub(start, c), F::Sub(t, c));
    math::float4 result;
    // Scaling only the vector part and normalising is not linear in the angle: weight 0.5 on a 90
    // degree turn gives about 53 degrees. Weight 0 gives identity and weight 1 the whole turn.
    math::Store(result, math::QuatNormalize(F::Mul(r, F::Set(weight, weight, weight, 1.0f))));
    return result;
}

void HumanLimbStretch(const skeleton::Skeleton&, int32_t top, int32_t middle, int32_t end, const math::float3& target, float stretch,
                      skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose)
{
    const float a = math::Length3(F::Sub(T(globalPose, middle), T(globalPose, top)));
    const float b = math::Length3(F::Sub(T(globalPose, end), T(globalPose, middle)));
    // A segment of no length has no direction to stretch along.
    if (!(a > 0.0f) || !(b > 0.0f) || !(stretch > 0.0f))
        return;
    const float ratio = math::Length3(F::Sub(math::Load(target), T(globalPose, top))) / (a + b);
    if (!(ratio > 1.0f - stretch))
        return;
    // Lengthening sets in before full reach, so the limb does not snap straight. With stretch
    // 0.05, a ratio of 0.95 gives u = 0, 1.0 gives u = 0.5 and a factor of 1.0125, and 1.05 or
    // more gives the full 1.05.
    const float u = Clamp01((ratio - (1.0f - stretch)) / (2.0f * stretch));
    const vec f = F::Splat(1.0f + stretch * u * u);
    for (int32_t node : {middle, end})
    {
        // Only local translations change here; the caller must recompute the global chain before
        // it measures the limb again.
        math::float3& t = localPose.m_X.Get()[node].t;
        math::Store(t, F::Mul(math::Load(t), f));
    }
}

void HumanLimbSolve(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::xform& goal, skeleton::SkeletonPose& local,
                    skeleton::SkeletonPose& global, float weight)
{
    {
        // Measured before any rotation is changed, so that a limb with a segment of no length
        // leaves with its pose intact.
        const float a = math::Length3(F::Sub(T(global, middle), T(global, top)));
        const float b = math::Length3(F::Sub(T(global, end), T(global, middle)));
        if (!(a > 0.0f) || !(b > 0.0f))
            return;
    }
    const vec origTop = Q(local, top);
    const vec origMiddle = Q(local, middle);

    math::float4 m = skeleton::AxesRotationToMuscles(skeleton, local, middle);
    // Keeps the twist, drops the y muscle and pulls the stretch toward zero, for example from 1 to
    // 0.9. That takes a joint off the end of its range, so that the two segments can span the
    // plane from which the bend axis is taken.
    skeleton::AxesMusclesToRotation(skeleton, local, math::float4{m.x, 0.0f, 0.9f * m.z, 0.0f}, middle);
    skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const vec pTop = T(global, top), pMiddle = T(global, middle), pEnd = T(global, end), g = math::Load(goal.t);
    const float a = math::Length3(F::Sub(pMiddle, pTop)), b = math::Length3(F::Sub(pEnd, pMiddle));
    const float c = math::Length3(F::Sub(pEnd, pTop)), d = math::Length3(F::Sub(g, pTop));
    if (!(a > 0.0f) || !(b > 0.0f))
        return;
    auto clampCos = [](float x) { return x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x; };
    // Law of cosines for the angle at the middle joint, now and as the goal distance needs it.
    // With a = b = 1, a distance of 1 gives cosine 0.5, or 60 degrees; a distance of 3 gives -3.5,
    // which is clamped to -1, a straight limb, where acos would otherwise return NaN.
    const float cosNow = clampCos((a * a + b * b - c * c) / (2.0f * a * b));
    const float cosGoal = clampCos((a * a + b * b - d * d) / (2.0f * a * b));
    // Positive when the joint must close further: from 90 degrees now to 60 needed, it turns by 30
    // about the axis below.
    const float delta = std::acos(cosNow) - std::acos(cosGoal);
    const vec axis = math::Normalize3(F::Cross3(F::Sub(pMiddle, pTop), F::Sub(pEnd, pMiddle)));
    const float half = 0.5f * delta;
    const vec bend = math::QuatNormalize(F::Add(F::Mul(axis, F::Set(std::sin(half), std::sin(half), std::sin(half), 0.0f)), F::Set(0, 0, 0, std::cos(half))));
    TurnGlobal(skeleton, local, global, middle, bend);
    math::Store(local.m_X.Get()[middle].q, Blend(origMiddle, Q(local, middle), weight));
    // The end has moved with the weighted bend, and the aim below must start from where it is now.
    skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, middle);

    const vec aim = ShortestArc(F::Sub(T(global, end), pTop), F::Sub(g, pTop));
    TurnGlobal(skeleton, local, global, top, aim);
    const vec solved = Q(local, top);
    // The top joint follows much faster than the weight: at 0.5 only 0.0625 of the original
    // rotation is kept, at 1 none. The global entries are left stale for the caller to recompute.
    const float keep = (1.0f - weight) * (1.0f - weight) * (1.0f - weight) * (1.0f - weight);
    const vec orig = math::QuatAlignHemisphere(solved, origTop);
    math::Store(local.m_X.Get()[top].q, math::QuatNormalize(F::Add(solved, F::Mul(F::Sub(orig, solved), F::Splat(keep)))));
}

void HumanLimbHint(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float3& hint, skeleton::SkeletonPose& local,
                   skeleton::SkeletonPose& global, float weight, float deadZone)
{
    const vec pTop = T(global, top), pMiddle = T(global, middle), pEnd = T(global, end);
    vec a = F::Sub(pEnd, pTop);
    const float length = math::Length3(a);
    if (!(length > 0.0f))
        return;
    a = F::Mul(a, F::Splat(1.0f / length));
    // Removes the part of v along the top-to-end axis. The arc between two such vectors turns
    // about that axis, so the swivel moves the middle joint and leaves the end position where it
    // is.
    auto across = [a](vec v) { return F::Sub(v, F::Mul(a, F::Splat(F::Lane<0>(F::Dot3(a, v))))); };
    const vec k = across(F::Sub(pMiddle, pTop));
    const vec j = across(F::Sub(math::Load(hint), pTop));
    const float kLength = math::Length3(k), jLength = math::Length3(j);
    if (!(kLength > 0.0f) || !(jLength > 0.0f))
        return;
    const float z = (math::Length3(F::Sub(pMiddle, pTop)) + math::Length3(F::Sub(pEnd, pMiddle))) * deadZone;
    if (!(kLength > z))
        return;
    // Rises from 0 at z to 1 at 2z, since the swivel direction is unsteady when the limb is nearly
    // straight. With a limb length of 1 and deadZone 0.05, a middle joint 0.075 off the axis gets
    // half the weight.
    const float fade = kLength > 2.0f * z ? 1.0f : 1.0f - (2.0f * z - kLength) / (2.0f * z - z);
    const float scale = weight * fade;
    const vec r = F::Mul(ShortestArc(k, j), F::Set(scale, scale, scale, 1.0f));
    TurnGlobal(skeleton, local, global, top, r);
}

void HumanEndTwistSolve(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t middleBone, int32_t endBone,
                        int32_t iterations, float threshold)
{
    const int32_t m = human.m_HumanBoneIndex[middleBone];
    const int32_t e = human.m_HumanBoneIndex[endBone];
    if (m < 0 || e < 0)
        return;
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t above = ParentOf(skeleton, m);
    // With identity above the middle bone, its scratch rotation equals its local one, so the
    // correction below can be multiplied straight onto the local rotation.
    if (above >= 0)
        scratch.m_X.Get()[above].q = math::QuatIdentity();
    skeleton::SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, e, m);
    const math::float4 previous = local.m_X.Get()[m].q;
    const vec target = Q(scratch, e);
    const vec zeroMiddle = ZeroMuscleRotation(skeleton, local, m);
    const vec zeroEnd = ZeroMuscleRotation(skeleton, local, e);
    float lastTwist = 0.0f;
    for (int32_t i = 0; i < iterations; ++i)
    {
        // The end's rotation in its joint frame, and the twist about the frame's x axis.
        math::float4 y;
        math::Store(y, F::QuatMul(F::QuatMul(F::QuatConj(PreQ(skeleton, e)), Q(local, e)), PostQ(skeleton, e)));
        const float w = std::fabs(y.w) < 1e-6f ? (y.w < 0.0f ? -1e-6f : 1e-6f) : y.w;
        const float twist = std::fabs(2.0f * std::atan(y.x / w)) * kRadiansToDegrees;
        // The first pass starts afresh from zero muscles, so twists are compared only from the
        // third pass on; a twist that grows again ends the loop.
        if (twist < threshold || (i > 1 && twist > lastTwist))
            break;
        lastTwist = twist;
        if (i == 0)
        {
            math::Store(local.m_X.Get()[m].q, zeroMiddle);
            math::Store(local.m_X.Get()[e].q, zeroEnd);
        }
        else
        {
            const float x = y.x / w, ty = y.y / w, tz = y.z / w;
            const float dd = 1.0f + x * x;
            // Splits the joint rotation into untwisted times a twist about x and keeps the first
            // factor. With no twist x is 0, and y and z come through unchanged.
            const vec untwisted = F::Set(0.0f, (ty - tz * x) / dd, (tz + ty * x) / dd, 1.0f);
            math::Store(local.m_X.Get()[e].q, math::QuatNormalize(F::QuatMul(F::QuatMul(PreQ(skeleton, e), math::QuatNormalize(untwisted)), F::QuatConj(PostQ(skeleton, e)))));
        }
        skeleton::SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, e, m);
        // Turns the middle so that the end, carried along by it, would arrive at the target
        // orientation.
        math::Store(local.m_X.Get()[m].q, math::QuatNormalize(F::QuatMul(F::QuatMul(target, F::QuatConj(Q(scratch, e))), Q(local, m))));
        skeleton::AlignBoneAxis(skeleton, previous, local.m_X.Get()[m].q, m);
        skeleton::SkeletonPoseComputeGlobalRotationChain(skeleton, local, scratch, e, m);
        // Whatever rotation the middle ended up with, the end's local rotation is derived again
        // from the target, so its orientation is kept on each pass.
        math::Store(scratch.m_X.Get()[e].q, target);
        skeleton::SkeletonPoseComputeLocalRotationChain(skeleton, scratch, local, e, e);
    }
}

void HumanSetGoalRotation(const Human& human, const math::float4& rotation, int32_t goal, skeleton::SkeletonPose& local, const skeleton::SkeletonPose& global,
                          skeleton::SkeletonPose& scratch)
{
    const HumanGoalLimb& limb = HumanGoalLimbBones(goal);
    const int32_t e = human.m_HumanBoneIndex[limb.m_End];
    if (e < 0)
        return;
    const int32_t parent = ParentOf(*human.m_Skeleton, e);
    const vec parentQ = parent >= 0 ? Q(global, parent) : F::Set(0, 0, 0, 1);
    math::Store(local.m_X.Get()[e].q, math::QuatNormalize(F::QuatMul(F::QuatConj(parentQ), math::Load(rotation))));
    // One iteration runs only the zero-muscle pass, and the threshold is in degrees: a smaller
    // twist leaves the limb as it is.
    HumanEndTwistSolve(human, local, scratch, limb.m_Middle, limb.m_End, 1, 0.05f);
}

void HumanEvaluateIK(const Human& human, const HumanPose& pose, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, skeleton::SkeletonPose& scratch)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const math::float4& weights = pose.m_LookAtWeight;
    const float clampWeight = Clamp01(weights.x), bodyWeight = Clamp01(weights.y), headWeight = Clamp01(weights.z), eyesWeight = Clamp01(weights.w);
    LookAt look{human, skeleton, local, global};
    const bool canLook = look.Has(kHead) && look.Has(kSpine);
    vec target = math::Load(pose.m_LookAtPosition);
    const math::float3 up = {0, 1, 0, 0};

    if (canLook && clampWeight > 0.0f)
    {
        const vec eyes = look.EyeCentre();
        const vec v = F::Sub(target, eyes);
        const float d = math::Length3(v);
        const vec forward = math::QuatRotate(look.Frame(look.Node(kHead)), F::Set(0.0f, -d, 0.0f, 0.0f));
        math::float4 r;
        math::Store(r, ShortestArc(forward, v));
        if (r.w < 0.0f)
            r = math::float4{-r.x, -r.y, -r.z, -r.w};
        // r.w is the cosine of half the turn, so the limit is a half angle too. At clampWeight 0.5
        // it is cos 45 degrees, and turns beyond 90 degrees are limited; at 1 the cone closes onto
        // the forward direction.
        const float c = std::cos((1.0f - clampWeight) * kPi * 0.5f);
        // Outside the cone the target is pulled back onto its edge.
        if (r.w < c)
        {
            const float s = (c - r.w) / c;
            r = math::float4{r.x * (1.0f - s), r.y * (1.0f - s), r.z * (1.0f - s), c + (1.0f - c) * s};
            target = F::Add(eyes, math::QuatRotate(math::Load(r), forward));
        }
    }
    if (canLook && bodyWeight > 0.0f)
    {
        const int32_t bones[3] = {kSpine, kChest, kUpperChest};
        for (int32_t i = 0; i < 3; ++i)
        {
            const int32_t bone = bones[i];
            if (!look.Has(bone))
                continue;
            if (i > 0)
                look.Chain(kHead);
            // A bone takes half the weight when the next one up is present to continue the turn.
            // With all three present and bodyWeight 1 the weights are 0.5, 0.5 and 1, each applied
            // to what the previous turn left over.
            const float w = (bone == kSpine && look.Has(kChest)) || (bone == kChest && look.Has(kUpperChest)) ? 0.5f * bodyWeight : bodyWeight;
            const int32_t head = look.Node(kHead);
            look.Turn(bone, T(global, look.Node(bone)), T(global, head), look.Frame(head), up, target, w);
        }
    }
    if (canLook && headWeight > 0.0f)
    {
        look.Chain(kHead);
        const int32_t head = look.Node(kHead);
        if (look.Has(kNeck))
            look.Turn(kNeck, T(global, look.Node(kNeck)), T(global, head), look.Frame(head), up, target, 0.5f * headWeight);
        for (int pass = 0; pass < 3; ++pass)
        {
            // The eye centre lies off the head's pivot and moves with it, so one turn does not
            // settle the gaze; each pass measures again. The weight is squared, so 0.5 turns by
            // 0.25 per pass.
            look.Turn(kHead, T(global, head), look.EyeCentre(), look.Frame(head), up, target, headWeight * headWeight);
            skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, head, head);
        }
    }
    if (canLook && eyesWeight > 0.0f)
    {
        for (int32_t eye : {kLeftEye, kRightEye})
        {
            if (!look.Has(eye))
                continue;
            look.Chain(eye);
            const int32_t node = look.Node(eye);
            // The gaze runs against the axis passed in, so this one looks along the eye frame's
            // +x, while the head looks along its -y.
            look.Turn(eye, T(global, node), T(global, node), look.Frame(node), math::float3{-1, 0, 0, 0}, target, eyesWeight);
        }
    }

    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const HumanGoalLimb& limb = HumanGoalLimbBones(g);
        const int32_t top = human.m_HumanBoneIndex[limb.m_Top], middle = human.m_HumanBoneIndex[limb.m_Middle], end = human.m_HumanBoneIndex[limb.m_End];
        const int32_t hips = human.m_HumanBoneIndex[kHips];
        if (top < 0 || middle < 0 || end < 0)
            continue;
        if (goal.m_WeightT > 0.0f)
        {
            const float w = Clamp01(goal.m_WeightT);
            skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, hips);
            const vec endT = T(global, end);
            // Stretching works toward the weighted point between end and goal, while
            // HumanLimbSolve receives the full goal and applies the weight itself.
            const math::float3 reach = ToFloat3(F::Add(endT, F::Mul(F::Splat(w), F::Sub(math::Load(goal.m_X.t), endT))));
            const float stretch = w * (g < kLeftHandGoal ? human.m_LegStretch : human.m_ArmStretch);
            HumanLimbStretch(skeleton, top, middle, end, reach, stretch, local, global);
            skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
            HumanLimbSolve(skeleton, top, middle, end, goal.m_X, local, global, w);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, top);
            HumanLimbHint(skeleton, top, middle, end, goal.m_HintT, local, global, Clamp01(goal.m_HintWeightT), 0.05f);
        }
    }
    // Runs after the limb loop because solving and swivelling turn the end bones along with their
    // limbs, which would undo a rotation set earlier.
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        const int32_t end = human.m_HumanBoneIndex[HumanGoalLimbBones(g).m_End];
        if (!(goal.m_WeightR > 0.0f) || end < 0)
            continue;
        const float w = Clamp01(goal.m_WeightR);
        skeleton::SkeletonPoseComputeGlobalChain(skeleton, local, global, end, human.m_HumanBoneIndex[kHips]);
        const vec post = PostQ(skeleton, end);
        // Goal rotations are given in the joint frame, so the blend happens there; the inverse
        // post-rotation below leads back to the node's own rotation.
        const vec a = math::QuatNormalize(F::QuatMul(Q(global, end), post));
        const vec b = math::QuatAlignHemisphere(a, math::Load(goal.m_X.q));
        const vec blended = math::QuatNormalize(F::Add(a, F::Mul(F::Splat(w), F::Sub(b, a))));
        math::float4 rotation;
        math::Store(rotation, math::QuatNormalize(F::QuatMul(blended, F::QuatConj(post))));
        HumanSetGoalRotation(human, rotation, g, local, global, scratch);
    }
}
} // namespace Morvane::human
