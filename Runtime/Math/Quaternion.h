#pragma once
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Matrix3x3f;
class Matrix4x4f;

// Rotation quaternion: vector part (x, y, z) first, real part w last; identity (0, 0, 0, 1).
// Hamilton products: in a·b the right-hand factor b acts first. A plain value: any thread. No
// operation normalizes its input unless it says so.
struct Quaternionf
{
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Quaternionf operator+(const Quaternionf& o) const { return Quaternionf(x + o.x, y + o.y, z + o.z, w + o.w); }
    constexpr Quaternionf operator-(const Quaternionf& o) const { return Quaternionf(x - o.x, y - o.y, z - o.z, w - o.w); }
    constexpr Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }
    constexpr Quaternionf operator*(float s) const { return Quaternionf(x * s, y * s, z * s, w * s); }
    constexpr bool operator==(const Quaternionf& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternionf& o) const { return !(*this == o); }

    static constexpr Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

static_assert(sizeof(Quaternionf) == 16, "Quaternionf is four packed floats");

// Euler rotation orders: the axis rotations applied first, second, third.
enum RotationOrder
{
    kOrderXYZ = 0,
    kOrderXZY = 1,
    kOrderYZX = 2,
    kOrderYXZ = 3,
    kOrderZXY = 4,
    kOrderZYX = 5,
    kRotationOrderCount = 6,
    kOrderScripting = kOrderZXY
};

inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return Sqrt(SqrMagnitude(q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q * (1.0f / Magnitude(q)); }
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

// out = (a·b)·c.
void MultiplyQuaternions3(const Quaternionf& a, const Quaternionf& b, const Quaternionf& c, Quaternionf& out);
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& out);
void Matrix4x4ToQuaternion(const Matrix4x4f& m, Quaternionf& out);
// False, out unchanged, for a degenerate forward or right vector.
bool LookRotationToQuaternion(const Vector3f& forward, const Vector3f& up, Quaternionf& out);
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);

// Euler angles in radians; the result is not normalized. Orders outside 0-5 give the identity.
Quaternionf EulerToQuaternion(const Vector3f& euler, int order = kOrderScripting);
// The quaternion is not normalized first; orders above 5 give (0, 0, 0). At gimbal lock the
// first-applied axis gets 0.
Vector3f QuaternionToEuler(const Quaternionf& q, int order = kOrderScripting);
// Four-wide library-free variant for jobs: angles in elements 0-2, element 3 is 0. At gimbal lock
// the last-applied axis gets 0. Orders of 6 or more give four zeros.
Vector4f QuaternionToEulerSimd(const Vector4f& q, int order);
