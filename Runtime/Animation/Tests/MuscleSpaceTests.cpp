#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Animation/Morvane/Memory.h"
#include "Runtime/Animation/Morvane/MuscleSpace.h"
#include "Runtime/Animation/Tests/Support/RigBuilders.h"

namespace sk = Morvane::skeleton;
using Morvane::math::float4;
using Morvane::memory::ChainedAllocator;

namespace
{
class MuscleSpaceTest : public ::testing::Test
{
protected:
    // A root and one joint (node 1) with one axes record of the given type and limits.
    void Build(int32_t type, float4 min, float4 max)
    {
        m_Skeleton = RigBuilders::MakeSkeleton({-1, 0}, 1, m_Allocator);
        m_Skeleton->m_Node.Get()[1].m_AxesId = 0;
        sk::Axes& axes = m_Skeleton->m_AxesArray.Get()[0];
        axes.m_Type = type;
        axes.m_Limit.m_Min = {min.x, min.y, min.z, min.w};
        axes.m_Limit.m_Max = {max.x, max.y, max.z, max.w};
        m_Pose = sk::CreateSkeletonPose(*m_Skeleton, m_Allocator);
    }
    float4 ToMuscles() { return sk::AxesRotationToMuscles(*m_Skeleton, *m_Pose, 1); }
    void FromMuscles(float4 m) { sk::AxesMusclesToRotation(*m_Skeleton, *m_Pose, m, 1); }
    float4& Rotation() { return m_Pose->m_X.Get()[1].q; }

    ChainedAllocator m_Allocator{4096, kMemAnimation};
    sk::Skeleton* m_Skeleton = nullptr;
    sk::SkeletonPose* m_Pose = nullptr;
};

const float4 kMin{-1.5f, -0.5f, -1.0f, 0};
const float4 kMax{1.5f, 0.5f, 1.0f, 0};
const float4 kNoMin{1, 1, 1, 1};
const float4 kNoMax{-1, -1, -1, -1};
} // namespace

// The suite is named after what it tests.
class MuscleSpace : public MuscleSpaceTest
{
};

TEST_F(MuscleSpace, EveryTypeRoundTrips)
{
    struct Case
    {
        int32_t type;
        float4 muscles;
    };
    const Case cases[] = {
        {0, {0.3f, -0.4f, 0.5f, 0}}, {1, {0.3f, -0.4f, 0.5f, 0}}, {2, {-0.6f, 0.2f, 0.1f, 0}},
        {3, {0.3f, -0.4f, 0.5f, 0}}, {7, {0.2f, 0.2f, -0.2f, 0}}, // other types behave as type 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Identity gives zero muscles and back.
        Build(c.type, kMin, kMax);
        const float4 zero = ToMuscles();
        EXPECT_NEAR(zero.x, 0.0f, 1e-6f);
        EXPECT_NEAR(zero.y, 0.0f, 1e-6f);
        EXPECT_NEAR(zero.z, 0.0f, 1e-6f);
        FromMuscles(float4{0, 0, 0, 0});
        EXPECT_NEAR(Rotation().w, 1.0f, 1e-6f);
        // Muscles to a rotation and back (type 3 with the default limits, where both directions agree).
        if (c.type == 3)
            Build(3, kNoMin, kNoMax);
        FromMuscles(c.muscles);
        const float4 back = ToMuscles();
        EXPECT_NEAR(back.x, c.muscles.x, 1e-4f);
        EXPECT_NEAR(back.y, c.muscles.y, 1e-4f);
        EXPECT_NEAR(back.z, c.muscles.z, 1e-4f);
        const float4& q = Rotation();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    }
}

TEST_F(MuscleSpace, LimitsSignsAndWrapping)
{
    // Limits: an angle of -0.25 on y is muscle -0.5; muscle 1 on x is 1.5 radians.
    EXPECT_EQ(sk::LimitAngleToMuscle(-0.25f, kMin.y, kMax.y), -0.5f);
    EXPECT_EQ(sk::LimitMuscleToAngle(1.0f, kMin.x, kMax.x), 1.5f);
    EXPECT_EQ(sk::LimitMuscleToAngle(-1.0f, kMin.z, kMax.z), -1.0f);
    // Default limits pass angles through both ways; zero limits give 0.
    for (float v : {-2.0f, -0.3f, 0.0f, 0.7f, 3.0f})
    {
        EXPECT_EQ(sk::LimitAngleToMuscle(v, 1, -1), v);
        EXPECT_EQ(sk::LimitMuscleToAngle(v, 1, -1), v);
        EXPECT_EQ(sk::LimitMuscleToAngle(v, 0, 0), 0.0f);
    }
    Build(0, kMin, kMax);
    FromMuscles(float4{1, 0, 0, 0});
    EXPECT_NEAR(Rotation().x, std::sin(0.75f), 1e-5f);

    // A negative sign flips the muscle's direction.
    Build(0, kNoMin, kNoMax);
    FromMuscles(float4{0.4f, 0, 0, 0});
    const float plain = Rotation().x;
    m_Skeleton->m_AxesArray.Get()[0].m_Sgn.x = -1;
    FromMuscles(float4{0.4f, 0, 0, 0});
    EXPECT_NEAR(Rotation().x, -plain, 1e-6f);
    EXPECT_NEAR(ToMuscles().x, 0.4f, 1e-5f);

    // 2 pi + 0.1 wraps to 0.1; a half turn's half angle is clamped, so everything stays finite.
    Build(0, kNoMin, kNoMax);
    FromMuscles(float4{2.0f * 3.14159265f + 0.1f, 0, 0, 0});
    EXPECT_NEAR(ToMuscles().x, 0.1f, 1e-4f);
    FromMuscles(float4{3.14159265f, 0, 0, 0});
    EXPECT_TRUE(std::isfinite(Rotation().x) && std::isfinite(Rotation().w));
    Rotation() = float4{1, 0, 0, 0}; // joint-frame w of 0
    const float4 halfTurn = ToMuscles();
    EXPECT_TRUE(std::isfinite(halfTurn.x));
    EXPECT_NEAR(halfTurn.x, 3.14159265f, 1e-4f);

    // Type 3 with limits (-0.5, 0.5): to muscles divides the angle by 0.5, back uses radians.
    Build(3, float4{-0.5f, -0.5f, -0.5f, 0}, float4{0.5f, 0.5f, 0.5f, 0});
    FromMuscles(float4{0.2f, 0, 0, 0});
    EXPECT_NEAR(Rotation().x, std::sin(0.1f), 1e-6f);
    EXPECT_NEAR(ToMuscles().x, 0.4f, 1e-5f);

    // A node without axes: the tangent-half vector, and muscles as its direction.
    m_Pose->m_X.Get()[0].q = float4{0, 0.5f, 0, 0.5f};
    EXPECT_NEAR(sk::AxesRotationToMuscles(*m_Skeleton, *m_Pose, 0).y, 1.0f, 1e-6f);
    sk::AxesMusclesToRotation(*m_Skeleton, *m_Pose, float4{0, 1, 0, 0}, 0);
    EXPECT_NEAR(m_Pose->m_X.Get()[0].q.y, std::sqrt(0.5f), 1e-6f);
}

TEST_F(MuscleSpace, AlignBoneAxisKeepsTheBonesDirection)
{
    Build(0, kNoMin, kNoMax);
    m_Skeleton->m_AxesArray.Get()[0].m_PostQ = {0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
    const float4 previous{0.2f, 0.1f, -0.3f, 0.927f};
    float4 same = previous;
    const float4 unchanged = sk::AlignBoneAxis(*m_Skeleton, previous, same, 1);
    EXPECT_NEAR(unchanged.x, previous.x, 1e-5f);
    EXPECT_NEAR(unchanged.w, previous.w, 1e-5f);

    float4 rotation{-0.4f, 0.3f, 0.2f, 0.843f};
    sk::AlignBoneAxis(*m_Skeleton, previous, rotation, 1);
    // The x axis of rotation * postQ is now that of previous * postQ.
    auto xAxis = [&](const float4& q) {
        const float4& p = m_Skeleton->m_AxesArray.Get()[0].m_PostQ;
        const float4 r{q.w * p.x + p.w * q.x + q.y * p.z - q.z * p.y, q.w * p.y + p.w * q.y + q.z * p.x - q.x * p.z, q.w * p.z + p.w * q.z + q.x * p.y - q.y * p.x,
                       q.w * p.w - q.x * p.x - q.y * p.y - q.z * p.z};
        const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        const float x = r.x / n, y = r.y / n, z = r.z / n, w = r.w / n;
        return float4{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y), 0};
    };
    const float4 want = xAxis(previous), got = xAxis(rotation);
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
    // No axes: nothing changes.
    float4 root{0.1f, 0.2f, 0.3f, 0.927f};
    EXPECT_EQ(sk::AlignBoneAxis(*m_Skeleton, previous, root, 0).x, 0.1f);
}
