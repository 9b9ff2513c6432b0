/*
 * Supplies the arithmetic, products, comparisons and normalization of three-float vectors.
 * Operators return new values, while the compound assignments change the vector in place. Lengths
 * are built on Dot, and normalization comes in two forms: a plain division by the length, and a
 * robust one that copes with zero and extreme components.
 */
#pragma once
#include "Runtime/Math/FloatConversion.h"

// Three-component float vector (points, directions, Euler triples). A plain value: any thread.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads v[0] to v[2] without a check, so v must point to at least three floats.
    explicit Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Relies on x, y and z lying next to each other in this order; i must be 0 to 2.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector3f operator+(const Vector3f& o) const { return Vector3f(x + o.x, y + o.y, z + o.z); }
    constexpr Vector3f operator-(const Vector3f& o) const { return Vector3f(x - o.x, y - o.y, z - o.z); }
    constexpr Vector3f operator-() const { return Vector3f(-x, -y, -z); }
    constexpr Vector3f operator*(float s) const { return Vector3f(x * s, y * s, z * s); }
    constexpr Vector3f operator/(float s) const { return Vector3f(x / s, y / s, z / s); }
    Vector3f& operator+=(const Vector3f& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3f& operator-=(const Vector3f& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact per component, so rounding differences count as unequal; CompareApproximately is the
    // tolerant form.
    constexpr bool operator==(const Vector3f& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vector3f& o) const { return !(*this == o); }

    // Declared here and defined after the struct, because the type is still incomplete inside its
    // own body and cannot be constructed there.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
    static const Vector3f infinityVec;
};

inline constexpr Vector3f Vector3f::zero = Vector3f(0.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::one = Vector3f(1.0f, 1.0f, 1.0f);
inline constexpr Vector3f Vector3f::xAxis = Vector3f(1.0f, 0.0f, 0.0f);
inline constexpr Vector3f Vector3f::yAxis = Vector3f(0.0f, 1.0f, 0.0f);
inline constexpr Vector3f Vector3f::zAxis = Vector3f(0.0f, 0.0f, 1.0f);
inline constexpr Vector3f Vector3f::infinityVec = Vector3f(__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf());

inline constexpr Vector3f operator*(float s, const Vector3f& v) { return v * s; }
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    // Operand order sets the sign: Cross(xAxis, yAxis) is (0, 0, 1), and swapping the two gives
    // (0, 0, -1).
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return Sqrt(SqrMagnitude(v)); }
// Needs a vector of nonzero length, since the components are divided by it unchecked;
// NormalizeRobust has a defined answer for zero.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
inline Vector3f Abs(const Vector3f& v) { return Vector3f(Abs(v.x), Abs(v.y), Abs(v.z)); }
inline Vector3f Min(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMin(a.x, b.x), FloatMin(a.y, b.y), FloatMin(a.z, b.z)); }
inline Vector3f Max(const Vector3f& a, const Vector3f& b) { return Vector3f(FloatMax(a.x, b.x), FloatMax(a.y, b.y), FloatMax(a.z, b.z)); }
// t is not clamped, so values outside 0 to 1 extrapolate. At t = 1 rounding in b - a can leave the
// result slightly off b.
inline Vector3f Lerp(const Vector3f& a, const Vector3f& b, float t) { return a + (b - a) * t; }
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float epsilon = 0.00001f)
{
    // Tests the distance between the points, not each component: a difference of (0.000008,
    // 0.000008, 0) squares to 1.28e-10, above the default limit of 1e-10, and fails. Equal
    // infinities also fail, because their difference is NaN.
    return SqrMagnitude(a - b) <= epsilon * epsilon;
}
inline bool IsFinite(const Vector3f& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

// Unit vector robust against tiny and huge components: components within epsilon of zero count as
// zero and the length is taken relative to the dominant component. The zero vector gives (0, 1, 0)
// with scaledInverse 0 and largest 1; otherwise scaledInverse / largest is the inverse length.
Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float& scaledInverse, float& largest);
// For a vector that counts as zero, inverseLength is 0 / 1 = 0 rather than infinity.
Vector3f NormalizeRobust(const Vector3f& v, float epsilon, float& inverseLength);
