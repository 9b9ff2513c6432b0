#pragma once
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include <cstdint>

// One local box under an object-to-world matrix, made ready once to be tested against many world
// spheres: the constructor works out what depends only on the box and the matrix (the uniform
// scale, the box's world centre, its axes and half-widths), so each Intersects is a few dot
// products. Intersects answers exactly as IntersectTransformedAABBSphere, which is this class used
// once. A plain value: any thread.
class TransformedBoxSphereTest
{
public:
    // scaleFlags: the ClassifyScale result of m (0 none, 1 uniform, 2 non-uniform).
    TransformedBoxSphereTest(const AABB& localBox, const Matrix4x4f& m, int scaleFlags);
    // The same with m's scale classified here, as ClassifyScale(kScaleEpsilon) does: the squared
    // axis lengths the classification measures serve the preparation too.
    static constexpr float kScaleEpsilon = 1e-5f;
    TransformedBoxSphereTest(const AABB& localBox, const Matrix4x4f& m) : TransformedBoxSphereTest(localBox, m, MeasureScale(m)) {}

    // What the classification of m's scale and the uniform scale compute from m alone: the axes'
    // squared lengths, their least and greatest, and (with SSE) the ratio of the greatest length
    // to the least and one over the x axis's length, worked out whether the classification
    // reads them or not. Their roots and divisions make a long chain: a caller that measures
    // early, ahead of other work, hides it.
    struct MeasuredScale
    {
        float axisLengthsSqr[3];
        float least;
        float greatest;
        float ratio;
        float inverseLengthX;
    };
    // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
    [[gnu::always_inline]] static MeasuredScale MeasureScale(const Matrix4x4f& m)
    {
        MeasuredScale measured;
        measured.axisLengthsSqr[0] = SqrMagnitude(m.GetAxisX());
        measured.axisLengthsSqr[1] = SqrMagnitude(m.GetAxisY());
        measured.axisLengthsSqr[2] = SqrMagnitude(m.GetAxisZ());
        const float* l = measured.axisLengthsSqr;
        measured.least = FloatMin(l[0], FloatMin(l[1], l[2]));
        measured.greatest = FloatMax(l[0], FloatMax(l[1], l[2]));
#if defined(__SSE2__)
        // The three roots side by side and the two quotients side by side: each lane takes the
        // same operation on the same operands as ClassifyScaleOfSquaredAxes and Prepare do one
        // after the other, so the results are the same.
        const Lanes lengthsSqr = {measured.greatest, measured.least, l[0], l[0]};
        const Lanes roots = __builtin_ia32_sqrtps(lengthsSqr);
        const Lanes numerators = {roots[0], 1.0f, 1.0f, 1.0f};
        const Lanes quotients = numerators / __builtin_shufflevector(roots, roots, 1, 2, 2, 2);
        measured.ratio = quotients[0];
        measured.inverseLengthX = quotients[1];
#else
        measured.ratio = Sqrt(measured.greatest) / Sqrt(measured.least);
        measured.inverseLengthX = 1.0f / Sqrt(l[0]);
#endif
        return measured;
    }
    // The test of m measured by MeasureScale(m). Always inline, as the light lists prepare one a
    // node in their loop.
    // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
    [[gnu::always_inline]] TransformedBoxSphereTest(const AABB& localBox, const Matrix4x4f& m, const MeasuredScale& measured)
    {
        // ClassifyScaleOfSquaredAxes's steps on the measured values.
        if (measured.least >= 1.0f - kScaleEpsilon && measured.greatest <= 1.0f + kScaleEpsilon)
            PrepareUniform(localBox, m, 1.0f);
        else if (measured.least != 0.0f && measured.ratio < 1.0f + kScaleEpsilon)
            PrepareUniform(localBox, m, measured.inverseLengthX);
        else
            PrepareScaled(localBox, m, measured.axisLengthsSqr);
    }

    // Always inline: the light lists call it in their loop over a node's lights.
    // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
    [[gnu::always_inline]] bool Intersects(const Sphere& worldSphere) const
    {
        const Vector3f d = worldSphere.center - m_Origin;
        if (m_Mode == kUniform)
        {
            // The sphere moved into the box's space.
            const Vector3f local(Dot(m_Axes[0], d), Dot(m_Axes[1], d), Dot(m_Axes[2], d));
            return IntersectAABBSphere(m_Box, Sphere(local * m_ScaleSqr, m_Scale * worldSphere.radius));
        }
        const float radiusSqr = Sqr(worldSphere.radius);
        if (SqrMagnitude(d) < radiusSqr)
            return true;
        float gaps[3];
        for (int j = 0; j < 3; ++j)
            gaps[j] = FloatMax(Abs(Dot(d, m_Axes[j])) - m_Box.m_Extent[j], 0.0f);
        if (m_Mode == kOrthogonal)
            return Sqr(gaps[0]) + Sqr(gaps[1]) + Sqr(gaps[2]) < radiusSqr;
        return FloatMax(gaps[0], FloatMax(gaps[1], gaps[2])) < worldSphere.radius;
    }

    // Four world spheres at once, lane by lane (centres' x, y and z, radii): all ones in lane i
    // when sphere i reaches the box, as Intersects answers it (each lane takes its steps on the
    // same operands, and the tree builds without contraction).
    typedef float Lanes __attribute__((vector_size(16)));
    typedef int32_t LaneMask __attribute__((vector_size(16)));
    // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
    [[gnu::always_inline]] LaneMask IntersectsFour(Lanes centerX, Lanes centerY, Lanes centerZ, Lanes radius) const
    {
        const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
        const Lanes dx = centerX - m_Origin.x;
        const Lanes dy = centerY - m_Origin.y;
        const Lanes dz = centerZ - m_Origin.z;
        Lanes along[3];
        // Unrolled, so the three stay in registers.
        // Hint measured by bench/LightingBench.cpp (PerObjectLightLists).
#pragma GCC unroll 3
        for (int j = 0; j < 3; ++j)
            along[j] = dx * m_Axes[j].x + dy * m_Axes[j].y + dz * m_Axes[j].z;
        if (m_Mode == kUniform)
        {
            const Lanes scaledRadius = radius * m_Scale;
            return scaledRadius * scaledRadius > SqrDistanceOutside(along[0] * m_ScaleSqr, along[1] * m_ScaleSqr, along[2] * m_ScaleSqr, m_Box);
        }
        const Lanes radiusSqr = radius * radius;
        const LaneMask inside = dx * dx + dy * dy + dz * dz < radiusSqr;
        Lanes gaps[3];
        for (int j = 0; j < 3; ++j)
        {
            const Lanes gap = AbsLanes(along[j]) - m_Box.m_Extent[j];
            gaps[j] = gap > zero ? gap : zero;
        }
        if (m_Mode == kOrthogonal)
            return inside | (gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < radiusSqr);
        const Lanes gapsYZ = gaps[1] > gaps[2] ? gaps[1] : gaps[2];
        return inside | ((gaps[0] > gapsYZ ? gaps[0] : gapsYZ) < radius);
    }

    // Lane by lane: the sign bits cleared; SqrDistanceOutsideAABB of the points (x, y, z).
    static Lanes AbsLanes(Lanes v)
    {
        const LaneMask magnitude = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
        return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & magnitude);
    }
    static Lanes SqrDistanceOutside(Lanes x, Lanes y, Lanes z, const AABB& box)
    {
        const Lanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
        const Lanes gapX = AbsLanes(x - box.m_Center.x) - box.m_Extent.x;
        const Lanes gapY = AbsLanes(y - box.m_Center.y) - box.m_Extent.y;
        const Lanes gapZ = AbsLanes(z - box.m_Center.z) - box.m_Extent.z;
        const Lanes outsideX = gapX > zero ? gapX : zero;
        const Lanes outsideY = gapY > zero ? gapY : zero;
        const Lanes outsideZ = gapZ > zero ? gapZ : zero;
        return outsideX * outsideX + outsideY * outsideY + outsideZ * outsideZ;
    }

private:

    enum Mode : int
    {
        kUniform,    // m_Origin: the matrix position; m_Axes: its raw axes; m_Box: the local box
        kOrthogonal, // m_Origin: the box's world centre; m_Axes: unit axes; m_Box.m_Extent: world half-widths
        kSkewed      // as kOrthogonal, m_Axes being the unit normals of the box's face pairs
    };

    // axisLengthsSqr: the squared lengths of m's three axes (only the x axis's read without
    // non-uniform scale, none without scale).
    void Prepare(const AABB& localBox, const Matrix4x4f& m, int scaleFlags, const float axisLengthsSqr[3])
    {
        if ((scaleFlags & 2) != 0)
        {
            PrepareScaled(localBox, m, axisLengthsSqr);
            return;
        }
        PrepareUniform(localBox, m, scaleFlags == 0 ? 1.0f : 1.0f / Sqrt(axisLengthsSqr[0]));
    }
    // No or uniform scale (scale: one over the axes' length): each sphere is moved into the box's
    // space.
    void PrepareUniform(const AABB& localBox, const Matrix4x4f& m, float scale)
    {
        m_Mode = kUniform;
        m_Scale = scale;
        m_ScaleSqr = m_Scale * m_Scale;
        m_Origin = m.GetPosition();
        for (int j = 0; j < 3; ++j)
            m_Axes[j] = m.GetAxis(j);
        m_Box = localBox;
    }
    void PrepareScaled(const AABB& localBox, const Matrix4x4f& m, const float axisLengthsSqr[3]);

    Mode m_Mode = kUniform;
    float m_Scale = 1.0f;
    float m_ScaleSqr = 1.0f;
    Vector3f m_Origin;
    Vector3f m_Axes[3];
    AABB m_Box;
};
