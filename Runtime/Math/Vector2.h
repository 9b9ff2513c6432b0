/*
 * Adds, scales, compares and measures two-float vectors by value. The length functions chain from
 * Dot through SqrMagnitude to Magnitude, so a change to Dot reaches both of the others.
 */
#pragma once
#include "Runtime/Math/FloatConversion.h"

// Two-component float vector. A plain value: any thread, no invariant beyond its fields.
struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0f), y(0.0f) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    // Steps from the address of x, so x and y must stay adjacent and in this order; i must be 0 or
    // 1 and is not checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    constexpr Vector2f operator+(const Vector2f& o) const { return Vector2f(x + o.x, y + o.y); }
    constexpr Vector2f operator-(const Vector2f& o) const { return Vector2f(x - o.x, y - o.y); }
    constexpr Vector2f operator-() const { return Vector2f(-x, -y); }
    constexpr Vector2f operator*(float s) const { return Vector2f(x * s, y * s); }
    constexpr Vector2f operator/(float s) const { return Vector2f(x / s, y / s); }
    // Exact comparison with no tolerance: 0 and -0 are equal, and a NaN component makes a vector
    // unequal even to itself.
    constexpr bool operator==(const Vector2f& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Vector2f& o) const { return !(*this == o); }

    static const Vector2f zero;
    static const Vector2f one;
    static const Vector2f xAxis;
    static const Vector2f yAxis;
    static const Vector2f infinityVec;
};

inline constexpr Vector2f Vector2f::zero = Vector2f(0.0f, 0.0f);
inline constexpr Vector2f Vector2f::one = Vector2f(1.0f, 1.0f);
inline constexpr Vector2f Vector2f::xAxis = Vector2f(1.0f, 0.0f);
inline constexpr Vector2f Vector2f::yAxis = Vector2f(0.0f, 1.0f);
inline constexpr Vector2f Vector2f::infinityVec = Vector2f(__builtin_huge_valf(), __builtin_huge_valf());

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
// (3, 4) gives 9 + 16 = 25, then 5.
inline float Magnitude(const Vector2f& v) { return Sqrt(SqrMagnitude(v)); }
