/*
 * Checks how a human pose of muscle values is turned into bone transforms on a test rig. The
 * fixture holds one rig with its local and global poses and a work pose; Retarget writes the local
 * pose, and tests compute the global one from it where they compare global rotations. The tests
 * cover muscles of absent bones, bone and body centres, the retarget itself and twist moved
 * between bones. The last one runs two rigs on job workers and expects the same bytes as a serial
 * run.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Animation/Morvane/Human.h"
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include "Runtime/Animation/Tests/Support/HumanoidRig.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Thread.h"

// One namespace per test file: the test programs build their files as one unit.
namespace HumanRetargetTests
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
struct Fixture
{
    // Members are built in the order of declaration: the rig takes memory from the allocator, and
    // both poses take theirs from the allocator for the finished rig. Keep this order.
    ChainedAllocator allocator{65536, kMemAnimation};
    Rig rig;
    sk::SkeletonPose* local;
    sk::SkeletonPose* global;
    human::HumanPose work;

    explicit Fixture(std::initializer_list<int32_t> missing = {})
        : rig(HumanoidRig::Make(allocator, missing)), local(HumanoidRig::MakePose(rig, allocator)), global(HumanoidRig::MakePose(rig, allocator)) {}

    void Retarget(const human::HumanPose& pose, const human::HumanPose* override = nullptr, const xform& avatar = Morvane::math::XformIdentity())
    {
        human::HumanPoseToSkeleton(*rig.human, pose, override, avatar, work, *local, *global);
    }
    // Bone numbers and node numbers differ, since node 0 is a root of its own, so each access goes
    // through NodeOfBone.
    const xform& Local(int32_t bone) const { return local->m_X.Get()[Rig::NodeOfBone(bone)]; }
};

// Sines keep the body muscles within 0.4 of zero and cosines the fingers within 0.3, while
// different seeds give different poses. Both hands get the same values.
human::HumanPose Muscled(float seed)
{
    human::HumanPose pose;
    for (int i = 0; i < 55; ++i)
        pose.m_DoFArray[i] = 0.4f * std::sin(seed + 0.7f * float(i));
    for (int i = 0; i < 20; ++i)
        pose.m_LeftHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] = 0.3f * std::cos(seed + float(i));
    return pose;
}

void ExpectRotation(const float4& a, const float4& b, float tolerance)
{
    EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, tolerance);
}
} // namespace

TEST(HumanRetarget, MissingBonesHandTheirMusclesOn)
{
    // A missing bone's muscles are added to a neighbour and then zeroed. Without a neck, muscle 12
    // becomes 13 + 10 = 23. Without both chests, muscle 0 gets all of the chest and half of the
    // upper chest, 1 + 4 + 3.5 = 8.5, and the chest's own entry ends at 0. Without the left
    // shoulder, muscle 39 gets 0.15 of muscle 37: 40 + 5.7 = 45.7.
    struct Case
    {
        const char* what;
        std::initializer_list<int32_t> missing;
        std::vector<std::pair<int, float>> expected; // muscle, value with every muscle m at m + 1
    };
    // Muscle m holds m + 1, so each sum shows where it came from.
    const Case cases[] = {
        {"no neck", {human::kNeck}, {{12, 13 + 10}, {13, 14 + 11}, {14, 15 + 12}, {9, 0}, {11, 0}, {0, 1}}},
        {"no chests", {human::kChest, human::kUpperChest}, {{0, 1 + 4 + 0.5f * 7}, {2, 3 + 6 + 0.5f * 9}, {3, 0}, {5, 0}, {6, 0}, {8, 0}}},
        {"no upper chest", {human::kUpperChest}, {{3, 4 + 0.5f * 7}, {6, 0}, {0, 1}}},
        {"no left shoulder", {human::kLeftShoulder}, {{39, 40 + 0.15f * 38}, {40, 41 + 0.28125f * 39}, {37, 0}, {38, 0}, {41, 42}, {46, 47}}},
        {"no right shoulder", {human::kRightShoulder}, {{48, 49 + 0.15f * 47}, {49, 50 + 0.28125f * 48}, {46, 0}, {47, 0}, {37, 38}}},
        {"complete", {}, {{9, 10}, {37, 38}, {6, 7}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChainedAllocator allocator{65536, kMemAnimation};
        const Rig rig = HumanoidRig::Make(allocator, c.missing);
        human::HumanPose pose;
        for (int i = 0; i < 55; ++i)
            pose.m_DoFArray[i] = float(i + 1);
        human::HumanFixMissingBones(*rig.human, pose);
        // Entries expected to be unchanged, such as the other shoulder's muscles, show that
        // nothing spreads further than it should.
        for (const auto& [muscle, value] : c.expected)
            EXPECT_FLOAT_EQ(pose.m_DoFArray[muscle], value) << muscle;
    }
}

TEST(HumanRetarget, BoneCentresAndBodyFrame)
{
    Fixture f;
    xform* g = f.global->m_X.Get();
    // The body centre is the mean of the bone centres weighted by mass. A forearm is 1.5 of 82.5,
    // so the 0.14 by which the two forearm centres fail to cancel moves the body by only about
    // 0.0025 in x.
    sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *f.rig.tPose, *f.global);
    // The T-pose faces +z: the body frame is the identity, its centre between the hips and chest.
    const xform body = human::HumanComputeBodyX(*f.rig.human, *f.global);
    ExpectRotation(body.q, float4{0, 0, 0, 1}, 1e-6f);
    // Symmetric but for the left forearm, centred between the upper arm (x -0.15) and the hand
    // (-0.68), the right one between the forearm (0.43) and the hand (0.68).
    EXPECT_NEAR(body.t.x, 1.5f / 82.5f * (0.555f - 0.415f), 1e-6f);
    EXPECT_GT(body.t.y, 0.8f);
    EXPECT_LT(body.t.y, 1.3f);

    // The forearm layout of the two sides: the left centre comes from the upper arm.
    g[Rig::NodeOfBone(human::kLeftUpperArm)].t = {0, 0, 0, 0};
    // Overwrites global positions directly, without recomputing the pose, so that the centres come
    // from round numbers.
    g[Rig::NodeOfBone(human::kLeftLowerArm)].t = {0.3f, 0, 0, 0};
    g[Rig::NodeOfBone(human::kLeftHand)].t = {1, 0, 0, 0};
    g[Rig::NodeOfBone(human::kRightUpperArm)].t = {0, 0, 0, 0};
    g[Rig::NodeOfBone(human::kRightLowerArm)].t = {0.3f, 0, 0, 0};
    g[Rig::NodeOfBone(human::kRightHand)].t = {1, 0, 0, 0};
    // Left is halfway between upper arm and hand, (0 + 1) / 2; right is halfway between forearm
    // and hand, (0.3 + 1) / 2. The hand's centre is its own position.
    EXPECT_FLOAT_EQ(human::HumanBoneCentre(*f.rig.human, *f.global, human::kLeftLowerArm).x, 0.5f);
    EXPECT_FLOAT_EQ(human::HumanBoneCentre(*f.rig.human, *f.global, human::kRightLowerArm).x, 0.65f);
    EXPECT_FLOAT_EQ(human::HumanBoneCentre(*f.rig.human, *f.global, human::kLeftHand).x, 1.0f);

    // A body turned a quarter about y, relative to the root rotation.
    sk::SkeletonPose* turned = HumanoidRig::MakePose(f.rig, f.allocator);
    sk::SkeletonPoseCopy(*f.rig.tPose, *turned);
    // Sine and cosine of 45 degrees, the half angle that a quaternion holds for a quarter turn.
    const float h = std::sqrt(0.5f);
    turned->m_X.Get()[0].q = {0, h, 0, h};
    sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *turned, *f.global);
    ExpectRotation(human::HumanBodyOrientation(*f.rig.human, *f.global), float4{0, h, 0, h}, 1e-5f);
    // With the same turn stored as the rig's root rotation, the orientation measured against it is
    // identity. This alters the fixture's rig, so it comes last.
    f.rig.human->m_RootX.q = {0, h, 0, h};
    ExpectRotation(human::HumanBodyOrientation(*f.rig.human, *f.global), float4{0, 0, 0, 1}, 1e-5f);
}

TEST(HumanRetarget, WeightlessBodyStaysAtTheHips)
{
    Fixture f;
    // With a total mass of zero, a weighted mean would divide by zero, so the centre has to come
    // from the hips instead. The comparisons below are exact because the position is taken over,
    // not calculated.
    for (float& m : f.rig.human->m_HumanBoneMass)
        m = 0.0f;
    sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *f.rig.tPose, *f.global);
    const xform body = human::HumanComputeBodyX(*f.rig.human, *f.global);
    const float3 hips = f.global->m_X.Get()[Rig::NodeOfBone(human::kHips)].t;
    EXPECT_EQ(body.t.x, hips.x);
    EXPECT_EQ(body.t.y, hips.y);
    EXPECT_EQ(body.t.z, hips.z);
    EXPECT_TRUE(std::isfinite(body.q.w));
}

TEST(HumanRetarget, PoseToSkeleton)
{
    // The default pose: node 0 the identity, the bones at the T-pose, the hips in the body frame.
    {
        Fixture f;
        f.Retarget(human::HumanPose());
        const xform& root = f.local->m_X.Get()[0];
        // Node 0 receives the root frame of the work pose byte for byte.
        EXPECT_EQ(std::memcmp(&root, &f.work.m_RootX, sizeof(root)), 0);
        EXPECT_NEAR(root.q.w, 1.0f, 1e-6f);
        EXPECT_NEAR(root.t.y, 0.0f, 1e-6f);
        // Starts after the hips, which carry the body frame and are checked by position below.
        for (int32_t bone = 1; bone < human::kHumanBoneCount; ++bone)
            ExpectRotation(f.Local(bone).q, float4{0, 0, 0, 1}, 1e-5f);
        sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *f.rig.tPose, *f.global);
        const xform body = human::HumanComputeBodyX(*f.rig.human, *f.global);
        // The hips stand at height 1 in the T-pose and are placed relative to the body centre, so
        // their local height is the difference of the two.
        EXPECT_NEAR(f.Local(human::kHips).t.y, 1.0f - body.t.y, 1e-5f);
    }
    // Muscles become the bones' rotations, and read back through the muscle space.
    {
        Fixture f;
        const human::HumanPose pose = Muscled(0.3f);
        f.Retarget(pose);
        const int32_t bones[] = {human::kSpine, human::kLeftUpperLeg, human::kRightLowerArm, human::kHead};
        for (int32_t bone : bones)
        {
            SCOPED_TRACE(bone);
            // The way back: the local rotation is turned into muscle values again, and these must
            // match what went in.
            const float4 m = sk::AxesRotationToMuscles(*f.rig.skeleton, *f.local, Rig::NodeOfBone(bone));
            // A negative entry means that no muscle drives that axis, so the value read back there
            // has to be 0.
            const int32_t* muscle = human::HumanBoneTable(bone).m_Muscle;
            EXPECT_NEAR(m.x, muscle[0] < 0 ? 0.0f : pose.m_DoFArray[muscle[0]], 1e-4f);
            EXPECT_NEAR(m.z, muscle[2] < 0 ? 0.0f : pose.m_DoFArray[muscle[2]], 1e-4f);
        }
        // Fingers through the hands.
        const float4 thumb = sk::AxesRotationToMuscles(*f.rig.skeleton, *f.local, Rig::NodeOfPhalange(0, 0, 0));
        // The first finger value of the hand turns the thumb about z and the second about y.
        EXPECT_NEAR(thumb.z, pose.m_LeftHandPose.m_DoFArray[0], 1e-4f);
        EXPECT_NEAR(thumb.y, pose.m_LeftHandPose.m_DoFArray[1], 1e-4f);
    }
    // Translations apply only with m_HasTDoF.
    for (bool hasTDoF : {false, true})
    {
        SCOPED_TRACE(hasTDoF);
        Fixture f;
        // Set before the retarget, which reads it. With the flag off, the neck stays at its own
        // 0.15; with it on, the 0.05 along the bone axis shows up in local y as 0.2.
        f.rig.human->m_HasTDoF = hasTDoF;
        human::HumanPose pose;
        pose.m_TDoFArray[3] = {0.05f, 0, 0, 0}; // the neck, along its parent's bone axis
        f.Retarget(pose);
        const float3 t = f.Local(human::kNeck).t;
        EXPECT_NEAR(t.y, hasTDoF ? 0.15f + 0.05f : 0.15f, 1e-5f);
    }
}

TEST(HumanRetarget, TwistTransfer)
{
    Fixture f;
    human::HumanPose pose = Muscled(1.1f);
    pose.m_DoFArray[43] = 0.6f; // left forearm twist
    f.Retarget(pose);
    // The twist transfer takes both poses, so the global one has to match the local one before the
    // call.
    sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *f.local, *f.global);
    const int32_t forearm = Rig::NodeOfBone(human::kLeftLowerArm);
    const int32_t hand = Rig::NodeOfBone(human::kLeftHand);
    const float4 forearmBefore = f.local->m_X.Get()[forearm].q;
    const float4 handBefore = f.local->m_X.Get()[hand].q;
    const float4 handGlobal = f.global->m_X.Get()[hand].q;

    // The last argument is the share of twist that the forearm keeps. At 1 nothing moves, so both
    // poses are still good for the next call.
    human::HumanTransferTwist(*f.rig.human, *f.local, *f.global, human::kLeftLowerArm, human::kLeftHand, 1.0f);
    ExpectRotation(f.local->m_X.Get()[forearm].q, forearmBefore, 1e-5f);
    ExpectRotation(f.local->m_X.Get()[hand].q, handBefore, 1e-5f);

    // At 0 the forearm gives all its twist to the hand: its x muscle reads 0, and the hand turns
    // locally to make up for it.
    human::HumanTransferTwist(*f.rig.human, *f.local, *f.global, human::kLeftLowerArm, human::kLeftHand, 0.0f);
    const float4 m = sk::AxesRotationToMuscles(*f.rig.skeleton, *f.local, forearm);
    EXPECT_NEAR(m.x, 0.0f, 1e-4f);
    // The transfer changed local rotations, so the global pose is computed afresh before the hand
    // is compared with its earlier orientation.
    sk::SkeletonPoseComputeGlobal(*f.rig.skeleton, *f.local, *f.global);
    ExpectRotation(f.global->m_X.Get()[hand].q, handGlobal, 1e-4f);

    // The whole distribution keeps every end bone's global orientation.
    Fixture g;
    g.Retarget(Muscled(2.0f));
    sk::SkeletonPoseComputeGlobal(*g.rig.skeleton, *g.local, *g.global);
    const int32_t ends[] = {human::kLeftHand, human::kRightHand, human::kLeftFoot, human::kRightFoot};
    float4 before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = g.global->m_X.Get()[Rig::NodeOfBone(ends[i])].q;
    human::HumanDistributeTwist(*g.rig.human, *g.local, *g.global);
    sk::SkeletonPoseComputeGlobal(*g.rig.skeleton, *g.local, *g.global);
    for (int i = 0; i < 4; ++i)
        ExpectRotation(g.global->m_X.Get()[Rig::NodeOfBone(ends[i])].q, before[i], 1e-4f);
}

namespace
{
// The job system on two workers for one test, as the engine starts it.
struct TwoJobWorkers
{
    // The processor count has to be overridden before the job system starts, as that is when it
    // sizes itself: three processors give the main thread and two workers.
    TwoJobWorkers()
    {
        SetCurrentThreadAsMainThread();
        SetProcessorCountOverride(3);
        InitializeJobSystem();
    }
    ~TwoJobWorkers()
    {
        // Workers stop before the system they take jobs from is torn down.
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
    }
};

// Shared by both jobs, but each index reads its own pose and writes its own fixture, so the two
// never write to the same rig.
struct RetargetJobs
{
    Fixture* rigs[2];
    const human::HumanPose* poses[2];
    static void Run(void* data, unsigned index)
    {
        RetargetJobs* jobs = static_cast<RetargetJobs*>(data);
        Fixture* f = jobs->rigs[index];
        // Repeating lengthens the time in which the jobs can overlap. Each round starts again from
        // the pose, so the result after 20 rounds must equal that of a single one.
        for (int i = 0; i < 20; ++i)
        {
            f->Retarget(*jobs->poses[index]);
            human::HumanDistributeTwist(*f->rig.human, *f->local, *f->global);
        }
    }
};
} // namespace

// Two rigs retargeted by two jobs at once give the poses they give one after the other: the maths
// keeps no state of its own.
TEST(HumanRetarget, TwoRigsOnTwoJobWorkers)
{
    // The second rig lacks a bone, so the jobs take different paths and a mix-up between the rigs
    // would show.
    Fixture a, b({human::kUpperChest});
    const human::HumanPose poseA = Muscled(0.5f), poseB = Muscled(2.5f);
    a.Retarget(poseA);
    b.Retarget(poseB);
    human::HumanDistributeTwist(*a.rig.human, *a.local, *a.global);
    human::HumanDistributeTwist(*b.rig.human, *b.local, *b.global);
    const std::vector<xform> expectedA(a.local->m_X.Get(), a.local->m_X.Get() + a.local->m_Count);
    const std::vector<xform> expectedB(b.local->m_X.Get(), b.local->m_X.Get() + b.local->m_Count);

    // Fresh rigs, so the jobs cannot pass by finding the serial results already in place.
    Fixture c, d({human::kUpperChest});
    {
        // Declared first in the block and therefore destroyed last, after the jobs have been
        // waited for.
        const TwoJobWorkers workers;
        RetargetJobs jobs{{&c, &d}, {&poseA, &poseB}};
        JobFence fence;
        ScheduleJobForEach(fence, &RetargetJobs::Run, &jobs, 2, nullptr, kScheduleJobsImmediately);
        // The jobs point at data on this stack frame, so they have to finish before the block
        // ends.
        SyncFence(fence);
    }
    // Compared byte for byte, with no tolerance: the same operations on the same input must give
    // identical floats on whichever thread they run.
    EXPECT_EQ(std::memcmp(expectedA.data(), c.local->m_X.Get(), expectedA.size() * sizeof(xform)), 0);
    EXPECT_EQ(std::memcmp(expectedB.data(), d.local->m_X.Get(), expectedB.size() * sizeof(xform)), 0);
}
} // namespace HumanRetargetTests
