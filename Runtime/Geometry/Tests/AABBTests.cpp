/*
 * Checks box conversions, closest points, containment and transforms, then the frustum, sphere,
 * pyramid and triangle helpers, against values worked out by hand. Inputs are chosen so that
 * results are exact in binary floats where EXPECT_EQ is used; where rotation, inversion or
 * division rounds, Near compares with an epsilon instead. Several tests also compare two routines
 * that must agree, such as the fast and the corner-based box transform. Each test builds its own
 * data and shares only kUnitBox, so they can run in any order.
 */
#include <gtest/gtest.h>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Tests/UnitBox.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float epsilon = 1e-5f)
{
    if (CompareApproximately(a, b, epsilon))
        return ::testing::AssertionSuccess();
    // Prints both vectors, because a failed EXPECT_TRUE would otherwise only report that the value
    // was false.
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}
}

TEST(AABB, CornersAndConversions)
{
    // Centre and extent are equal, so the box runs from the origin to (2, 4, 6). The corner index
    // then works as bits: 1 selects the maximum x, 2 the maximum y, 4 the maximum z, and 7 all
    // three.
    const AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f v[8];
    box.GetVertices(v);
    EXPECT_EQ(v[0], Vector3f(0, 0, 0));
    EXPECT_EQ(v[1], Vector3f(2, 0, 0));
    EXPECT_EQ(v[2], Vector3f(0, 4, 0));
    EXPECT_EQ(v[4], Vector3f(0, 0, 6));
    EXPECT_EQ(v[7], Vector3f(2, 4, 6));

    const MinMaxAABB minMax(box);
    EXPECT_EQ(minMax.max, Vector3f(2, 4, 6));
    EXPECT_EQ(AABB(minMax).m_Extent, box.m_Extent);

    // A default MinMaxAABB is empty, not a box at the origin. One point makes it valid, so a box
    // of zero size counts as valid.
    MinMaxAABB empty;
    EXPECT_FALSE(empty.IsValid());
    empty.Encapsulate(Vector3f(1, 1, 1));
    EXPECT_TRUE(empty.IsValid());
}

TEST(AABB, ClosestPointAndDistance)
{
    struct Case
    {
        Vector3f point, closest;
        float sqrDistance;
    };
    // The squared distance sums the excess on each axis: (-2, 3, 0.5) lies 1 beyond in x and 2
    // beyond in y, giving 1 + 4 = 5. A point inside is its own closest point at distance 0.
    const Case cases[] = {
        {Vector3f(0.5f, -0.25f, 1), Vector3f(0.5f, -0.25f, 1), 0},
        {Vector3f(3, 0, 0), Vector3f(1, 0, 0), 4},
        {Vector3f(-2, 3, 0.5f), Vector3f(-1, 1, 0.5f), 5},
        {Vector3f(2, 2, -2), Vector3f(1, 1, -1), 3},
    };
    for (const Case& c : cases)
    {
        Vector3f closest;
        float sqrDistance;
        CalculateClosestPoint(c.point, kUnitBox, closest, sqrDistance);
        EXPECT_EQ(closest, c.closest);
        EXPECT_EQ(sqrDistance, c.sqrDistance);
        EXPECT_EQ(CalculateSqrDistance(c.point, kUnitBox), c.sqrDistance);
    }
}

TEST(AABB, Containment)
{
    EXPECT_TRUE(IsContainedInAABB(kUnitBox, kUnitBox));
    // Containment includes the boundary: this box spans x from 0 to 1 and shares a face with the
    // outer box. With extent 0.6 it reaches 1.1 and is no longer contained.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.5f, 0, 0), Vector3f(0.6f, 1, 1)), kUnitBox));
    EXPECT_FALSE(IsContainedInAABB(kUnitBox, AABB(Vector3f::zero, Vector3f(1, 1, 0.5f))));
}

TEST(AABB, Transforms)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(1, 2, 3));
    // Angles are in radians. A quarter turn about z takes x to y and y to -x, so extents (1, 2, 3)
    // become (2, 1, 3), and centre (1, 0, 0) becomes (0, 1, 0) before the translation adds 5 in z.
    const Quaternionf quarterZ = EulerToQuaternion(Vector3f(0, 0, kHalfPI));
    Matrix4x4f m;
    m.SetTR(Vector3f(0, 0, 5), quarterZ);
    AABB out;
    TransformAABB(box, m, out);
    EXPECT_TRUE(Near(out.m_Extent, Vector3f(2, 1, 3)));
    EXPECT_TRUE(Near(out.m_Center, Vector3f(0, 1, 5)));

    AABB fromQuaternion;
    TransformAABB(box, Vector3f(0, 0, 5), quarterZ, fromQuaternion);
    EXPECT_TRUE(Near(fromQuaternion.m_Center, out.m_Center));
    EXPECT_TRUE(Near(fromQuaternion.m_Extent, out.m_Extent));

    AABB back;
    // The round trip gives the first box back only because a quarter turn maps axes onto axes. At
    // a slanted angle each transform would enlarge the box to stay axis-aligned.
    InverseTransformAABB(out, Vector3f(0, 0, 5), quarterZ, back);
    EXPECT_TRUE(Near(back.m_Center, box.m_Center));
    EXPECT_TRUE(Near(back.m_Extent, box.m_Extent));

    // The corner method agrees with the extent method for affine matrices.
    m.SetTRS(Vector3f(3, -1, 2), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.6f)), Vector3f(2, 0.5f, -1));
    // The scale has a negative z, so this also checks that mirroring does not produce negative
    // extents.
    AABB slow;
    TransformAABB(box, m, out);
    TransformAABBSlow(box, m, slow);
    EXPECT_TRUE(Near(slow.m_Center, out.m_Center, 1e-4f));
    EXPECT_TRUE(Near(slow.m_Extent, out.m_Extent, 1e-4f));

    MinMaxAABB minMaxOut;
    TransformMinMaxAABB(MinMaxAABB(box), m, minMaxOut);
    EXPECT_TRUE(Near(minMaxOut.min, slow.GetMin(), 1e-4f));
    EXPECT_TRUE(Near(minMaxOut.max, slow.GetMax(), 1e-4f));
}

TEST(BoundingUtils, FrustumCorners)
{
    Vector3f corners[8];
    // With the identity matrix the corners are those of the clip cube. The order matters to
    // callers: four near corners going round, then the far ones in the same order, so i and i + 4
    // lie on one side edge.
    CalculateFrustumCorners(Matrix4x4f::identity, corners);
    const Vector3f expected[8] = {
        Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
        Vector3f(-1, -1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1), Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(corners[i], expected[i]) << i;

    Vector3f same[8];
    InterpolateFrustumCorners(corners, same, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(same[i], corners[i]);
    // Fractions run from near to far along each side edge: 0.5 gives z = -1 + 0.5 · 2 = 0, and
    // 0.75 gives 0.5.
    InterpolateFrustumCorners(corners, same, 0.5f, 0.75f);
    EXPECT_EQ(same[0], Vector3f(-1, -1, 0));
    EXPECT_EQ(same[6], Vector3f(1, 1, 0.5f));

    // w = m33 + sz·m32 is 0 for the far corners of this matrix.
    Matrix4x4f degenerate = Matrix4x4f::identity;
    degenerate.Get(3, 2) = -1.0f;
    CalculateFrustumCorners(degenerate, corners);
    // A zero w yields the zero vector instead of infinities. The near corners have w = 1 + 1 = 2,
    // which halves them to -0.5.
    EXPECT_EQ(corners[5], Vector3f::zero);
    EXPECT_TRUE(Near(corners[0], Vector3f(-0.5f, -0.5f, -0.5f)));
}

TEST(BoundingUtils, FrustumBoundingSphereContainsTheFrustum)
{
    Matrix4x4f projection, clipToWorld;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 50.0f);
    Matrix4x4f::Invert(projection, clipToWorld);
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);
    // The whole frustum, a very thin slice at the near plane and a slice further in: the sphere
    // must stay finite and enclosing for each.
    for (const auto& fractions : {std::pair<float, float>(0.0f, 1.0f), std::pair<float, float>(0.0f, 0.01f), std::pair<float, float>(0.2f, 0.3f)})
    {
        Vector3f cascade[8], center;
        InterpolateFrustumCorners(corners, cascade, fractions.first, fractions.second);
        float radius;
        CalculateFrustumBoundingSphere(cascade, center, radius);
        ASSERT_TRUE(IsFinite(center) && IsFinite(radius));
        for (const Vector3f& c : cascade)
            EXPECT_LE(Magnitude(c - center), radius * 1.0001f + 1e-4f);
    }
}

TEST(BoundingUtils, Circumsphere)
{
    // Alternate corners of a cube, all at distance √3 from the origin.
    const Vector3f tetrahedron[4] = {Vector3f(1, 1, 1), Vector3f(1, -1, -1), Vector3f(-1, 1, -1), Vector3f(-1, -1, 1)};
    Vector3f center;
    float radius;
    CalculateCircumsphere(tetrahedron, center, radius);
    EXPECT_TRUE(Near(center, Vector3f::zero));
    EXPECT_NEAR(radius, Sqrt(3.0f), 1e-5f);

    // All four points lie 2 away from (3, 0, 0), so a centre off the origin is covered too.
    const Vector3f shifted[4] = {Vector3f(5, 0, 0), Vector3f(3, 2, 0), Vector3f(3, 0, 2), Vector3f(1, 0, 0)};
    CalculateCircumsphere(shifted, center, radius);
    EXPECT_TRUE(Near(center, Vector3f(3, 0, 0)));
    EXPECT_NEAR(radius, 2.0f, 1e-5f);

    // Coplanar points have no circumsphere: the fallback still encloses them.
    const Vector3f coplanar[4] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 2, 0), Vector3f(4, 2, 0)};
    CalculateCircumsphere(coplanar, center, radius);
    ASSERT_TRUE(IsFinite(center) && IsFinite(radius));
    EXPECT_TRUE(Near(center, Vector3f(2, 1, 0)));
    for (const Vector3f& p : coplanar)
        EXPECT_LE(Magnitude(p - center), radius + 1e-5f);
}

TEST(BoundingUtils, PyramidAndTriangle)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 0, 0));
    Vector3f points[5];
    // The base lies at distance 2 with half size 2 / 4 = 0.5, and the matrix shifts everything by
    // 1 in x. Point 0 is the apex; the base corners follow in order round the quad.
    CalculatePyramidPoints(m, points, 2.0f, 4.0f);
    EXPECT_EQ(points[0], Vector3f(1, 0, 0));
    EXPECT_EQ(points[1], Vector3f(0.5f, -0.5f, 2));
    EXPECT_EQ(points[2], Vector3f(1.5f, -0.5f, 2));
    EXPECT_EQ(points[3], Vector3f(1.5f, 0.5f, 2));
    EXPECT_EQ(points[4], Vector3f(0.5f, 0.5f, 2));

    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)), 0.5f);
    // Collinear points span no area, and the result is exactly 0.
    EXPECT_EQ(TriangleArea(Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(2, 2, 2)), 0.0f);
}
