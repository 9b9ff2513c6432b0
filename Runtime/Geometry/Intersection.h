#pragma once
#include <cstdint>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/DynamicArray.h"

class Matrix4x4f;

// Tests between bounding volumes, rays and planes, and the clipping used by shadow and light code.
// Pure functions: any thread. Planes are inside where the signed distance is >= 0.
// Packed planes come in groups of four Vector4f: the normals' x, y, z components of four planes,
// then their distances; a short last group repeats the last plane.

bool IntersectAABBAABB(const AABB& a, const AABB& b);
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap of a and b when they intersect; out is untouched otherwise.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
// Inline: light lists and culling test one box against many spheres.
inline float SqrDistanceOutsideAABB(const Vector3f& point, const AABB& box)
{
    const float dx = FloatMax(Abs(point.x - box.m_Center.x) - box.m_Extent.x, 0.0f);
    const float dy = FloatMax(Abs(point.y - box.m_Center.y) - box.m_Extent.y, 0.0f);
    const float dz = FloatMax(Abs(point.z - box.m_Center.z) - box.m_Extent.z, 0.0f);
    return dx * dx + dy * dy + dz * dz;
}
inline bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return Sqr(sphere.radius) > SqrDistanceOutsideAABB(sphere.center, box);
}
// scaleFlags: the ClassifyScale result of m (0 none, 1 uniform, 2 non-uniform).
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int scaleFlags, const Sphere& worldSphere);
// False when the box lies wholly behind one of the planes; true for count <= 0.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6]);
// Tests the planes whose bit is set in mask; mask 0 gives true.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask);
// Returns the packed plane count: count rounded up to a multiple of 4.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* outPacked);
bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* packedPlanes, int packedCount);
bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const Vector4f* packedPlanes, int packedCount);
// Four boxes packed lane-wise: centres x, y, z and extents x, y, z. True at the first box of the
// array that overlaps (inclusive) at least one of them.
bool IntersectAABB4AnyAABB(const Vector4f packedCenters[3], const Vector4f packedExtents[3], const AABB* boxes, uint64_t count);

// Only a ray travelling against the normal hits; true when the hit lies ahead (t > 0).
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
// The nearest hit among the planes, the earlier on a tie; -1 with outIndex -1 when none is hit.
float RaycastPlanes(const Ray& ray, const Plane* planes, int count, int& outIndex);
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
// How far the point lies behind the nearest of the planes it is behind; 0 when inside all.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// One Sutherland-Hodgman step: writes the part of the polygon in front of the plane and appends
// the cut points to cutPoints. output needs room for 2·inputCount vertices, cutPoints for
// inputCount more. False (and outputCount 0) when nothing is left or the input has fewer than 3 vertices.
bool ClipPolygonByPlane(const Vector3f* input, int inputCount, const Plane& plane, Vector3f* output, int& outputCount, Vector3f* cutPoints, int& cutCount);
// Clip-space bounds, clamped to [−1, 1], of the polygons in front of the eye (at most 6 polygons,
// 24 vertices); the empty box when they are wholly outside the view.
void CalculatePolygonsClipBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount, const Matrix4x4f& m, MinMaxAABB& outBounds);
// The part of the frustum inside the box, and for each of its vertices the point where the ray
// against lightDirection leaves the box; appended to outPoints (unchanged when nothing is inside).
void ExtrudeClippedFrustumToBox(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box, dynamic_array<Vector3f>& outPoints);
