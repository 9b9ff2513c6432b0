#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
constexpr float kIdentity3x3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr float kZero3x3[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
}

constinit const Matrix3x3f Matrix3x3f::identity(kIdentity3x3);
constinit const Matrix3x3f Matrix3x3f::zero(kZero3x3);

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    *this = zero;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& other)
{
    Matrix3x3f product;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            product.Get(r, c) = Get(r, 0) * other.Get(0, c) + Get(r, 1) * other.Get(1, c) + Get(r, 2) * other.Get(2, c);
    *this = product;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            const float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    const bool ok = Matrix4x4f::Invert(m, m);
    *this = Matrix3x3f(m);
    return ok;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool ok = Invert();
    Transpose();
    return ok;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = x2 * q.w, wy = y2 * q.w, wz = q.w * z2;
    m.Get(0, 0) = 1.0f - (yy + zz);
    m.Get(1, 0) = xy + wz;
    m.Get(2, 0) = xz - wy;
    m.Get(0, 1) = xy - wz;
    m.Get(1, 1) = 1.0f - (xx + zz);
    m.Get(2, 1) = yz + wx;
    m.Get(0, 2) = xz + wy;
    m.Get(1, 2) = yz - wx;
    m.Get(2, 2) = 1.0f - (xx + yy);
}

void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& m)
{
    const float e = Dot(from, to);
    if (static_cast<double>(e) > 0.999999)
    {
        m.SetIdentity();
        return;
    }
    if (static_cast<double>(e) < -0.999999)
    {
        // Opposite directions: a half turn about an axis perpendicular to from.
        Vector3f u;
        if (static_cast<double>(from.z * from.z + from.y * from.y) < 0.000001)
            u = Vector3f(-from.z, 0.0f, from.x);
        else
            u = Vector3f(0.0f, from.z, -from.y);
        u *= 1.0f / Sqrt(SqrMagnitude(u));
        const Vector3f v = Cross(u, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.Get(r, c) = v[r] * v[c] - from[r] * from[c] - u[r] * u[c];
        return;
    }
    const Vector3f v = Cross(from, to);
    const float h = (1.0f - e) / Dot(v, v);
    m.Get(0, 0) = e + h * v.x * v.x;
    m.Get(1, 1) = e + h * v.y * v.y;
    m.Get(2, 2) = e + h * v.z * v.z;
    m.Get(1, 0) = h * v.x * v.y + v.z;
    m.Get(0, 1) = h * v.x * v.y - v.z;
    m.Get(2, 0) = h * v.x * v.z - v.y;
    m.Get(0, 2) = h * v.x * v.z + v.y;
    m.Get(2, 1) = h * v.y * v.z + v.x;
    m.Get(1, 2) = h * v.y * v.z - v.x;
}

bool LookRotationToMatrix(const Vector3f& forward, const Vector3f& up, Matrix3x3f& out)
{
    const float forwardLength = Magnitude(forward);
    if (forwardLength < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    const Vector3f z = forward / forwardLength;
    Vector3f x = Cross(up, z);
    const float rightLength = Magnitude(x);
    if (rightLength < 0.00001f)
    {
        out.SetIdentity();
        return false;
    }
    x /= rightLength;
    const Vector3f y = Cross(z, x);
    if (Abs(SqrMagnitude(y) - 1.0f) > 0.000001f)
        return false;
    out.SetColumn(0, x);
    out.SetColumn(1, y);
    out.SetColumn(2, z);
    return true;
}
