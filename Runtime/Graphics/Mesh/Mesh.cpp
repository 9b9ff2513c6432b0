#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/UnusedObjectCollector.h"

RTTI Mesh::s_TypeRecord;

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Vertices(label), m_Indices(label), m_SubMeshes(label), m_MeshUsageFlags(0), m_IsReadable(true), m_CPUDataPresent(true)
{
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    m_Vertices.assign(positions, positions + count);
    m_CPUDataPresent = true;
}

void Mesh::SetSubMeshCount(size_t count)
{
    // Submeshes lie in order: the ones dropped hold the tail of the indices.
    if (count < m_SubMeshes.size())
    {
        m_Indices.resize_uninitialized(m_SubMeshes[count].firstIndex);
        m_SubMeshes.resize_uninitialized(count);
    }
    while (m_SubMeshes.size() < count)
        m_SubMeshes.push_back(SubMesh{m_Indices.size(), 0});
}

void Mesh::SetIndices(size_t subMesh, const uint32_t* indices, size_t count)
{
    if (subMesh >= m_SubMeshes.size())
        SetSubMeshCount(subMesh + 1);
    // The other submeshes' indices move up or down around the replaced range.
    dynamic_array<uint32_t> rebuilt(kMemTempAlloc);
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const size_t first = rebuilt.size();
        if (i == subMesh)
            rebuilt.insert(rebuilt.end(), indices, indices + count);
        else
            rebuilt.insert(rebuilt.end(), m_Indices.begin() + m_SubMeshes[i].firstIndex,
                           m_Indices.begin() + m_SubMeshes[i].firstIndex + m_SubMeshes[i].indexCount);
        m_SubMeshes[i] = SubMesh{first, rebuilt.size() - first};
    }
    m_Indices.assign(rebuilt.begin(), rebuilt.end());
}

void Mesh::CopyVertexPositions(dynamic_array<Vector3f>& positions) const
{
    positions.assign(m_Vertices.begin(), m_Vertices.end());
}

void Mesh::GetTriangleIndices(dynamic_array<uint32_t>& indices) const
{
    indices.assign(m_Indices.begin(), m_Indices.end());
}

uint32_t Mesh::GetPrimitiveCount() const
{
    size_t count = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        count += subMesh.indexCount / 3;
    return uint32_t(count);
}

void Mesh::RegisterClass()
{
    RegisterObjectClassOf<Mesh>("Mesh", "", "Core", 43, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
