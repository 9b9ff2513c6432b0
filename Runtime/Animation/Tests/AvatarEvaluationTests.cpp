/*
 * Runs the steps of one avatar evaluation separately and checks each against numbers worked out by
 * hand. UpdateFeetPivot corrects the motion record and moves the workspace's avatar transform,
 * PrepareHumanIK turns the human pose into foot goals, SolveHumanIK solves the body and stores the
 * feet, and RetargetHumanToSkeleton copies the result to the full skeleton. The steps share the
 * avatar's memory, which carries the transform, feet and pivot to the next evaluation, along with
 * its input, workspace and output. A step relies on what earlier ones left there, so the tests
 * either call them in that order or fill in the state themselves.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Morvane/AvatarConstant.h"
#include "Runtime/Animation/Morvane/AvatarEvaluation.h"
#include "Runtime/Animation/Morvane/AvatarMemory.h"
#include "Runtime/Animation/Morvane/MotionOutput.h"
#include "Runtime/Animation/Morvane/ValueArray.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"

namespace AvatarEvaluationTests
{
using namespace Morvane::animation;
using Morvane::math::float3;
using Morvane::math::float4;
using Morvane::math::xform;
using Morvane::memory::ChainedAllocator;
using Morvane::memory::HeapAllocator;
typedef Float4Ops F;

// Gives the tests their expected displacements: a step along a local axis, turned by the avatar's
// or a goal's rotation.
float3 Rotate(const float4& q, const float3& v)
{
    float3 r;
    Morvane::math::Store(r, Morvane::math::QuatRotate(Morvane::math::Load(q), Morvane::math::Load(v)));
    return r;
}

// Compares three components and leaves the fourth float out, as it carries no part of a position.
void ExpectNear3(const float3& a, const float3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The test rig's humanoid avatar with its memory, input, workspace and output, the avatar turned a
// little and scaled so that frames matter.
class AvatarEvaluation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The avatar constant was already built with the members, but it refers to this same
        // Human, so a change made here or later in a test reaches the evaluation.
        m_Rig.human->m_FeetSpacing = 0.1f;
        Make(m_Human);
    }
    // Also called at the start of Make, where the pointers are still null the first time, so the
    // destroy calls must accept null.
    void TearDown() override
    {
        DestroyAvatarMemory(m_Memory, m_Heap);
        DestroyAvatarInput(m_Input, m_Heap);
        DestroyAvatarWorkspace(m_Workspace, m_Heap);
        DestroyAvatarOutput(m_Output, m_Heap);
    }
    // Replaces the four working objects with ones fitting the given avatar, so a test can switch
    // to the generic one. The old ones are destroyed first, which keeps a second call from leaking
    // them.
    void Make(const AvatarConstant* avatar)
    {
        TearDown();
        m_Memory = CreateAvatarMemory(*avatar, m_Heap);
        m_Input = CreateAvatarInput(*avatar, m_Heap);
        m_Workspace = CreateAvatarWorkspace(*avatar, m_Heap);
        m_Output = CreateAvatarOutput(*avatar, true, m_Heap);
        ValueArrayConstant empty;
        // A failed assert leaves only this function; the calling test would go on.
        ASSERT_TRUE(CreateAvatarOutputValues(*m_Output, true, empty, m_Heap));
        const float s = std::sqrt(0.5f);
        // The rotation is 90 degrees about y, with sine and cosine of 45 degrees both sqrt(0.5). A
        // local step along x comes out along -z at twice its length, so a forgotten rotation or
        // scale can't go unnoticed.
        m_Memory->m_AvatarX = xform{{1, 0, 2, 0}, {0, s, 0, s}, {2, 2, 2, 1}};
        // Some tests call PrepareHumanIK without UpdateFeetPivot, which is the step that normally
        // sets the workspace's transform.
        m_Workspace->m_AvatarX = m_Memory->m_AvatarX;
    }
    // The IK pose as the conversion gives it, before any foot step.
    Morvane::human::HumanPose ConvertedPose()
    {
        // With the flag off, PrepareHumanIK converts the pose but leaves the feet alone. The flag
        // is put back afterwards, so the test's next call runs with its own settings.
        const uint8_t feet = m_Input->m_Flags[kAvatarInputFeetGoals];
        m_Input->m_Flags[kAvatarInputFeetGoals] = 0;
        PrepareHumanIK(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace, false);
        m_Input->m_Flags[kAvatarInputFeetGoals] = feet;
        // Returned by value, since the next PrepareHumanIK writes to the same pose.
        return *m_Output->m_HumanPoseIK;
    }
    // The rig's evaluated pose: its muscles bent a little so that the goals are not the rest pose.
    void Bend()
    {
        // Cycles through -0.2, -0.1, 0, 0.1 and 0.2. Both poses get the same values, so the bend
        // holds whether or not a test lets the override take over.
        for (int i = 0; i < Morvane::human::kMuscleCount; ++i)
            m_Output->m_HumanPose->m_DoFArray[i] = m_Output->m_HumanPoseOverride->m_DoFArray[i] = 0.1f * float(i % 5) - 0.2f;
    }
    // Puts the feet at x = -0.1 and 0.3, so a point between them at weight w lies at -0.1 + 0.4 *
    // w. Other fields of the record keep their earlier values, and a loop must set those that it
    // depends on.
    void GiveMotion(float deltaTime, const float4& velocity)
    {
        MotionOutput& record = *m_Output->m_MotionOutput;
        record.deltaTime = deltaTime;
        record.velocity = velocity;
        record.leftFootX.t = {-0.1f, 0, 0, 0};
        record.rightFootX.t = {0.3f, 0, 0, 0};
    }

    // Members are initialised in the order of declaration: the allocators must come before the
    // rig, and the rig before the two avatars built from it.
    HeapAllocator m_Heap{kMemAnimation};
    ChainedAllocator m_Chained{4096, kMemAnimation};
    HumanoidRig::Rig m_Rig = HumanoidRig::Make(m_Chained);
    AvatarConstant* m_Human = CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, m_Rig.human, nullptr, -1, Morvane::math::XformIdentity(), m_Chained);
    // Same skeleton and poses as m_Human but with a null human, so a difference in behaviour comes
    // from the missing human alone.
    AvatarConstant* m_Generic = CreateAvatarConstant(m_Rig.skeleton, m_Rig.tPose, m_Rig.tPose, nullptr, nullptr, -1, Morvane::math::XformIdentity(), m_Chained);
    AvatarMemory* m_Memory = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
    AvatarOutput* m_Output = nullptr;
};
TEST_F(AvatarEvaluation, TheFirstEvaluationSkipsPivotAndLimiterButPinsTheGoalsWithTheFeetSpacing)
{
    Bend();
    m_Input->m_DeltaTime = 0.1f;
    m_Input->m_Flags[kAvatarInputLimitFeetGoals] = 1;
    m_Input->m_Flags[kAvatarInputFeetGoals] = 1;
    // The stored feet are far from the goals: the limiter, were it on, would hold them there.
    m_Memory->m_LeftFootX.t = m_Memory->m_RightFootX.t = {9, 9, 9, 0};
    GiveMotion(0.1f, {1, 0, 0, 0});
    UpdateFeetPivot(*m_Human, *m_Input, *m_Memory, *m_Workspace, *m_Output);
    // On the first evaluation there is no earlier pivot to hold on to, so the velocity stays as
    // given.
    EXPECT_FLOAT_EQ(m_Output->m_MotionOutput->velocity.x, 1.0f);

    // Taken before the real call, as the reference that the spacing is measured from.
    const Morvane::human::HumanPose base = ConvertedPose();
    PrepareHumanIK(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace, false);
    const Morvane::human::HumanPose& ik = *m_Output->m_HumanPoseIK;
    for (int32_t g : {Morvane::human::kLeftFootGoal, Morvane::human::kRightFootGoal})
    {
        const Morvane::human::HumanGoal& goal = ik.m_GoalArray[g];
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
        EXPECT_EQ(goal.m_HintWeightT, 0.0f);
        // 0.1 along the goal's own -x (left) or +x (right), times the avatar scale 2.
        const float side = g == Morvane::human::kLeftFootGoal ? -0.1f : 0.1f;
        // 0.1 * 2 = 0.2 along the foot's own axis, turned into the avatar's space by the goal's
        // rotation.
        const float3 offset = Rotate(base.m_GoalArray[g].m_X.q, {side * 2.0f, 0, 0, 0});
        const float3& from = base.m_GoalArray[g].m_X.t;
        ExpectNear3(goal.m_X.t, {from.x + offset.x, from.y + offset.y, from.z + offset.z, 0}, 1e-5f, "spaced goal");
        // q and -q are the same rotation, hence the absolute values.
        EXPECT_NEAR(std::fabs(goal.m_X.q.w), std::fabs(base.m_GoalArray[g].m_X.q.w), 1e-6f);
    }
    // Only the feet were asked for, so the hands and the look-at must carry no weight into the
    // solver.
    for (int32_t g : {Morvane::human::kLeftHandGoal, Morvane::human::kRightHandGoal})
        EXPECT_EQ(ik.m_GoalArray[g].m_WeightT, 0.0f);
    EXPECT_EQ(F::MaxLane(Morvane::math::Load(ik.m_LookAtWeight)), 0.0f);
}

TEST_F(AvatarEvaluation, ThePivotWeightFollowsTheFeetSpeedsAndIsOneHalfWithoutAStep)
{
    struct Case
    {
        float leftStep, rightStep, deltaTime, factor, weight;
    };
    // The weight is the left foot's share of the movement: 0.3 / (0.3 + 0.1) = 0.75. The factor
    // pulls it towards one half: 0.5 + 0.25 * 0.5 = 0.625. A time step of zero or less, or two
    // still feet, gives 0.5, which also avoids a division by zero.
    const Case cases[] = {
        {0.3f, 0.1f, 0.0f, 1.0f, 0.5f}, {0.3f, 0.1f, 0.1f, 1.0f, 0.75f}, {0.3f, 0.1f, 0.1f, 0.5f, 0.625f},
        {0.0f, 0.0f, 0.1f, 1.0f, 0.5f}, {0.1f, 0.0f, 0.1f, 1.0f, 1.0f},  {0.3f, 0.1f, -0.1f, 1.0f, 0.5f},
    };
    const float k = m_Rig.human->m_Scale;
    for (const Case& c : cases)
    {
        GiveMotion(c.deltaTime, {1, 0, 0, 0});
        MotionOutput& record = *m_Output->m_MotionOutput;
        // The two feet move along different axes, because only the length of a step should count.
        record.leftFootDeltaX.t = {0, 0, c.leftStep, 0};
        record.rightFootDeltaX.t = {c.rightStep, 0, 0, 0};
        record.motionXZWeight = c.factor;
        UpdateFeetPivot(*m_Human, *m_Input, *m_Memory, *m_Workspace, *m_Output);
        EXPECT_FLOAT_EQ(m_Memory->m_PivotWeight, c.weight) << c.leftStep << " " << c.deltaTime << " " << c.factor;
        // Weight 0 is the left foot and 1 the right one, so the pivot lies nearer the foot that
        // moves less. At 0.75 it is at -0.1 + 0.3 = 0.2.
        EXPECT_NEAR(m_Memory->m_Pivot.x, -0.1f + 0.4f * c.weight, 1e-6f);
        // This frame's avatar: the old one moved by the step's displacement in human scale.
        const float3 moved = Rotate(m_Memory->m_AvatarX.q, {2.0f * k * c.deltaTime, 0, 0, 0});
        ExpectNear3(m_Workspace->m_AvatarX.t, {1 + moved.x, moved.y, 2 + moved.z, 0}, 1e-5f, "workspace avatar");
    }
}

TEST_F(AvatarEvaluation, AfterTheFirstEvaluationTheRootStepKeepsTheFeetContactPoint)
{
    // The correction is off during the first evaluation, so the test clears the flag and supplies
    // the pivot that an earlier one would have left.
    m_Memory->m_FirstEval = false;
    m_Memory->m_Pivot = {0.05f, 0, 0, 0};
    m_Memory->m_PivotWeight = 0.5f;
    struct Case
    {
        float pivotScale, factor, velocityX;
    };
    // Contact point (0.1, 0.05, 0) against the pivot: x pulled back by 0.05 times scale and factor; y kept.
    const Case cases[] = {{1, 1, 0.5f}, {0.5f, 1, 0.75f}, {1, 0, 1.0f}, {0, 1, 1.0f}};
    // With feet at -0.1 and 0.1 and weight 0.5 the contact point is 0, and the step of 1 * 0.1
    // brings it to 0.1. That is 0.05 past the pivot; over 0.1 seconds this takes 0.5 off the
    // velocity. Half the pivot scale takes off 0.25, and a scale or factor of 0 takes off nothing.
    for (const Case& c : cases)
    {
        GiveMotion(0.1f, {1, 0.5f, 0, 0});
        m_Output->m_MotionOutput->leftFootX.t = {-0.1f, 0, 0, 0};
        m_Output->m_MotionOutput->rightFootX.t = {0.1f, 0, 0, 0};
        m_Output->m_MotionOutput->motionXZWeight = c.factor;
        m_Input->m_FeetPivotScale = c.pivotScale;
        // Set again for each case, since UpdateFeetPivot replaces both the pivot and its weight
        // with this frame's.
        m_Memory->m_Pivot = {0.05f, 0, 0, 0};
        m_Memory->m_PivotWeight = 0.5f;
        UpdateFeetPivot(*m_Human, *m_Input, *m_Memory, *m_Workspace, *m_Output);
        EXPECT_NEAR(m_Output->m_MotionOutput->velocity.x, c.velocityX, 1e-5f) << c.pivotScale << " " << c.factor;
        EXPECT_NEAR(m_Output->m_MotionOutput->velocity.y, 0.5f, 1e-5f);
    }
    // The accumulation moves m_AvatarX by what the record now holds.
    const xform before = m_Memory->m_AvatarX;
    AccumulateAvatarRootMotion(*m_Human, *m_Input, *m_Output, *m_Memory);
    const float3 moved = Rotate(before.q, {2.0f * m_Rig.human->m_Scale * 0.1f, 2.0f * m_Rig.human->m_Scale * 0.05f, 0, 0});
    ExpectNear3(m_Memory->m_AvatarX.t, {1 + moved.x, moved.y, 2 + moved.z, 0}, 1e-5f, "accumulated");
}

TEST_F(AvatarEvaluation, TheFootLimiterHoldsOrBoundsTheGoalFromTheStoredFoot)
{
    Bend();
    // Without spacing the limiter's target is the converted goal itself, so it can be compared
    // with the base pose.
    m_Rig.human->m_FeetSpacing = 0.0f;
    m_Memory->m_FirstEval = false;
    m_Input->m_Flags[kAvatarInputLimitFeetGoals] = 1;
    m_Input->m_Flags[kAvatarInputFeetGoals] = 1;
    const Morvane::human::HumanPose base = ConvertedPose();
    // The identity rotation makes the later check simple: a foot held in place has w = 1.
    const xform stored{{0.2f, 0, 0.5f, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    m_Memory->m_LeftFootX = stored;
    const float3& goalT = base.m_GoalArray[Morvane::human::kLeftFootGoal].m_X.t;
    const float reach = std::sqrt((goalT.x - 0.2f) * (goalT.x - 0.2f) + goalT.y * goalT.y + (goalT.z - 0.5f) * (goalT.z - 0.5f));
    // Longer than the largest expected move of 0.3, so in each case the limit and not the distance
    // decides how far the goal gets.
    ASSERT_GT(reach, 0.35f);
    struct Case
    {
        float deltaTime, allowance, moved;
    };
    // The body does not move: the speed limit is the allowance (none at 0.1 or less, doubled above 1).
    const Case cases[] = {{0.1f, 0.05f, 0.0f}, {0.1f, 0.1f, 0.0f}, {0.1f, 0.5f, 0.05f}, {0.1f, 1.5f, 0.3f}, {0.0f, 5.0f, 0.0f}};
    for (const Case& c : cases)
    {
        m_Input->m_DeltaTime = c.deltaTime;
        m_Output->m_MotionOutput->leftFootSpeed = c.allowance;
        m_Output->m_MotionOutput->leftFootAngularSpeed = 0.0f;
        // The cases share one starting point, because the stored foot is replaced by SolveHumanIK,
        // which is not called here.
        PrepareHumanIK(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace, false);
        const xform& goal = m_Output->m_HumanPoseIK->m_GoalArray[Morvane::human::kLeftFootGoal].m_X;
        const float3 d{goal.t.x - 0.2f, goal.t.y, goal.t.z - 0.5f, 0};
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), c.moved, 1e-5f) << c.deltaTime << " " << c.allowance;
        // The cosine between the move and the way to the goal must be 1: the limit shortens the
        // path but does not bend it. It is skipped for a move of 0, which has no direction.
        if (c.moved > 0)
            EXPECT_NEAR((d.x * (goalT.x - 0.2f) + d.y * goalT.y + d.z * (goalT.z - 0.5f)) / (c.moved * reach), 1.0f, 1e-5f);
        // No angular allowance and a still body: the rotation stays the stored one.
        EXPECT_NEAR(goal.q.w, 1.0f, 1e-6f);
        EXPECT_TRUE(std::isfinite(goal.t.x) && std::isfinite(goal.q.x));
        EXPECT_EQ(m_Output->m_HumanPoseIK->m_GoalArray[Morvane::human::kLeftFootGoal].m_WeightT, 1.0f);
    }
}

TEST_F(AvatarEvaluation, SolvingKeepsTheFeetAndRetargetingFillsTheFullSkeleton)
{
    Bend();
    m_Input->m_DeltaTime = 0.1f;
    m_Input->m_Flags[kAvatarInputFeetGoals] = 1;
    PrepareHumanIK(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
    // Copied before solving, because SolveHumanIK works on the same pose.
    const xform leftGoal = m_Output->m_HumanPoseIK->m_GoalArray[Morvane::human::kLeftFootGoal].m_X;
    SolveHumanIK(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
    // The stored foot is the goal itself, bit for bit, and not the place that the solved leg
    // reached. It is what the limiter measures from in the next evaluation.
    EXPECT_EQ(memcmp(&m_Memory->m_LeftFootX, &leftGoal, sizeof(xform)), 0);
    for (const Morvane::human::HumanGoal& goal : m_Output->m_HumanPoseIK->m_GoalArray)
    {
        // Weights are cleared after solving, so the goals can't be applied a second time.
        EXPECT_EQ(goal.m_WeightT + goal.m_WeightR + goal.m_HintWeightT, 0.0f);
        EXPECT_TRUE(std::isfinite(goal.m_HintT.x));
    }
    // The reused pose: the override replaced the evaluated one.
    EXPECT_EQ(m_Output->m_HumanPose->m_DoFArray[3], m_Output->m_HumanPoseOverride->m_DoFArray[3]);

    // Every human node lands on its full-skeleton node; the solved root is placed at the root's node.
    RetargetHumanToSkeleton(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace);
    const xform* pose = m_Output->m_SkeletonPose->m_X.Get();
    const xform* solved = m_Workspace->m_BodySkeletonPoseGlobal->m_X.Get();
    const int32_t* indices = m_Human->m_HumanSkeletonIndexArray.Get();
    ASSERT_EQ(m_Human->m_HumanSkeletonIndexCount, uint32_t(HumanoidRig::Rig::kNodeCount));
    for (int32_t i = 0; i < HumanoidRig::Rig::kNodeCount; ++i)
        EXPECT_EQ(memcmp(&pose[indices[i]], &solved[i], sizeof(xform)), 0) << i;
    ExpectNear3(pose[0].t, m_Output->m_HumanPoseIK->m_RootX.t, 1e-5f, "root");

    // A humanoid root without a full-skeleton node: the placement is skipped, the avatar transform
    // stays on the first node and the other nodes still land.
    const int32_t rootNode = indices[0];
    // Marks the human root as having no partner. "indices" points to the same array, so the entry
    // is put back right after the call, before the checks below use it.
    m_Human->m_HumanSkeletonIndexArray.Get()[0] = -1;
    RetargetHumanToSkeleton(*m_Human, *m_Input, *m_Output, *m_Memory, *m_Workspace);
    m_Human->m_HumanSkeletonIndexArray.Get()[0] = rootNode;
    EXPECT_EQ(memcmp(&pose[0], &m_Memory->m_AvatarX, sizeof(xform)), 0);
    const int32_t foot = HumanoidRig::Rig::NodeOfBone(Morvane::human::kLeftFoot);
    EXPECT_EQ(memcmp(&pose[indices[foot]], &solved[foot], sizeof(xform)), 0);
}

TEST_F(AvatarEvaluation, AGenericAvatarPassesThroughTheHumanoidStepsUnchanged)
{
    Make(m_Generic);
    // Make created the output with the second argument true, and this test needs one made with
    // false. The old one has to be destroyed before its pointer is overwritten.
    DestroyAvatarOutput(m_Output, m_Heap);
    m_Output = CreateAvatarOutput(*m_Generic, false, m_Heap);
    ValueArrayConstant empty;
    ASSERT_TRUE(CreateAvatarOutputValues(*m_Output, true, empty, m_Heap));
    // Turns on what would make the steps act on a humanoid: not the first evaluation, a time step,
    // both foot flags and a motion. The missing human is then the sole reason for them to do
    // nothing.
    m_Memory->m_FirstEval = false;
    m_Input->m_DeltaTime = 0.1f;
    m_Input->m_Flags[kAvatarInputLimitFeetGoals] = m_Input->m_Flags[kAvatarInputFeetGoals] = 1;
    GiveMotion(0.1f, {1, 0, 0, 0});
    const auto bytesOf = [](const void* p, size_t n) { return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); };
    // Raw bytes catch a change in any field. Comparing an object with its own earlier bytes is
    // sound even for padding and for pointers kept as offsets, as it stays at the same address.
    const std::vector<uint8_t> memoryBefore = bytesOf(m_Memory, sizeof(AvatarMemory));
    const std::vector<uint8_t> recordBefore = bytesOf(m_Output->m_MotionOutput, sizeof(MotionOutput));
    std::vector<xform> poseBefore(m_Output->m_SkeletonPose->m_X.Get(), m_Output->m_SkeletonPose->m_X.Get() + m_Output->m_SkeletonPose->m_Count);
    UpdateFeetPivot(*m_Generic, *m_Input, *m_Memory, *m_Workspace, *m_Output);
    PrepareHumanIK(*m_Generic, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
    LimitFootGoal(Morvane::human::kLeftFootGoal, *m_Generic, *m_Input, *m_Memory, *m_Workspace, *m_Output);
    SolveHumanIK(*m_Generic, *m_Input, *m_Output, *m_Memory, *m_Workspace, true);
    RetargetHumanToSkeleton(*m_Generic, *m_Input, *m_Output, *m_Memory, *m_Workspace);
    EXPECT_EQ(bytesOf(m_Memory, sizeof(AvatarMemory)), memoryBefore);
    EXPECT_EQ(bytesOf(m_Output->m_MotionOutput, sizeof(MotionOutput)), recordBefore);
    EXPECT_EQ(memcmp(m_Output->m_SkeletonPose->m_X.Get(), poseBefore.data(), poseBefore.size() * sizeof(xform)), 0);
    // The generic root still moves by its displacement, unscaled.
    const float3 moved = Rotate(m_Memory->m_AvatarX.q, {0.2f, 0, 0, 0});
    ExpectNear3(m_Workspace->m_AvatarX.t, {1 + moved.x, moved.y, 2 + moved.z, 0}, 1e-5f, "generic workspace avatar");
}

// A generic chain root - hips - bone whose last node is the root-motion bone, its nodes' positions
// and rotations bound to a value array.
TEST(AvatarEvaluationRootMotion, TheRootMotionBoneIsReExpressedUnderTheGivenRoot)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    Morvane::skeleton::Skeleton* chain = RigBuilders::MakeChain(3, allocator);
    // Different seeds make the rest and animated poses differ, so taking a value from the wrong
    // one shows.
    Morvane::skeleton::SkeletonPose* rest = RigBuilders::MakeRandomPose(*chain, 7, allocator);
    Morvane::skeleton::SkeletonPose* animated = RigBuilders::MakeRandomPose(*chain, 11, allocator);
    AvatarConstant* avatar = CreateAvatarConstant(chain, rest, rest, nullptr, chain, 2, Morvane::math::XformIdentity(), allocator);
    ValueArrayConstant* constant = RigBuilders::MakeValueArrayConstant({kPositionType, kQuaternionType, kPositionType, kQuaternionType, kPositionType,
                                                                        kQuaternionType},
                                                                       allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    // Each entry gives a node's place among the positions, then among the rotations. The -1 means
    // that scale is not bound, so a node's scale has to come from the rest pose.
    const SkeletonNodeValueIndices bindings[3] = {{0, 0, -1}, {1, 1, -1}, {2, 2, -1}};
    SkeletonPoseToValueArray(3, *animated, bindings, *values);
    const xform* a = animated->m_X.Get();
    EXPECT_EQ(values->m_PositionValues.Get()[2].y, a[2].t.y);
    EXPECT_EQ(values->m_QuaternionValues.Get()[1].w, a[1].q.w);
    Morvane::skeleton::SkeletonPose* local = Morvane::skeleton::CreateSkeletonPose(*chain, allocator);
    Morvane::skeleton::SkeletonPose* global = Morvane::skeleton::CreateSkeletonPose(*chain, allocator);

    // Moves the root by 5 along x with no turn or scale, a change that the bone's own values must
    // make up for.
    const xform root{{5, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    BakeRootMotionBone(*avatar, bindings, root, *values, *local, *global);
    // The bone keeps its global transform over the identity root while its parent now hangs from root.
    const xform animatedLocal1{a[1].t, a[1].q, rest->m_X.Get()[1].s};
    const xform animatedLocal2{a[2].t, a[2].q, rest->m_X.Get()[2].s};
    const xform expected = Morvane::math::InvMul(Morvane::math::Mul(root, animatedLocal1), Morvane::math::Mul(animatedLocal1, animatedLocal2));
    const float4 t = values->m_PositionValues.Get()[2];
    ExpectNear3({t.x, t.y, t.z, 0}, expected.t, 1e-4f, "bone position");
    EXPECT_NEAR(values->m_QuaternionValues.Get()[2].w, expected.q.w, 1e-5f);
    // Only the root-motion bone's values are rewritten; its parent and the root keep their
    // animated ones.
    EXPECT_EQ(values->m_PositionValues.Get()[1].x, a[1].t.x);
    EXPECT_EQ(values->m_PositionValues.Get()[0].x, a[0].t.x);

    // A root-motion skeleton of one node has no bone below its root: nothing is touched.
    Morvane::skeleton::Skeleton* single = RigBuilders::MakeChain(1, allocator);
    AvatarConstant* lone = CreateAvatarConstant(chain, rest, rest, nullptr, single, 0, Morvane::math::XformIdentity(), allocator);
    // The first bake overwrote the bone's values, so the array is filled again before the
    // snapshot.
    SkeletonPoseToValueArray(3, *animated, bindings, *values);
    std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(values->m_PositionValues.Get()),
                                reinterpret_cast<const uint8_t*>(values->m_PositionValues.Get()) + 3 * sizeof(float4));
    BakeRootMotionBone(*lone, bindings, root, *values, *local, *global);
    EXPECT_EQ(memcmp(values->m_PositionValues.Get(), before.data(), before.size()), 0);
}
} // namespace AvatarEvaluationTests
