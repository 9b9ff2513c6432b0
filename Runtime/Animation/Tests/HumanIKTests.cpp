/*
 * Poses a humanoid test rig, runs the inverse kinematics on it and compares the local and global
 * poses before and after. Posed holds the rig with its poses and keeps one order: the solver reads
 * a current global pose and changes the local one, after which the global pose is computed afresh
 * for the checks. Goals, look-at and stretch go through the whole evaluation, while blending,
 * zero-length segments and hints call the limb functions directly, the last two on a plain chain
 * of three nodes. Expected rotations are worked out by hand with quaternion arithmetic.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"

// One namespace per test file: the test programs build their files as one unit.
namespace HumanIKTests
{
namespace human = Morvane::human;
namespace sk = Morvane::skeleton;
using HumanoidRig::Rig;
using Morvane::math::float3;
using Morvane::math::float4;
using Morvane::math::xform;
using Morvane::memory::ChainedAllocator;

namespace
{
// The test rig retargeted from a pose with bent knees and elbows, its global pose current.
struct Posed
{
    // Declared first because the initialisers below allocate from it, and members are initialised
    // in the order of declaration.
    ChainedAllocator allocator{65536, kMemAnimation};
    Rig rig = HumanoidRig::Make(allocator);
    sk::SkeletonPose* local = HumanoidRig::MakePose(rig, allocator);
    sk::SkeletonPose* global = HumanoidRig::MakePose(rig, allocator);
    sk::SkeletonPose* scratch = HumanoidRig::MakePose(rig, allocator);
    human::HumanPose pose;

    Posed()
    {
        pose.m_DoFArray[24] = pose.m_DoFArray[32] = 0.5f; // knees
        pose.m_DoFArray[42] = pose.m_DoFArray[51] = 0.5f; // elbows
        human::HumanPose work;
        human::HumanPoseToSkeleton(*rig.human, pose, nullptr, Morvane::math::XformIdentity(), work, *local, *global);
        // The solver takes joint positions from the global pose, so that pose has to agree with
        // the local one before the first Solve.
        sk::SkeletonPoseComputeGlobal(*rig.skeleton, *local, *global);
    }
    std::vector<xform> Locals() const { return std::vector<xform>(local->m_X.Get(), local->m_X.Get() + local->m_Count); }
    // Refers into the live global pose, so the value changes with the next Solve; copy what has to
    // last.
    const xform& Global(int32_t bone) const { return global->m_X.Get()[Rig::NodeOfBone(bone)]; }
    void Solve()
    {
        human::HumanEvaluateIK(*rig.human, pose, *local, *global, *scratch);
        sk::SkeletonPoseComputeGlobal(*rig.skeleton, *local, *global);
    }
};

float Distance(const float3& a, const float3& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }
float Length(const float3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Compares bytes, so even a rounding difference counts as a change. The pose needs at least as
// many nodes as the snapshot.
bool SameLocals(const std::vector<xform>& a, const sk::SkeletonPose& b) { return std::memcmp(a.data(), b.m_X.Get(), a.size() * sizeof(xform)) == 0; }
} // namespace

// The goals, hints and look-at position are set well away from the rig, but no weight is, so a
// solver that ignored the weights would move something.
TEST(HumanIK, NoWeightsChangeNothing)
{
    Posed p;
    for (human::HumanGoal& g : p.pose.m_GoalArray)
    {
        g.m_X.t = {1, 2, 3, 0};
        g.m_HintT = {0, 0, 5, 0};
    }
    p.pose.m_LookAtPosition = {0, 1.5f, -3, 0};
    const std::vector<xform> before = p.Locals();
    human::HumanEvaluateIK(*p.rig.human, p.pose, *p.local, *p.global, *p.scratch);
    EXPECT_TRUE(SameLocals(before, *p.local));
}

TEST(HumanIK, FootGoalReachedAndBlended)
{
    const struct
    {
        int32_t goal, foot;
    } goals[] = {{human::kLeftFootGoal, human::kLeftFoot}, {human::kRightHandGoal, human::kRightHand}};
    for (const auto& c : goals)
    {
        SCOPED_TRACE(c.goal);
        Posed p;
        float3 target = p.Global(c.foot).t;
        // The offset is sqrt(0.12^2 + 0.05^2) = 0.13 long. The limbs start bent, which leaves them
        // room to reach it.
        target.y += 0.12f;
        target.z += 0.05f;
        p.pose.m_GoalArray[c.goal].m_X.t = target;
        p.pose.m_GoalArray[c.goal].m_WeightT = 1.0f;
        p.Solve();
        EXPECT_LT(Distance(p.Global(c.foot).t, target), 1e-4f);
    }

    // At weight 0.5 the knee moves halfway to its solution and the upper leg follows its own with
    // 1 - 0.5^4.
    Posed full, half;
    float3 target = full.Global(human::kLeftFoot).t;
    target.y += 0.12f;
    const int32_t top = Rig::NodeOfBone(human::kLeftUpperLeg), middle = Rig::NodeOfBone(human::kLeftLowerLeg), end = Rig::NodeOfBone(human::kLeftFoot);
    xform goal = Morvane::math::XformIdentity();
    goal.t = target;
    // Both rigs start in the same pose, so the originals read from one serve for the other, and
    // the weight is the only difference between the two solves.
    const float4 origMiddle = half.local->m_X.Get()[middle].q;
    const float4 origTop = half.local->m_X.Get()[top].q;
    human::HumanLimbSolve(*full.rig.skeleton, top, middle, end, goal, *full.local, *full.global, 1.0f);
    human::HumanLimbSolve(*half.rig.skeleton, top, middle, end, goal, *half.local, *half.global, 0.5f);
    const float4 solvedMiddle = full.local->m_X.Get()[middle].q;
    // A component-wise blend halfway between the original and the solved knee, normalised with n
    // below.
    float4 expected = {origMiddle.x + 0.5f * (solvedMiddle.x - origMiddle.x), origMiddle.y + 0.5f * (solvedMiddle.y - origMiddle.y),
                       origMiddle.z + 0.5f * (solvedMiddle.z - origMiddle.z), origMiddle.w + 0.5f * (solvedMiddle.w - origMiddle.w)};
    float n = std::sqrt(expected.x * expected.x + expected.y * expected.y + expected.z * expected.z + expected.w * expected.w);
    const float4& blended = half.local->m_X.Get()[middle].q;
    EXPECT_NEAR(blended.x, expected.x / n, 1e-5f);
    EXPECT_NEAR(blended.z, expected.z / n, 1e-5f);
    EXPECT_NEAR(blended.w, expected.w / n, 1e-5f);
    // The top's own solution for that knee: aim the end at the goal from the incoming top.
    sk::SkeletonPose* check = HumanoidRig::MakePose(half.rig, half.allocator);
    sk::SkeletonPose* checkGlobal = HumanoidRig::MakePose(half.rig, half.allocator);
    // Rebuilds the state in which the upper leg is aimed: the knee already blended, the upper leg
    // still at its incoming rotation.
    sk::SkeletonPoseCopy(*half.local, *check);
    check->m_X.Get()[top].q = origTop;
    sk::SkeletonPoseComputeGlobal(*half.rig.skeleton, *check, *checkGlobal);
    const float3 pTop = checkGlobal->m_X.Get()[top].t, pEnd = checkGlobal->m_X.Get()[end].t;
    const float3 from = {pEnd.x - pTop.x, pEnd.y - pTop.y, pEnd.z - pTop.z, 0}, to = {target.x - pTop.x, target.y - pTop.y, target.z - pTop.z, 0};
    const float3 axis = {from.y * to.z - from.z * to.y, from.z * to.x - from.x * to.z, from.x * to.y - from.y * to.x, 0};
    // The shortest turn from one direction to the other: the cross product as vector part, the dot
    // product plus both lengths as w, then normalised. For unit vectors at 90 degrees that is 1
    // and 1, or 0.707 each, the half-angle values of a quarter turn.
    float4 arc = {axis.x, axis.y, axis.z, from.x * to.x + from.y * to.y + from.z * to.z + Length(from) * Length(to)};
    n = std::sqrt(arc.x * arc.x + arc.y * arc.y + arc.z * arc.z + arc.w * arc.w);
    arc = {arc.x / n, arc.y / n, arc.z / n, arc.w / n};
    // Local and global rotations of the top differ by its parent's, which both share: compare the
    // resulting global rotations.
    const float4 g = checkGlobal->m_X.Get()[top].q;
    // The product arc * g, which applies the turn in global space on top of the upper leg's global
    // rotation.
    const float4 solvedGlobal = {arc.w * g.x + arc.x * g.w + arc.y * g.z - arc.z * g.y, arc.w * g.y - arc.x * g.z + arc.y * g.w + arc.z * g.x,
                                 arc.w * g.z + arc.x * g.y - arc.y * g.x + arc.z * g.w, arc.w * g.w - arc.x * g.x - arc.y * g.y - arc.z * g.z};
    const float4 parent = checkGlobal->m_X.Get()[Rig::NodeOfBone(human::kHips)].q;
    // The conjugate is the inverse of a unit quaternion. Multiplying it from the left, as below,
    // takes the parent's rotation out and leaves the local one.
    const float4 pc = {-parent.x, -parent.y, -parent.z, parent.w};
    const float4 solvedLocal = {pc.w * solvedGlobal.x + pc.x * solvedGlobal.w + pc.y * solvedGlobal.z - pc.z * solvedGlobal.y,
                                pc.w * solvedGlobal.y - pc.x * solvedGlobal.z + pc.y * solvedGlobal.w + pc.z * solvedGlobal.x,
                                pc.w * solvedGlobal.z + pc.x * solvedGlobal.y - pc.y * solvedGlobal.x + pc.z * solvedGlobal.w,
                                pc.w * solvedGlobal.w - pc.x * solvedGlobal.x - pc.y * solvedGlobal.y - pc.z * solvedGlobal.z};
    // 0.5^4 is 0.0625, so the upper leg goes 0.9375 of the way to its solution and keeps 0.0625 of
    // the original.
    const float keep = 1.0f - 0.9375f;
    expected = {solvedLocal.x + keep * (origTop.x - solvedLocal.x), solvedLocal.y + keep * (origTop.y - solvedLocal.y),
                solvedLocal.z + keep * (origTop.z - solvedLocal.z), solvedLocal.w + keep * (origTop.w - solvedLocal.w)};
    n = std::sqrt(expected.x * expected.x + expected.y * expected.y + expected.z * expected.z + expected.w * expected.w);
    const float4& topNow = half.local->m_X.Get()[top].q;
    EXPECT_NEAR(topNow.x, expected.x / n, 1e-4f);
    EXPECT_NEAR(topNow.y, expected.y / n, 1e-4f);
    EXPECT_NEAR(topNow.z, expected.z / n, 1e-4f);
    EXPECT_NEAR(topNow.w, expected.w / n, 1e-4f);
}

TEST(HumanIK, UnreachableGoalStretchesWithinTheAllowance)
{
    Posed p;
    // A node's local translation is the segment leading to it, so the lower leg's node gives the
    // upper segment and the foot's node the lower one. Both are copied before the solve changes
    // them.
    const float3 upper = p.local->m_X.Get()[Rig::NodeOfBone(human::kLeftLowerLeg)].t;
    const float3 lower = p.local->m_X.Get()[Rig::NodeOfBone(human::kLeftFoot)].t;
    p.pose.m_GoalArray[human::kLeftFootGoal].m_X.t = {-0.1f, -2.0f, 0.3f, 0};
    p.pose.m_GoalArray[human::kLeftFootGoal].m_WeightT = 1.0f;
    p.Solve();
    const float stretchedUpper = Length(p.local->m_X.Get()[Rig::NodeOfBone(human::kLeftLowerLeg)].t) / Length(upper);
    const float stretchedLower = Length(p.local->m_X.Get()[Rig::NodeOfBone(human::kLeftFoot)].t) / Length(lower);
    EXPECT_GT(stretchedUpper, 1.0f);
    EXPECT_LE(stretchedUpper, 1.0f + p.rig.human->m_LegStretch + 1e-6f);
    // One factor is applied to both segments, so the limb keeps its proportions.
    EXPECT_FLOAT_EQ(stretchedUpper, stretchedLower);
    for (uint32_t i = 0; i < p.local->m_Count; ++i)
        ASSERT_TRUE(std::isfinite(p.local->m_X.Get()[i].q.w)) << i;
}

// A limb whose segment has no length is left alone by the stretch and the solve (no NaN).
TEST(HumanIK, ZeroLengthSegmentLeavesTheLimb)
{
    ChainedAllocator allocator{4096, kMemAnimation};
    sk::Skeleton* chain = RigBuilders::MakeChain(3, allocator);
    sk::SkeletonPose* local = sk::CreateSkeletonPose(*chain, allocator);
    sk::SkeletonPose* global = sk::CreateSkeletonPose(*chain, allocator);
    // The first round gives the upper segment no length, the second the lower one; the other
    // segment is 0.5 long each time.
    for (const float3 middle : {float3{0, 0, 0, 0}, float3{0, -0.5f, 0, 0}})
    {
        local->m_X.Get()[1].t = middle;
        local->m_X.Get()[2].t = Length(middle) > 0 ? float3{0, 0, 0, 0} : float3{0, -0.5f, 0, 0};
        sk::SkeletonPoseComputeGlobal(*chain, *local, *global);
        const std::vector<xform> before(local->m_X.Get(), local->m_X.Get() + 3);
        xform goal = Morvane::math::XformIdentity();
        goal.t = {0.3f, -2.0f, 0, 0};
        human::HumanLimbStretch(*chain, 0, 1, 2, goal.t, 0.05f, *local, *global);
        human::HumanLimbSolve(*chain, 0, 1, 2, goal, *local, *global, 1.0f);
        // The goal lies out of reach, so either function would change these bytes if it did not
        // stop at the empty segment.
        EXPECT_EQ(std::memcmp(before.data(), local->m_X.Get(), 3 * sizeof(xform)), 0);
    }
}

TEST(HumanIK, HintDeadZoneAndFade)
{
    ChainedAllocator allocator{4096, kMemAnimation};
    sk::Skeleton* chain = RigBuilders::MakeChain(3, allocator);
    sk::SkeletonPose* local = sk::CreateSkeletonPose(*chain, allocator);
    sk::SkeletonPose* global = sk::CreateSkeletonPose(*chain, allocator);
    const float3 hint = {0.5f, 0, 1, 0};
    struct Case
    {
        float bendOverDeadZone; // |k| as a multiple of 5 % of the limb length
        float expectedDegrees;
    };
    // Turned toward the hint from +y to +z (90 degrees) by weight times fade in the vector part.
    const Case cases[] = {{0.0f, 0.0f}, {0.9f, 0.0f}, {1.5f, 2.0f * std::atan(0.5f) * 180.0f / 3.14159265f}, {3.0f, 90.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bendOverDeadZone);
        // Top at the origin, end at (1, 0, 0), the middle lifted by k off the line.
        float k = 0.0f;
        // The limb length itself depends on k, being 2 * sqrt(0.25 + k^2), so k is found by
        // repeated substitution. For 1.5 it starts at 0.075 and settles near 0.0759.
        for (int i = 0; i < 20; ++i)
            k = c.bendOverDeadZone * 0.05f * 2.0f * std::sqrt(0.25f + k * k);
        // The top is reset because the case before may have turned it, and the angle below is
        // measured from the identity.
        local->m_X.Get()[0] = Morvane::math::XformIdentity();
        local->m_X.Get()[1].t = {0.5f, k, 0, 0};
        // The end undoes the middle's lift, so it stays at (1, 0, 0) whatever k is.
        local->m_X.Get()[2].t = {0.5f, -k, 0, 0};
        sk::SkeletonPoseComputeGlobal(*chain, *local, *global);
        human::HumanLimbHint(*chain, 0, 1, 2, hint, *local, *global, 1.0f, 0.05f);
        const float4 q = global->m_X.Get()[0].q;
        // A quaternion and its negative are the same rotation, hence the absolute value. Rounding
        // can push w just above 1, where acos would give NaN, hence the minimum.
        const float degrees = 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))) * 180.0f / 3.14159265f;
        EXPECT_NEAR(degrees, c.expectedDegrees, 0.05f);
    }
}

TEST(HumanIK, LookAtClampCone)
{
    // A target ahead of the face lies inside the cone of a half clamp: the clamp does not move it.
    // One behind the head lies outside and is pulled in.
    Posed probe;
    const float3 head = probe.Global(human::kHead).t;
    struct Case
    {
        float3 target;
        bool moved;
    };
    // The looking ray runs along the head frame's -y axis, which the rig's head frame turns to +x.
    const Case cases[] = {{{head.x + 2.0f, head.y + 0.2f, head.z + 0.1f, 0}, false}, {{head.x - 2.0f, head.y, head.z + 0.3f, 0}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.moved);
        // The two rigs share pose, target and the other weights and differ only in the clamp, so
        // any difference in the result comes from it.
        Posed clamped, free;
        for (Posed* p : {&clamped, &free})
        {
            p->pose.m_LookAtPosition = c.target;
            p->pose.m_LookAtWeight = {p == &clamped ? 0.5f : 0.0f, 0.6f, 0.8f, 1.0f};
            p->Solve();
        }
        const bool same = SameLocals(free.Locals(), *clamped.local);
        EXPECT_EQ(same, !c.moved);
        for (uint32_t i = 0; i < clamped.local->m_Count; ++i)
            ASSERT_TRUE(std::isfinite(clamped.local->m_X.Get()[i].q.w)) << i;
    }
    // Looking turns the head toward the target.
    Posed p;
    // Behind the head and above it, with no clamp, so the target is used as it stands and a change
    // in the local pose has to follow.
    p.pose.m_LookAtPosition = {head.x - 2.0f, head.y + 1.0f, head.z, 0};
    p.pose.m_LookAtWeight = {0.0f, 0.0f, 1.0f, 0.0f};
    const std::vector<xform> untouched = p.Locals();
    p.Solve();
    EXPECT_FALSE(SameLocals(untouched, *p.local));
}
} // namespace HumanIKTests
