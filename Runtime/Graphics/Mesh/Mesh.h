#pragma once
// A mesh: CPU vertex positions with optional normals, 8-bit colours and one UV set, one triangle
// list per submesh, local bounds, whether the CPU data stays readable after load and the usage
// flags that ask for collision meshes to be baked at load. Run-time meshes (text meshes) are made
// by code, stored meshes are read with their geometry checked whole (a stored form that does not
// fit together loads as an empty mesh with one error); collision reads positions and triangles. Changing the data through the setters is the mesh's
// own modification: the objects in its user list receive "OnDidModifyMesh", and "OnDidModifyMeshDelete"
// when the mesh goes away. Main thread only.
#include <cstdint>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

struct MessageDefinition;
extern MessageDefinition kDidModifyMesh;
extern MessageDefinition kDidModifyMeshDelete;

struct StoredMeshGeometry;

namespace physkit
{
class PxBase;
}

// The kit meshes a mesh shares with every collider whose scale the kit's mesh scale can express:
// cooked through the physics interface on first use (or at load, as the usage flags ask) with the
// default cooking options and no transform, released with the mesh. Once the mesh's data changes
// while one exists they are stale for good and colliders cook meshes of their own.
struct SharedCollisionMeshes
{
    physkit::PxBase* convexMesh = nullptr;
    physkit::PxBase* triangleMesh = nullptr;
    uint8_t stale = 0;
};

// Channel masks hold bit i for shader channel i (VertexData.h): position 0, normal 1, colour 3,
// the first UV set 4.
enum MeshChannelBits : uint32_t
{
    kMeshChannelPosition = 1u << 0,
    kMeshChannelNormal = 1u << 1,
    kMeshChannelColor = 1u << 3,
    kMeshChannelTexCoord0 = 1u << 4,
    // The layout of run-time (text) meshes.
    kMeshChannelsPositionColorUV0 = kMeshChannelPosition | kMeshChannelColor | kMeshChannelTexCoord0
};

class Mesh : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // The usage flags that ask for the shared collision meshes at load.
    enum
    {
        kMeshUsageConvexCollision = 0x8,
        kMeshUsageTriangleCollision = 0x10
    };

    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Loading finished: the shared collision meshes the usage flags ask for are made.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // The users hear of the deletion, then the shared collision meshes go.
    void CleanupBeforeDestroy() override;

    // Empties vertices, submeshes and bounds; the channel layout stays.
    void Clear();
    // Positions, colours and UVs of count vertices (the position + colour + UV0 layout).
    void SetVertexData(const Vector3f* positions, const ColorRGBA32* colors, const Vector2f* uv, size_t count);
    // Positions only: normals, colours and UVs are dropped.
    void SetVertices(const Vector3f* positions, size_t count);
    // One normal per vertex; false (and nothing changes) when count is not the vertex count.
    bool SetNormals(const Vector3f* normals, size_t count);
    // One UV (set 0) per vertex, the same way.
    bool SetUV0(const Vector2f* uvs, size_t count);
    // Submeshes are triangle lists; the indices are taken as given, checked where they are used.
    // Growing adds empty submeshes; shrinking drops the last ones.
    void SetSubMeshCount(size_t count);
    void SetTriangles(size_t subMesh, const uint16_t* indices, size_t count);
    void SetIndices(size_t subMesh, const uint32_t* indices, size_t count);
    void SetLocalAABB(const AABB& bounds) { m_LocalAABB = bounds; }
    // Building in place (text meshes): sizes the position + colour + UV0 channels for count
    // vertices, left for the caller to write, and the submesh list for subMeshCount lists, each
    // kept as it was for the caller to size and fill (sizing a list it already has costs no
    // writes). The caller fills them through the writable accessors, then calls EndInPlaceWrite,
    // which tells the users once.
    void BeginInPlaceWrite(size_t vertexCount, size_t subMeshCount);
    Vector3f* GetWritablePositions() { return m_Positions.data(); }
    ColorRGBA32* GetWritableColors() { return m_Colors.data(); }
    Vector2f* GetWritableUV0() { return m_UV0.data(); }
    std::vector<uint32_t>& GetWritableTriangles(size_t subMesh) { return m_SubMeshes[subMesh]; }
    void EndInPlaceWrite() { OnDataModified(); }
    void SetUsesDynamicBuffers(bool value) { m_DynamicBuffers = value; }

    size_t GetVertexCount() const { return m_Positions.size(); }
    size_t GetSubMeshCount() const { return m_SubMeshes.size(); }
    const std::vector<uint32_t>& GetTriangles(size_t subMesh) const { return m_SubMeshes[subMesh]; }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Positions; }
    const dynamic_array<Vector3f>& GetNormals() const { return m_Normals; }
    const dynamic_array<ColorRGBA32>& GetColors() const { return m_Colors; }
    const dynamic_array<Vector2f>& GetUV0() const { return m_UV0; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    uint32_t GetChannelMask() const { return m_Channels; }
    bool UsesDynamicBuffers() const { return m_DynamicBuffers; }

    // Whether the CPU copy exists (false once an unreadable mesh's data was handed to the GPU).
    bool HasVertexData() const { return !m_Positions.empty() || m_CPUDataPresent; }
    bool IsCPUDataPresent() const { return m_CPUDataPresent; }
    void SetCPUDataPresent(bool present) { m_CPUDataPresent = present; }
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(uint32_t flags) { m_MeshUsageFlags = flags; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    // The UV distribution metric of texture coordinate set 0 or 1 (1 unless stored otherwise); any
    // other set logs an error and answers 1.
    float GetMeshMetric(int uvSetIndex) const;

    void CopyVertexPositions(dynamic_array<Vector3f>& positions) const;
    // The indices of every submesh, in submesh order.
    void GetTriangleIndices(dynamic_array<uint32_t>& indices) const;
    // Triangles over all submeshes.
    uint32_t GetPrimitiveCount() const;

    // The object this mesh was made for (diagnostic texts only); 0 for none.
    InstanceID GetOwner() const { return m_Owner; }
    void SetOwner(InstanceID owner) { m_Owner = owner; }

    // Links a user's node (owner = the user) into the user list, out of any list it was in.
    void AddUser(ListNode<Object>& node);
    List& GetUsers() { return m_Users; }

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
    // The data changed: the shared collision meshes go stale and the users hear of it.
    void OnDataModified();
    void SendToUsers(const MessageDefinition& message);
    // The vertices, normals, colours, UVs and submeshes go; channels, bounds and flags stay.
    void ClearGeometry();
    // The stored form of the geometry: one interleaved stream, indices in 16 bits when they fit.
    void WriteStoredGeometry(StoredMeshGeometry& stored) const;
    // Takes the stored geometry when it fits together, else returns what is wrong and keeps none.
    const char* ReadStoredGeometry(StoredMeshGeometry& stored, bool swapBytes);

    dynamic_array<Vector3f> m_Positions;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<ColorRGBA32> m_Colors;
    dynamic_array<Vector2f> m_UV0;
    std::vector<std::vector<uint32_t>> m_SubMeshes;
    AABB m_LocalAABB;
    uint32_t m_Channels;
    uint32_t m_MeshUsageFlags;
    bool m_DynamicBuffers;
    bool m_IsReadable;
    bool m_CPUDataPresent;
    bool m_KeepVertices;
    bool m_KeepIndices;
    float m_MeshMetrics[2];
    InstanceID m_Owner;
    List m_Users;
    SharedCollisionMeshes m_CollisionMeshes;
};
