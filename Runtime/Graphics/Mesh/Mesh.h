#pragma once
// A run-time mesh: positions, 8-bit colours and one UV set, one 16-bit triangle list per
// submesh, and local bounds. Made by code (text meshes), never stored. Main thread.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

enum MeshChannelBits : uint32_t
{
    kMeshChannelPosition = 1u << 0,
    kMeshChannelColor = 1u << 2,
    kMeshChannelTexCoord0 = 1u << 3
};

class Mesh : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
public:
    Mesh(MemLabelId label, ObjectCreationMode mode);

    // Empties vertices, submeshes and bounds; the channel layout stays.
    void Clear();
    void SetVertexData(const Vector3f* positions, const ColorRGBA32* colors, const Vector2f* uv, size_t count);
    void SetSubMeshCount(size_t count);
    void SetTriangles(size_t subMesh, const uint16_t* indices, size_t count);
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    void SetUsesDynamicBuffers(bool value) { m_DynamicBuffers = value; }

    size_t GetVertexCount() const { return m_Positions.size(); }
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const std::vector<uint16_t>& GetTriangles(size_t subMesh) const { return m_SubMeshes[subMesh]; }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const dynamic_array<ColorRGBA32>& GetColors() const { return m_Colors; }
    const dynamic_array<Vector2f>& GetUV0() const { return m_UV0; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    uint32_t GetChannelMask() const { return m_Channels; }
    bool UsesDynamicBuffers() const { return m_DynamicBuffers; }

private:
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<ColorRGBA32> m_Colors;
    dynamic_array<Vector2f> m_UV0;
    std::vector<std::vector<uint16_t>> m_SubMeshes;
    AABB m_LocalAABB;
    uint32_t m_Channels;
    bool m_DynamicBuffers;
};

// Vertex formats shared by run-time meshes, by channel mask; the position + colour + UV0 format
// is registered at start. Main thread.
class MeshVertexFormatManager
{
public:
    static constexpr uint32_t kPositionColorUV0 = kMeshChannelPosition | kMeshChannelColor | kMeshChannelTexCoord0;
    // Registers a format; returns its handle (1-based; the same mask gives the same handle).
    static int Register(uint32_t channels);
    // The channel mask of a handle, 0 for an unknown one.
    static uint32_t GetChannels(int handle);
};
