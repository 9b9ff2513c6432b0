#pragma once
#include "Runtime/Math/Vector3.h"

// Plane normal·p + distance = 0; a point is inside (in front) when the signed distance is not
// negative. Planes handed to the intersection tests have a unit normal. A plain value: any thread.
struct Plane
{
    Vector3f normal;
    float distance;

    constexpr Plane() : normal(), distance(0.0f) {}
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}
    constexpr Plane(float a, float b, float c, float d) : normal(a, b, c), distance(d) {}

    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Scales normal and distance by 1 / |normal|.
    void NormalizeUnsafe()
    {
        const float inverseLength = 1.0f / Magnitude(normal);
        normal *= inverseLength;
        distance *= inverseLength;
    }
};

// Sphere packed as four floats. A plain value.
struct Sphere
{
    Vector3f center;
    float radius;

    constexpr Sphere() : center(), radius(0.0f) {}
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};

// Half-line from origin along direction. A plain value.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    constexpr Ray() = default;
    constexpr Ray(const Vector3f& o, const Vector3f& d) : origin(o), direction(d) {}
    Vector3f GetPoint(float t) const { return origin + direction * t; }
};
