// The geometry of light culling: distances outside plane sets, the spot cone's corners and the
// screen bounds of clipped polygons.
#include "Runtime/Geometry/GeometryUtility.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

TEST(GeometryUtility, DistanceOutsidePlanesIsTheSmallestDepthBehindAPlane)
{
    // The box -10 <= x, y, z <= 10, normals pointing in.
    const Plane box[6] = {Plane(1, 0, 0, 10), Plane(-1, 0, 0, 10), Plane(0, 1, 0, 10), Plane(0, -1, 0, 10), Plane(0, 0, 1, 10), Plane(0, 0, -1, 10)};
    // The name in each case is printed on failure, since the loop reports the same source line for
    // all of them.
    struct Case
    {
        const char* what;
        Vector3f point;
        float distance;
    };
    // A point on a face has signed distance 0 and counts as inside. (-12, 15, 0) is 2 behind one
    // plane and 5 behind another, and the smaller depth is returned.
    const Case cases[] = {
        {"inside", Vector3f(1, 2, 3), 0.0f},
        {"on a face", Vector3f(10, 0, 0), 0.0f},
        {"behind one plane", Vector3f(-13, 0, 0), 3.0f},
        {"behind two planes, the nearer counts", Vector3f(-12, 15, 0), 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CalculateDistanceOutsidePlanes(box, 6, c.point), c.distance) << c.what;
    // Without planes there is nothing to be behind, so even a distant point gives 0.
    EXPECT_FLOAT_EQ(CalculateDistanceOutsidePlanes(box, 0, Vector3f(-100, 0, 0)), 0.0f) << "no planes";
}

TEST(GeometryUtility, SpotCornersAreTheApexAndTheFarQuadThroughTheLightMatrix)
{
    Matrix4x4f light;
    // Facing +x from (1, 2, 3): local z is world x.
    light.SetPositionAndBasis(Vector3f(1, 2, 3), Vector3f(0, 0, -1), Vector3f(0, 1, 0), Vector3f(1, 0, 0));
    // Corner 0 is the apex at the light's position; the rest are the far quad. Range 4 along world
    // x puts the quad at x = 1 + 4 = 5, with y = 2 ± 2 and z = 3 ± 2.
    Vector3f corners[kSpotLightCornerCount];
    // Cotangent 2 at range 4: half size 2.
    CalculateSpotLightCorners(light, 4.0f, 2.0f, corners);
    EXPECT_EQ(corners[0], Vector3f(1, 2, 3));
    for (int i = 1; i < kSpotLightCornerCount; ++i)
    {
        EXPECT_FLOAT_EQ(corners[i].x, 5.0f) << i;
        // The absolute offset accepts either sign, so the test does not fix the order of the far
        // corners.
        EXPECT_FLOAT_EQ(std::fabs(corners[i].y - 2.0f), 2.0f) << i;
        EXPECT_FLOAT_EQ(std::fabs(corners[i].z - 3.0f), 2.0f) << i;
    }
    // The checks in the loop would also pass if all far corners coincided; this one rules that
    // out.
    EXPECT_NE(corners[1], corners[3]) << "opposite corners differ";
}

TEST(GeometryUtility, ClippedPolygonBoundsKeepOnlyWhatIsInView)
{
    // Clip space is world space: the view volume is the cube -1..1.
    const Matrix4x4f identity = Matrix4x4f::identity;
    struct Case
    {
        const char* what;
        Vector3f quad[4];
        bool visible;
        Vector2f min, max;
    };
    // The second quad runs from 0 to 3 and is cut at 1 on both axes. The last one fits the view in
    // x and y and is rejected by z = 2 alone.
    const Case cases[] = {
        {"inside", {Vector3f(-0.5f, -0.25f, 0), Vector3f(0.5f, -0.25f, 0), Vector3f(0.5f, 0.75f, 0), Vector3f(-0.5f, 0.75f, 0)}, true,
         Vector2f(-0.5f, -0.25f), Vector2f(0.5f, 0.75f)},
        {"cut by the right and top planes", {Vector3f(0, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 3, 0), Vector3f(0, 3, 0)}, true, Vector2f(0, 0),
         Vector2f(1, 1)},
        {"beside the view", {Vector3f(2, 0, 0), Vector3f(3, 0, 0), Vector3f(3, 1, 0), Vector3f(2, 1, 0)}, false, Vector2f(), Vector2f()},
        {"beyond the far plane", {Vector3f(0, 0, 2), Vector3f(1, 0, 2), Vector3f(1, 1, 2), Vector3f(0, 1, 2)}, false, Vector2f(), Vector2f()},
    };
    for (const Case& c : cases)
    {
        const int counts[1] = {4};
        const ConvexPolygonList polygons{c.quad, counts, 1};
        // 7 lies outside the clip range, so a write to the outputs would show up.
        Vector2f minimum(7, 7), maximum(7, 7);
        ASSERT_EQ(CalculateClippedPolygonBounds2D(polygons, identity, minimum, maximum), c.visible) << c.what;
        if (!c.visible)
        {
            EXPECT_EQ(minimum.x, 7.0f) << c.what << ": untouched";
            // The expected bounds of invisible cases are placeholders and must not be compared.
            continue;
        }
        EXPECT_NEAR(minimum.x, c.min.x, 1e-5f) << c.what;
        EXPECT_NEAR(minimum.y, c.min.y, 1e-5f) << c.what;
        EXPECT_NEAR(maximum.x, c.max.x, 1e-5f) << c.what;
        EXPECT_NEAR(maximum.y, c.max.y, 1e-5f) << c.what;
    }
}

TEST(GeometryUtility, PolygonsBehindAPerspectiveEyeAreDroppedAndTheRestUnite)
{
    Matrix4x4f projection;
    // At 90 degrees the view's half size equals the distance: 10 at z = -10, so a quad of half
    // size 5 ends at ±0.5.
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // Looking down -z: one quad ahead (z = -10, half size 5: a half of the view), one behind.
    const Vector3f vertices[8] = {Vector3f(-5, -5, -10), Vector3f(5, -5, -10), Vector3f(5, 5, -10), Vector3f(-5, 5, -10),
                                  Vector3f(-5, -5, 10),  Vector3f(5, -5, 10),  Vector3f(5, 5, 10),  Vector3f(-5, 5, 10)};
    // One vertex count per polygon; the vertices of the polygons follow each other in one array,
    // so the second quad starts at index 4.
    const int counts[2] = {4, 4};
    Vector2f minimum, maximum;
    ASSERT_TRUE(CalculateClippedPolygonBounds2D(ConvexPolygonList{vertices, counts, 2}, projection, minimum, maximum));
    EXPECT_NEAR(minimum.x, -0.5f, 1e-5f);
    EXPECT_NEAR(maximum.y, 0.5f, 1e-5f);
    // Starting at vertex 4 passes the rear quad alone, and with nothing left in front of the eye
    // the result is false.
    EXPECT_FALSE(CalculateClippedPolygonBounds2D(ConvexPolygonList{vertices + 4, counts, 1}, projection, minimum, maximum)) << "behind";
}
