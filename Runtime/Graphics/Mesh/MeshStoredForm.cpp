// How a mesh is stored: its submeshes, the (always empty) skin and blend-shape records, the flags,
// the index buffer, the vertex data, an empty compressed-mesh record, the bounds, the usage flags,
// the baked collision meshes and the two UV metrics. The mesh keeps positions, normals, colours,
// one UV set and triangle lists, so reading checks the stored geometry whole and converts it; skin,
// blend-shape and compressed data are read past and dropped.
#include <cstring>
#include <type_traits>
#include <vector>
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
template<class TransferFunction>
constexpr bool kReads = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;

struct StoredAABB
{
    Vector3f m_Center{0, 0, 0};
    Vector3f m_Extent{0, 0, 0};
    static const char* GetTypeString() { return "AABB"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Center, "m_Center");
        transfer.Transfer(m_Extent, "m_Extent");
    }
};

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    StoredAABB localAABB;
    static const char* GetTypeString() { return "SubMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0;
    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
    static const char* GetTypeString() { return "MeshBlendShape"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};

struct MeshBlendShapeChannel
{
    core::string name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

struct BlendShapeData
{
    std::vector<BlendShapeVertex> vertices;
    std::vector<MeshBlendShape> shapes;
    std::vector<MeshBlendShapeChannel> channels;
    std::vector<float> fullWeights;
    static const char* GetTypeString() { return "BlendShapeData"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Align();
        transfer.Transfer(shapes, "shapes");
        transfer.Align();
        transfer.Transfer(channels, "channels");
        transfer.Align();
        transfer.Transfer(fullWeights, "fullWeights");
        transfer.Align();
    }
};

// The two forms of a packed bit vector the compressed mesh holds, kept only to be read past.
struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    std::vector<uint8_t> m_Data;
    uint8_t m_BitSize = 0;
    static const char* GetTypeString() { return "PackedBitVector"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

struct CompressedMesh
{
    PackedBitVectorFloat m_Vertices, m_UV, m_Normals, m_Tangents;
    PackedBitVectorInt m_Weights, m_NormalSigns, m_TangentSigns;
    PackedBitVectorFloat m_FloatColors;
    PackedBitVectorInt m_BoneIndices, m_Triangles;
    uint32_t m_UVInfo = 0;
    static const char* GetTypeString() { return "CompressedMesh"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }
};

constexpr int kIndexFormat16 = 0;
constexpr int kIndexFormat32 = 1;
constexpr int kTopologyTriangles = 0;

void SwapBytes(uint8_t* bytes, size_t count, size_t unit)
{
    for (size_t at = 0; at + unit <= count; at += unit)
        for (size_t lo = at, hi = at + unit - 1; lo < hi; ++lo, --hi)
        {
            const uint8_t t = bytes[lo];
            bytes[lo] = bytes[hi];
            bytes[hi] = t;
        }
}
}

// The stored geometry of a mesh while it is transferred.
struct StoredMeshGeometry
{
    std::vector<SubMesh> subMeshes;
    int32_t indexFormat = kIndexFormat16;
    std::vector<uint8_t> indexBuffer;
    VertexData vertexData;
};

void Mesh::WriteStoredGeometry(StoredMeshGeometry& stored) const
{
    const uint32_t vertexCount = uint32_t(m_Positions.size());
    const bool normals = m_Normals.size() == vertexCount;
    const bool colors = m_Colors.size() == vertexCount;
    const bool uvs = m_UV0.size() == vertexCount;
    uint32_t channels = 0;
    if (vertexCount > 0)
        channels = kMeshChannelPosition | (normals ? kMeshChannelNormal : 0u) | (colors ? kMeshChannelColor : 0u) |
                   (uvs ? kMeshChannelTexCoord0 : 0u);
    VertexData& data = stored.vertexData;
    data.Resize(vertexCount, channels, kShaderChannelsAll, kVertexStreamsLayoutSingleStream, kDefaultChannelFormats);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        memcpy(data.GetChannelPointer(kShaderChannelVertex, v), &m_Positions[v], 12);
        if (normals)
            memcpy(data.GetChannelPointer(kShaderChannelNormal, v), &m_Normals[v], 12);
        if (colors)
            memcpy(data.GetChannelPointer(kShaderChannelColor, v), &m_Colors[v], 4);
        if (uvs)
            memcpy(data.GetChannelPointer(kShaderChannelTexCoord0, v), &m_UV0[v], 8);
    }

    uint32_t largest = 0;
    for (const std::vector<uint32_t>& triangles : m_SubMeshes)
        for (uint32_t index : triangles)
            largest = index > largest ? index : largest;
    stored.indexFormat = largest > 0xFFFF ? kIndexFormat32 : kIndexFormat16;
    const size_t indexSize = stored.indexFormat == kIndexFormat32 ? 4 : 2;
    stored.subMeshes.clear();
    stored.indexBuffer.clear();
    for (const std::vector<uint32_t>& triangles : m_SubMeshes)
    {
        SubMesh subMesh;
        subMesh.firstByte = uint32_t(stored.indexBuffer.size());
        subMesh.indexCount = uint32_t(triangles.size());
        subMesh.topology = kTopologyTriangles;
        MinMaxAABB box;
        uint32_t lowest = 0xFFFFFFFFu, highest = 0;
        for (uint32_t index : triangles)
        {
            const uint16_t narrow = uint16_t(index);
            const uint8_t* bytes = indexSize == 4 ? reinterpret_cast<const uint8_t*>(&index) : reinterpret_cast<const uint8_t*>(&narrow);
            stored.indexBuffer.insert(stored.indexBuffer.end(), bytes, bytes + indexSize);
            lowest = index < lowest ? index : lowest;
            highest = index > highest ? index : highest;
            if (index < vertexCount)
                box.Encapsulate(m_Positions[index]);
        }
        if (!triangles.empty())
        {
            subMesh.firstVertex = lowest;
            subMesh.vertexCount = highest - lowest + 1;
        }
        if (box.IsValid())
        {
            const AABB bounds(box);
            subMesh.localAABB.m_Center = bounds.m_Center;
            subMesh.localAABB.m_Extent = bounds.m_Extent;
        }
        stored.subMeshes.push_back(subMesh);
    }
}

const char* Mesh::ReadStoredGeometry(StoredMeshGeometry& stored, bool swapBytes)
{
    VertexData& data = stored.vertexData;
    if (const char* fault = data.GetLayoutFault())
        return fault;
    const uint32_t vertexCount = data.GetVertexCount();
    if (vertexCount > 0 && !data.HasChannel(kShaderChannelVertex))
        return "vertices without positions";
    if (stored.indexFormat != kIndexFormat16 && stored.indexFormat != kIndexFormat32)
        return "an index format other than 16 or 32 bits";
    const size_t indexSize = stored.indexFormat == kIndexFormat32 ? 4 : 2;
    if (stored.indexBuffer.size() % indexSize != 0)
        return "an index buffer that is not whole indices";
    if (swapBytes)
    {
        SwapBytes(stored.indexBuffer.data(), stored.indexBuffer.size(), indexSize);
        data.SwapEndianness();
    }
    // Every index is checked before anything is kept, so a damaged submesh leaves no half mesh.
    for (const SubMesh& subMesh : stored.subMeshes)
    {
        if (subMesh.topology != kTopologyTriangles)
            return "a submesh that is not a triangle list";
        if (subMesh.indexCount % 3 != 0)
            return "a submesh of a triangle list that is not whole triangles";
        if (subMesh.firstByte % indexSize != 0 ||
            uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize > stored.indexBuffer.size())
            return "a submesh outside the index buffer";
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t index = 0;
            memcpy(&index, stored.indexBuffer.data() + subMesh.firstByte + size_t(i) * indexSize, indexSize);
            if (uint64_t(index) + subMesh.baseVertex >= vertexCount)
                return "an index past the vertices";
        }
    }

    m_Channels = 0;
    if (vertexCount > 0)
    {
        m_Positions.resize_uninitialized(vertexCount);
        data.ReadChannelFloats(kShaderChannelVertex, 3, &m_Positions.data()->x);
        m_Channels = kMeshChannelPosition;
        if (data.HasChannel(kShaderChannelNormal))
        {
            m_Normals.resize_uninitialized(vertexCount);
            data.ReadChannelFloats(kShaderChannelNormal, 3, &m_Normals.data()->x);
            m_Channels |= kMeshChannelNormal;
        }
        if (data.HasChannel(kShaderChannelColor))
        {
            std::vector<float> colors(size_t(vertexCount) * 4);
            data.ReadChannelFloats(kShaderChannelColor, 4, colors.data());
            // A colour of fewer than four components is opaque.
            const bool opaque = data.GetChannel(kShaderChannelColor).GetDimension() < 4;
            m_Colors.resize_uninitialized(vertexCount);
            for (uint32_t v = 0; v < vertexCount; ++v)
                m_Colors[v] = ConvertToColorRGBA(ColorRGBAf(colors[v * 4], colors[v * 4 + 1], colors[v * 4 + 2], opaque ? 1.0f : colors[v * 4 + 3]));
            m_Channels |= kMeshChannelColor;
        }
        if (data.HasChannel(kShaderChannelTexCoord0))
        {
            m_UV0.resize_uninitialized(vertexCount);
            data.ReadChannelFloats(kShaderChannelTexCoord0, 2, &m_UV0.data()->x);
            m_Channels |= kMeshChannelTexCoord0;
        }
    }
    m_SubMeshes.resize(stored.subMeshes.size());
    for (size_t s = 0; s < stored.subMeshes.size(); ++s)
    {
        const SubMesh& subMesh = stored.subMeshes[s];
        std::vector<uint32_t>& triangles = m_SubMeshes[s];
        triangles.resize(subMesh.indexCount);
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            uint32_t index = 0;
            memcpy(&index, stored.indexBuffer.data() + subMesh.firstByte + size_t(i) * indexSize, indexSize);
            triangles[i] = index + subMesh.baseVertex;
        }
    }
    return nullptr;
}

template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a mesh holds no references of its own
    else
    {
        transfer.SetVersion(9);
        StoredMeshGeometry stored;
        if constexpr (!kReads<TransferFunction>)
            WriteStoredGeometry(stored);
        BlendShapeData shapes;
        std::vector<Matrix4x4f> bindPoses;
        std::vector<uint32_t> boneNameHashes;
        uint32_t rootBoneNameHash = 0;
        // Every mesh is written plain (this build has no compressed-mesh codec), so the level is
        // stored as 0: a non-zero one would tell readers to take geometry from the empty record.
        uint8_t compression = 0;
        transfer.Transfer(stored.subMeshes, "m_SubMeshes", 1);
        transfer.Align();
        transfer.Transfer(shapes, "m_Shapes", 1);
        transfer.Transfer(bindPoses, "m_BindPose", 1);
        transfer.Align();
        transfer.Transfer(boneNameHashes, "m_BoneNameHashes", 1);
        transfer.Align();
        transfer.Transfer(rootBoneNameHash, "m_RootBoneNameHash", 1);
        transfer.Transfer(compression, "m_MeshCompression", 1);
        transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
        transfer.Align();
        transfer.Transfer(stored.indexFormat, "m_IndexFormat", 1);
        transfer.Transfer(stored.indexBuffer, "m_IndexBuffer", 1);
        transfer.Align();
        transfer.Transfer(stored.vertexData, "m_VertexData", 1);
        transfer.Align();
        CompressedMesh compressed;
        transfer.Transfer(compressed, "m_CompressedMesh", 1);
        StoredAABB bounds;
        bounds.m_Center = m_LocalAABB.m_Center;
        bounds.m_Extent = m_LocalAABB.m_Extent;
        transfer.Transfer(bounds, "m_LocalAABB", 1);
        int32_t usageFlags = int32_t(m_MeshUsageFlags);
        transfer.Transfer(usageFlags, "m_MeshUsageFlags", 1);
        // The baked collision meshes are always written empty: they are cooked at load instead.
        std::vector<uint8_t> bakedConvex, bakedTriangles;
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", 1);
        transfer.Align();
        transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", 1);
        transfer.Align();
        transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
        transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
        if constexpr (kReads<TransferFunction>)
        {
            m_LocalAABB = AABB(bounds.m_Center, bounds.m_Extent);
            m_MeshUsageFlags = uint32_t(usageFlags);
            ClearGeometry();
            m_Channels = 0;
            m_CPUDataPresent = true;
            const bool compressedPath = compression != 0 && (transfer.GetFlags() & kTransferSkipHierarchy) == 0;
            bool swap = false;
            if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
                swap = transfer.ConvertEndianess();
            const char* fault = compressedPath ? "compressed geometry, which this build does not read" : ReadStoredGeometry(stored, swap);
            if (fault != nullptr)
            {
                ClearGeometry();
                m_Channels = 0;
                ErrorStringObject(Format("Mesh '%s' was stored with %s: it has no geometry", GetName(), fault).c_str(), GetInstanceID());
            }
            ReleaseCollisionMeshes();
            m_CollisionMeshes.stale = 0;
            IPhysics* physics = GetIPhysics();
            if (physics != nullptr && !bakedConvex.empty())
                m_CollisionMeshes.convexMesh = physics->CreateKitMeshFromCookedData(true, bakedConvex.data(), uint32_t(bakedConvex.size()));
            if (physics != nullptr && !bakedTriangles.empty())
                m_CollisionMeshes.triangleMesh =
                    physics->CreateKitMeshFromCookedData(false, bakedTriangles.data(), uint32_t(bakedTriangles.size()));
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Mesh)
