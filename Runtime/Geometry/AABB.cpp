#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
void GetCorners(const Vector3f& lo, const Vector3f& hi, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
        out[i] = Vector3f((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

// Extent of a box rotated and scaled by the 3×3 matrix m (row r, column c through get(r, c)).
template<class Matrix>
Vector3f TransformExtent(const Matrix& m, const Vector3f& extent)
{
    Vector3f result;
    for (int i = 0; i < 3; ++i)
        result[i] = Abs(m.Get(i, 0) * extent.x) + Abs(m.Get(i, 1) * extent.y) + Abs(m.Get(i, 2) * extent.z);
    return result;
}

void TransformCornersBounds(const Vector3f& lo, const Vector3f& hi, const Matrix4x4f& m, MinMaxAABB& out)
{
    Vector3f corners[8];
    GetCorners(lo, hi, corners);
    MinMaxAABB bounds;
    for (const Vector3f& c : corners)
        bounds.Encapsulate(m.MultiplyPoint3(c));
    out = bounds;
}
}

void AABB::GetVertices(Vector3f outVertices[8]) const
{
    GetCorners(GetMin(), GetMax(), outVertices);
}

void MinMaxAABB::GetVertices(Vector3f outVertices[8]) const
{
    GetCorners(min, max, outVertices);
}

void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance)
{
    Vector3f v = point - box.m_Center;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float e = box.m_Extent[i];
        if (v[i] < -e)
        {
            sum += Sqr(v[i] + e);
            v[i] = -e;
        }
        else if (v[i] > e)
        {
            sum += Sqr(v[i] - e);
            v[i] = e;
        }
    }
    outPoint = sum != 0.0f ? v + box.m_Center : point;
    outSqrDistance = sum;
}

float CalculateSqrDistance(const Vector3f& point, const AABB& box)
{
    const Vector3f outside = Max(Abs(point - box.m_Center) - box.m_Extent, Vector3f::zero);
    return SqrMagnitude(outside);
}

bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (!(innerMin[i] >= outerMin[i] && innerMax[i] <= outerMax[i]))
            return false;
    return true;
}

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    out = AABB(m.MultiplyPoint3(box.m_Center), TransformExtent(m, box.m_Extent));
}

void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    out = AABB(r.MultiplyVector3(box.m_Center) + position, TransformExtent(r, box.m_Extent));
}

void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    out = AABB(r.MultiplyVector3(box.m_Center - position), TransformExtent(r, box.m_Extent));
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    MinMaxAABB bounds;
    TransformCornersBounds(box.GetMin(), box.GetMax(), m, bounds);
    out = AABB(bounds);
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
    TransformCornersBounds(box.min, box.max, m, out);
}
