#include "Runtime/Geometry/GeometryUtility.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include <algorithm>
#include <cmath>

float CalculateDistanceOutsidePlanes(const Plane* planes, int planeCount, const Vector3f& point)
{
    // Behind a plane the distance is negative, so the closest to 0 is the largest of them.
    float closest = -INFINITY;
    for (int i = 0; i < planeCount; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        if (distance < 0.0f && distance > closest)
            closest = distance;
    }
    return closest == -INFINITY ? 0.0f : -closest;
}

void CalculateSpotLightCorners(const Matrix4x4f& localToWorld, float range, float spotCotangent, Vector3f outCorners[kSpotLightCornerCount])
{
    const float halfSize = spotCotangent != 0.0f ? range / spotCotangent : 0.0f;
    outCorners[0] = localToWorld.GetPosition();
    const Vector3f local[4] = {Vector3f(-halfSize, -halfSize, range), Vector3f(halfSize, -halfSize, range), Vector3f(halfSize, halfSize, range),
                               Vector3f(-halfSize, halfSize, range)};
    for (int i = 0; i < 4; ++i)
        outCorners[i + 1] = localToWorld.MultiplyPoint3(local[i]);
}

namespace
{
// A clip-space vertex's signed distance inside one of the six planes -w <= x, y, z <= w.
float ClipDistance(const Vector4f& v, int plane)
{
    const int axis = plane >> 1;
    return (plane & 1) == 0 ? v.w + v[axis] : v.w - v[axis];
}

// Sutherland-Hodgman against one plane; returns the new vertex count.
int ClipAgainstPlane(const Vector4f* in, int count, int plane, Vector4f* out)
{
    int outCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const Vector4f& a = in[i];
        const Vector4f& b = in[(i + 1) % count];
        const float da = ClipDistance(a, plane);
        const float db = ClipDistance(b, plane);
        if (da >= 0.0f)
            out[outCount++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
        {
            const float t = da / (da - db);
            out[outCount++] = Vector4f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t);
        }
    }
    return outCount;
}
}

bool CalculateClippedPolygonBounds2D(const ConvexPolygonList& polygons, const Matrix4x4f& viewProjection, Vector2f& outMin, Vector2f& outMax)
{
    // Each plane adds at most one vertex to a convex polygon.
    constexpr int kCapacity = kMaxClippedPolygonVertices + 6;
    Vector2f boundsMin(INFINITY, INFINITY);
    Vector2f boundsMax(-INFINITY, -INFINITY);
    bool any = false;
    const Vector3f* vertices = polygons.vertices;
    for (int p = 0; p < polygons.polygonCount; ++p)
    {
        const int given = polygons.vertexCounts[p];
        const int count = std::min(given, kMaxClippedPolygonVertices);
        Vector4f buffers[2][kCapacity];
        for (int i = 0; i < count; ++i)
            buffers[0][i] = viewProjection.MultiplyVector4(Vector4f(vertices[i].x, vertices[i].y, vertices[i].z, 1.0f));
        vertices += std::max(given, 0);
        int current = 0;
        int remaining = count;
        for (int plane = 0; plane < 6 && remaining >= 3; ++plane)
        {
            remaining = ClipAgainstPlane(buffers[current], remaining, plane, buffers[current ^ 1]);
            current ^= 1;
        }
        if (remaining < 3)
            continue;
        for (int i = 0; i < remaining; ++i)
        {
            const Vector4f& v = buffers[current][i];
            if (!(v.w > 0.0f))
                continue;
            const float x = v.x / v.w;
            const float y = v.y / v.w;
            boundsMin.x = std::min(boundsMin.x, x);
            boundsMin.y = std::min(boundsMin.y, y);
            boundsMax.x = std::max(boundsMax.x, x);
            boundsMax.y = std::max(boundsMax.y, y);
            any = true;
        }
    }
    if (!any)
        return false;
    outMin = boundsMin;
    outMax = boundsMax;
    return true;
}
