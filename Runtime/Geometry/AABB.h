#pragma once
#include "Runtime/Math/Vector3.h"

struct Quaternionf;
class Matrix4x4f;
class MinMaxAABB;

// Axis-aligned box as centre and half size; the extent is never negative for a valid box, and the
// box covers center − extent to center + extent. Corners are numbered with x changing fastest,
// then y, then z (0 = (−,−,−), 7 = (+,+,+)). A plain value: any thread.
class AABB
{
public:
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() : m_Center(), m_Extent() {}
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}
    explicit AABB(const MinMaxAABB& box);

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    void GetVertices(Vector3f outVertices[8]) const;

    static const AABB zero;
};

inline constexpr AABB AABB::zero = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// Box as minimum and maximum corners. The empty box has min = +∞ and max = −∞ on every axis; any
// point added makes it valid. A plain value: any thread.
class MinMaxAABB
{
public:
    Vector3f min;
    Vector3f max;

    constexpr MinMaxAABB() : min(Vector3f::infinityVec), max(-Vector3f::infinityVec) {}
    constexpr MinMaxAABB(const Vector3f& inMin, const Vector3f& inMax) : min(inMin), max(inMax) {}
    explicit MinMaxAABB(const AABB& box) : min(box.GetMin()), max(box.GetMax()) {}

    void Init()
    {
        min = Vector3f::infinityVec;
        max = -Vector3f::infinityVec;
    }
    void Encapsulate(const Vector3f& p)
    {
        min = Min(min, p);
        max = Max(max, p);
    }
    bool IsValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }
    Vector3f GetCenter() const { return (min + max) * 0.5f; }
    Vector3f GetExtent() const { return (max - min) * 0.5f; }
    void GetVertices(Vector3f outVertices[8]) const;
};

inline AABB::AABB(const MinMaxAABB& box) : m_Center(box.GetCenter()), m_Extent(box.GetExtent()) {}

// The point of the box nearest to point (point itself when inside) and its squared distance.
void CalculateClosestPoint(const Vector3f& point, const AABB& box, Vector3f& outPoint, float& outSqrDistance);
float CalculateSqrDistance(const Vector3f& point, const AABB& box);
// Touching faces count as contained.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);

// Affine matrices only.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
void InverseTransformAABB(const AABB& box, const Vector3f& position, const Quaternionf& rotation, AABB& out);
// Bounds of the eight transformed corners (affine part of m, no projective divide).
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out);
