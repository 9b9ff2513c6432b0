#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include "Runtime/Misc/UnusedObjectCollector.h"

RTTI Mesh::s_TypeRecord;

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Positions(label), m_Colors(label), m_UV0(label), m_LocalAABB(AABB::zero), m_Channels(0),
      m_DynamicBuffers(false)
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
    m_Positions.resize_uninitialized(count);
    m_Colors.resize_uninitialized(count);
    m_UV0.resize_uninitialized(count);
    std::copy(positions, positions + count, m_Positions.begin());
    std::copy(colors, colors + count, m_Colors.begin());
    std::copy(uv, uv + count, m_UV0.begin());
    m_Channels = MeshVertexFormatManager::kPositionColorUV0;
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
