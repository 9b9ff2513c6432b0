#include "Runtime/Geometry/TransformedBoxSphereTest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"

TransformedBoxSphereTest::TransformedBoxSphereTest(const AABB& localBox, const Matrix4x4f& m, int scaleFlags)
{
    // Only the lengths the scale kind reads: none without scale, the x axis's for a uniform one.
    float axisLengthsSqr[3] = {0.0f, 0.0f, 0.0f};
    if (scaleFlags != 0)
        axisLengthsSqr[0] = SqrMagnitude(m.GetAxisX());
    if ((scaleFlags & 2) != 0)
    {
        axisLengthsSqr[1] = SqrMagnitude(m.GetAxisY());
        axisLengthsSqr[2] = SqrMagnitude(m.GetAxisZ());
    }
    Assert(scaleFlags >= 0 && scaleFlags <= 2);
    Prepare(localBox, m, scaleFlags, axisLengthsSqr);
}

void TransformedBoxSphereTest::PrepareScaled(const AABB& localBox, const Matrix4x4f& m, const float axisLengthsSqr[3])
{
    m_Origin = m.MultiplyPoint3(localBox.m_Center);
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        lengths[j] = Sqrt(axisLengthsSqr[j]);
        m_Axes[j] = lengths[j] != 0.0f ? m.GetAxis(j) / lengths[j] : m.GetAxis(j);
    }
    const float h = FloatMax(Abs(Dot(m_Axes[0], m_Axes[1])), FloatMax(Abs(Dot(m_Axes[1], m_Axes[2])), Abs(Dot(m_Axes[2], m_Axes[0]))));
    m_Mode = h <= 1e-4f ? kOrthogonal : kSkewed;
    if (m_Mode == kSkewed)
    {
        // Skewed frame: gaps are measured along the dual axes, the normals of the box's face pairs.
        Matrix4x4f frame;
        frame.SetBasis(m_Axes[0], m_Axes[1], m_Axes[2]);
        Matrix4x4f dual;
        Matrix4x4f::InvertAffine(frame, dual);
        dual.Transpose();
        for (int j = 0; j < 3; ++j)
        {
            const Vector3f column = dual.GetAxis(j);
            const float length = Magnitude(column);
            m_Axes[j] = length > 1e-5f ? column / length : Vector3f::zero;
        }
    }
    Vector3f halfWidths;
    for (int j = 0; j < 3; ++j)
        halfWidths[j] = Abs(m_Mode == kOrthogonal ? localBox.m_Extent[j] * lengths[j] : localBox.m_Extent[j] * Dot(m.GetAxis(j), m_Axes[j]));
    m_Box = AABB(m_Origin, halfWidths);
}
