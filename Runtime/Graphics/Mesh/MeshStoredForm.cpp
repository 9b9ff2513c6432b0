// How a mesh is stored: its submeshes, the (always empty) skin and blend-shape records, the flags,
// the index buffer, the vertex data, an empty compressed-mesh record, the bounds, the usage flags,
// the baked collision meshes and the two UV metrics. The sub-mesh records, index bytes and vertex
// data go into and out of the mesh's shared data as they are, checked whole when read; skin,
// blend-shape and compressed data are read past and dropped.
#include <cstring>
#include <type_traits>
#include <vector>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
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

template<class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(baseVertex, "baseVertex");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    StoredAABB bounds;
    bounds.m_Center = localAABB.m_Center;
    bounds.m_Extent = localAABB.m_Extent;
    transfer.Transfer(bounds, "localAABB");
    localAABB = AABB(bounds.m_Center, bounds.m_Extent);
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
    const SharedMeshData& shared = *m_SharedData;
    stored.subMeshes.assign(shared.m_SubMeshes.begin(), shared.m_SubMeshes.end());
    stored.indexFormat = shared.m_IndexFormat;
    stored.indexBuffer.assign(shared.m_IndexBuffer.begin(), shared.m_IndexBuffer.end());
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
    const size_t indexSize = GetIndexFormatSize(stored.indexFormat);
    if (stored.indexBuffer.size() % indexSize != 0)
        return "an index buffer that is not whole indices";
    if (stored.indexBuffer.size() > UINT32_MAX)
        return "an index buffer larger than its byte offsets reach";
    if (swapBytes)
    {
        SwapBytes(stored.indexBuffer.data(), stored.indexBuffer.size(), indexSize);
        data.SwapEndianness();
    }
    // Every index is checked before anything is kept, so a damaged submesh leaves no half mesh.
    for (const SubMesh& subMesh : stored.subMeshes)
    {
        if (subMesh.topology < kPrimitiveTriangles || subMesh.topology > kPrimitivePoints)
            return "a submesh of an unknown topology";
        if (subMesh.topology == kPrimitiveTriangles && subMesh.indexCount % 3 != 0)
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

    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    shared.m_VertexData.Swap(data);
    shared.m_IndexFormat = stored.indexFormat;
    shared.m_IndexBuffer.assign(stored.indexBuffer.data(), stored.indexBuffer.data() + stored.indexBuffer.size());
    shared.m_SubMeshes.assign(stored.subMeshes.data(), stored.subMeshes.data() + stored.subMeshes.size());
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
        if constexpr (kReads<TransferFunction>)
            transfer.Transfer(stored.vertexData, "m_VertexData", 1);
        else
            transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", 1);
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
            m_MeshCompression = 0;
            m_ChangeFlags |= kVertexDataChanged | kIndexDataChanged;
            m_ReportedBadRange = false;
            ClearBoneCaches();
            const bool compressedPath = compression != 0 && (transfer.GetFlags() & kTransferSkipHierarchy) == 0;
            bool swap = false;
            if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
                swap = transfer.ConvertEndianess();
            const char* fault = compressedPath ? "compressed geometry, which this build does not read" : ReadStoredGeometry(stored, swap);
            if (fault != nullptr)
            {
                // An empty mesh: no vertices, no indices and no sub-meshes.
                UnshareMeshData();
                VertexData empty(GetMemoryLabel());
                m_SharedData->m_VertexData.Swap(empty);
                m_SharedData->m_IndexBuffer.clear();
                m_SharedData->m_IndexFormat = kIndexFormat16;
                m_SharedData->m_SubMeshes.clear();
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
