#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include "Runtime/Misc/UnusedObjectCollector.h"

RTTI Mesh::s_TypeRecord;

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Positions(label), m_Colors(label), m_UV0(label), m_LocalAABB(AABB::zero), m_Channels(0),
      m_MeshUsageFlags(0), m_DynamicBuffers(false), m_IsReadable(true), m_CPUDataPresent(true)
{
}

void Mesh::Clear()
{
    m_Positions.clear();
    m_Colors.clear();
    m_UV0.clear();
    m_SubMeshes.clear();
    m_LocalAABB = AABB::zero;
}

void Mesh::SetVertexData(const Vector3f* positions, const ColorRGBA32* colors, const Vector2f* uv, size_t count)
{
    m_Positions.assign(positions, positions + count);
    m_Colors.assign(colors, colors + count);
    m_UV0.assign(uv, uv + count);
    m_Channels = MeshVertexFormatManager::kPositionColorUV0;
    m_CPUDataPresent = true;
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    m_Positions.assign(positions, positions + count);
    m_Colors.clear();
    m_UV0.clear();
    m_Channels = kMeshChannelPosition;
    m_CPUDataPresent = true;
}

void Mesh::SetSubMeshCount(size_t count)
{
    m_SubMeshes.resize(count);
}

void Mesh::SetTriangles(size_t subMesh, const uint16_t* indices, size_t count)
{
    if (subMesh >= m_SubMeshes.size())
        m_SubMeshes.resize(subMesh + 1);
    m_SubMeshes[subMesh].assign(indices, indices + count);
}

void Mesh::SetIndices(size_t subMesh, const uint32_t* indices, size_t count)
{
    if (subMesh >= m_SubMeshes.size())
        m_SubMeshes.resize(subMesh + 1);
    m_SubMeshes[subMesh].assign(indices, indices + count);
}

void Mesh::CopyVertexPositions(dynamic_array<Vector3f>& positions) const
{
    positions.assign(m_Positions.begin(), m_Positions.end());
}

void Mesh::GetTriangleIndices(dynamic_array<uint32_t>& indices) const
{
    indices.clear();
    for (const std::vector<uint32_t>& subMesh : m_SubMeshes)
        indices.insert(indices.end(), subMesh.data(), subMesh.data() + subMesh.size());
}

uint32_t Mesh::GetPrimitiveCount() const
{
    size_t count = 0;
    for (const std::vector<uint32_t>& subMesh : m_SubMeshes)
        count += subMesh.size() / 3;
    return uint32_t(count);
}

void Mesh::RegisterClass()
{
    RegisterObjectClassOf<Mesh>("Mesh", "", "Core", 43, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}

namespace
{
std::vector<uint32_t>& Formats()
{
    static std::vector<uint32_t> formats{MeshVertexFormatManager::kPositionColorUV0};
    return formats;
}
}

int MeshVertexFormatManager::Register(uint32_t channels)
{
    std::vector<uint32_t>& formats = Formats();
    auto found = std::find(formats.begin(), formats.end(), channels);
    if (found != formats.end())
        return int(found - formats.begin()) + 1;
    formats.push_back(channels);
    return int(formats.size());
}

uint32_t MeshVertexFormatManager::GetChannels(int handle)
{
    const std::vector<uint32_t>& formats = Formats();
    return handle >= 1 && size_t(handle) <= formats.size() ? formats[size_t(handle) - 1] : 0;
}
