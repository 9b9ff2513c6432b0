#pragma once
// A mesh: geometry in one reference-counted SharedMeshData (vertex data, index bytes, sub-mesh
// records, bind poses) and device buffers in one reference-counted SharedMeshRenderingData, both
// never null and both shared with render nodes and jobs. Every geometry change first replaces a
// record another holder can see by a private copy (copy on write), sets the change bits and tells
// the mesh's users ("OnDidModifyMesh", "OnDidModifyMeshBounds", "OnDidModifyMeshDelete"); the
// device buffers follow lazily, at the first upload that finds a change bit set. A mesh that is
// not readable drops its CPU geometry after the upload that follows loading. Stored meshes are
// checked whole when read (a stored form that does not fit together loads as an empty mesh with
// one error). Collision cooks from the CPU copy. Bounds listeners hear of every bounds
// recalculation and of the mesh's destruction. Main thread only; other threads read the shared
// records through their own references.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/BlendShapeData.h"
#include "Runtime/Graphics/Mesh/MeshBoundsListener.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"
#include "Runtime/Utilities/StrideIterator.h"

struct MessageDefinition;
extern MessageDefinition kDidModifyMesh;
extern MessageDefinition kDidModifyMeshDelete;
extern MessageDefinition kDidModifyMeshBounds;
extern MessageDefinition kMeshFilterChanged;

struct StoredMeshGeometry;
struct StoredVertexArrays;
struct MeshBuffers;
class SharedMeshRenderingData;
struct ManagedObject;

namespace physkit
{
class PxBase;
}

// The kit meshes a mesh shares with every collider whose scale the kit's mesh scale can express:
// cooked through the physics interface on first use (or at load, as the usage flags ask) with the
// default cooking options and no transform, released with the mesh. Once the mesh's positions or
// indices change while one exists they are stale for good and colliders cook meshes of their own.
struct SharedCollisionMeshes
{
    physkit::PxBase* convexMesh = nullptr;
    physkit::PxBase* triangleMesh = nullptr;
    uint8_t stale = 0;
};

// Channel masks hold bit i for shader channel i (VertexData.h).
enum MeshChannelBits : uint32_t
{
    kMeshChannelPosition = 1u << kShaderChannelVertex,
    kMeshChannelNormal = 1u << kShaderChannelNormal,
    kMeshChannelTangent = 1u << kShaderChannelTangent,
    kMeshChannelColor = 1u << kShaderChannelColor,
    kMeshChannelTexCoord0 = 1u << kShaderChannelTexCoord0,
    // The layout of run-time (text) meshes.
    kMeshChannelsPositionColorUV0 = kMeshChannelPosition | kMeshChannelColor | kMeshChannelTexCoord0
};

// Flags of Mesh::SetIndices.
enum MeshSetIndicesFlags : uint32_t
{
    kMeshIndicesSource16Bit = 0x1,
    kMeshIndicesResizeOnly = 0x8,
    kMeshIndicesWholeMesh = 0x10,
    kMeshIndicesDontRecalculateBounds = 0x20,
    kMeshIndicesDontCheckRange = 0x40
};

class Mesh : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // The usage flags that ask for the shared collision meshes at load: bit 3 a triangle mesh, bit 4
    // a convex one.
    enum
    {
        kMeshUsageTriangleCollision = 0x8,
        kMeshUsageConvexCollision = 0x10
    };
    // The change bits: vertices and indices changed since the last upload, the buffers' usage.
    enum : uint8_t
    {
        kVertexDataChanged = 0x1,
        kIndexDataChanged = 0x2,
        kDynamicBuffers = 0x4,
        kSecondUsageFlag = 0x8
    };

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Loading finished: collision meshes the usage flags ask for are made, the channels brought to
    // formats the device reads, the mesh uploaded, an unreadable mesh's CPU copy freed and the
    // mesh handle taken.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // The users hear of the deletion, then the collision meshes, the device buffers, both shared
    // records and the handle go.
    void CleanupBeforeDestroy() override;
    // The managed constructor's mesh: made with the "BaseObject" label, reset, bound to its managed
    // object (when given) and prepared as a mesh made by code.
    static Mesh* CreateFromScript(ManagedObject* managed);

    // Copy on write and references.
    void UnshareMeshData();
    void UnshareRenderingData();
    SharedMeshData* AcquireSharedMeshData() const;
    SharedMeshRenderingData* AcquireSharedMeshRenderingData() const;
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    const SharedMeshRenderingData& GetSharedMeshRenderingData() const { return *m_RenderingData; }

    // Geometry queries.
    uint32_t GetVertexCount() const { return m_SharedData->GetVertexCount(); }
    uint32_t GetChannelMask() const { return m_SharedData->GetChannelMask(); }
    bool HasChannel(int channel) const { return m_SharedData->m_VertexData.HasChannel(channel); }
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    // Whether the CPU copy of the vertices exists (false once an unreadable mesh's data went to the
    // device, or for a mesh without vertices).
    bool HasVertexData() const { return GetVertexData().GetData() != nullptr; }
    size_t GetSubMeshCount() const { return m_SharedData->m_SubMeshes.size(); }
    const SubMesh& GetSubMesh(size_t index) const { return m_SharedData->m_SubMeshes[index]; }
    int32_t GetIndexFormat() const { return m_SharedData->m_IndexFormat; }
    uint32_t GetTotalIndexCount() const { return uint32_t(m_SharedData->m_IndexBuffer.size() / m_SharedData->GetIndexSize()); }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_SharedData->m_IndexBuffer; }
    // The sub-mesh's first index; null when its range does not lie wholly inside the buffer.
    const void* GetSubMeshIndexData(size_t subMesh) const;
    uint32_t GetPrimitiveCount() const;
    DrawBuffersRange GetSubMeshDrawRange(size_t subMesh, bool tessellationActive) const;

    // A channel cursor: (pointer, stride) over the channel when its stored format is format and its
    // dimension at least minDimension, else the empty cursor. The writable form unshares first;
    // a writer then calls SetChannelsDirty.
    template<class T>
    StrideIterator<T> GetChannelBegin(int channel, int format, int minDimension);
    template<class T>
    StrideIterator<T> GetChannelEnd(int channel, int format, int minDimension);
    template<class T>
    StrideIterator<const T> GetChannelBegin(int channel, int format, int minDimension) const;
    template<class T>
    StrideIterator<const T> GetChannelEnd(int channel, int format, int minDimension) const;

    // Positions as three floats, colours as four floats, texture set uvSet as dimension floats per
    // vertex, converted from whatever format the channel has. out holds the vertex count's values.
    void ExtractVertices(Vector3f* out) const;
    void ExtractColors(ColorRGBAf* out) const;
    void ExtractUVs(int uvSet, float* out, int dimension) const;

    // Changing geometry.
    void ResizeVertices(uint32_t vertexCount, uint32_t channelMask);
    void ResizeVerticesWithFormats(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats);
    void ResizeVerticesInternal(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats,
                                const VertexStreamsLayout& streams);
    void AddVertexChannels(uint32_t channelMask);
    void RemoveVertexChannels(uint32_t channelMask);
    // Sets the indices of one sub-mesh (MeshSetIndicesFlags); false with an error and nothing changed
    // on a refusal.
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags, uint32_t baseVertex);
    void SetSubMeshCount(size_t count, bool recalculateBounds);
    // Converts the stored indices to the other width (32-bit values above 65535 do not fit 16 bits
    // and are truncated, so a caller narrows only what fits).
    void SetIndexFormat(int32_t format);
    // Four-bone weights of every vertex; count 0 removes the skin. Refused with an error unless
    // count is 0 or the vertex count.
    bool SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    // One bind pose per bone; the bone caches are cleared.
    void SetBindPoses(const Matrix4x4f* poses, size_t count);
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPose; }
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(size_t subMesh);
    void SetChannelsDirty(uint32_t channels, bool indicesChanged);
    void SwapIndexBytes();
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }

    // Appends the sub-mesh's triangles as 32-bit indices (quads and strips converted).
    void GetTriangles(dynamic_array<uint32_t>& out, size_t subMesh, bool addBaseVertex = true) const;
    // Every sub-mesh's triangles in order, base vertices added.
    void GetAllTriangles(dynamic_array<uint32_t>& out) const;

    // Upload and use.
    void UploadToDevice();
    bool GetMeshBuffers(MeshBuffers& buffers, uint32_t channels, const Mesh* additional, uint32_t flags);
    const dynamic_array<MinMaxAABB>& GetCachedBonesBounds();
    // Whether every bone index of the skin is below bindPoseCount (a mesh without a skin passes).
    bool ValidateBoneIndices(int bindPoseCount);
    // The UV distribution metric of texture coordinate set 0 or 1 (1 unless stored otherwise); any
    // other set logs an error and answers 1.
    float GetMeshMetric(int uvSetIndex) const;
    void FormatVerticesForDevice();

    uint8_t GetChangeFlags() const { return m_ChangeFlags; }
    void SetUsesDynamicBuffers(bool value) { m_ChangeFlags = uint8_t(value ? (m_ChangeFlags | kDynamicBuffers) : (m_ChangeFlags & ~kDynamicBuffers)); }
    bool UsesDynamicBuffers() const { return (m_ChangeFlags & kDynamicBuffers) != 0; }
    // 0 stores the geometry plain; 1-3 store it compressed, coarser with each level.
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    void SetBlendShapeData(const BlendShapeData& shapes) { m_Shapes = shapes; }
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const uint32_t* hashes, size_t count) { m_BoneNameHashes.assign(hashes, hashes + count); }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }

    // The object this mesh was made for (diagnostic texts only); 0 for none.
    InstanceID GetOwner() const { return m_Owner; }
    void SetOwner(InstanceID owner) { m_Owner = owner; }

    // Links a user's node (owner = the user) into the user list, out of any list it was in.
    void AddUser(ListNode<Object>& node);
    List& GetUsers() { return m_Users; }
    void NotifyObjectUsers(const MessageDefinition& message);
    // Links a bounds listener's node (data = the listener) at the end of the bounds-listener
    // list, out of any list it was in.
    void AddBoundsListener(ListNode<MeshBoundsListener>& node);

    // The shared kit meshes, made on first use; null when the mesh cannot be cooked.
    physkit::PxBase* GetSharedTriangleMesh();
    physkit::PxBase* GetSharedConvexMesh();
    const SharedCollisionMeshes& GetSharedCollisionMeshes() const { return m_CollisionMeshes; }
    // Makes the shared kit meshes the usage flags ask for and that are not made yet.
    void PrebakeCollisionMeshes();
    // Releases the shared kit meshes through the physics interface; they are made again on next
    // use. The physics module's shutdown calls it for every mesh that outlives the kit.
    void ReleaseCollisionMeshes();

private:
    // The stored form's codec writes the decoded index bytes into the shared data.
    friend struct CompressedMesh;

    void SetIndicesData(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags);
    void RecalculateSubMeshVertexRange(SubMesh& subMesh) const;
    void CalculateSubMeshBounds(SubMesh& subMesh);
    void SendBoundsChanged();
    void NotifyBoundsListenersDestroyed();
    void CollisionDataChanged();
    void ClearBoneCaches();
    // A range outside the index buffer is reported once per mesh and contributes nothing.
    bool CheckSubMeshRange(const SubMesh& subMesh) const;
    VertexStreamsLayout ChooseStreamsLayout(uint32_t channelMask) const;
    // The stored form of the geometry and what a stored form that does not fit together is.
    void WriteStoredGeometry(StoredMeshGeometry& stored) const;
    const char* ReadStoredGeometry(StoredMeshGeometry& stored, bool swapIndices, bool swapVertices);
    // The vertex data of the separate vertex arrays of older stored versions.
    void UpgradeStoredVertexArrays(const StoredVertexArrays& arrays, VertexData& data) const;
    void FreeCPUGeometry();

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData;
    uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    uint8_t m_ChangeFlags;
    mutable bool m_ReportedBadRange;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBonesAABB;
    uint32_t m_RootBoneNameHash;
    int32_t m_CachedMaxBoneIndex;
    SharedCollisionMeshes m_CollisionMeshes;
    uint32_t m_MeshUsageFlags;
    uint32_t m_MeshHandle;
    List m_Users;
    List m_BoundsListeners;
    float m_MeshMetrics[2];
    InstanceID m_Owner;
};

template<class T>
StrideIterator<T> Mesh::GetChannelBegin(int channel, int format, int minDimension)
{
    UnshareMeshData();
    VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsPresent() || info.format != format || info.GetDimension() < minDimension || data.GetData() == nullptr)
        return StrideIterator<T>();
    return StrideIterator<T>(data.GetChannelPointer(channel, 0), data.GetChannelStride(channel));
}

template<class T>
StrideIterator<T> Mesh::GetChannelEnd(int channel, int format, int minDimension)
{
    StrideIterator<T> begin = GetChannelBegin<T>(channel, format, minDimension);
    return begin.IsNull() ? begin : begin + GetVertexCount();
}

template<class T>
StrideIterator<const T> Mesh::GetChannelBegin(int channel, int format, int minDimension) const
{
    const VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& info = data.GetChannel(channel);
    if (!info.IsPresent() || info.format != format || info.GetDimension() < minDimension || data.GetData() == nullptr)
        return StrideIterator<const T>();
    return StrideIterator<const T>(const_cast<uint8_t*>(data.GetChannelPointer(channel, 0)), data.GetChannelStride(channel));
}

template<class T>
StrideIterator<const T> Mesh::GetChannelEnd(int channel, int format, int minDimension) const
{
    StrideIterator<const T> begin = GetChannelBegin<T>(channel, format, minDimension);
    return begin.IsNull() ? begin : begin + GetVertexCount();
}
