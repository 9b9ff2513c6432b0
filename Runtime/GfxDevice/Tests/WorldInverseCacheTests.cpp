#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/WorldInverseCache.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
Matrix4x4f Placed(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetTRS(position, rotation, scale);
    return m;
}

Matrix4x4f ExpectedInverse(const Matrix4x4f& world)
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertAffine(world, inverse))
        inverse.SetIdentity();
    return inverse;
}

void ExpectSameBits(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
{
    EXPECT_EQ(memcmp(actual.GetPtr(), expected.GetPtr(), sizeof(Matrix4x4f)), 0) << what;
}
}

// Each matrix's answer is InvertAffine's to the bit (identity where there is none), and asking for
// it again, right after or after the others, works nothing out anew.
TEST(WorldInverseCache, AnswersTheAffineInverseAndKeepsIt)
{
    struct Case
    {
        const char* what;
        Matrix4x4f world;
    };
    const Case cases[] = {
        {"moved and scaled", Placed(Vector3f(1.5f, -2.0f, 10.0f), Quaternionf::identity(), Vector3f(0.22f, 0.22f, 0.22f))},
        {"turned, uneven scale", Placed(Vector3f(-3.0f, 4.0f, 0.5f), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)), Vector3f(1.0f, 2.0f, 0.5f))},
        {"mirrored", Placed(Vector3f(0.0f, 1.0f, 2.0f), EulerToQuaternion(Vector3f(0.0f, 0.7f, 0.0f)), Vector3f(-1.0f, 1.0f, 1.0f))},
        {"flattened, no inverse", Placed(Vector3f(7.0f, 0.0f, 0.0f), Quaternionf::identity(), Vector3f(1.0f, 0.0f, 1.0f))},
    };
    WorldInverseCache cache;
    for (const Case& c : cases)
    {
        ExpectSameBits(cache.Get(c.world), ExpectedInverse(c.world), c.what);
        ExpectSameBits(cache.Get(c.world), ExpectedInverse(c.world), c.what);
    }
    EXPECT_EQ(cache.GetInversions(), std::size(cases));
    for (const Case& c : cases)
        ExpectSameBits(cache.Get(c.world), ExpectedInverse(c.world), c.what);
    EXPECT_EQ(cache.GetInversions(), std::size(cases)) << "every matrix was still held";
    ExpectSameBits(cache.Get(cases[3].world), Matrix4x4f::identity, "no inverse: identity");
}

// Matrices alike in what picks their set (translation and first element) but turned apart share a
// set: each still gets its own inverse, and all of them stay held.
TEST(WorldInverseCache, MatricesOfOneSetKeepTheirOwnInverses)
{
    std::vector<Matrix4x4f> worlds;
    for (int k = 0; k < int(WorldInverseCache::kWays); ++k)
    {
        Matrix4x4f m = Placed(Vector3f(2.0f, 3.0f, 4.0f), EulerToQuaternion(Vector3f(0.0f, 0.0f, 0.2f * float(k + 1))), Vector3f(1.0f, 1.0f, 1.0f));
        m.Get(0, 0) = 0.5f;
        worlds.push_back(m);
    }
    WorldInverseCache cache;
    for (int round = 0; round < 3; ++round)
        for (size_t k = 0; k < worlds.size(); ++k)
            ExpectSameBits(cache.Get(worlds[k]), ExpectedInverse(worlds[k]), "a matrix of the shared set");
    EXPECT_EQ(cache.GetInversions(), worlds.size());
}

// More matrices than the table holds: the ones refilled over are worked out again when they come
// back, and every answer stays right.
TEST(WorldInverseCache, MoreMatricesThanItHoldsStillAnswerRight)
{
    const int count = int(WorldInverseCache::kSetCount * WorldInverseCache::kWays) * 2;
    std::vector<Matrix4x4f> worlds;
    for (int i = 0; i < count; ++i)
        worlds.push_back(Placed(Vector3f(float(i % 97), float(i / 97), float(i % 13) * 0.5f), Quaternionf::identity(), Vector3f(0.5f, 0.5f, 0.5f)));
    WorldInverseCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (const Matrix4x4f& world : worlds)
        {
            const Matrix4x4f expected = ExpectedInverse(world);
            if (memcmp(cache.Get(world).GetPtr(), expected.GetPtr(), sizeof(Matrix4x4f)) != 0)
            {
                ADD_FAILURE() << "a wrong inverse in pass " << pass;
                return;
            }
        }
    EXPECT_GT(cache.GetInversions(), uint64_t(count)) << "the first ones were refilled over";
    EXPECT_LE(cache.GetInversions(), uint64_t(2 * count));
}

// A frame's objects asked for in the same order frame after frame: two thousand placed on a grid
// are worked out once, in the first frame, and every later frame finds them all held.
TEST(WorldInverseCache, AFrameOfObjectsAskedAgainIsHeldWhole)
{
    constexpr int kObjects = 2000;
    std::vector<Matrix4x4f> worlds;
    for (int i = 0; i < kObjects; ++i)
        worlds.push_back(Placed(Vector3f(float(i % 50) * 0.41f - 10.0f, float(i / 50) * 0.41f - 8.0f, 10.0f),
                                EulerToQuaternion(Vector3f(0.0f, 0.1f * float(i % 7), 0.0f)), Vector3f(0.22f, 0.22f, 0.22f)));
    WorldInverseCache cache;
    for (int frame = 0; frame < 3; ++frame)
        for (const Matrix4x4f& world : worlds)
            cache.Get(world);
    EXPECT_EQ(cache.GetInversions(), uint64_t(kObjects));
}
