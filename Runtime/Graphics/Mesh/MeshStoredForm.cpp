// How a mesh is stored: its submeshes, blend shapes, bind poses and bone name hashes, the
// compression level and flags, the index buffer, the vertex data, the compressed-mesh record, the
// bounds, the usage flags, the baked collision meshes and the two UV metrics. A mesh of a non-zero
// compression level keeps its geometry in the compressed record and writes the plain fields empty.
// Geometry read from either form is checked whole before it is kept, and stored blend shapes are
// checked against their arrays and the vertices. Older stored versions (separate vertex arrays, a
// skin array) are upgraded by the version-tolerant read.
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
// True for the two transfers that fill the mesh from data. Mesh::Transfer branches on it at
// compile time, so code for reading is not built into the writers and the other way round.
template<class TransferFunction>
constexpr bool kReads = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;

// Carries a bounding box through a transfer as centre and extent. Callers copy the box in,
// transfer it and build an AABB from the result, so the same lines serve reading and writing.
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

// The bit sizes of each compression level (position, normal and tangent, texture coordinate,
// colour); levels above the last use the last.
const MeshCompressionBits kCompressionBits[4] = {{0, 0, 0, 0}, {20, 10, 16, 8}, {16, 8, 10, 6}, {10, 6, 8, 4}};

// Why stored blend shapes cannot be kept: a channel's frames, a frame's records or a record's
// vertex outside its array or the mesh's vertices; null when they fit.
const char* BlendShapeFault(const BlendShapeData& shapes, uint32_t vertexCount)
{
    // The two arrays run in parallel, one weight per frame, so their sizes are compared before any
    // frame is looked at.
    if (shapes.fullWeights.size() != shapes.shapes.size())
        return "full weights that are not one per frame";
    // The sum is taken in 64 bits so it cannot wrap. With 4 frames, a channel at frame 2 with 3
    // frames gives 5 and is refused; one with 2 frames gives 4 and fits.
    for (const MeshBlendShapeChannel& channel : shapes.channels)
        if (channel.frameIndex < 0 || channel.frameCount < 0 || uint64_t(channel.frameIndex) + uint64_t(channel.frameCount) > shapes.shapes.size())
            return "a channel whose frames lie outside the frames";
    for (const MeshBlendShape& frame : shapes.shapes)
        if (uint64_t(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
            return "a frame whose records lie outside the records";
    for (const BlendShapeVertex& record : shapes.vertices)
        if (record.index >= vertexCount)
            return "a record of a vertex past the vertices";
    return nullptr;
}

// Reverses the bytes of each unit in place: with a unit of 4, 01 02 03 04 becomes 04 03 02 01.
// Bytes after the last whole unit are left alone.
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
    // Version 1 stored a strip flag where version 2 stores the topology.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        // Runs after the topology transfer, so for old data the value derived from the flag is the
        // one that stays.
        if (transfer.IsStoredVersionAtMost(1))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
    transfer.Transfer(baseVertex, "baseVertex");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    // On a write this passes the current bounds through unchanged; on a read the transferred
    // values replace them.
    StoredAABB bounds;
    bounds.m_Center = localAABB.m_Center;
    bounds.m_Extent = localAABB.m_Extent;
    transfer.Transfer(bounds, "localAABB");
    localAABB = AABB(bounds.m_Center, bounds.m_Extent);
}
// The template body is in this source file, so each transfer type used elsewhere needs its own
// instantiation here. PPtrRemapTransfer is not listed because Mesh::Transfer returns before it
// reaches the submeshes.
template void SubMesh::Transfer(BinaryReadTransfer&);
template void SubMesh::Transfer(BinaryWriteTransfer&);
template void SubMesh::Transfer(SafeReadTransfer&);
template void SubMesh::Transfer(TypeTreeTransfer&);

// The vertex arrays of stored versions 5 and older, in place of the vertex data.
struct StoredVertexArrays
{
    // The positions set the vertex count; the other arrays may be empty, which means the mesh
    // lacks that channel.
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv0, uv1;
    std::vector<Vector4f> tangents;
    std::vector<Vector3f> normals;
    std::vector<ColorRGBA32> colors;
};

// The stored geometry of a mesh while it is transferred.
struct StoredMeshGeometry
{
    std::vector<SubMesh> subMeshes;
    int32_t indexFormat = kIndexFormat16;
    std::vector<uint8_t> indexBuffer;
    VertexData vertexData;
};

// Copies submeshes and indices for writing. Vertices are left out: the plain form transfers them
// straight from the shared data, and the compressed form writes the empty stored.vertexData.
void Mesh::WriteStoredGeometry(StoredMeshGeometry& stored) const
{
    const SharedMeshData& shared = *m_SharedData;
    stored.subMeshes.assign(shared.m_SubMeshes.begin(), shared.m_SubMeshes.end());
    stored.indexFormat = shared.m_IndexFormat;
    stored.indexBuffer.assign(shared.m_IndexBuffer.begin(), shared.m_IndexBuffer.end());
}

// Checks the geometry in stored and moves it into the mesh. It returns null when the geometry was
// kept, or otherwise the words for the error message. Nothing in the mesh changes before the last
// check has passed, though stored may already be byte-swapped by then; clearing the mesh after a
// fault is the caller's work.
const char* Mesh::ReadStoredGeometry(StoredMeshGeometry& stored, bool swapIndices, bool swapVertices)
{
    VertexData& data = stored.vertexData;
    // The layout comes first because the channel test and the byte swap below depend on it.
    if (const char* fault = data.GetLayoutFault())
        return fault;
    const uint32_t vertexCount = data.GetVertexCount();
    if (vertexCount > 0 && !data.HasChannel(kShaderChannelVertex))
        return "vertices without positions";
    if (stored.indexFormat != kIndexFormat16 && stored.indexFormat != kIndexFormat32)
        return "an index format other than 16 or 32 bits";
    // Asked for after the format check, so the size belongs to one of the two known formats when
    // it is used as a divisor.
    const size_t indexSize = GetIndexFormatSize(stored.indexFormat);
    if (stored.indexBuffer.size() % indexSize != 0)
        return "an index buffer that is not whole indices";
    // SubMesh::firstByte is a byte offset into this buffer, so a larger buffer would have indices
    // no submesh could start at.
    if (stored.indexBuffer.size() > UINT32_MAX)
        return "an index buffer larger than its byte offsets reach";
    // Swapping has to come before the index check, which reads the values in this machine's order.
    // Indices and vertices have separate switches because upgraded vertex arrays need no swap
    // while their index buffer may.
    if (swapIndices)
        SwapBytes(stored.indexBuffer.data(), stored.indexBuffer.size(), indexSize);
    if (swapVertices)
        data.SwapEndianness();
    // Every index is checked before anything is kept, so a damaged submesh leaves no half mesh.
    for (const SubMesh& subMesh : stored.subMeshes)
    {
        if (subMesh.topology < kPrimitiveTriangles || subMesh.topology > kPrimitivePoints)
            return "a submesh of an unknown topology";
        // Lists alone are held to multiples of 3; a strip of 4 indices, for instance, is accepted.
        if (subMesh.topology == kPrimitiveTriangles && subMesh.indexCount % 3 != 0)
            return "a submesh of a triangle list that is not whole triangles";
        // The start must fall on a whole index, and the end is worked out in 64 bits so that a
        // huge count cannot wrap. With 16-bit indices, firstByte 12 and 6 indices end at byte 24,
        // so a buffer of 22 bytes is refused.
        if (subMesh.firstByte % indexSize != 0 ||
            uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize > stored.indexBuffer.size())
            return "a submesh outside the index buffer";
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
        {
            // Zeroed for each index because a 16-bit one fills just two of the four bytes.
            uint32_t index = 0;
            memcpy(&index, stored.indexBuffer.data() + subMesh.firstByte + size_t(i) * indexSize, indexSize);
            // The base vertex is part of the check: index 5 with base 100 needs at least 106
            // vertices. With no vertices, every index fails.
            if (uint64_t(index) + subMesh.baseVertex >= vertexCount)
                return "an index past the vertices";
        }
    }

    // From here on the mesh is changed. Unsharing comes first so that other holders of the shared
    // data do not see the new geometry, and the reference is taken after it.
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    // Swapping hands over the vertex block without copying it; stored.vertexData is left with the
    // mesh's former vertices.
    shared.m_VertexData.Swap(data);
    shared.m_IndexFormat = stored.indexFormat;
    shared.m_IndexBuffer.assign(stored.indexBuffer.data(), stored.indexBuffer.data() + stored.indexBuffer.size());
    shared.m_SubMeshes.assign(stored.subMeshes.data(), stored.subMeshes.data() + stored.subMeshes.size());
    return nullptr;
}

// Builds current vertex data from the separate arrays of old stored versions. The result is not
// checked here: Mesh::Transfer passes it to ReadStoredGeometry like any other stored vertices.
void Mesh::UpgradeStoredVertexArrays(const StoredVertexArrays& arrays, VertexData& data) const
{
    const uint32_t vertexCount = uint32_t(arrays.vertices.size());
    uint32_t mask = vertexCount > 0 ? kMeshChannelPosition : 0u;
    mask |= arrays.normals.empty() ? 0u : kMeshChannelNormal;
    mask |= arrays.tangents.empty() ? 0u : kMeshChannelTangent;
    mask |= arrays.uv0.empty() ? 0u : kMeshChannelTexCoord0;
    mask |= arrays.uv1.empty() ? 0u : (1u << kShaderChannelTexCoord1);
    mask |= arrays.colors.empty() ? 0u : kMeshChannelColor;
    // The third argument names the channels data has now that the arrays do not supply.
    data.Resize(vertexCount, mask, data.GetChannelMask() & ~mask, ChooseStreamsLayout(mask), kDefaultChannelFormats);
    if (vertexCount == 0 || data.GetData() == nullptr)
        return;
    // Copies one array into its channel, vertex by vertex, because the channel may be interleaved
    // with others. Each value is copied as raw bytes, so the element types must match the default
    // channel formats given to Resize. With 100 vertices and 80 normals, 80 are copied; surplus
    // values are ignored.
    auto fill = [&](int channel, const auto& values) {
        if (!data.HasChannel(channel))
            return;
        const size_t count = values.size() < vertexCount ? values.size() : vertexCount;
        for (size_t v = 0; v < count; ++v)
            memcpy(data.GetChannelPointer(channel, uint32_t(v)), &values[v], sizeof(values[v]));
    };
    fill(kShaderChannelVertex, arrays.vertices);
    fill(kShaderChannelNormal, arrays.normals);
    fill(kShaderChannelTangent, arrays.tangents);
    fill(kShaderChannelTexCoord0, arrays.uv0);
    fill(kShaderChannelTexCoord1, arrays.uv1);
    fill(kShaderChannelColor, arrays.colors);
}

// Serves reading, writing and type description with one list of fields. The order of the fields
// and the Align calls is the stored layout, so a change to either changes the format. Reads gather
// raw geometry in locals and put it into the mesh after the last field has been transferred.
template<class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a mesh holds no references of its own
    else
    {
        constexpr bool kSafeRead = std::is_same_v<TransferFunction, SafeReadTransfer>;
        transfer.SetVersion(9);
        // The stored version decides which older fields a tolerant read looks for.
        bool upToVersion8 = false, upToVersion5 = false;
        // Other transfers leave both flags false and so handle the current layout alone.
        if constexpr (kSafeRead)
        {
            upToVersion8 = transfer.IsStoredVersionAtMost(8);
            upToVersion5 = transfer.IsStoredVersionAtMost(5);
        }
        StoredMeshGeometry stored;
        if constexpr (!kReads<TransferFunction>)
            WriteStoredGeometry(stored);
        // A copy, because the shared data may still belong to other holders; a read puts it back
        // after UnshareMeshData below.
        dynamic_array<Matrix4x4f> bindPoses(m_SharedData->m_BindPose, kMemTempAlloc);
        transfer.Transfer(stored.subMeshes, "m_SubMeshes", 1);
        transfer.Align();
        // Read straight into the mesh, and checked against the vertex count at the very end, once
        // the geometry is settled.
        transfer.Transfer(m_Shapes, "m_Shapes", 1);
        transfer.Transfer(bindPoses, "m_BindPose", 1);
        transfer.Align();
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", 1);
        transfer.Align();
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", 1);
        // Has to be transferred before compressedPath is worked out, since on a read the level
        // found in the data chooses the form.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
        transfer.Transfer(m_IsReadable, "m_IsReadable", 1);
        transfer.Transfer(m_KeepVertices, "m_KeepVertices", 1);
        transfer.Transfer(m_KeepIndices, "m_KeepIndices", 1);
        transfer.Align();
        // Flag 0x4000 asks for the plain form whatever the level.
        const bool compressedPath = m_MeshCompression != 0 && (transfer.GetFlags() & kTransferSkipHierarchy) == 0;
        if constexpr (!kReads<TransferFunction>)
        {
            // Submeshes have already been transferred in full; the compressed form leaves out the
            // plain indices and vertices alone.
            if (compressedPath)
                stored.indexBuffer.clear();
        }
        transfer.Transfer(stored.indexFormat, "m_IndexFormat", 1);
        transfer.Transfer(stored.indexBuffer, "m_IndexBuffer", 1);
        transfer.Align();
        // These stay empty unless a tolerant read finds an old version, and the later steps take
        // an empty skin as nothing to convert.
        std::vector<BoneWeights4> skin;
        StoredVertexArrays arrays;
        if constexpr (kSafeRead)
        {
            if (upToVersion8)
            {
                transfer.Transfer(skin, "m_Skin", 1);
                transfer.Align();
            }
            if (upToVersion5)
            {
                transfer.Transfer(arrays.vertices, "m_Vertices", 1);
                transfer.Transfer(arrays.uv0, "m_UV", 1);
                transfer.Transfer(arrays.uv1, "m_UV1", 1);
                transfer.Transfer(arrays.tangents, "m_Tangents", 1);
                transfer.Transfer(arrays.normals, "m_Normals", 1);
                transfer.Transfer(arrays.colors, "m_Colors", 1);
            }
        }
        // Data up to version 5 has no vertex data field; UpgradeStoredVertexArrays fills
        // stored.vertexData further down. Writers send the empty local for the compressed form, or
        // the mesh's own vertices without copying them.
        if constexpr (kReads<TransferFunction>)
        {
            if (!upToVersion5)
                transfer.Transfer(stored.vertexData, "m_VertexData", 1);
        }
        else if (compressedPath)
            transfer.Transfer(stored.vertexData, "m_VertexData", 1);
        else
            transfer.Transfer(m_SharedData->m_VertexData, "m_VertexData", 1);
        transfer.Align();
        CompressedMesh compressed;
        if constexpr (std::is_same_v<TransferFunction, BinaryWriteTransfer>)
        {
            // Only a binary write pays for compressing; other transfers pass the field with an
            // empty record.
            if (compressedPath)
                compressed.Compress(*this, kCompressionBits[m_MeshCompression < 3 ? m_MeshCompression : 3]);
        }
        transfer.Transfer(compressed, "m_CompressedMesh", 1);
        // The answer concerns the last field, so it has to be asked before the next transfer.
        // Without a stored record the geometry is left as it is and nothing is decoded.
        bool compressedFound = true;
        if constexpr (kSafeRead)
            compressedFound = transfer.DidReadLastField();
        StoredAABB bounds;
        bounds.m_Center = m_LocalAABB.m_Center;
        bounds.m_Extent = m_LocalAABB.m_Extent;
        transfer.Transfer(bounds, "m_LocalAABB", 1);
        int32_t usageFlags = int32_t(m_MeshUsageFlags);
        transfer.Transfer(usageFlags, "m_MeshUsageFlags", 1);
        // The baked collision meshes are always written empty: they are cooked at load instead.
        std::vector<uint8_t> bakedConvex, bakedTriangles;
        // A read can still bring back filled arrays, which become collision meshes at the end of
        // this function.
        transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", 1);
        transfer.Align();
        transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", 1);
        transfer.Align();
        transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
        transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
        // Every field has been transferred by now, so the mesh can be updated as a whole.
        if constexpr (kReads<TransferFunction>)
        {
            m_LocalAABB = AABB(bounds.m_Center, bounds.m_Extent);
            m_MeshUsageFlags = uint32_t(usageFlags);
            // Both kinds of geometry are marked as changed, even if the read ends with an empty
            // mesh.
            m_ChangeFlags |= kVertexDataChanged | kIndexDataChanged;
            m_ReportedBadRange = false;
            UnshareMeshData();
            m_SharedData->m_BindPose.assign(bindPoses.begin(), bindPoses.end());
            // Follows the new bind poses, so nothing cached from the former ones survives.
            ClearBoneCaches();
            bool swap = false;
            if constexpr (kSafeRead)
                swap = transfer.ConvertEndianess();
            const char* fault = nullptr;
            if (compressedPath)
            {
                // A record that does not fit together leaves the geometry, sub-meshes included, as
                // it was; decoded geometry goes through the same whole check as plain geometry.
                if (compressedFound && compressed.Decompress(*this))
                {
                    // Decompress has written into the mesh, so its result is moved back out to be
                    // checked. The submeshes and the index format it is checked with are those
                    // read from the plain fields above. Both swaps are off, as decoded values are
                    // not raw stored bytes.
                    stored.vertexData.Swap(m_SharedData->m_VertexData);
                    const dynamic_array<uint8_t>& decoded = m_SharedData->m_IndexBuffer;
                    stored.indexBuffer.assign(decoded.begin(), decoded.end());
                    fault = ReadStoredGeometry(stored, false, false);
                }
            }
            else
            {
                // The older arrays arrive in this machine's byte order through the typed fields.
                if (upToVersion5)
                    UpgradeStoredVertexArrays(arrays, stored.vertexData);
                // For version 5 and older the raw index buffer may still need swapping, while the
                // vertices built from typed arrays must not be swapped a second time.
                fault = ReadStoredGeometry(stored, swap, swap && !upToVersion5);
                // Old skin arrays are applied after the vertices are in place, because their size
                // is compared with the new vertex count; a mismatch drops the weights and keeps
                // the geometry.
                if (fault == nullptr && !skin.empty())
                {
                    if (skin.size() == GetVertexCount())
                        SetBoneWeights(skin.data(), uint32_t(skin.size()));
                    else
                        ErrorStringObject("Serialized bone weights have unexpected size", GetInstanceID());
                }
            }
            if (fault != nullptr)
            {
                // An empty mesh: no vertices, no indices and no sub-meshes.
                UnshareMeshData();
                // The swap moves the refused or former vertices into this local, so they go when
                // the scope ends.
                VertexData empty(GetMemoryLabel());
                m_SharedData->m_VertexData.Swap(empty);
                m_SharedData->m_IndexBuffer.clear();
                m_SharedData->m_IndexFormat = kIndexFormat16;
                m_SharedData->m_SubMeshes.clear();
                ErrorStringObject(Format("Mesh '%s' was stored with %s: it has no geometry", GetName(), fault).c_str(), GetInstanceID());
            }
            // Uses the vertex count as it is now: if the geometry was refused the count is 0, so
            // shapes with any records are dropped too.
            if (const char* shapeFault = BlendShapeFault(m_Shapes, GetVertexCount()))
            {
                // One bad range drops all the blend shapes, so no channel is left pointing at
                // missing frames.
                m_Shapes = BlendShapeData();
                ErrorStringObject(Format("Mesh '%s' was stored with blend shapes of %s: it has no blend shapes", GetName(), shapeFault).c_str(),
                                  GetInstanceID());
            }
            // Collision meshes made from the former geometry go first; new ones are made below
            // when the data held baked bytes.
            ReleaseCollisionMeshes();
            m_CollisionMeshes.stale = 0;
            // Without a physics module the baked bytes are skipped and the rest of the load
            // stands.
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
