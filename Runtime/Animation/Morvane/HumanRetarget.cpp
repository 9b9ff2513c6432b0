/*
 * Turns a humanoid pose into a skeleton's local transforms, and measures the body's centre and
 * orientation from a posed skeleton. HumanPoseToSkeleton poses the bones from muscles, computes
 * the mass-weighted body frame, rewrites the hips relative to it and puts the root transform on
 * node 0. HumanDistributeTwist is a separate pass over a local pose that moves part of the limbs'
 * twist on to the next bone. The global pose serves as working space throughout: the chain steps
 * overwrite parts of it, so it does not match the final local pose.
 */
#include <cmath>
#include <initializer_list>
#include "Runtime/Animation/Morvane/Hand.h"
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"

namespace Morvane::human
{
namespace
{
using math::vec;
typedef Float4Ops F;

// The index is negative for a missing bone, so check Has before using it on a node array.
int32_t NodeOf(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone]; }
bool Has(const Human& human, int32_t bone) { return human.m_HumanBoneIndex[bone] >= 0; }

// The origin for a missing bone.
vec Position(const Human& human, const skeleton::SkeletonPose& global, int32_t bone)
{
    return Has(human, bone) ? math::Load(global.m_X.Get()[NodeOf(human, bone)].t) : F::Splat(0.0f);
}

// The mean of the bones' positions; own's position when any of them is missing.
vec Mean(const Human& human, const skeleton::SkeletonPose& global, int32_t own, std::initializer_list<int32_t> bones)
{
    vec sum = F::Splat(0.0f);
    for (int32_t bone : bones)
    {
        // One missing bone drops the whole mean instead of averaging the rest, which keeps the
        // centre from sliding towards whichever bones are left.
        if (!Has(human, bone))
            return Position(human, global, own);
        sum = F::Add(sum, Position(human, global, bone));
    }
    return F::Mul(sum, F::Splat(1.0f / float(bones.size())));
}

bool HasAll(const Human& human, std::initializer_list<int32_t> bones)
{
    for (int32_t bone : bones)
    {
        if (!Has(human, bone))
            return false;
    }
    return true;
}

// Moves count muscles from one bone to another, scaled by share. The source is zeroed so that its
// motion is not counted twice, hence the two ranges must not overlap.
void AddMuscles(HumanPose& pose, int32_t to, int32_t from, int32_t count, float share)
{
    for (int32_t i = 0; i < count; ++i)
    {
        pose.m_DoFArray[to + i] += share * pose.m_DoFArray[from + i];
        pose.m_DoFArray[from + i] = 0.0f;
    }
}

void MoveShoulder(HumanPose& pose, int32_t shoulderDownUp, int32_t armDownUp)
{
    pose.m_DoFArray[armDownUp] += 0.15f * pose.m_DoFArray[shoulderDownUp];
    pose.m_DoFArray[armDownUp + 1] += 0.28125f * pose.m_DoFArray[shoulderDownUp + 1];
    pose.m_DoFArray[shoulderDownUp] = 0.0f;
    pose.m_DoFArray[shoulderDownUp + 1] = 0.0f;
}

// One twist transfer: m_Bone keeps the share of its twist given by the weight and m_Child takes up
// the rest. The weight is a member pointer, so the table can stay constant while the value comes
// from the Human in use.
struct TwistPair
{
    int32_t m_Bone;
    int32_t m_Child;
    float Human::*m_Weight;
};
// The order matters: in each limb the lower bone comes before the upper one. The upper bone's
// twist then lands on the lower bone and stays there; in the reverse order the lower bone's
// transfer would pass part of it on again.
const TwistPair kTwistPairs[] = {
    {kLeftLowerArm, kLeftHand, &Human::m_ForeArmTwist}, {kLeftUpperArm, kLeftLowerArm, &Human::m_ArmTwist},
    {kRightLowerArm, kRightHand, &Human::m_ForeArmTwist}, {kRightUpperArm, kRightLowerArm, &Human::m_ArmTwist},
    {kLeftLowerLeg, kLeftFoot, &Human::m_LegTwist}, {kLeftUpperLeg, kLeftLowerLeg, &Human::m_UpperLegTwist},
    {kRightLowerLeg, kRightFoot, &Human::m_LegTwist}, {kRightUpperLeg, kRightLowerLeg, &Human::m_UpperLegTwist},
};
} // namespace

// Estimates where a bone's mass sits, mostly as the mean of the joints around it. When a joint
// that the mean needs is missing, the bone's own joint position is used.
math::float3 HumanBoneCentre(const Human& human, const skeleton::SkeletonPose& global, int32_t bone)
{
    vec c;
    switch (bone)
    {
    case kHips: c = Mean(human, global, kHips, {kLeftUpperLeg, kRightUpperLeg, kSpine}); break;
    case kLeftUpperLeg: c = Mean(human, global, kLeftUpperLeg, {kLeftUpperLeg, kLeftLowerLeg}); break;
    case kRightUpperLeg: c = Mean(human, global, kRightUpperLeg, {kRightUpperLeg, kRightLowerLeg}); break;
    case kLeftLowerLeg: c = Mean(human, global, kLeftLowerLeg, {kLeftLowerLeg, kLeftFoot}); break;
    case kRightLowerLeg: c = Mean(human, global, kRightLowerLeg, {kRightLowerLeg, kRightFoot}); break;
    case kSpine:
        // Without a chest the spine reaches up to the arms, so it is weighted towards them: 0.1 +
        // 0.45 + 0.45 makes one. With the spine at height 1.0 and both upper arms at 1.4 the
        // centre is at 1.36.
        if (!Has(human, kChest) && HasAll(human, {kLeftUpperArm, kRightUpperArm}))
            c = F::Add(F::Mul(F::Splat(0.1f), Position(human, global, kSpine)),
                       F::Mul(F::Splat(0.45f), F::Add(Position(human, global, kLeftUpperArm), Position(human, global, kRightUpperArm))));
        else
            c = Mean(human, global, kSpine, {kSpine, kChest});
        break;
    case kChest:
        // The chest ends at the upper chest when there is one; otherwise it covers the region up
        // to the neck and shoulders, or the upper arms when any of those three is missing.
        if (Has(human, kUpperChest))
            c = Mean(human, global, kChest, {kChest, kUpperChest});
        else if (HasAll(human, {kNeck, kLeftShoulder, kRightShoulder}))
            c = Mean(human, global, kChest, {kChest, kNeck, kLeftShoulder, kRightShoulder});
        else
            c = Mean(human, global, kChest, {kChest, kLeftUpperArm, kRightUpperArm});
        break;
    case kUpperChest:
        if (HasAll(human, {kNeck, kLeftShoulder, kRightShoulder}))
            c = Mean(human, global, kUpperChest, {kUpperChest, kNeck, kLeftShoulder, kRightShoulder});
        else
            c = Mean(human, global, kUpperChest, {kUpperChest, kLeftUpperArm, kRightUpperArm});
        break;
    case kNeck: c = Mean(human, global, kNeck, {kNeck, kHead}); break;
    case kLeftShoulder: c = Mean(human, global, kLeftShoulder, {kLeftShoulder, kLeftUpperArm}); break;
    case kRightShoulder: c = Mean(human, global, kRightShoulder, {kRightShoulder, kRightUpperArm}); break;
    case kLeftUpperArm: c = Mean(human, global, kLeftUpperArm, {kLeftUpperArm, kLeftLowerArm}); break;
    case kRightUpperArm: c = Mean(human, global, kRightUpperArm, {kRightUpperArm, kRightLowerArm}); break;
    // The left forearm's centre is taken from the upper arm, not the forearm, unlike the right's:
    // the body positions of existing content depend on it.
    case kLeftLowerArm: c = Mean(human, global, kLeftLowerArm, {kLeftUpperArm, kLeftHand}); break;
    case kRightLowerArm: c = Mean(human, global, kRightLowerArm, {kRightLowerArm, kRightHand}); break;
    // The remaining bones, such as the head, hands and feet, use their joint position directly.
    default: c = Position(human, global, bone); break;
    }
    math::float3 centre;
    math::Store(centre, c);
    return centre;
}

math::float4 HumanBodyOrientation(const Human& human, const skeleton::SkeletonPose& global)
{
    const vec p1 = Position(human, global, kLeftUpperLeg), p2 = Position(human, global, kRightUpperLeg);
    const vec p14 = Position(human, global, kLeftUpperArm), p15 = Position(human, global, kRightUpperArm);
    const vec half = F::Splat(0.5f);
    // Up runs from the midpoint of the upper legs to the midpoint of the upper arms; right adds
    // the left-to-right spans of hips and shoulders, so a twisted torso faces between the two.
    const vec up = math::Normalize3(F::Sub(F::Mul(half, F::Add(p14, p15)), F::Mul(half, F::Add(p1, p2))));
    const vec right = math::Normalize3(F::Add(F::Sub(p2, p1), F::Sub(p15, p14)));
    const vec forward = F::Cross3(right, up);
    // Right and up need not be perpendicular as measured. Up is kept, and right is rebuilt from it
    // and forward so that the three axes are at right angles.
    const vec rightAgain = F::Cross3(up, forward);
    math::float4 X, Y, Z;
    math::Store(X, rightAgain);
    math::Store(Y, up);
    math::Store(Z, forward);
    vec q;
    // Converts the axes to a quaternion, choosing among four forms by the signs of the diagonal so
    // that the leading term is at least 1 and the result never near zero length. No form needs a
    // square root, as the normalising below removes the common factor. Identity axes give (0, 0,
    // 0, 4), which becomes (0, 0, 0, 1).
    if (X.x < 0.0f)
        q = Y.y - Z.z >= 0.0f ? F::Set(X.y + Y.x, 1.0f - X.x + Y.y - Z.z, Y.z + Z.y, Z.x - X.z) : F::Set(Z.x + X.z, Y.z + Z.y, 1.0f - X.x - Y.y + Z.z, X.y - Y.x);
    else
        q = Y.y + Z.z >= 0.0f ? F::Set(Y.z - Z.y, Z.x - X.z, X.y - Y.x, 1.0f + X.x + Y.y + Z.z) : F::Set(1.0f + X.x - Y.y - Z.z, Y.x + X.y, Z.x + X.z, Y.z - Z.y);
    q = math::QuatNormalize(q);
    math::float4 result;
    // Taking off the avatar's m_RootX rotation on the right makes a body whose measured axes equal
    // that rotation come out as identity.
    math::Store(result, math::QuatNormalize(F::QuatMul(q, F::QuatConj(math::Load(human.m_RootX.q)))));
    return result;
}

// The body's position is the mass-weighted mean of the bone centres. Missing bones add neither
// position nor mass, so the rest are divided by their own total: mass 1 at height 1 and mass 3 at
// height 2 give 1.75.
math::xform HumanComputeBodyX(const Human& human, const skeleton::SkeletonPose& global)
{
    vec sum = F::Splat(0.0f);
    float mass = 0.0f;
    for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        const float m = human.m_HumanBoneMass[bone];
        sum = F::Add(sum, F::Mul(F::Splat(m), math::Load(HumanBoneCentre(human, global, bone))));
        mass += m;
    }
    math::xform body;
    // Masses come from data: when the present bones weigh nothing the body sits at the hips.
    if (mass > 0.0f)
        math::Store(body.t, F::Mul(sum, F::Splat(1.0f / mass)));
    else
        math::Store(body.t, Position(human, global, kHips));
    // The fourth lane went through the same sums and is not part of the position, so it is
    // cleared.
    body.t.w = 0.0f;
    body.q = HumanBodyOrientation(human, global);
    body.s = math::float3{1, 1, 1, 1};
    return body;
}

// Changes the pose in place, so callers pass a working copy. The upper chest must be folded before
// the chest: with both missing, 0.8 on muscle 6 becomes 0.4 on muscle 3 and then 0.4 on muscle 0.
// In the other order that 0.4 would stay on the missing chest and be lost.
void HumanFixMissingBones(const Human& human, HumanPose& pose)
{
    if (!Has(human, kNeck))
        AddMuscles(pose, 12, 9, 3, 1.0f);
    if (!Has(human, kUpperChest))
        AddMuscles(pose, 3, 6, 3, 0.5f);
    if (!Has(human, kChest))
        AddMuscles(pose, 0, 3, 3, 1.0f);
    if (!Has(human, kLeftShoulder))
        MoveShoulder(pose, 37, 39);
    if (!Has(human, kRightShoulder))
        MoveShoulder(pose, 46, 48);
}

void HumanSetBoneRotations(const Human& human, const HumanPose& pose, skeleton::SkeletonPose& localPose)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    for (int32_t bone = 1; bone < kHumanBoneCount; ++bone)
    {
        if (!Has(human, bone))
            continue;
        // A negative entry means the axis has no muscle, and it is passed as zero.
        const int32_t* muscle = HumanBoneTable(bone).m_Muscle;
        const math::float4 m = {muscle[0] >= 0 ? pose.m_DoFArray[muscle[0]] : 0.0f, muscle[1] >= 0 ? pose.m_DoFArray[muscle[1]] : 0.0f,
                                muscle[2] >= 0 ? pose.m_DoFArray[muscle[2]] : 0.0f, 0.0f};
        skeleton::AxesMusclesToRotation(skeleton, localPose, m, NodeOf(human, bone));
    }
    if (human.m_HasLeftHand && !human.m_LeftHand.IsNull())
        hand::HandPoseToSkeletonPose(*human.m_LeftHand, skeleton, pose.m_LeftHandPose, localPose);
    if (human.m_HasRightHand && !human.m_RightHand.IsNull())
        hand::HandPoseToSkeletonPose(*human.m_RightHand, skeleton, pose.m_RightHandPose, localPose);
}

// Adds the pose's translations to bones already rotated. It needs the rotations set first, as each
// offset is turned by the parent bone's rotation, and it leaves partial results in globalPose.
void HumanApplyTranslations(const Human& human, const HumanPose& pose, const skeleton::SkeletonPose& referencePose, skeleton::SkeletonPose& localPose,
                            skeleton::SkeletonPose& globalPose)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    math::xform* local = localPose.m_X.Get();
    math::xform* global = globalPose.m_X.Get();
    for (int32_t i = 0; i < kTDoFCount; ++i)
    {
        const int32_t bone = HumanTDoFBone(i);
        const int32_t parentBone = HumanBoneTable(bone).m_Parent;
        if (!Has(human, bone) || !Has(human, parentBone))
            continue;
        const int32_t a = NodeOf(human, bone);
        const int32_t c = NodeOf(human, parentBone);
        // The chain is computed relative to the parent bone's own parent.
        const int32_t above = skeleton.m_Node.Get()[c].m_ParentId;
        // With the node above set to identity, the chain gives transforms relative to it, and no
        // full global pose is needed. This overwrites that node's real global transform.
        if (above >= 0)
            global[above] = math::XformIdentity();
        // Starting again from the reference translation keeps the offset from piling up when the
        // pose is applied twice, as happens with an override.
        local[a].t = referencePose.m_X.Get()[a].t;
        skeleton::SkeletonPoseComputeGlobalChain(skeleton, localPose, globalPose, a, c);
        // The offset is given in the parent bone's muscle axes, which are its rotation followed by
        // its post rotation.
        const vec r = math::QuatNormalize(F::QuatMul(math::Load(global[c].q), math::Load(skeleton::NodePostQ(skeleton, c))));
        const vec offset = F::Mul(F::Mul(math::Load(global[c].s), math::Load(pose.m_TDoFArray[i])), F::Splat(human.m_Scale));
        math::Store(global[a].t, F::Add(math::Load(global[a].t), math::QuatRotate(r, offset)));
        skeleton::SkeletonPoseComputeLocalChain(skeleton, globalPose, localPose, a, a);
    }
}

namespace
{
void PoseBones(const Human& human, HumanPose& work, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose)
{
    // Missing bones' muscles must be folded in before the rotations read them, and the
    // translations come last because they depend on those rotations.
    HumanFixMissingBones(human, work);
    HumanSetBoneRotations(human, work, localPose);
    if (human.m_HasTDoF)
        HumanApplyTranslations(human, work, *human.m_SkeletonPose, localPose, globalPose);
}
} // namespace

void HumanPoseToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* overridePose, const math::xform& avatarX, HumanPose& work,
                         skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose)
{
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const vec scale = F::Set(human.m_Scale, human.m_Scale, human.m_Scale, 0.0f);
    HumanPoseCopy(work, pose, false);
    // The root translation is stored in units of the human's scale, so it is scaled to the
    // skeleton's size before the avatar transform is applied; the goals below get the same
    // treatment.
    math::Store(work.m_RootX.t, F::Mul(math::Load(work.m_RootX.t), scale));
    work.m_RootX = math::Mul(avatarX, work.m_RootX);

    // An override replaces the goal transforms, while the goal weights and hints in work still
    // come from pose.
    const HumanPose& goals = overridePose != nullptr ? *overridePose : pose;
    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        math::xform x = goals.m_GoalArray[g].m_X;
        math::Store(x.t, F::Mul(math::Load(x.t), scale));
        math::xform& out = work.m_GoalArray[g].m_X;
        out = math::Mul(avatarX, x);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            // The goal is the sole; the foot bone sits its length behind it.
            const int32_t foot = NodeOf(human, HumanGoalLimbBones(g).m_End);
            const skeleton::Axes* axes = foot >= 0 ? skeleton::NodeAxes(skeleton, foot) : nullptr;
            // Without a foot bone or axes the length is zero and the goal stays where it is.
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            const vec back = F::Mul(math::Load(out.s), F::Set(-length, 0.0f, 0.0f, 0.0f));
            math::Store(out.t, F::Add(math::Load(out.t), math::QuatRotate(math::Load(out.q), back)));
        }
    }

    // Starting from the reference pose gives every bone that no muscle drives a defined transform.
    skeleton::SkeletonPoseCopy(*human.m_SkeletonPose, localPose);
    PoseBones(human, work, localPose, globalPose);
    skeleton::SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);
    // The body must be measured after the global pose is recomputed, since PoseBones leaves only
    // scratch values there.
    const math::xform body = HumanComputeBodyX(human, globalPose);

    if (Has(human, kHips))
    {
        const int32_t h = NodeOf(human, kHips);
        const math::xform* global = globalPose.m_X.Get();
        math::xform& hips = localPose.m_X.Get()[h];
        // The hips are rewritten relative to the measured body frame, so that the root transform
        // describes the body's centre and facing and not the hip joint.
        const vec conj = F::QuatConj(math::Load(body.q));
        math::Store(hips.t, math::QuatRotate(conj, F::Sub(math::Load(global[h].t), math::Load(body.t))));
        math::Store(hips.q, F::QuatMul(conj, math::Load(global[h].q)));
        hips.s = global[h].s;
    }
    if (overridePose != nullptr)
    {
        // Only muscles, hands and translations are taken over, as the root and goals in work are
        // already in place. The body frame was measured from pose, so the override does not shift
        // the hips. The copy also replaces muscles that the first pass folded and zeroed.
        HumanPoseCopy(work, *overridePose, true);
        PoseBones(human, work, localPose, globalPose);
    }
    // Written last, so the measuring above sees node 0 as the reference pose has it.
    localPose.m_X.Get()[0] = work.m_RootX;
}

void HumanTransferTwist(const Human& human, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose, int32_t bone, int32_t child, float weight)
{
    if (!Has(human, bone) || !Has(human, child))
        return;
    const skeleton::Skeleton& skeleton = *human.m_Skeleton;
    const int32_t e = NodeOf(human, bone);
    const int32_t f = NodeOf(human, child);
    math::xform* local = localPose.m_X.Get();
    math::xform* global = globalPose.m_X.Get();
    const int32_t above = skeleton.m_Node.Get()[e].m_ParentId;
    // Only rotations are computed here, relative to the node above the bone.
    if (above >= 0)
        global[above].q = math::QuatIdentity();
    skeleton::SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, globalPose, f, e);
    // Both rotations are saved before the bone changes: previous lets AlignBoneAxis compare old
    // and new, and target is the child's orientation to be kept.
    const math::float4 previous = local[e].q;
    const math::float4 target = global[f].q;
    math::float4 m = skeleton::AxesRotationToMuscles(skeleton, localPose, e);
    // The x muscle is the twist. At 0.6 with weight 0.5 the bone keeps 0.3; weight 1 keeps it all
    // and weight 0 passes it all on.
    m.x *= weight;
    skeleton::AxesMusclesToRotation(skeleton, localPose, m, e);
    skeleton::AlignBoneAxis(skeleton, previous, local[e].q, e);
    skeleton::SkeletonPoseComputeGlobalRotationChain(skeleton, localPose, globalPose, f, e);
    // The chain has just overwritten the child's rotation with one that follows the changed bone.
    // Putting the target back and recomputing its local rotation makes the child absorb the twist,
    // so it faces as before.
    global[f].q = target;
    skeleton::SkeletonPoseComputeLocalRotationChain(skeleton, globalPose, localPose, f, f);
}

void HumanDistributeTwist(const Human& human, skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose)
{
    // Pairs with a missing bone are skipped inside HumanTransferTwist.
    for (const TwistPair& pair : kTwistPairs)
        HumanTransferTwist(human, localPose, globalPose, pair.m_Bone, pair.m_Child, human.*pair.m_Weight);
}
} // namespace Morvane::human
