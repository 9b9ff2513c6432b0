/*
 * Builds lights and probe cells that tests can fill by hand: the constructor stores the plain
 * values, Place writes the matrix pair, and Refresh derives the rest from both.
 */
#include "Runtime/Camera/Tests/LightTestSupport.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include <cmath>

TestLightRecord::TestLightRecord(int32_t type, const Vector3f& position, const Vector3f& forward, float range, float intensity)
    : m_Data(ZELKO_NEW(SharedLightData, kMemShadow)(kMemShadow))
{
    m_Data->m_Type = type;
    m_Data->m_Range = range;
    m_Data->m_Intensity = intensity;
    Place(position, forward);
}

TestLightRecord::~TestLightRecord()
{
    m_Data->Release();
}

void TestLightRecord::Place(const Vector3f& position, const Vector3f& forward)
{
    const Vector3f z = Normalize(forward);
    // With a forward close to vertical, the cross product with the up axis would shrink towards
    // zero and could not be normalised, so the x axis stands in. Forward (0, 0, 1) keeps the up
    // axis and gives x = (1, 0, 0), y = (0, 1, 0).
    const Vector3f helper = std::fabs(z.y) < 0.99f ? Vector3f(0.0f, 1.0f, 0.0f) : Vector3f(1.0f, 0.0f, 0.0f);
    const Vector3f x = Normalize(Cross(helper, z));
    const Vector3f y = Cross(z, x);
    m_Data->localToWorld.SetPositionAndBasis(position, x, y, z);
    Matrix4x4f::InvertAffine(m_Data->localToWorld, m_Data->worldToLocal);
    Refresh();
}

void TestLightRecord::Refresh()
{
    m_Data->UpdateDerivedValues();
}

Tetrahedron MakeInnerLightProbeCell(const Vector3f* positions, int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    Tetrahedron cell;
    const int32_t indices[4] = {i0, i1, i2, i3};
    for (int k = 0; k < 4; ++k)
        cell.indices[k] = indices[k];
    ComputeTetrahedronMatrix(positions[i0], positions[i1], positions[i2], positions[i3], cell.matrix);
    return cell;
}
