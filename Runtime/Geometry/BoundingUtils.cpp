#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// Clip-cube signs in frustum-corner order.
const float kFrustumCornerSigns[8][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};

float DeterminantOfRows(const float rows[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m.GetDeterminant();
}

void BoundingSphereOfPoints(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    MinMaxAABB bounds;
    for (int i = 0; i < 4; ++i)
        bounds.Encapsulate(points[i]);
    outCenter = bounds.GetCenter();
    float radiusSqr = 0.0f;
    for (int i = 0; i < 4; ++i)
        radiusSqr = FloatMax(radiusSqr, SqrMagnitude(points[i] - outCenter));
    outRadius = Sqrt(radiusSqr);
}
}

void CalculateFrustumCorners(const Matrix4x4f& m, Vector3f outCorners[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const float sx = kFrustumCornerSigns[i][0], sy = kFrustumCornerSigns[i][1], sz = kFrustumCornerSigns[i][2];
        const float w = m.Get(3, 3) + sx * m.Get(3, 0) + sy * m.Get(3, 1) + sz * m.Get(3, 2);
        if (Abs(w) > 1e-7f)
        {
            Vector3f p;
            for (int r = 0; r < 3; ++r)
                p[r] = m.Get(r, 3) + sx * m.Get(r, 0) + sy * m.Get(r, 1) + sz * m.Get(r, 2);
            outCorners[i] = p / w;
        }
        else
            outCorners[i] = Vector3f::zero;
    }
}

void InterpolateFrustumCorners(const Vector3f corners[8], Vector3f outCorners[8], float nearFraction, float farFraction)
{
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f nearCorner = corners[i], farCorner = corners[i + 4];
        outCorners[i] = nearCorner * (1.0f - nearFraction) + farCorner * nearFraction;
        outCorners[i + 4] = nearCorner * (1.0f - farFraction) + farCorner * farFraction;
    }
}

void CalculateFrustumBoundingSphere(const Vector3f corners[8], Vector3f& outCenter, float& outRadius)
{
    const Vector3f p[4] = {corners[0], corners[3], corners[5], corners[7]};

    Vector3f center = (p[2] + p[3]) * 0.5f;
    float radiusSqr = SqrMagnitude(p[2] - center);
    if (SqrMagnitude(p[0] - center) <= radiusSqr && SqrMagnitude(p[1] - center) <= radiusSqr)
    {
        outCenter = center;
        outRadius = Sqrt(radiusSqr);
        return;
    }
    center = (p[0] + p[1]) * 0.5f;
    radiusSqr = SqrMagnitude(p[0] - center);
    if (SqrMagnitude(p[2] - center) <= radiusSqr && SqrMagnitude(p[3] - center) <= radiusSqr)
    {
        outCenter = center;
        outRadius = Sqrt(radiusSqr);
        return;
    }
    CalculateCircumsphere(p, outCenter, outRadius);
}

void CalculateCircumsphere(const Vector3f points[4], Vector3f& outCenter, float& outRadius)
{
    float rowsA[4][4], rowsX[4][4], rowsY[4][4], rowsZ[4][4], rowsC[4][4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& p = points[i];
        const float s = SqrMagnitude(p);
        const float a[4] = {p.x, p.y, p.z, 1.0f};
        const float x[4] = {s, p.y, p.z, 1.0f};
        const float y[4] = {p.x, s, p.z, 1.0f};
        const float z[4] = {p.x, p.y, s, 1.0f};
        const float c[4] = {s, p.x, p.y, p.z};
        for (int k = 0; k < 4; ++k)
        {
            rowsA[i][k] = a[k];
            rowsX[i][k] = x[k];
            rowsY[i][k] = y[k];
            rowsZ[i][k] = z[k];
            rowsC[i][k] = c[k];
        }
    }
    const float a = DeterminantOfRows(rowsA);
    if (a == 0.0f)
    {
        // Coplanar points: no sphere passes through all four.
        BoundingSphereOfPoints(points, outCenter, outRadius);
        return;
    }
    const double scale = 0.5 / static_cast<double>(a);
    const Vector3f center(static_cast<float>(DeterminantOfRows(rowsX) * scale),
        static_cast<float>(DeterminantOfRows(rowsY) * scale),
        static_cast<float>(DeterminantOfRows(rowsZ) * scale));
    const float radius = Sqrt(SqrMagnitude(center) - DeterminantOfRows(rowsC) / a);
    if (!IsFinite(center) || !IsFinite(radius))
    {
        BoundingSphereOfPoints(points, outCenter, outRadius);
        return;
    }
    outCenter = center;
    outRadius = radius;
}

void CalculatePyramidPoints(const Matrix4x4f& m, Vector3f outPoints[5], float distance, float divisor)
{
    const float h = distance / divisor;
    const Vector3f apex = m.GetPosition();
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    outPoints[0] = apex;
    for (int i = 0; i < 4; ++i)
        outPoints[i + 1] = apex + m.GetAxisX() * (signs[i][0] * h) + m.GetAxisY() * (signs[i][1] * h) + m.GetAxisZ() * distance;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Magnitude(Cross(b - a, c - a)) * 0.5f;
}
