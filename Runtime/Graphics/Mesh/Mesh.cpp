#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Mesh::s_TypeRecord;

MessageDefinition kDidModifyMesh("OnDidModifyMesh", 0);
MessageDefinition kDidModifyMeshDelete("OnDidModifyMeshDelete", 0, &Mesh::s_TypeRecord);

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Positions(label), m_Normals(label), m_Colors(label), m_UV0(label), m_LocalAABB(AABB::zero),
      m_Channels(0), m_MeshUsageFlags(0), m_DynamicBuffers(false), m_IsReadable(true), m_CPUDataPresent(true), m_KeepVertices(false),
      m_KeepIndices(false), m_MeshMetrics{1.0f, 1.0f}, m_Owner(0)
{
}

Mesh::~Mesh()
{
    // Normally done when the mesh was unregistered; an unregistered mesh gets here directly.
    while (!m_Users.IsEmpty())
        m_Users.First()->RemoveFromList();
    ReleaseCollisionMeshes();
}

void Mesh::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    PrebakeCollisionMeshes();
}

void Mesh::CleanupBeforeDestroy()
{
    SendToUsers(kDidModifyMeshDelete);
    while (!m_Users.IsEmpty())
        m_Users.First()->RemoveFromList();
    ReleaseCollisionMeshes();
    Super::CleanupBeforeDestroy();
}

void Mesh::AddUser(ListNode<Object>& node)
{
    node.RemoveFromList();
    m_Users.PushBack(node);
}

void Mesh::SendToUsers(const MessageDefinition& message)
{
    if (m_Users.IsEmpty())
        return;
    // Receivers leave the list (or destroy other users) while they handle the message: each is
    // reached through its instance ID, taken before the first one runs.
    dynamic_array<InstanceID> users(kMemTempAlloc);
    for (ListElement* e = m_Users.First(); e != m_Users.GetHead(); e = e->GetNext())
        if (Object* user = static_cast<ListNode<Object>*>(e)->GetData())
            users.push_back(user->GetInstanceID());
    MessageData data = MessageData::FromObject(this, &Mesh::s_TypeRecord);
    for (InstanceID id : users)
        if (Object* user = Object::FindObjectInMemory(id))
            SendMessageToObject(user, message, data);
}

void Mesh::OnDataModified()
{
    if (m_CollisionMeshes.convexMesh != nullptr || m_CollisionMeshes.triangleMesh != nullptr)
        m_CollisionMeshes.stale = 1;
    SendToUsers(kDidModifyMesh);
}

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    for (physkit::PxBase** kitMesh : {&m_CollisionMeshes.convexMesh, &m_CollisionMeshes.triangleMesh})
    {
        if (*kitMesh != nullptr && physics != nullptr)
            physics->ReleaseKitMesh(*kitMesh);
        *kitMesh = nullptr;
    }
}

physkit::PxBase* Mesh::GetSharedTriangleMesh()
{
    IPhysics* physics = GetIPhysics();
    if (m_CollisionMeshes.triangleMesh == nullptr && physics != nullptr)
        m_CollisionMeshes.triangleMesh = physics->CreateKitMeshFromMesh(*this, false, 14, Matrix4x4f::identity, 0, 0.0f);
    return m_CollisionMeshes.triangleMesh;
}

physkit::PxBase* Mesh::GetSharedConvexMesh()
{
    IPhysics* physics = GetIPhysics();
    if (m_CollisionMeshes.convexMesh == nullptr && physics != nullptr)
        m_CollisionMeshes.convexMesh = physics->CreateKitMeshFromMesh(*this, true, 14, Matrix4x4f::identity, 0, 0.0f);
    return m_CollisionMeshes.convexMesh;
}

void Mesh::PrebakeCollisionMeshes()
{
    if ((m_MeshUsageFlags & kMeshUsageTriangleCollision) != 0 && m_CollisionMeshes.triangleMesh == nullptr)
        GetSharedTriangleMesh();
    if ((m_MeshUsageFlags & kMeshUsageConvexCollision) != 0 && m_CollisionMeshes.convexMesh == nullptr)
        GetSharedConvexMesh();
}

void Mesh::ClearGeometry()
{
    m_Positions.clear();
    m_Normals.clear();
    m_Colors.clear();
    m_UV0.clear();
    m_SubMeshes.clear();
}

void Mesh::Clear()
{
    ClearGeometry();
    m_LocalAABB = AABB::zero;
    OnDataModified();
}

float Mesh::GetMeshMetric(int uvSetIndex) const
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return m_MeshMetrics[uvSetIndex];
    ErrorStringObject(Format("Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName()).c_str(), GetInstanceID());
    return 1.0f;
}

void Mesh::SetVertexData(const Vector3f* positions, const ColorRGBA32* colors, const Vector2f* uv, size_t count)
{
    m_Positions.assign(positions, positions + count);
    m_Normals.clear();
    m_Colors.assign(colors, colors + count);
    m_UV0.assign(uv, uv + count);
    m_Channels = kMeshChannelsPositionColorUV0;
    m_CPUDataPresent = true;
    OnDataModified();
}

void Mesh::BeginInPlaceWrite(size_t vertexCount, size_t subMeshCount)
{
    m_Positions.resize_uninitialized(vertexCount);
    m_Normals.clear();
    m_Colors.resize_uninitialized(vertexCount);
    m_UV0.resize_uninitialized(vertexCount);
    m_Channels = kMeshChannelsPositionColorUV0;
    m_CPUDataPresent = true;
    m_SubMeshes.resize(subMeshCount);
}

void Mesh::SetVertices(const Vector3f* positions, size_t count)
{
    m_Positions.assign(positions, positions + count);
    m_Normals.clear();
    m_Colors.clear();
    m_UV0.clear();
    m_Channels = kMeshChannelPosition;
    m_CPUDataPresent = true;
    OnDataModified();
}

bool Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    if (count != m_Positions.size())
        return false;
    m_Normals.assign(normals, normals + count);
    m_Channels |= count > 0 ? uint32_t(kMeshChannelNormal) : 0u;
    OnDataModified();
    return true;
}

bool Mesh::SetUV0(const Vector2f* uvs, size_t count)
{
    if (count != m_Positions.size())
        return false;
    m_UV0.assign(uvs, uvs + count);
    m_Channels |= count > 0 ? uint32_t(kMeshChannelTexCoord0) : 0u;
    OnDataModified();
    return true;
}

void Mesh::SetSubMeshCount(size_t count)
{
    m_SubMeshes.resize(count);
    OnDataModified();
}

void Mesh::SetTriangles(size_t subMesh, const uint16_t* indices, size_t count)
{
    if (subMesh >= m_SubMeshes.size())
        m_SubMeshes.resize(subMesh + 1);
    m_SubMeshes[subMesh].assign(indices, indices + count);
    OnDataModified();
}

void Mesh::SetIndices(size_t subMesh, const uint32_t* indices, size_t count)
{
    if (subMesh >= m_SubMeshes.size())
        m_SubMeshes.resize(subMesh + 1);
    m_SubMeshes[subMesh].assign(indices, indices + count);
    OnDataModified();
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
