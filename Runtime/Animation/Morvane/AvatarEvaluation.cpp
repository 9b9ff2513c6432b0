/*
 * Takes an evaluated frame through root motion, humanoid inverse kinematics and retargeting, and
 * separately rebuilds a root-motion bone chain inside a value array. UpdateFeetPivot corrects the
 * root displacement in the motion record and puts the frame's new root in the workspace, while
 * memory still holds the old one. LimitFootGoal measures the body's movement as the difference
 * between those two roots, so AccumulateAvatarRootMotion has to come after it. PrepareHumanIK
 * fills the body's local pose and the goals, SolveHumanIK works on both, and
 * RetargetHumanToSkeleton reads that local pose. The feet that SolveHumanIK stores in memory are
 * the starting point for the next frame's limiter.
 */
#include "Runtime/Animation/Morvane/AvatarEvaluation.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"

namespace Morvane::animation
{
using math::float3;
using math::float4;
using math::Load;
using math::Store;
using math::vec;
using math::xform;
typedef Float4Ops F;

namespace
{
// Gives null both for an avatar with no human and for a human whose skeleton is missing or empty,
// so one null test covers these cases in the steps below.
const human::Human* HumanWithSkeleton(const AvatarConstant& avatar)
{
    return AvatarHasHumanSkeleton(avatar) ? avatar.m_Human.Get() : nullptr;
}

xform Inverse(const xform& x)
{
    // InvMul(a, b) applies the inverse of a to b, so the identity as second operand leaves the
    // plain inverse.
    return math::InvMul(x, math::XformIdentity());
}

// Each of x, y, z of the rotation as 2 atan(component / w).
vec RotationAngles(vec q)
{
    float w = F::Lane<3>(q);
    // Keeps the divisions finite at a half turn: with w = 0 and x = 1 the angle is 2
    // atan(1000000), just under pi, and a zero component still gives 0. Elsewhere q and -q give
    // the same angles, because only the ratios count.
    if (std::fabs(w) < 1e-6f)
        w = 1e-6f;
    return F::Set(2.0f * std::atan(F::Lane<0>(q) / w), 2.0f * std::atan(F::Lane<1>(q) / w), 2.0f * std::atan(F::Lane<2>(q) / w), 0.0f);
}

// The reverse: each angle wrapped into [-pi, pi], halved and limited short of a quarter turn,
// its tangent the vector part of the normalised rotation.
vec RotationFromAngles(vec angles)
{
    constexpr float kPi = 3.14159265f;
    constexpr float kTwoPi = 6.28318531f;
    float half[3];
    for (int i = 0; i < 3; ++i)
    {
        float a = i == 0 ? F::Lane<0>(angles) : i == 1 ? F::Lane<1>(angles) : F::Lane<2>(angles);
        // Subtracts whole turns: for 4.0, (4.0 + 3.1416) / 6.2832 is about 1.14, its floor is 1,
        // and the result is about -2.283.
        a -= kTwoPi * std::floor((a + kPi) / kTwoPi);
        // The limit lies just below pi / 2, where the cosine would reach zero and its reciprocal
        // below would blow up.
        half[i] = std::clamp(0.5f * a, -1.5707954f, 1.5707954f);
    }
    const vec h = F::Set(half[0], half[1], half[2], 0.0f);
    const vec tangent = F::Mul(F::Sin(h), F::RcpRefined(F::Cos(h)));
    // With w = 1 the vector part is the tangent of the half angle, as in RotationAngles. An angle
    // of 1.5708 about x gives (1, 0, 0, 1), normalised to about (0.707, 0, 0, 0.707).
    return math::QuatNormalize(F::Set(F::Lane<0>(tangent), F::Lane<1>(tangent), F::Lane<2>(tangent), 1.0f));
}

vec Scaled(vec v, float factor) { return F::Mul(v, F::Splat(factor)); }

// Null means that the part has no slot: an index of -1, or one at or past count. Callers then skip
// the part or use a fallback.
template<class T>
T* ValueAt(const OffsetPtr<T>& array, uint32_t count, int32_t index)
{
    return index >= 0 && uint32_t(index) < count ? array.Get() + index : nullptr;
}

// The transform c of a pose when c is one of its transforms.
const xform* PoseAt(const skeleton::SkeletonPose& pose, int32_t c)
{
    return c >= 0 && uint32_t(c) < pose.m_Count ? pose.m_X.Get() + c : nullptr;
}

xform* PoseAt(skeleton::SkeletonPose& pose, int32_t c)
{
    return c >= 0 && uint32_t(c) < pose.m_Count ? pose.m_X.Get() + c : nullptr;
}

// Applies step(node, c) from stop's child down to node, c the node's index-array entry.
template<class Step>
void ForChainFromStop(const skeleton::Skeleton& skeleton, const int32_t* indexArray, int32_t node, int32_t stop, Step step)
{
    if (node == -1 || node == stop)
        return;
    skeleton::SkeletonWalkChainTopDown(skeleton, node, stop, [&](int32_t at) {
        // The step is not applied to stop itself, whether or not the walk reports it.
        if (at != stop)
            step(at, indexArray[at]);
    });
}
} // namespace

// Works in three stages: correct the displacement against the pivot stored last time, store a new
// pivot for next time, then place the avatar in the workspace. The memory's root stays unchanged
// here, since later steps still need last frame's value.
void UpdateFeetPivot(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output)
{
    MotionOutput* record = output.m_MotionOutput;
    const human::Human* human = HumanWithSkeleton(avatar);
    // Without a motion record the displacement is the identity, and the workspace root ends up
    // equal to the one in memory.
    xform delta = record != nullptr ? GetDeltaX(*record) : math::XformIdentity();
    if (record != nullptr && human != nullptr)
    {
        const float step = record->deltaTime;
        // A zero step counts as standing still instead of dividing by zero. Both speeds are then 0
        // and the weight below stays at 0.5.
        const float leftSpeed = step == 0.0f ? 0.0f : math::Length3(Load(record->leftFootDeltaX.t)) / step;
        const float rightSpeed = step == 0.0f ? 0.0f : math::Length3(Load(record->rightFootDeltaX.t)) / step;
        const float factor = record->motionXZWeight;
        // The first evaluation has no earlier pivot to hold on to, so it only stores the weight
        // and pivot further down.
        if (!memory.m_FirstEval)
        {
            // The feet before their own displacement, carried by the root's.
            const xform left = math::Mul(math::Mul(delta, record->leftFootX), Inverse(record->leftFootDeltaX));
            const xform right = math::Mul(math::Mul(delta, record->rightFootX), Inverse(record->rightFootDeltaX));
            // Uses the weight from the previous call, the one m_Pivot was blended with, so this
            // must run before m_PivotWeight is overwritten. With the left foot at x = 0, the right
            // at x = 0.2 and a weight of 0.25, the contact point is at x = 0.05.
            const vec contact = F::Add(Load(left.t), Scaled(F::Sub(Load(right.t), Load(left.t)), memory.m_PivotWeight));
            const float horizontal = input.m_FeetPivotScale * factor;
            // The zero in y keeps the correction horizontal, so the height of the root
            // displacement is not touched. A pivot scale of 1 with a factor of 0.5 takes out half
            // of the drift.
            const vec v = F::Mul(F::Sub(Load(memory.m_Pivot), contact), F::Set(horizontal, 0.0f, horizontal, 0.0f));
            // The drift is expressed in the displaced root's frame, so it passes through the
            // delta's scale and rotation before joining its translation.
            Store(delta.t, F::Add(Load(delta.t), math::QuatRotate(Load(delta.q), F::Mul(Load(delta.s), v))));
            // AccumulateAvatarRootMotion reads the displacement from the record again, so the
            // correction has to be written back. This happens before the human scale is applied,
            // and the record stays unscaled.
            SetVelocitiesFromDeltaX(*record, delta);
        }
        float weight = 0.5f;
        // The faster foot pushes the pivot towards the other one, since weight 0 is the left foot
        // and 1 the right. Speeds of 3 left and 1 right give 0.75 at factor 1 and 0.625 at factor
        // 0.5. With both feet still it stays midway.
        if (leftSpeed + rightSpeed > 0.0f)
            weight = (std::clamp(leftSpeed / (leftSpeed + rightSpeed), 0.0f, 1.0f) - 0.5f) * factor + 0.5f;
        memory.m_PivotWeight = weight;
        const vec leftT = Load(record->leftFootX.t);
        Store(memory.m_Pivot, F::Add(leftT, Scaled(F::Sub(Load(record->rightFootX.t), leftT), weight)));
    }
    // Only the translation takes the human scale. AccumulateAvatarRootMotion repeats this scaling,
    // and the two must agree or the workspace root and the accumulated root would drift apart.
    const float scale = human != nullptr ? human->m_Scale : 1.0f;
    Store(delta.t, Scaled(Load(delta.t), scale));
    workspace.m_AvatarX = math::Mul(memory.m_AvatarX, delta);
}

// Moves the persistent root by the displacement in the record, including any pivot correction.
// Each call adds the step again, so it belongs once in a frame, after the steps that compare the
// workspace root with the old one.
void AccumulateAvatarRootMotion(const AvatarConstant& avatar, const AvatarInput&, const AvatarOutput& output, AvatarMemory& memory)
{
    if (output.m_MotionOutput == nullptr)
        return;
    xform delta = GetDeltaX(*output.m_MotionOutput);
    if (const human::Human* human = HumanWithSkeleton(avatar))
        Store(delta.t, Scaled(Load(delta.t), human->m_Scale));
    // The displacement is the right-hand factor, so it is taken in the avatar's own frame and
    // turns with it.
    memory.m_AvatarX = math::Mul(memory.m_AvatarX, delta);
}

void PrepareHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, const AvatarMemory& memory, AvatarWorkspace& workspace,
                    bool reuse)
{
    const human::Human* human = HumanWithSkeleton(avatar);
    if (human == nullptr || output.m_HumanPose == nullptr || output.m_HumanPoseOverride == nullptr || output.m_HumanPoseIK == nullptr ||
        workspace.m_BodySkeletonPoseLocal == nullptr || workspace.m_BodySkeletonPoseGlobal == nullptr)
        return;
    human::HumanPose& ik = *output.m_HumanPoseIK;
    // With reuse the override overwrites the evaluated pose and is converted alone. Otherwise both
    // poses are handed to the conversion, the override as the second one.
    if (reuse)
    {
        human::HumanPoseCopy(*output.m_HumanPose, *output.m_HumanPoseOverride, false);
        human::HumanPoseToSkeleton(*human, *output.m_HumanPose, nullptr, memory.m_AvatarX, ik, *workspace.m_BodySkeletonPoseLocal,
                                   *workspace.m_BodySkeletonPoseGlobal);
    }
    else
    {
        const human::HumanPose other = *output.m_HumanPoseOverride;
        human::HumanPoseToSkeleton(*human, *output.m_HumanPose, &other, memory.m_AvatarX, ik, *workspace.m_BodySkeletonPoseLocal,
                                   *workspace.m_BodySkeletonPoseGlobal);
    }
    // Cleared after the conversion, which is given this pose to work on. The feet goals must
    // follow the clearing, because LimitFootGoal raises their weights to 1; with no weight raised,
    // SolveHumanIK skips the solver.
    for (human::HumanGoal& goal : ik.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    ik.m_LookAtWeight = float4{0, 0, 0, 0};
    if (input.m_Flags[kAvatarInputFeetGoals] != 0)
    {
        LimitFootGoal(human::kLeftFootGoal, avatar, input, memory, workspace, output);
        LimitFootGoal(human::kRightFootGoal, avatar, input, memory, workspace, output);
    }
}

// Limits the goal in three stages: measure how far the body moved and how far the foot wants to
// move, cap the foot's linear and angular speeds from the body's, and advance a copy of the stored
// foot by what is left. Memory is only read; SolveHumanIK later stores the resulting goal.
void LimitFootGoal(int32_t foot, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory, const AvatarWorkspace& workspace,
                   AvatarOutput& output)
{
    const human::Human* human = HumanWithSkeleton(avatar);
    if (human == nullptr || output.m_HumanPoseIK == nullptr || (foot != human::kLeftFootGoal && foot != human::kRightFootGoal))
        return;
    human::HumanGoal& goal = output.m_HumanPoseIK->m_GoalArray[foot];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    // On the first evaluation no stored foot exists yet, so the goal keeps its evaluated place and
    // only the spacing below is added.
    if (input.m_Flags[kAvatarInputLimitFeetGoals] != 0 && !memory.m_FirstEval)
    {
        xform stored = foot == human::kLeftFootGoal ? memory.m_LeftFootX : memory.m_RightFootX;
        // A paused step moves nothing: the goal stays where the foot was.
        if (dt != 0.0f)
        {
            const MotionOutput* record = output.m_MotionOutput;
            // Without a motion record the foot gets no allowance of its own and its limit comes
            // from the body's movement alone.
            const float linearAllowance = record == nullptr ? 0.0f : foot == human::kLeftFootGoal ? record->leftFootSpeed : record->rightFootSpeed;
            const float angularAllowance = record == nullptr ? 0.0f : foot == human::kLeftFootGoal ? record->leftFootAngularSpeed : record->rightFootAngularSpeed;
            const vec avatarConj = F::QuatConj(Load(memory.m_AvatarX.q));
            // Body movement from last frame's root to this frame's, turned into last frame's root
            // frame. It is zero when the workspace root has not been advanced beforehand.
            const vec body = math::QuatRotate(avatarConj, F::Sub(Load(workspace.m_AvatarX.t), Load(memory.m_AvatarX.t)));
            const vec bodyAngles = RotationAngles(F::QuatMul(avatarConj, Load(workspace.m_AvatarX.q)));
            const vec footConj = F::QuatConj(Load(stored.q));
            // The wanted move and turn are both relative to the stored foot, which is why they are
            // applied on top of the stored rotation further down.
            vec step = math::QuatRotate(footConj, F::Sub(Load(goal.m_X.t), Load(stored.t)));
            vec angles = RotationAngles(F::QuatMul(footConj, Load(goal.m_X.q)));

            float linear = math::Length3(body) / dt + linearAllowance;
            // Three bands: up to and including 0.1 the foot is held still, up to 1.0 the limit is
            // used as it is, and above that it doubles. So 0.08 becomes 0, 0.6 stays 0.6 and 1.5
            // becomes 3.0.
            linear = linear <= 0.1f ? 0.0f : linear > 1.0f ? 2.0f * linear : linear;
            const float stepSpeed = math::Length3(step) / dt;
            // Shortens the step without changing its direction: a foot speed of 4 against a limit
            // of 3 scales it by 0.75, and a speed below the limit scales it by 1. The test avoids
            // dividing by a zero speed.
            if (math::Length3(step) > 0.0f)
                step = Scaled(step, std::min(stepSpeed, linear) / stepSpeed);

            float angular = math::Length3(bodyAngles) / dt + angularAllowance;
            // The same three bands for turning: a limit of 0.1 becomes 0, 1.0 stays and 2.0
            // becomes 4.0.
            angular = angular <= 0.17453292f ? 0.0f : angular > 1.7453293f ? 2.0f * angular : angular;
            const float turnSpeed = math::Length3(angles) / dt;
            // The identity rotation, kept when the foot does not need to turn and the ratio below
            // would divide by zero.
            vec turn = F::Set(0, 0, 0, 1);
            if (math::Length3(angles) > 0.0f)
                turn = RotationFromAngles(Scaled(angles, std::min(turnSpeed, angular) / turnSpeed));

            // The position must be advanced before the rotation, because the step is expressed in
            // the frame of the old stored rotation.
            Store(stored.t, F::Add(Load(stored.t), math::QuatRotate(Load(stored.q), F::Mul(step, Load(stored.s)))));
            Store(stored.q, F::QuatMul(Load(stored.q), turn));
        }
        goal.m_X = stored;
    }
    // Left goes to negative x and right to positive x of the foot's own frame: a scale of 1 and a
    // spacing of 0.1 give -0.1 and 0.1. This applies with the limiter off as well.
    const float spacing = human->m_Scale * human->m_FeetSpacing * (foot == human::kLeftFootGoal ? -1.0f : 1.0f);
    const vec side = F::Mul(math::QuatRotate(Load(goal.m_X.q), F::Set(spacing, 0, 0, 0)), Load(memory.m_AvatarX.s));
    // The mask keeps the fourth lane of the translation unchanged.
    Store(goal.m_X.t, F::Add(Load(goal.m_X.t), F::Mul(side, F::Set(1, 1, 1, 0))));
}

// Needs the local pose and goals left by PrepareHumanIK, and leaves the solved result in the local
// pose for RetargetHumanToSkeleton.
void SolveHumanIK(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory, AvatarWorkspace& workspace, bool hints)
{
    const human::Human* human = HumanWithSkeleton(avatar);
    if (human == nullptr || output.m_HumanPoseIK == nullptr || workspace.m_BodySkeletonPoseLocal == nullptr ||
        workspace.m_BodySkeletonPoseGlobal == nullptr || workspace.m_BodySkeletonPoseScratch == nullptr || workspace.m_BodySkeletonPoseLocal->m_Count == 0)
        return;
    human::HumanPose& ik = *output.m_HumanPoseIK;
    // One positive weight is enough to run the solver, be it a lane of the look-at weight or a
    // single goal's position, rotation or hint weight.
    bool active = F::MaxLane(Load(ik.m_LookAtWeight)) > 0.0f;
    for (const human::HumanGoal& goal : ik.m_GoalArray)
        active |= goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    skeleton::SkeletonPose& local = *workspace.m_BodySkeletonPoseLocal;
    skeleton::SkeletonPose& global = *workspace.m_BodySkeletonPoseGlobal;
    // The root is set even when nothing is solved, since retargeting reads it from the local pose.
    // It also has to precede the global pass, which builds on it.
    local.m_X.Get()[0] = ik.m_RootX;
    if (active || hints)
    {
        skeleton::SkeletonPoseComputeGlobal(*human->m_Skeleton, local, global);
        // Hints are read from the global pose before the solver runs, so they describe the pose as
        // it was animated.
        if (hints)
        {
            for (int32_t g = 0; g < human::kGoalCount; ++g)
                ik.m_GoalArray[g].m_HintT = human::HumanGoalHintPosition(*human, global, g);
        }
        if (active)
            human::HumanEvaluateIK(*human, ik, local, global, *workspace.m_BodySkeletonPoseScratch);
    }
    // Stored whether or not the solver ran, so next frame's limiter starts from this frame's
    // goals.
    memory.m_LeftFootX = ik.m_GoalArray[human::kLeftFootGoal].m_X;
    memory.m_RightFootX = ik.m_GoalArray[human::kRightFootGoal].m_X;
    // Spent weights are cleared so that a further call does not solve the same goals again unless
    // something raises them anew.
    for (human::HumanGoal& goal : ik.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    ik.m_LookAtWeight = float4{0, 0, 0, 0};
}

void RetargetHumanToSkeleton(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, const AvatarMemory& memory, AvatarWorkspace& workspace)
{
    const human::Human* human = HumanWithSkeleton(avatar);
    const skeleton::Skeleton* full = avatar.m_AvatarSkeleton.Get();
    const skeleton::SkeletonPose* bindPose = avatar.m_AvatarSkeletonPose.Get();
    if (human == nullptr || full == nullptr || bindPose == nullptr || output.m_SkeletonPose == nullptr || workspace.m_BodySkeletonPoseLocal == nullptr ||
        workspace.m_BodySkeletonPoseGlobal == nullptr || workspace.m_BodySkeletonPoseScratch == nullptr)
        return;
    skeleton::SkeletonPose& solved = *workspace.m_BodySkeletonPoseGlobal;
    // The global buffer serves here as a working copy of the local pose, so spreading the twist
    // leaves the solved local pose intact. Afterwards the buffer no longer holds global
    // transforms.
    skeleton::SkeletonPoseCopy(*workspace.m_BodySkeletonPoseLocal, solved);
    human::HumanDistributeTwist(*human, solved, *workspace.m_BodySkeletonPoseScratch);

    skeleton::SkeletonPose& pose = *output.m_SkeletonPose;
    // Starting from the bind pose gives a defined transform to the nodes that have no human
    // counterpart.
    skeleton::SkeletonPoseCopy(*bindPose, pose);
    if (pose.m_Count == 0 || solved.m_Count == 0)
        return;
    // Must be in place before the root chain is computed, since the humanoid root becomes local
    // relative to what stands above it.
    pose.m_X.Get()[0] = memory.m_AvatarX;
    const int32_t* indices = avatar.m_HumanSkeletonIndexArray.Get();
    const uint32_t indexCount = indices == nullptr ? 0 : avatar.m_HumanSkeletonIndexCount;
    // The humanoid root's node: without one (-1) its placement is skipped.
    const int32_t root = indexCount > 0 ? indices[0] : -1;
    if (root >= 0 && uint32_t(root) < std::min(pose.m_Count, full->m_Count))
    {
        // The root chain of the full pose in global form takes the solved root, back in local form.
        skeleton::SkeletonPoseComputeGlobalChain(*full, pose, pose, root, 0);
        pose.m_X.Get()[root] = solved.m_X.Get()[0];
        skeleton::SkeletonPoseComputeLocalChain(*full, pose, pose, root, 0);
        // The solved root was global until now. Copying its local form back keeps the loop below
        // from writing the global one over it. With unit scale, no rotation and the root directly
        // under an avatar at x = 5, a solved (5, 1, 0) becomes (0, 1, 0).
        solved.m_X.Get()[0] = pose.m_X.Get()[root];
    }
    // Human nodes mapped to -1 or beyond the pose are skipped by PoseAt.
    for (uint32_t i = 0; i < std::min(indexCount, solved.m_Count); ++i)
    {
        if (xform* target = PoseAt(pose, indices[i]))
            *target = solved.m_X.Get()[i];
    }
}

// The three parts are bound independently, so a node may write its rotation alone. Null bindings
// write nothing.
void SkeletonPoseToValueArray(uint32_t count, const skeleton::SkeletonPose& pose, const SkeletonNodeValueIndices* bindings, ValueArray& values)
{
    for (uint32_t i = 0; bindings != nullptr && i < std::min(count, pose.m_Count); ++i)
    {
        const xform& x = pose.m_X.Get()[i];
        if (float4* t = ValueAt(values.m_PositionValues, values.m_PositionCount, bindings[i].position))
            *t = float4{x.t.x, x.t.y, x.t.z, x.t.w};
        if (float4* q = ValueAt(values.m_QuaternionValues, values.m_QuaternionCount, bindings[i].rotation))
            *q = x.q;
        if (float4* s = ValueAt(values.m_ScaleValues, values.m_ScaleCount, bindings[i].scale))
            *s = float4{x.s.x, x.s.y, x.s.z, x.s.w};
    }
}

void SkeletonChainFromValueArray(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& defaultPose, const ValueArray& values,
                                 const SkeletonNodeValueIndices* bindings, const int32_t* indexArray, skeleton::SkeletonPose& output, int32_t node,
                                 int32_t stop)
{
    if (bindings == nullptr || indexArray == nullptr)
        return;
    // Two numberings meet here: at counts nodes of the chain and addresses output, while c
    // addresses the bindings and the default pose.
    ForChainFromStop(skeleton, indexArray, node, stop, [&](int32_t at, int32_t c) {
        xform* out = PoseAt(output, at);
        const xform* fallback = PoseAt(defaultPose, c);
        // This also protects the bindings lookup, because c is known to be non-negative once the
        // default pose has a transform for it.
        if (out == nullptr || fallback == nullptr)
            return;
        const float4* t = ValueAt(values.m_PositionValues, values.m_PositionCount, bindings[c].position);
        const float4* q = ValueAt(values.m_QuaternionValues, values.m_QuaternionCount, bindings[c].rotation);
        const float4* s = ValueAt(values.m_ScaleValues, values.m_ScaleCount, bindings[c].scale);
        out->t = t != nullptr ? float3{t->x, t->y, t->z, t->w} : fallback->t;
        out->q = q != nullptr ? *q : fallback->q;
        out->s = s != nullptr ? float3{s->x, s->y, s->z, s->w} : fallback->s;
    });
}

void SkeletonChainToValueArray(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& pose, const SkeletonNodeValueIndices* bindings,
                               const int32_t* indexArray, ValueArray& values, int32_t node, int32_t stop)
{
    if (bindings == nullptr || indexArray == nullptr)
        return;
    ForChainFromStop(skeleton, indexArray, node, stop, [&](int32_t at, int32_t c) {
        const xform* x = PoseAt(pose, at);
        // A negative c means that the node has no entry, and bindings must not be read with it.
        if (x == nullptr || c < 0)
            return;
        if (float4* t = ValueAt(values.m_PositionValues, values.m_PositionCount, bindings[c].position))
            *t = float4{x->t.x, x->t.y, x->t.z, x->t.w};
        if (float4* q = ValueAt(values.m_QuaternionValues, values.m_QuaternionCount, bindings[c].rotation))
            *q = x->q;
        if (float4* s = ValueAt(values.m_ScaleValues, values.m_ScaleCount, bindings[c].scale))
            *s = float4{x->s.x, x->s.y, x->s.z, x->s.w};
    });
}

// Keeps the bone where it was in global space while the root above it changes: the global pose is
// taken first, the root is replaced, and the bone's local transform is derived again from the two.
void BakeRootMotionBone(const AvatarConstant& avatar, const SkeletonNodeValueIndices* bindings, const xform& rootX, ValueArray& values,
                        skeleton::SkeletonPose& localPose, skeleton::SkeletonPose& globalPose)
{
    const skeleton::Skeleton* chain = avatar.m_RootMotionSkeleton.Get();
    const skeleton::SkeletonPose* bindPose = avatar.m_AvatarSkeletonPose.Get();
    const skeleton::SkeletonPose* defaultPose = avatar.m_DefaultPose.Get();
    const int32_t* indices = avatar.m_RootMotionSkeletonIndexArray.Get();
    // The chain needs a root and a bone below it, and poses and indices for every node.
    if (chain == nullptr || chain->m_Count < 2 || bindPose == nullptr || indices == nullptr || avatar.m_RootMotionSkeletonIndexCount < chain->m_Count ||
        localPose.m_Count < chain->m_Count || globalPose.m_Count < chain->m_Count)
        return;
    const int32_t last = int32_t(chain->m_Count) - 1;
    // Loading starts at node 1, so node 0 of localPose keeps what the caller left there and takes
    // part in the global pass that follows.
    SkeletonChainFromValueArray(*chain, *bindPose, values, bindings, indices, localPose, last, 0);
    skeleton::SkeletonPoseComputeGlobal(*chain, localPose, globalPose);
    xform* global = globalPose.m_X.Get();
    // Replaced only after the global pass, so the last node's global transform still reflects the
    // old root.
    global[0] = rootX;
    for (int32_t i = 1; i <= last - 1 && defaultPose != nullptr; ++i)
    {
        if (const xform* rest = PoseAt(*defaultPose, indices[i]))
            global[i] = *rest;
    }
    if (avatar.m_RootMotionBoneIndex > 0)
    {
        if (last - 1 >= 1)
            skeleton::SkeletonPoseComputeGlobalChain(*chain, localPose, globalPose, last - 1, 1);
        const int32_t parent = chain->m_Node.Get()[last].m_ParentId;
        // The bone's old global place seen from its new parent. In a two-node chain with unit
        // scale and no rotation, a root at x = 2 and a bone at x = 5 give a local x of 3.
        if (parent >= 0 && parent < last)
            localPose.m_X.Get()[last] = math::InvMul(global[parent], global[last]);
    }
    // The write back stops short of node 0, so this does not reach the values; it leaves localPose
    // with an identity root.
    localPose.m_X.Get()[0] = math::XformIdentity();
    SkeletonChainToValueArray(*chain, localPose, bindings, indices, values, last, 0);
}
} // namespace Morvane::animation
