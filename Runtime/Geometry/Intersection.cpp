#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/TransformedBoxSphereTest.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
float BoxPlaneDistance(const AABB& box, const Plane& p)
{
    const Vector3f& e = box.m_Extent;
    return p.GetDistanceToPoint(box.m_Center) + Abs(p.normal.x) * e.x + Abs(p.normal.y) * e.y + Abs(p.normal.z) * e.z;
}
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(Abs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(Abs(a.m_Center[i] - b.m_Center[i]) <= a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.min[i] > b.max[i] || a.max[i] < b.min[i])
            return false;
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out = MinMaxAABB(Max(a.min, b.min), Min(a.max, b.max));
    return true;
}

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& m, int scaleFlags, const Sphere& sphere)
{
    return TransformedBoxSphereTest(box, m, scaleFlags).Intersects(sphere);
}

bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

bool IntersectAABBFrustumFull(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t mask)
{
    int i = 0;
    for (uint64_t bit = 1; bit <= mask; bit <<= 1, ++i)
        if ((mask & bit) != 0 && BoxPlaneDistance(box, planes[i]) < 0.0f)
            return false;
    return true;
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* out)
{
    if (count <= 0)
        return 0;
    const int packedCount = (count + 3) & ~3;
    for (int group = 0; group < packedCount / 4; ++group)
    {
        Vector4f* g = out + group * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int index = group * 4 + lane;
            const Plane& p = planes[index < count ? index : count - 1];
            g[0][lane] = p.normal.x;
            g[1][lane] = p.normal.y;
            g[2][lane] = p.normal.z;
            g[3][lane] = p.distance;
        }
    }
    return packedCount;
}

bool IntersectAABBOptimizedPlanes(const AABB& box, const Vector4f* packed, int packedCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int group = 0; group < packedCount / 4; ++group)
    {
        const Vector4f* g = packed + group * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float d = g[0][lane] * c.x + g[1][lane] * c.y + g[2][lane] * c.z + g[3][lane] +
                Abs(g[0][lane]) * e.x + Abs(g[1][lane]) * e.y + Abs(g[2][lane]) * e.z;
            if (d < 0.0f)
                return false;
        }
    }
    return true;
}

bool IntersectSphereOptimizedPlanes(const Sphere& sphere, const Vector4f* packed, int packedCount)
{
    const Vector3f& c = sphere.center;
    for (int group = 0; group < packedCount / 4; ++group)
    {
        const Vector4f* g = packed + group * 4;
        for (int lane = 0; lane < 4; ++lane)
            if (g[0][lane] * c.x + g[1][lane] * c.y + g[2][lane] * c.z + g[3][lane] < -sphere.radius)
                return false;
    }
    return true;
}

bool IntersectAABB4AnyAABB(const Vector4f packedCenters[3], const Vector4f packedExtents[3], const AABB* boxes, uint64_t count)
{
    for (uint64_t b = 0; b < count; ++b)
    {
        const AABB& box = boxes[b];
        for (int lane = 0; lane < 4; ++lane)
        {
            bool overlaps = true;
            for (int axis = 0; axis < 3; ++axis)
                overlaps = overlaps && Abs(packedCenters[axis][lane] - box.m_Center[axis]) <= box.m_Extent[axis] + packedExtents[axis][lane];
            if (overlaps)
                return true;
        }
    }
    return false;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float dn = Dot(ray.direction, plane.normal);
    if (dn > 0.0f || Abs(dn) <= 1e-6f)
        return false;
    outT = -(Dot(plane.normal, ray.origin) + plane.distance) / dn;
    return outT > 0.0f;
}

float RaycastPlanes(const Ray& ray, const Plane* planes, int count, int& outIndex)
{
    outIndex = -1;
    float nearest = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        float t;
        if (IntersectRayPlane(ray, planes[i], t) && (outIndex == -1 || t < nearest))
        {
            nearest = t;
            outIndex = i;
        }
    }
    return nearest;
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f d = p1 - p0;
    const float m = Dot(d, plane.normal);
    if (Abs(m) <= 1e-6f)
        return false;
    const float t = -(Dot(plane.normal, p0) + plane.distance) / m;
    if (t < 0.0f || t > 1.0f)
        return false;
    outPoint = p0 + d * t;
    return true;
}

float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    float nearest = 0.0f;
    bool outside = false;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(point);
        if (d < 0.0f && (!outside || d > nearest))
        {
            nearest = d;
            outside = true;
        }
    }
    return -nearest;
}

bool ClipPolygonByPlane(const Vector3f* input, int inputCount, const Plane& plane, Vector3f* output, int& outputCount, Vector3f* cutPoints, int& cutCount)
{
    outputCount = 0;
    if (inputCount <= 2)
        return false;
    for (int i = 0; i < inputCount; ++i)
    {
        const Vector3f& a = input[i];
        const Vector3f& b = input[i + 1 < inputCount ? i + 1 : 0];
        const bool aOutside = plane.GetDistanceToPoint(a) < 0.0f;
        const bool bOutside = plane.GetDistanceToPoint(b) < 0.0f;
        if (!aOutside && !bOutside)
            output[outputCount++] = b;
        else if (aOutside != bOutside)
        {
            Vector3f cut;
            if (IntersectSegmentPlane(a, b, plane, cut))
            {
                output[outputCount++] = cut;
                cutPoints[cutCount++] = cut;
            }
            if (!bOutside)
                output[outputCount++] = b;
        }
    }
    return outputCount != 0;
}

namespace
{
const int kMaxClipPolygons = 8;
const int kMaxClipVertices = 64;

struct ClipPolygonList
{
    Vector4f vertices[kMaxClipVertices];
    uint8_t counts[kMaxClipPolygons];
    int polygonCount = 0;
    int vertexCount = 0;
};

// Keeps the part of every polygon where distance(v) >= 0, adding the crossing points of edges
// that change side.
template<class Distance>
void ClipHomogeneous(const ClipPolygonList& in, ClipPolygonList& out, Distance distance)
{
    out.polygonCount = 0;
    out.vertexCount = 0;
    int first = 0;
    for (int p = 0; p < in.polygonCount; ++p)
    {
        const int n = in.counts[p];
        const int start = out.vertexCount;
        for (int i = 0; i < n; ++i)
        {
            const Vector4f& a = in.vertices[first + i];
            const Vector4f& b = in.vertices[first + (i + 1 < n ? i + 1 : 0)];
            const float da = distance(a), db = distance(b);
            if (da >= 0.0f && out.vertexCount < kMaxClipVertices)
                out.vertices[out.vertexCount++] = a;
            if ((da >= 0.0f) != (db >= 0.0f) && out.vertexCount < kMaxClipVertices)
            {
                const float t = da / (da - db);
                out.vertices[out.vertexCount++] = a + (b - a) * t;
            }
        }
        first += n;
        const int kept = out.vertexCount - start;
        if (kept > 0 && out.polygonCount < kMaxClipPolygons)
            out.counts[out.polygonCount++] = static_cast<uint8_t>(kept);
        else
            out.vertexCount = start;
    }
}
}

void CalculatePolygonsClipBounds(const Vector3f* vertices, const uint8_t* vertexCounts, int polygonCount, const Matrix4x4f& m, MinMaxAABB& outBounds)
{
    ClipPolygonList clip, front;
    int v = 0;
    for (int p = 0; p < polygonCount && p < kMaxClipPolygons; ++p)
    {
        int kept = 0;
        for (int i = 0; i < vertexCounts[p]; ++i, ++v)
            if (clip.vertexCount < kMaxClipVertices)
            {
                clip.vertices[clip.vertexCount++] = m.MultiplyVector4(Vector4f(vertices[v], 1.0f));
                ++kept;
            }
        clip.counts[clip.polygonCount++] = static_cast<uint8_t>(kept);
    }

    ClipHomogeneous(clip, front, [](const Vector4f& c) { return c.w; });
    ClipHomogeneous(front, clip, [](const Vector4f& c) { return c.z + c.w; });

    MinMaxAABB bounds;
    for (int i = 0; i < clip.vertexCount; ++i)
    {
        const Vector4f& c = clip.vertices[i];
        bounds.Encapsulate(Vector3f(c.x, c.y, c.z) / c.w);
    }
    if (bounds.min.x > 1.0f || bounds.min.y > 1.0f || bounds.min.z > 1.0f || bounds.max.x < -1.0f || bounds.max.y < -1.0f || bounds.max.z < -1.0f)
        bounds.Init();
    bounds.min = Max(bounds.min, Vector3f(-1.0f, -1.0f, -1.0f));
    bounds.max = Min(bounds.max, Vector3f(1.0f, 1.0f, 1.0f));
    outBounds = bounds;
}

namespace
{
const int kMaxExtrudePolygons = 128;
const int kMaxExtrudeVertices = 256;

struct PolygonList
{
    Vector3f vertices[kMaxExtrudeVertices];
    uint8_t counts[kMaxExtrudePolygons];
    int polygonCount = 0;
    int vertexCount = 0;

    bool Add(const Vector3f* points, int n)
    {
        if (n <= 0 || n > 255 || polygonCount >= kMaxExtrudePolygons || vertexCount + n > kMaxExtrudeVertices)
            return false;
        for (int i = 0; i < n; ++i)
            vertices[vertexCount + i] = points[i];
        vertexCount += n;
        counts[polygonCount++] = static_cast<uint8_t>(n);
        return true;
    }
};

// Parameter along direction at which the ray from v leaves the box; false when it never is inside.
bool ExitParameter(const Vector3f& v, const Vector3f& direction, const MinMaxAABB& box, float& outT)
{
    float tMin = 0.0f, tMax = 1e30f;
    for (int axis = 2; axis >= 0; --axis)
    {
        const float d = direction[axis];
        if (Abs(d) <= 1e-10f)
        {
            if (v[axis] < box.min[axis] || v[axis] > box.max[axis])
                return false;
            continue;
        }
        float t0 = (box.min[axis] - v[axis]) / d;
        float t1 = (box.max[axis] - v[axis]) / d;
        if (t0 > t1)
        {
            const float t = t0;
            t0 = t1;
            t1 = t;
        }
        tMin = FloatMax(tMin, t0);
        tMax = FloatMin(tMax, t1);
        if (tMin > tMax)
            return false;
    }
    outT = tMax;
    return true;
}
}

namespace
{
// Work space of one extrusion: two polygon lists that alternate between clipping passes, far
// larger than what six quads and five caps can reach, and the buffers of one pass.
struct ExtrudeScratch
{
    PolygonList lists[2];
    Vector3f cuts[kMaxExtrudeVertices];
    Vector3f clipped[2 * kMaxExtrudeVertices];
};
}

void ExtrudeClippedFrustumToBox(const Vector3f c[8], const Vector3f& lightDirection, const MinMaxAABB& box, dynamic_array<Vector3f>& outPoints)
{
    const Plane boxPlanes[6] = {
        Plane(0, 1, 0, -box.min.y), Plane(0, -1, 0, box.max.y),
        Plane(1, 0, 0, -box.min.x), Plane(-1, 0, 0, box.max.x),
        Plane(0, 0, 1, -box.min.z), Plane(0, 0, -1, box.max.z)};
    static const int kFaces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};

    ExtrudeScratch* scratch = ZELKO_NEW(ExtrudeScratch, kMemTempAlloc);
    if (scratch == nullptr)
        return;
    PolygonList* current = &scratch->lists[0];
    PolygonList* next = &scratch->lists[1];
    for (const int* face : kFaces)
    {
        const Vector3f quad[4] = {c[face[0]], c[face[1]], c[face[2]], c[face[3]]};
        current->Add(quad, 4);
    }

    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        next->polygonCount = 0;
        next->vertexCount = 0;
        // Every edge yields at most one cut point, so a pass never has more cuts than vertices.
        int cutCount = 0;
        int first = 0;
        for (int p = 0; p < current->polygonCount; ++p)
        {
            const int n = current->counts[p];
            int clippedCount = 0;
            if (ClipPolygonByPlane(current->vertices + first, n, boxPlanes[planeIndex], scratch->clipped, clippedCount, scratch->cuts, cutCount))
                next->Add(scratch->clipped, clippedCount);
            first += n;
        }
        if (planeIndex < 5 && cutCount > 0)
            next->Add(scratch->cuts, cutCount);
        PolygonList* t = current;
        current = next;
        next = t;
    }

    if (current->polygonCount > 0)
    {
        outPoints.reserve(outPoints.size() + 2 * static_cast<size_t>(current->vertexCount));
        const Vector3f along = -lightDirection;
        for (int i = 0; i < current->vertexCount; ++i)
        {
            const Vector3f& v = current->vertices[i];
            outPoints.push_back(v);
            float t;
            if (ExitParameter(v, along, box, t))
                outPoints.push_back(v + along * t);
        }
    }
    ZELKO_DELETE(scratch, kMemTempAlloc);
}
