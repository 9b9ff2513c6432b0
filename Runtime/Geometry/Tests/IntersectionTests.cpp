/*
 * Checks the overlap, culling, ray and clipping routines with small cases whose answers can be
 * worked out by hand. Many cases come in pairs just on either side of a boundary, which fixes
 * whether touching counts as a hit. Where several routines answer the same question, such as the
 * plain and packed plane tests or the single and four-lane sphere tests, the same cases run
 * through each of them. Frustums come from a projection matrix through the camera and bounding
 * helpers, so those tests depend on their plane and corner conventions too.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/TransformedBoxSphereTest.h"
#include "Runtime/Geometry/Tests/UnitBox.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

TEST(Intersection, BoxBox)
{
    // Two expected answers per box, because the strict and inclusive tests differ exactly when the
    // boxes only touch.
    struct Case
    {
        AABB other;
        bool strict, inclusive;
    };
    // In the first case the centres are 2 apart and the extents add up to 2, so the boxes share a
    // face: no strict hit, but an inclusive one. The last box has no size, yet lies inside and
    // hits both ways.
    const Case cases[] = {
        {AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), false, true},
        {AABB(Vector3f(1.5f, 1.5f, 0), Vector3f(1, 1, 1)), true, true},
        {AABB(Vector3f(0, 0, 2.01f), Vector3f(1, 1, 1)), false, false},
        {AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBAABB(kUnitBox, c.other), c.strict);
        EXPECT_EQ(IntersectAABBAABBInclusive(kUnitBox, c.other), c.inclusive);
        // The min/max version follows the inclusive rule.
        EXPECT_EQ(IntersectMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(c.other)), c.inclusive);
    }

    // The overlap takes the larger minimum and the smaller maximum on each axis: y runs from
    // max(-1, -3) = -1 to min(1, 0) = 0. The starting 9s show that a hit overwrites both ends.
    MinMaxAABB overlap(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(Vector3f(0, -3, 0.5f), Vector3f(4, 0, 4)), overlap));
    EXPECT_EQ(overlap.min, Vector3f(0, -1, 0.5f));
    EXPECT_EQ(overlap.max, Vector3f(1, 0, 1));
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(Vector3f(2, 2, 2), Vector3f(3, 3, 3)), overlap));
    // After a miss the box still holds the previous overlap, so callers must look at the return
    // value before using it.
    EXPECT_EQ(overlap.min, Vector3f(0, -1, 0.5f));
}

TEST(Intersection, BoxSphere)
{
    // The sphere's centre is 1 from the face. The comparison is strict, so radius 1 only touches
    // and misses, while 1.001 hits.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2, 0, 0), 1.0f)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2, 0, 0), 1.001f)));
    // Nearest to an edge, the squared distance is 1 + 1 = 2, and 1.4² = 1.96 falls short although
    // 1.4 exceeds the distance on each single axis.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(2, 2, 0), 1.4f)));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(0, 0, 0), 0.1f)));
}

TEST(Intersection, TransformedBoxSphere)
{
    // The box spans x from 0 to 2 in its own space, off centre, so a transform that ignored the
    // centre would fail.
    const AABB local(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f m;
    m.SetTranslate(Vector3f(10, 0, 0));
    for (const Vector3f& c : {Vector3f(13.5f, 0, 0), Vector3f(12.9f, 0, 0), Vector3f(11, 2.5f, 0)})
    {
        const Sphere world(c, 1.0f);
        // A pure translation can be checked by moving the sphere back instead: the box covers x
        // from 10 to 12, so 13.5 misses with radius 1 and 12.9 hits.
        EXPECT_EQ(IntersectTransformedAABBSphere(local, m, 0, world), IntersectAABBSphere(local, Sphere(c - Vector3f(10, 0, 0), 1.0f)));
    }

    // Uniform scale 2 about the origin: the local box spans x in [0, 4] in world space.
    m.SetScale(Vector3f(2, 2, 2));
    // The radius is in world units: 4.9 is 0.9 from the face at 4 and hits with radius 1, while
    // 5.1 is 1.1 away and misses.
    EXPECT_TRUE(IntersectTransformedAABBSphere(local, m, 1, Sphere(Vector3f(4.9f, 0, 0), 1.0f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(local, m, 1, Sphere(Vector3f(5.1f, 0, 0), 1.0f)));

    // Non-uniform scale (1, 3, 1), rotated: world extents along the rotated axes.
    m.SetTRS(Vector3f::zero, EulerToQuaternion(Vector3f(0, 0, kHalfPI)), Vector3f(1, 3, 1));
    // The flag passed below must match the matrix, so this stops the test if the classification
    // ever changes.
    ASSERT_EQ(m.ClassifyScale(0.00001f), 2);
    // The box's local y (length 3) now runs along world −x: it covers x in [−3, 3].
    EXPECT_TRUE(IntersectTransformedAABBSphere(local, m, 2, Sphere(Vector3f(-3.5f, 1, 0), 1.0f)));
    // The rotated centre is (0, 1, 0), so the sphere is level with it in y and only x decides: 1.5
    // beyond the face at -3 is more than the radius, where 0.5 was not.
    EXPECT_FALSE(IntersectTransformedAABBSphere(local, m, 2, Sphere(Vector3f(-4.5f, 1, 0), 1.0f)));

    // A skewed frame takes the dual-axis path.
    Matrix4x4f skew = Matrix4x4f::identity;
    // This shear adds y to x and leaves y and z alone. The faces at z = 1 and y = 1 therefore stay
    // in place, and the distances below can be read off directly: 0.5 against 0.6, 1 against 0.9
    // and 1.5 against 1.
    skew.Get(0, 1) = 1.0f;
    EXPECT_TRUE(IntersectTransformedAABBSphere(kUnitBox, skew, 2, Sphere(Vector3f(0, 0, 1.5f), 0.6f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, skew, 2, Sphere(Vector3f(0, 0, 2.0f), 0.9f)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(kUnitBox, skew, 2, Sphere(Vector3f(0, 2.5f, 0), 1.0f)));
}

// One box made ready once answers every sphere of its frame, hits and misses in turn, as a fresh
// test of each would: nothing of one sphere carries over to the next.
TEST(Intersection, TransformedBoxSphereReusedAcrossSpheres)
{
    const AABB local(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f uniform;
    uniform.SetScale(Vector3f(2, 2, 2));
    Matrix4x4f stretched;
    stretched.SetTRS(Vector3f(0, 0, 5), EulerToQuaternion(Vector3f(0, 0, kHalfPI)), Vector3f(1, 3, 1));
    Matrix4x4f skew = Matrix4x4f::identity;
    skew.Get(0, 1) = 1.0f;
    struct Case
    {
        Sphere sphere;
        bool hit;
    };
    struct Frame
    {
        // Held by reference, so the box must outlive the frames; here that is the local above and
        // the shared kUnitBox.
        const AABB& box;
        Matrix4x4f m;
        int scaleFlags;
        std::vector<Case> cases;
    };
    // Each frame has a hit after a miss, so a stale result from the previous sphere would be
    // noticed. For example, the stretched box is centred at z = 5 with half size 1: a sphere at
    // 6.5 is 0.5 from the face and misses with radius 0.4.
    const Frame frames[] = {
        {local, Matrix4x4f::identity, 0, {{Sphere(Vector3f(2.9f, 0, 0), 1.0f), true}, {Sphere(Vector3f(3.1f, 0, 0), 1.0f), false}, {Sphere(Vector3f(1, 1.5f, 0), 0.6f), true}}},
        {local, uniform, 1, {{Sphere(Vector3f(4.9f, 0, 0), 1.0f), true}, {Sphere(Vector3f(5.1f, 0, 0), 1.0f), false}, {Sphere(Vector3f(2, 0, 0), 0.1f), true}, {Sphere(Vector3f(2, 3.1f, 0), 1.0f), false}}},
        {local, stretched, 2, {{Sphere(Vector3f(-3.5f, 1, 5), 1.0f), true}, {Sphere(Vector3f(-4.5f, 1, 5), 1.0f), false}, {Sphere(Vector3f(0, 1, 5), 0.1f), true}, {Sphere(Vector3f(0, 1, 6.5f), 0.4f), false}}},
        {kUnitBox, skew, 2, {{Sphere(Vector3f(0, 0, 1.5f), 0.6f), true}, {Sphere(Vector3f(0, 0, 2.0f), 0.9f), false}, {Sphere(Vector3f(0, 0, 0), 0.1f), true}, {Sphere(Vector3f(0, 2.5f, 0), 1.0f), false}}},
    };
    for (const Frame& frame : frames)
    {
        // Keeps the flags written in the table in step with the matrices; otherwise the two
        // constructors below could take different paths.
        ASSERT_EQ(frame.m.ClassifyScale(1e-5f), frame.scaleFlags);
        const TransformedBoxSphereTest prepared(frame.box, frame.m, frame.scaleFlags);
        // Classifying the scale itself, the test takes the same path.
        const TransformedBoxSphereTest classified(frame.box, frame.m);
        // Three ways to the same answer: the prepared test with given flags, the one that
        // classifies for itself, and the one-shot function.
        for (const Case& c : frame.cases)
        {
            EXPECT_EQ(prepared.Intersects(c.sphere), c.hit) << "flags " << frame.scaleFlags << " centre " << c.sphere.center.x << ", " << c.sphere.center.y << ", " << c.sphere.center.z;
            EXPECT_EQ(classified.Intersects(c.sphere), c.hit) << "flags " << frame.scaleFlags;
            EXPECT_EQ(IntersectTransformedAABBSphere(frame.box, frame.m, frame.scaleFlags, c.sphere), c.hit);
        }
        // The same spheres four at a time, each in every lane in turn: a lane answers for its own
        // sphere alone.
        for (size_t shift = 0; shift < 4; ++shift)
        {
            TransformedBoxSphereTest::Lanes x, y, z, r;
            for (size_t lane = 0; lane < 4; ++lane)
            {
                // The index wraps, so the frame with three cases fills the fourth lane by
                // repeating one: shift 0 gives 0, 1, 2, 0 and shift 1 gives 1, 2, 0, 1.
                const Sphere& sphere = frame.cases[(lane + shift) % frame.cases.size()].sphere;
                x[lane] = sphere.center.x;
                y[lane] = sphere.center.y;
                z[lane] = sphere.center.z;
                r[lane] = sphere.radius;
            }
            const TransformedBoxSphereTest::LaneMask hits = prepared.IntersectsFour(x, y, z, r);
            // A hit lane has all bits set, which reads as -1 and not 1; a miss is 0.
            for (size_t lane = 0; lane < 4; ++lane)
                EXPECT_EQ(hits[lane], frame.cases[(lane + shift) % frame.cases.size()].hit ? -1 : 0) << "flags " << frame.scaleFlags << " lane " << lane;
        }
    }
}

TEST(Intersection, BoxPlanes)
{
    Matrix4x4f projection;
    // The camera looks down -z, so the visible range is z from -1 to -100 and x and y from -10 to
    // 10.
    projection.SetOrtho(-10, 10, -10, 10, 1, 100);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    // The left plane's normal points right, into the view, which the inside test (signed distance
    // >= 0) relies on.
    EXPECT_EQ(planes[kPlaneFrustumLeft].normal, Vector3f(1, 0, 0));
    EXPECT_NEAR(planes[kPlaneFrustumNear].GetDistanceToPoint(Vector3f(0, 0, -1)), 0.0f, 1e-5f);

    struct Case
    {
        AABB box;
        bool inside;
    };
    // The box at x = 11 reaches back to 10 and touches the right plane, which still counts as
    // inside; at 11.01 it is wholly behind. The last box has its centre beyond the far plane but
    // spans z from -210 to -90, so it reaches into view.
    const Case cases[] = {
        {AABB(Vector3f(0, 0, -50), Vector3f(1, 1, 1)), true},
        {AABB(Vector3f(11, 0, -50), Vector3f(1, 1, 1)), true},
        {AABB(Vector3f(11.01f, 0, -50), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(0, 0, 5), Vector3f(1, 1, 1)), false},
        {AABB(Vector3f(0, 0, -150), Vector3f(1, 1, 60)), true},
    };
    // Six planes round up to eight: two groups of four vectors, with the last plane repeated in
    // the two spare lanes. The buffer must have room for the rounded count.
    Vector4f packed[8];
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 6, packed), 8);
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectAABBFrustumFull(c.box, planes), c.inside);
        EXPECT_EQ(IntersectAABBOptimizedPlanes(c.box, packed, 8), c.inside);
    }
    // The centre is 0.5 behind the right plane, so radius 0.6 reaches in and 0.4 does not. The
    // third sphere is 2 behind the far plane with radius 1.9.
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(10.5f, 0, -50), 0.6f), packed, 8));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(10.5f, 0, -50), 0.4f), packed, 8));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(Sphere(Vector3f(0, 0, -102), 1.9f), packed, 8));
    // With count 0 no plane can reject the box, however far away it is.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(0, 0, 500), Vector3f(1, 1, 1)), planes, 0));

    // Mask 0b101: planes 0 (left) and 2 (bottom) only.
    const AABB farRight(Vector3f(50, 0, -50), Vector3f(1, 1, 1));
    const AABB farLeft(Vector3f(-50, 0, -50), Vector3f(1, 1, 1));
    // The box is behind the right plane, but that plane's bit is not set, so it passes. The
    // far-left box fails on plane 0 and passes once bit 0 is clear.
    EXPECT_TRUE(IntersectAABBPlaneMask(farRight, planes, 0b101));
    EXPECT_FALSE(IntersectAABBPlaneMask(farLeft, planes, 0b101));
    EXPECT_TRUE(IntersectAABBPlaneMask(farLeft, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneMask(farLeft, planes, 0b10));
}

TEST(Intersection, PrepareOptimizedPlanesRepeatsTheLastPlane)
{
    // The tens digit tells the component and the units digit the plane, so any swap in the packing
    // shows in the values: 23 would be the z of plane 3.
    Plane planes[5];
    for (int i = 0; i < 5; ++i)
        planes[i] = Plane(static_cast<float>(i), 10.0f + i, 20.0f + i, 30.0f + i);
    Vector4f packed[8];
    EXPECT_EQ(PrepareOptimizedPlanes(planes, 0, packed), 0);
    ASSERT_EQ(PrepareOptimizedPlanes(planes, 5, packed), 8);
    // Each vector holds one component of four planes: the first has the x of planes 0 to 3, the
    // fourth their distances.
    EXPECT_EQ(packed[0], Vector4f(0, 1, 2, 3));
    EXPECT_EQ(packed[3], Vector4f(30, 31, 32, 33));
    // The second group has only plane 4 to hold, so it fills all lanes. The repeats cannot change
    // a culling result, since they test the same plane again.
    EXPECT_EQ(packed[4], Vector4f(4, 4, 4, 4));
    EXPECT_EQ(packed[7], Vector4f(34, 34, 34, 34));
}

TEST(Intersection, FourPackedBoxesAgainstList)
{
    // Packed boxes 0 and 1: unit boxes at (0, 0, 0) and (10, 10, 10); 2 and 3 far away.
    const Vector4f centers[3] = {Vector4f(0, 10, 100, 100), Vector4f(0, 10, 100, 100), Vector4f(0, 10, 100, 100)};
    const Vector4f extents[3] = {Vector4f(1, 1, 1, 1), Vector4f(1, 1, 1, 1), Vector4f(1, 1, 1, 1)};
    // Exactly 2 from packed box 0 with extents of 1 + 1, so it hits only because the test is
    // inclusive.
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    // Overlaps packed box 0 in x and y but packed box 1 in z. No single box overlaps on all three
    // axes, so the axis results must be combined per lane before asking whether any lane hit.
    const AABB mixed(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    // Comparisons with NaN are false, so such a box must count as a miss rather than slip through
    // as an overlap.
    const AABB nan(Vector3f(0, __builtin_nanf(""), 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABB4AnyAABB(centers, extents, &touching, 1));
    EXPECT_FALSE(IntersectAABB4AnyAABB(centers, extents, &touching, 0));
    EXPECT_FALSE(IntersectAABB4AnyAABB(centers, extents, &mixed, 1));
    EXPECT_FALSE(IntersectAABB4AnyAABB(centers, extents, &nan, 1));
    // The only hit comes last: the search must go on past the misses, and must stop at count, as
    // the call with 2 shows.
    const AABB list[3] = {mixed, nan, touching};
    EXPECT_TRUE(IntersectAABB4AnyAABB(centers, extents, list, 3));
    EXPECT_FALSE(IntersectAABB4AnyAABB(centers, extents, list, 2));
}

TEST(Intersection, RaysAndSegments)
{
    const Plane floor(0, 1, 0, 0);
    float t = -5.0f;
    // Parallel to the floor, then moving along its normal: neither travels against the normal, so
    // neither hits.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), floor, t));
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -1, 0)), floor, t));
    EXPECT_EQ(t, 2.0f);
    // The direction is right, but the ray starts below the floor and the crossing is at t = -2,
    // behind the origin.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, -2, 0), Vector3f(0, -1, 0)), floor, t));

    // The ray meets plane 2 at 3√2 = √18 and plane 0 only at 5√2. It crosses plane 1 sooner, at
    // √2, but moves along that normal, so the crossing is ignored.
    const Plane planes[3] = {Plane(0, -1, 0, 5), Plane(0, 1, 0, -1), Plane(0, 0, -1, 3)};
    int index = 9;
    EXPECT_FLOAT_EQ(RaycastPlanes(Ray(Vector3f(0, 0, 0), Normalize(Vector3f(0, 1, 1))), planes, 3, index), Sqrt(18.0f));
    EXPECT_EQ(index, 2);
    const Plane tie[2] = {Plane(0, -1, 0, 5), Plane(0, -1, 0, 5)};
    EXPECT_EQ(RaycastPlanes(Ray(Vector3f::zero, Vector3f::yAxis), tie, 2, index), 5.0f);
    EXPECT_EQ(index, 0);
    // Moving down runs along both normals, so there is no hit and the index from the previous call
    // is replaced by -1.
    EXPECT_EQ(RaycastPlanes(Ray(Vector3f::zero, -Vector3f::yAxis), tie, 2, index), -1.0f);
    EXPECT_EQ(index, -1);

    Vector3f hit;
    // An end point exactly on the plane counts as a hit. The next two segments miss: one stops 0.5
    // above the floor and the other runs parallel to it.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 3, 0), Vector3f(1, 0, 0), floor, hit));
    EXPECT_EQ(hit, Vector3f(1, 0, 0));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 3, 0), Vector3f(1, 0.5f, 0), floor, hit));
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), floor, hit));

    const Plane box[2] = {Plane(1, 0, 0, 1), Plane(-1, 0, 0, 1)};
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(0.5f, 0, 0), box, 2), 0.0f);
    // The point is 2 behind the plane at x = 1 and in front of the other, so only the first
    // contributes.
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(3, 0, 0), box, 2), 2.0f);
    EXPECT_EQ(DistanceOutsidePlanes(Vector3f(3, 0, 0), box, 0), 0.0f);
}

TEST(Intersection, ClipPolygonByPlane)
{
    const Vector3f square[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};
    // A call may write up to twice the input count, so a square needs room for 8 vertices.
    Vector3f out[8], cuts[8];
    // cutCount must start at 0 because cut points are appended after it; outCount is set by the
    // call, whatever it held.
    int outCount = -1, cutCount = 0;
    // Keeps the half with x >= 0: two corners of the square and two cut points. The cuts come in
    // the order the edges are walked, the bottom edge first.
    EXPECT_TRUE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, 0), out, outCount, cuts, cutCount));
    EXPECT_EQ(outCount, 4);
    ASSERT_EQ(cutCount, 2);
    EXPECT_EQ(cuts[0], Vector3f(0, -1, 0));
    EXPECT_EQ(cuts[1], Vector3f(0, 1, 0));

    // Nothing has x >= 5, so the polygon vanishes. The call after it is refused for having two
    // vertices, even though both are in front of its plane.
    EXPECT_FALSE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, -5), out, outCount, cuts, cutCount));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(square, 2, Plane(1, 0, 0, 5), out, outCount, cuts, cutCount));
    EXPECT_TRUE(ClipPolygonByPlane(square, 4, Plane(1, 0, 0, 5), out, outCount, cuts, cutCount));
    EXPECT_EQ(outCount, 4);
    // Still 2 from the first call: a polygon wholly in front adds no cuts, and the count is not
    // reset between calls.
    EXPECT_EQ(cutCount, 2);
}

TEST(Intersection, PolygonsClipBounds)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // A quad facing the camera and a quad behind it.
    const Vector3f quads[8] = {
        Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(1, 1, -4), Vector3f(-1, 1, -4),
        Vector3f(-1, -1, 4), Vector3f(1, -1, 4), Vector3f(1, 1, 4), Vector3f(-1, 1, 4)};
    const uint8_t counts[2] = {4, 4};
    MinMaxAABB bounds;
    // A polygon count of 1 takes only the first quad. At 90 degrees and distance 4 the view's half
    // size is 4, so corners at ±1 land at ±0.25.
    CalculatePolygonsClipBounds(quads, counts, 1, projection, bounds);
    EXPECT_NEAR(bounds.min.x, -0.25f, 1e-6f);
    EXPECT_NEAR(bounds.max.y, 0.25f, 1e-6f);

    // Everything is behind the eye, so the output becomes the empty box and does not keep the
    // bounds of the previous call.
    CalculatePolygonsClipBounds(quads + 4, counts, 1, projection, bounds);
    EXPECT_FALSE(bounds.IsValid());

    // In front of the eye but far to the right: x / w starts at 50 / 4 = 12.5, well past 1.
    const Vector3f beside[4] = {Vector3f(50, -1, -4), Vector3f(60, -1, -4), Vector3f(60, 1, -4), Vector3f(50, 1, -4)};
    CalculatePolygonsClipBounds(beside, counts, 1, projection, bounds);
    EXPECT_FALSE(bounds.IsValid());

    // A quad crossing the eye plane is cut at the near side and clamped to the clip cube.
    const Vector3f crossing[4] = {Vector3f(-1, -1, -4), Vector3f(1, -1, -4), Vector3f(1, -1, 4), Vector3f(-1, -1, 4)};
    CalculatePolygonsClipBounds(crossing, counts, 1, projection, bounds);
    ASSERT_TRUE(bounds.IsValid());
    // The quad lies at y = -1 and w shrinks towards the eye: y / w goes from -0.25 at distance 4
    // to -1 at distance 1, the lower limit of the clip cube.
    EXPECT_EQ(bounds.min.y, -1.0f);
    EXPECT_GE(bounds.min.x, -1.0f);
    EXPECT_LE(bounds.max.z, 1.0f);
}

TEST(Intersection, ExtrudeClippedFrustumToBox)
{
    Matrix4x4f projection, clipToWorld;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    // Inverting the projection alone gives corners in camera space, with z from -1 to -10.
    Matrix4x4f::Invert(projection, clipToWorld);
    Vector3f corners[8];
    CalculateFrustumCorners(clipToWorld, corners);

    // The light shines straight down, so extruding against it moves points straight up and leaves
    // x and z unchanged.
    const Vector3f light(0, -1, 0);
    const MinMaxAABB everything(Vector3f(-100, -100, -100), Vector3f(100, 100, 100));
    dynamic_array<Vector3f> points;
    ExtrudeClippedFrustumToBox(corners, light, everything, points);
    // Six quads, each vertex followed by its extrusion to the top of the box.
    ASSERT_EQ(points.size(), 48u);
    // Points come in pairs, the clipped vertex and then its exit point. The box holds the whole
    // frustum, so nothing is cut and there are 6 · 4 · 2 = 48 points.
    for (size_t i = 0; i < points.size(); i += 2)
    {
        EXPECT_NEAR(points[i + 1].y, 100.0f, 1e-3f);
        EXPECT_EQ(points[i + 1].x, points[i].x);
    }

    // The near half of the box cuts the frustum: points stay inside it.
    const MinMaxAABB slab(Vector3f(-100, -100, -5), Vector3f(100, 100, 100));
    // Results are appended, so the earlier points must be cleared before the next call is checked.
    points.clear();
    ExtrudeClippedFrustumToBox(corners, light, slab, points);
    ASSERT_FALSE(points.empty());
    for (const Vector3f& p : points)
        EXPECT_GE(p.z, -5.0f - 1e-4f);

    const MinMaxAABB away(Vector3f(50, 50, 50), Vector3f(60, 60, 60));
    points.clear();
    // One point placed beforehand shows that a box missing the frustum neither adds to the array
    // nor clears it.
    points.push_back(Vector3f(1, 2, 3));
    ExtrudeClippedFrustumToBox(corners, light, away, points);
    EXPECT_EQ(points.size(), 1u);
}
