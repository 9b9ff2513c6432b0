/*
 * Holds a mesh's vertices, indices, sub-meshes and bone data, edits them and copies them into
 * device buffers. The CPU data and the device buffers sit in two reference-counted records that
 * others may hold as well, so a change first makes the record private with UnshareMeshData or
 * UnshareRenderingData. Edits set change flags, drop the caches derived from the old data and
 * notify the mesh's users. UploadToDevice, run after loading or when buffers are asked for, acts
 * on those flags and clears them. Sub-meshes lie one after another in a single index buffer, an
 * order that the resizing code relies on.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxBufferInterface.h"
#include "Runtime/GfxDevice/GfxComputeInterface.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshIDGenerator.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Graphics/Mesh/VertexFormatConversion.h"
#include "Runtime/Graphics/StripToTriangles.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Mesh::s_TypeRecord;

// Edits of geometry or bind poses send the first message, CleanupBeforeDestroy the second and
// SendBoundsChanged the third, in each case through NotifyObjectUsers.
MessageDefinition kDidModifyMesh("OnDidModifyMesh", 0);
MessageDefinition kDidModifyMeshDelete("OnDidModifyMeshDelete", 0, &Mesh::s_TypeRecord);
MessageDefinition kDidModifyMeshBounds("OnDidModifyMeshBounds", 0, &Mesh::s_TypeRecord);
MessageDefinition kMeshFilterChanged("OnMeshFilterChanged", 0);

namespace
{
constexpr uint32_t kSkinningComputeBit = 0x10;
constexpr uint32_t kComputeSkinnedStreamChannels = 0x3007;

// Guards ReadPosition, which copies three raw floats: positions in another format, with fewer
// components or without CPU data must not reach it.
bool IsFloat3Positions(const VertexData& data)
{
    const ChannelInfo& position = data.GetChannel(kShaderChannelVertex);
    return position.IsPresent() && position.format == kVertexFormatFloat && position.GetDimension() >= 3 && data.GetData() != nullptr;
}

// The vertex must be below the vertex count and IsFloat3Positions must hold. The copy through
// memcpy asks for no alignment of the vertex data.
Vector3f ReadPosition(const VertexData& data, uint32_t vertex)
{
    Vector3f p;
    memcpy(&p, data.GetChannelPointer(kShaderChannelVertex, vertex), sizeof(p));
    return p;
}

// The triangle list of quads (a, b, c, d as a, b, c, a, c, d; a trailing partial group dropped) or of
// a strip (StripToTriangles' rule), appended to out.
void AppendAsTriangles(const dynamic_array<uint32_t>& indices, int32_t topology, dynamic_array<uint32_t>& out)
{
    if (topology == kPrimitiveQuads)
    {
        // Ten indices make two quads, so twelve indices are appended and the last two are ignored.
        for (size_t q = 0; q + 4 <= indices.size(); q += 4)
            for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
                out.push_back(indices[q + corner]);
    }
    else if (topology == kPrimitiveTriangleStrip)
        AppendStripAsTriangles(indices.data(), indices.size(), out);
}

// Copies count indices into the index format's width (32-bit values truncated to 16 bits), with
// the smallest and largest value stored.
template<class Source, class Destination>
void CopyIndices(const Source* source, Destination* destination, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    uint32_t low = lowest, high = highest;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The range is taken from the narrowed value, so it matches what the buffer holds: 65537
        // stored in 16 bits becomes 1 and counts as 1.
        const Destination value = Destination(source[i]);
        destination[i] = value;
        low = value < low ? uint32_t(value) : low;
        high = value > high ? uint32_t(value) : high;
    }
    lowest = low;
    highest = high;
}

// The smallest and largest of count indices (the buffer's bytes are aligned to their index size:
// sub-meshes start at whole indices).
template<class Index>
void ScanIndexRange(const Index* indices, uint32_t count, uint32_t& lowest, uint32_t& highest)
{
    uint32_t low = lowest, high = highest;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t index = indices[i];
        low = index < low ? index : low;
        high = index > high ? index : high;
    }
    lowest = low;
    highest = high;
}
}

// Both change flags start set, so the first upload treats vertices and indices as new. A mesh
// handle of 0 means that none has been allocated yet, and a cached bone index of -1 that the
// weights have not been scanned.
Mesh::Mesh(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SharedData(SharedMeshData::Create(label)), m_RenderingData(SharedMeshRenderingData::Create(label)),
      m_MeshCompression(0), m_IsReadable(true), m_KeepVertices(false), m_KeepIndices(false),
      m_ChangeFlags(kVertexDataChanged | kIndexDataChanged), m_ReportedBadRange(false), m_LocalAABB(AABB::zero), m_BoneNameHashes(label),
      m_CachedBonesAABB(label), m_RootBoneNameHash(0), m_CachedMaxBoneIndex(-1), m_MeshUsageFlags(0), m_MeshHandle(0),
      m_MeshMetrics{1.0f, 1.0f}, m_Owner(0)
{
}

Mesh::~Mesh()
{
    // Normally done when the mesh was unregistered; an unregistered mesh gets here directly.
    while (!m_Users.IsEmpty())
        m_Users.First()->RemoveFromList();
    while (!m_BoundsListeners.IsEmpty())
        m_BoundsListeners.First()->RemoveFromList();
    ReleaseCollisionMeshes();
    if (m_RenderingData != nullptr)
    {
        // The record is made private first, because ReleaseAll on a shared one would take the
        // buffers from its other holders.
        UnshareRenderingData();
        m_RenderingData->ReleaseAll();
        m_RenderingData->Release();
        m_RenderingData = nullptr;
    }
    if (m_SharedData != nullptr)
    {
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    if (m_MeshHandle != 0)
        MeshIDGenerator::Free(m_MeshHandle);
    m_MeshHandle = 0;
}

// The order matters. Collision meshes are made from the mesh's geometry, so they come before that
// may be freed. Converting the vertex formats sets the vertex flag, so it comes before the flags
// are tested for the upload. Freeing comes last, as it needs the upload to have cleared the flags.
void Mesh::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    PrebakeCollisionMeshes();
    ClearBoneCaches();
    FormatVerticesForDevice();
    if ((m_ChangeFlags & (kVertexDataChanged | kIndexDataChanged)) != 0)
        UploadToDevice();
    // A mesh with bone weights keeps its CPU geometry even when it is not readable.
    if (!m_IsReadable && !m_SharedData->HasBoneWeights())
        FreeCPUGeometry();
    if (m_MeshHandle == 0)
        m_MeshHandle = MeshIDGenerator::Allocate();
}

void Mesh::FreeCPUGeometry()
{
    // Only what the device holds a copy of may go: a mesh that could not upload keeps its data.
    if ((m_ChangeFlags & (kVertexDataChanged | kIndexDataChanged)) != 0)
        return;
    // With a private record, other holders of the shared data keep their vertices and indices when
    // this mesh drops its own.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.Deallocate();
    if (!m_KeepIndices)
    {
        m_SharedData->m_IndexBuffer.clear();
        m_SharedData->m_IndexBuffer.shrink_to_fit();
    }
}

void Mesh::CleanupBeforeDestroy()
{
    // The message goes out while the users are still linked, since NotifyObjectUsers finds them
    // through the list that is emptied next.
    NotifyObjectUsers(kDidModifyMeshDelete);
    while (!m_Users.IsEmpty())
        m_Users.First()->RemoveFromList();
    NotifyBoundsListenersDestroyed();
    ReleaseCollisionMeshes();
    UnshareRenderingData();
    m_RenderingData->ReleaseAll();
    // The device buffers are gone, so both parts count as changed again; otherwise a later request
    // for buffers would take the released ones for current.
    m_ChangeFlags |= kVertexDataChanged | kIndexDataChanged;
    Super::CleanupBeforeDestroy();
}

Mesh* Mesh::CreateFromScript(ManagedObject* managed)
{
    Mesh* mesh = CreateObject<Mesh>(kMemBaseObject);
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    if (managed != nullptr)
        ConnectScriptingWrapperToObject(managed, mesh);
    mesh->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return mesh;
}

// Makes the record private before a write; a sole holder pays nothing. Afterwards a reference
// taken earlier may point into the old record, which belongs to the other holders, so writes must
// go through m_SharedData as it stands after the call.
void Mesh::UnshareMeshData()
{
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = SharedMeshData::CreateCopy(GetMemoryLabel(), *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Does for the device buffers what UnshareMeshData does for the CPU data: after the call the
// record has one holder, and its buffers can be replaced or released without touching another
// holder's record.
void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    SharedMeshRenderingData* copy = ZELKO_NEW(SharedMeshRenderingData, GetMemoryLabel())(GetMemoryLabel(), *m_RenderingData);
    m_RenderingData->Release();
    m_RenderingData = copy;
}

// The caller owns the added reference and must release it. While it is held, the next edit of this
// mesh works on a copy, so the caller goes on seeing the data as it was.
SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireSharedMeshRenderingData() const
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

void Mesh::AddUser(ListNode<Object>& node)
{
    // Unlinking first lets a user move here from another mesh's list, or be added twice, and still
    // be linked just once.
    node.RemoveFromList();
    m_Users.PushBack(node);
}

void Mesh::NotifyObjectUsers(const MessageDefinition& message)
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
    // A user destroyed by an earlier receiver is no longer found under its ID and is passed over.
    for (InstanceID id : users)
        if (Object* user = Object::FindObjectInMemory(id))
            SendMessageToObject(user, message, data);
}

void Mesh::CollisionDataChanged()
{
    // The existing collision meshes are only marked, not released or rebuilt; with neither of them
    // made there is nothing to mark.
    if (m_CollisionMeshes.convexMesh != nullptr || m_CollisionMeshes.triangleMesh != nullptr)
        m_CollisionMeshes.stale = 1;
}

void Mesh::ClearBoneCaches()
{
    m_CachedBonesAABB.clear();
    m_SharedData->ClearBoneWeightsCache();
    // -1 asks ValidateBoneIndices to scan the weights again. The same field holds -2 once a
    // negative bone index has been found.
    m_CachedMaxBoneIndex = -1;
}

void Mesh::ReleaseCollisionMeshes()
{
    IPhysics* physics = GetIPhysics();
    // Both pointers end up null whether or not physics is present, so the destructor can run this
    // again after CleanupBeforeDestroy.
    for (physkit::PxBase** kitMesh : {&m_CollisionMeshes.convexMesh, &m_CollisionMeshes.triangleMesh})
    {
        if (*kitMesh != nullptr && physics != nullptr)
            physics->ReleaseKitMesh(*kitMesh);
        *kitMesh = nullptr;
    }
}

// Made on the first request and kept for later ones. Without a physics module nothing is made and
// the result is null, so a later call can still succeed.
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

float Mesh::GetMeshMetric(int uvSetIndex) const
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return m_MeshMetrics[uvSetIndex];
    ErrorStringObject(Format("Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName()).c_str(), GetInstanceID());
    return 1.0f;
}

// ---- geometry queries ------------------------------------------------------------------------

bool Mesh::CheckSubMeshRange(const SubMesh& subMesh) const
{
    if (m_SharedData->IsSubMeshRangeInside(subMesh))
        return true;
    // The error is logged once per mesh, so queries that keep meeting the same bad range do not
    // fill the log.
    if (!m_ReportedBadRange)
    {
        m_ReportedBadRange = true;
        ErrorStringObject(Format("Mesh '%s' has a sub-mesh whose indices do not lie inside its index buffer; they are left out", GetName()).c_str(),
                          GetInstanceID());
    }
    return false;
}

// Null means that there is no index to read: the sub-mesh does not exist, its range leaves the
// buffer, or it starts at the buffer's very end, as an empty last sub-mesh does. A mesh whose CPU
// indices were freed gets null here as well.
const void* Mesh::GetSubMeshIndexData(size_t subMesh) const
{
    if (subMesh >= GetSubMeshCount())
        return nullptr;
    const SubMesh& s = GetSubMesh(subMesh);
    if (!CheckSubMeshRange(s) || s.firstByte >= m_SharedData->m_IndexBuffer.size())
        return nullptr;
    return m_SharedData->m_IndexBuffer.data() + s.firstByte;
}

uint32_t Mesh::GetPrimitiveCount() const
{
    // Counts what the indices describe: ten quad indices give two quads and so 4 triangles, a
    // strip of five gives 3, and a line strip of four gives 3 lines. Incomplete primitives are
    // dropped. The sum is kept in 64 bits and capped at the largest 32-bit value.
    uint64_t count = 0;
    for (const SubMesh& s : m_SharedData->m_SubMeshes)
    {
        const uint32_t n = s.indexCount;
        switch (s.topology)
        {
            case kPrimitiveTriangles: count += n / 3; break;
            case kPrimitiveTriangleStrip: count += n >= 2 ? n - 2 : 0; break;
            case kPrimitiveQuads: count += uint64_t(n / 4) * 2; break;
            case kPrimitiveLines: count += n / 2; break;
            case kPrimitiveLineStrip: count += n >= 1 ? n - 1 : 0; break;
            case kPrimitivePoints: count += n; break;
            default: break;
        }
    }
    return uint32_t(std::min<uint64_t>(count, UINT32_MAX));
}

DrawBuffersRange Mesh::GetSubMeshDrawRange(size_t subMesh, bool tessellationActive) const
{
    return ::GetSubMeshDrawRange(GetSubMesh(subMesh), tessellationActive);
}

// The output needs room for one vector per vertex. It is left untouched when the mesh has no
// positions or no CPU data, so a caller who needs defined values must fill it beforehand.
void Mesh::ExtractVertices(Vector3f* out) const
{
    const VertexData& data = GetVertexData();
    if (!data.HasChannel(kShaderChannelVertex) || data.GetData() == nullptr)
        return;
    VertexData destination;
    destination.InitSingleChannel(data.GetVertexCount(), kShaderChannelVertex, ChannelFormat{kVertexFormatFloat, 3});
    VertexData::ExtractChannel(data.GetVertexCount(), kMeshChannelPosition, data, destination, out);
}

void Mesh::ExtractColors(ColorRGBAf* out) const
{
    const VertexData& data = GetVertexData();
    const ChannelInfo& color = data.GetChannel(kShaderChannelColor);
    if (!color.IsPresent() || data.GetData() == nullptr)
        return;
    const uint32_t count = data.GetVertexCount();
    // Byte colours are scaled here directly, 255 becoming 1.0 and 51 becoming 0.2. With fewer than
    // four components they are not read and the output stays as it was; the other formats go
    // through ExtractChannel below.
    if (color.format == kVertexFormatColor)
    {
        if (color.GetDimension() < 4)
            return;
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint8_t* c = data.GetChannelPointer(kShaderChannelColor, v);
            out[v] = ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        }
        return;
    }
    VertexData destination;
    destination.InitSingleChannel(count, kShaderChannelColor, ChannelFormat{kVertexFormatFloat, 4});
    VertexData::ExtractChannel(count, kMeshChannelColor, data, destination, out);
}

void Mesh::ExtractUVs(int uvSet, float* out, int dimension) const
{
    const VertexData& data = GetVertexData();
    // The sum may name no real channel yet. It is used only after the set has been found to lie in
    // 0 to 7, because the tests below stop at the first one that holds.
    const int channel = kShaderChannelTexCoord0 + uvSet;
    if (uvSet < 0 || uvSet > 7 || dimension < 1 || dimension > 4 || !data.HasChannel(channel) || data.GetData() == nullptr)
        return;
    VertexData destination;
    destination.InitSingleChannel(data.GetVertexCount(), channel, ChannelFormat{kVertexFormatFloat, uint8_t(dimension)});
    VertexData::ExtractChannel(data.GetVertexCount(), 1u << channel, data, destination, out);
}

// ---- changing geometry -----------------------------------------------------------------------

VertexStreamsLayout Mesh::ChooseStreamsLayout(uint32_t channelMask) const
{
    VertexStreamsLayout layout;
    // A skinned or blend-shaped mesh gets fixed streams: positions, normals and tangents first,
    // then colours and texture coordinates if there are any, and the skin channels last. The skin
    // is thus stream 2 with texture coordinates and stream 1 without.
    if ((channelMask & (1u << kShaderChannelBlendIndices)) != 0 || !m_Shapes.vertices.empty())
    {
        int stream = 0;
        layout.channelMasks[stream++] = kShaderChannelsPositionNormalTangent;
        if ((channelMask & kShaderChannelsColorAndTexCoords) != 0)
            layout.channelMasks[stream++] = kShaderChannelsColorAndTexCoords;
        layout.channelMasks[stream++] = kShaderChannelsSkin;
        return layout;
    }
    layout = GetVertexData().GetStreamsLayout();
    // Other meshes keep their layout, but stream 0 takes each channel that streams 1 to 3 do not
    // claim. A channel added now therefore has a stream to go to.
    layout.channelMasks[0] = kShaderChannelsAll & ~(layout.channelMasks[1] | layout.channelMasks[2] | layout.channelMasks[3]);
    return layout;
}

void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask)
{
    ResizeVerticesInternal(vertexCount, channelMask, 0, kDefaultChannelFormats, ChooseStreamsLayout(channelMask));
}

void Mesh::ResizeVerticesWithFormats(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats)
{
    ResizeVerticesInternal(vertexCount, channelMask, forcedChannels, formats, ChooseStreamsLayout(channelMask));
}

void Mesh::ResizeVerticesInternal(uint32_t vertexCount, uint32_t channelMask, uint32_t forcedChannels, const ChannelFormat* formats,
                                  const VertexStreamsLayout& streams)
{
    const uint32_t current = GetChannelMask();
    // Nothing is done when count and channels already match, no channel is forced and the vertices
    // are in memory. The last test lets a mesh go on when it has a vertex count but no data.
    if (vertexCount == GetVertexCount() && channelMask == current && forcedChannels == 0 && (vertexCount == 0 || HasVertexData()))
        return;
    UnshareMeshData();
    // The two masks name the channels to add and those to remove. With channels 0011 present and
    // 0110 wanted, 0100 is added and 0001 removed. Forced channels are passed as added even when
    // present, which is how their format can change.
    m_SharedData->m_VertexData.Resize(vertexCount, forcedChannels | (channelMask & ~current), current & ~channelMask, streams, formats);
    m_ChangeFlags |= kVertexDataChanged;
}

void Mesh::AddVertexChannels(uint32_t channelMask)
{
    ResizeVertices(GetVertexCount(), GetChannelMask() | channelMask);
}

void Mesh::RemoveVertexChannels(uint32_t channelMask)
{
    ResizeVertices(GetVertexCount(), GetChannelMask() & ~channelMask);
}

// Replaces one sub-mesh's indices. The checks come before the first write to the index data, so a
// refused call returns false with the old indices in place. After that SetIndicesData stores the
// new ones, the vertex range and the box are brought up to date unless the flags say otherwise,
// and the users are told once the mesh is consistent again.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags, uint32_t baseVertex)
{
    UnshareMeshData();
    const bool resizeOnly = (flags & kMeshIndicesResizeOnly) != 0;
    ZELKO_FAIL_IF_OBJECT(indices == nullptr && count != 0 && !resizeOnly, false, GetInstanceID(),
                         "failed setting triangles. triangles is NULL");
    ZELKO_FAIL_IF_OBJECT(subMesh >= GetSubMeshCount(), false, GetInstanceID(), "Failed setting triangles. Submesh index is out of bounds.");
    ZELKO_FAIL_IF_OBJECT(topology == kPrimitiveTriangles && count % 3 != 0, false, GetInstanceID(),
                         "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
    if (!resizeOnly && (flags & kMeshIndicesDontCheckRange) == 0)
    {
        // In 64 bits, so a large base vertex cannot wrap past the check.
        const uint64_t vertexCount = GetVertexCount();
        const bool source16 = (flags & kMeshIndicesSource16Bit) != 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t index = source16 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
            // With base vertex 4294967290 and index 10, a 32-bit sum would wrap to 4 and pass; the
            // 64-bit one is refused.
            ZELKO_FAIL_IF_OBJECT(uint64_t(baseVertex) + index >= vertexCount, false, GetInstanceID(),
                                 "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                                 int(count), int(vertexCount));
        }
    }
    SetIndicesData(indices, count, subMesh, topology, flags);
    SubMesh& record = m_SharedData->m_SubMeshes[subMesh];
    if ((flags & kMeshIndicesWholeMesh) != 0)
    {
        // No scan is needed for a list over the whole mesh: sub-mesh 0 takes all vertices and the
        // box that the mesh already has.
        SubMesh& first = m_SharedData->m_SubMeshes[0];
        first.baseVertex = baseVertex;
        first.firstVertex = 0;
        first.vertexCount = GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        record.baseVertex = baseVertex;
        // A copy found the range already; a resize alone or no indices needs the scan.
        if ((flags & kMeshIndicesResizeOnly) != 0 || count == 0)
            RecalculateSubMeshVertexRange(record);
        if ((flags & kMeshIndicesDontRecalculateBounds) == 0)
            RecalculateSubMeshBounds(subMesh);
    }
    m_ChangeFlags |= kIndexDataChanged;
    CollisionDataChanged();
    m_CachedBonesAABB.clear();
    NotifyObjectUsers(kDidModifyMesh);
    return true;
}

// Resizes the sub-mesh's part of the shared index buffer, moves the indices behind it and then
// copies the new ones in. The arguments must have been checked, as SetIndices does; nothing is
// notified here.
void Mesh::SetIndicesData(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags)
{
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    const size_t size = m_SharedData->GetIndexSize();
    SubMesh& record = subMeshes[subMesh];
    // A range that does not lie inside the buffer is taken as what of it does.
    const size_t begin = std::min<size_t>(record.firstByte, buffer.size());
    const size_t oldBytes = std::min<size_t>(size_t(record.indexCount) * size, buffer.size() - begin);
    const size_t newBytes = size_t(count) * size;
    // Take three sub-meshes of six 16-bit indices, at bytes 0, 12 and 24. Giving the second nine
    // indices needs 18 bytes instead of 12, so the buffer grows from 36 to 42 and the 12 bytes of
    // the third move from 24 to 30. The two places overlap, hence memmove.
    if (newBytes > oldBytes)
    {
        const size_t tail = buffer.size() - begin - oldBytes;
        buffer.resize_uninitialized(buffer.size() + newBytes - oldBytes);
        memmove(buffer.data() + begin + newBytes, buffer.data() + begin + oldBytes, tail);
        // A resize alone leaves the grown part zero; otherwise the indices are copied over it below.
        if ((flags & kMeshIndicesResizeOnly) != 0)
            memset(buffer.data() + begin + oldBytes, 0, newBytes - oldBytes);
    }
    else if (newBytes < oldBytes)
        buffer.erase(buffer.data() + begin + newBytes, buffer.data() + begin + oldBytes);
    record.firstByte = uint32_t(begin);
    record.indexCount = count;
    record.topology = topology;
    // Each later start is worked out from the sub-mesh before it, which holds because sub-meshes
    // follow one another without gaps. This also runs when the count is zero, since the later ones
    // have moved then too.
    for (size_t s = size_t(subMesh) + 1; s < subMeshes.size(); ++s)
        subMeshes[s].firstByte = uint32_t(subMeshes[s - 1].firstByte + size * subMeshes[s - 1].indexCount);
    if ((flags & kMeshIndicesResizeOnly) != 0 || count == 0)
        return;
    // The copy also finds the sub-mesh's vertex range, over the values as stored.
    uint8_t* destination = buffer.data() + begin;
    const bool source16 = (flags & kMeshIndicesSource16Bit) != 0;
    // These starting values lie beyond any index, so the first one copied replaces them; the count
    // is above zero by now.
    uint32_t lowest = std::numeric_limits<uint32_t>::max(), highest = 0;
    // A list for the whole mesh takes the mesh's vertex range: one of the same width is copied as
    // it is.
    if ((flags & kMeshIndicesWholeMesh) != 0 && (size == 2) == source16)
    {
        // The return skips the vertex range, which SetIndices fills in for a list over the whole
        // mesh.
        memcpy(destination, indices, newBytes);
        return;
    }
    if (size == 2 && source16)
        CopyIndices(static_cast<const uint16_t*>(indices), reinterpret_cast<uint16_t*>(destination), count, lowest, highest);
    else if (size == 2)
        CopyIndices(static_cast<const uint32_t*>(indices), reinterpret_cast<uint16_t*>(destination), count, lowest, highest);
    else if (source16)
        CopyIndices(static_cast<const uint16_t*>(indices), reinterpret_cast<uint32_t*>(destination), count, lowest, highest);
    else
        CopyIndices(static_cast<const uint32_t*>(indices), reinterpret_cast<uint32_t*>(destination), count, lowest, highest);
    // Indices 4, 7 and 5 give first vertex 4 and a count of 4, including vertex 6, which no index
    // names. The range does not include the base vertex.
    record.firstVertex = lowest;
    record.vertexCount = highest - lowest + 1;
}

void Mesh::RecalculateSubMeshVertexRange(SubMesh& subMesh) const
{
    // An empty sub-mesh, or one whose range leaves the buffer, ends with a vertex range of zero.
    subMesh.firstVertex = 0;
    subMesh.vertexCount = 0;
    if (subMesh.indexCount == 0 || !CheckSubMeshRange(subMesh))
        return;
    uint32_t lowest = std::numeric_limits<uint32_t>::max(), highest = 0;
    const uint8_t* first = m_SharedData->m_IndexBuffer.data() + subMesh.firstByte;
    if (GetIndexFormat() == kIndexFormat32)
        ScanIndexRange(reinterpret_cast<const uint32_t*>(first), subMesh.indexCount, lowest, highest);
    else
        ScanIndexRange(reinterpret_cast<const uint16_t*>(first), subMesh.indexCount, lowest, highest);
    subMesh.firstVertex = lowest;
    subMesh.vertexCount = highest - lowest + 1;
}

// Boxes only the vertices that the sub-mesh's indices name, without blend shapes. It stays zero
// when there is nothing readable to measure. No listener is told from here, so a caller can update
// several sub-meshes and send one message.
void Mesh::CalculateSubMeshBounds(SubMesh& subMesh)
{
    subMesh.localAABB = AABB::zero;
    if (subMesh.indexCount == 0 || !CheckSubMeshRange(subMesh))
        return;
    const VertexData& data = GetVertexData();
    if (!IsFloat3Positions(data))
        return;
    const uint64_t vertexCount = data.GetVertexCount();
    MinMaxAABB box;
    for (uint32_t i = 0; i < subMesh.indexCount; ++i)
    {
        // The base vertex is added in 64 bits, so the sum cannot wrap round to a valid vertex; an
        // index past the last vertex is left out of the box.
        const uint64_t vertex = uint64_t(m_SharedData->GetIndex(subMesh.firstByte, i)) + subMesh.baseVertex;
        if (vertex < vertexCount)
            box.Encapsulate(ReadPosition(data, uint32_t(vertex)));
    }
    if (box.IsValid())
        subMesh.localAABB = AABB(box);
}

void Mesh::AddBoundsListener(ListNode<MeshBoundsListener>& node)
{
    node.RemoveFromList();
    m_BoundsListeners.PushBack(node);
}

void Mesh::SendBoundsChanged()
{
    NotifyObjectUsers(kDidModifyMeshBounds);
    // Listeners may unlink themselves or others while they are called: the nodes not called yet
    // wait in a ring of their own, and each goes back to the list just before its call.
    List waiting;
    // The swap leaves the member list empty. A listener linked for the first time during the calls
    // therefore joins that list and is not called in this round, so the loop ends even if
    // listeners keep adding others.
    waiting.Swap(m_BoundsListeners);
    while (!waiting.IsEmpty())
    {
        ListElement* e = waiting.First();
        e->RemoveFromList();
        m_BoundsListeners.PushBack(*e);
        if (MeshBoundsListener* listener = static_cast<ListNode<MeshBoundsListener>*>(e)->GetData())
            listener->OnMeshBoundsChanged(*this);
    }
}

void Mesh::NotifyBoundsListenersDestroyed()
{
    // Each node leaves the list before its listener hears of the end; one that links itself
    // again meanwhile is unlinked with the rest afterwards.
    List pending;
    pending.Swap(m_BoundsListeners);
    while (!pending.IsEmpty())
    {
        ListElement* e = pending.First();
        e->RemoveFromList();
        if (MeshBoundsListener* listener = static_cast<ListNode<MeshBoundsListener>*>(e)->GetData())
            listener->OnMeshDestroyed(*this);
    }
    while (!m_BoundsListeners.IsEmpty())
        m_BoundsListeners.First()->RemoveFromList();
}

void Mesh::RecalculateSubMeshBounds(size_t subMesh)
{
    if (subMesh >= GetSubMeshCount())
        return;
    UnshareMeshData();
    CalculateSubMeshBounds(m_SharedData->m_SubMeshes[subMesh]);
    SendBoundsChanged();
}

// The mesh's box covers all vertices, even those that no index names, while each sub-mesh's box
// covers only its own. One bounds message follows when all of them are done.
void Mesh::RecalculateBounds()
{
    UnshareMeshData();
    const VertexData& data = GetVertexData();
    const uint32_t vertexCount = data.GetVertexCount();
    MinMaxAABB box;
    if (vertexCount > 0 && IsFloat3Positions(data))
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
            box.Encapsulate(ReadPosition(data, v));
        // A shape vertex stores an offset, so its full reach is the base position plus that
        // offset: x = 1 with an offset of 2 stretches the box to 3. Entries for vertices that the
        // mesh does not have are skipped.
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
            if (shapeVertex.index < vertexCount)
                box.Encapsulate(ReadPosition(data, shapeVertex.index) + shapeVertex.vertex);
    }
    // A vertex at infinity makes the box infinite here, which the upload then refuses.
    m_LocalAABB = vertexCount == 0 || !box.IsValid() ? AABB::zero : AABB(box);
    for (SubMesh& subMesh : m_SharedData->m_SubMeshes)
        CalculateSubMeshBounds(subMesh);
    SendBoundsChanged();
}

void Mesh::SetSubMeshCount(size_t count, bool recalculateBounds)
{
    UnshareMeshData();
    dynamic_array<SubMesh>& subMeshes = m_SharedData->m_SubMeshes;
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    if (count == 0)
    {
        buffer.clear();
        buffer.shrink_to_fit();
        subMeshes.clear();
    }
    else if (count < subMeshes.size())
    {
        // Sub-meshes lie in order, so cutting the buffer where the first dropped one starts
        // removes just the dropped indices. With starts at 0, 12 and 30, keeping one sub-mesh
        // leaves 12 bytes.
        buffer.resize_uninitialized(std::min<size_t>(subMeshes[count].firstByte, buffer.size()));
        subMeshes.resize_uninitialized(count);
    }
    else if (count > subMeshes.size())
    {
        SubMesh empty;
        // New sub-meshes are empty and start at the buffer's end, which keeps the sub-meshes end
        // to end for a later SetIndices.
        empty.firstByte = uint32_t(buffer.size());
        subMeshes.resize_initialized(count, empty);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

// Rewrites the indices in the other width through a new buffer, then moves the sub-mesh starts to
// match. An unknown format or the present one changes nothing and notifies nobody.
void Mesh::SetIndexFormat(int32_t format)
{
    if (format != kIndexFormat16 && format != kIndexFormat32)
        return;
    if (format == GetIndexFormat())
        return;
    UnshareMeshData();
    SharedMeshData& shared = *m_SharedData;
    const uint32_t count = GetTotalIndexCount();
    dynamic_array<uint8_t> converted(size_t(count) * GetIndexFormatSize(format), 0, shared.GetMemoryLabel());
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t value = shared.GetIndex(0, i);
        if (format == kIndexFormat32)
            memcpy(converted.data() + 4 * i, &value, 4);
        else
        {
            // Narrowing keeps the low 16 bits: 70000 becomes 4464. Indices must be below 65536 to
            // survive it.
            const uint16_t narrow = uint16_t(value);
            memcpy(converted.data() + 2 * i, &narrow, 2);
        }
    }
    // The old index size is still needed here, so the format field changes only afterwards. Going
    // from 16 to 32 bits, a start at byte 12 is index 6 and moves to byte 24.
    for (SubMesh& subMesh : shared.m_SubMeshes)
        subMesh.firstByte = subMesh.firstByte / shared.GetIndexSize() * GetIndexFormatSize(format);
    shared.m_IndexBuffer.swap(converted);
    shared.m_IndexFormat = format;
    SetChannelsDirty(0, true);
}

// Takes one entry per vertex, or a count of zero to remove the skin channels; a wrong count fails
// before anything has changed.
bool Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    ZELKO_FAIL_IF_OBJECT(count != 0 && (count != GetVertexCount() || weights == nullptr), false, GetInstanceID(),
                         "Mesh '%s': %u bone weights given for %u vertices; the bone weights are left as they were", GetName(), count,
                         GetVertexCount());
    UnshareMeshData();
    // Both the cached weights and the largest bone index come from the old channels, so they are
    // dropped before those change.
    ClearBoneCaches();
    if (count == 0)
    {
        RemoveVertexChannels(kShaderChannelsSkin);
        SetChannelsDirty(kShaderChannelsSkin, false);
        return true;
    }
    AddVertexChannels(kShaderChannelsSkin);
    // The blend channels take the default formats (four floats, four 32-bit integers) when they are
    // added; a stored layout of other formats is converted channel by channel instead.
    VertexData& data = m_SharedData->m_VertexData;
    const ChannelInfo& weightChannel = data.GetChannel(kShaderChannelBlendWeight);
    const ChannelInfo& indexChannel = data.GetChannel(kShaderChannelBlendIndices);
    if (data.GetData() != nullptr && weightChannel.format == kVertexFormatFloat && weightChannel.GetDimension() == 4 &&
        (indexChannel.format == kVertexFormatUInt32 || indexChannel.format == kVertexFormatSInt32) && indexChannel.GetDimension() == 4)
        for (uint32_t v = 0; v < count; ++v)
        {
            memcpy(data.GetChannelPointer(kShaderChannelBlendWeight, v), weights[v].weight, 16);
            memcpy(data.GetChannelPointer(kShaderChannelBlendIndices, v), weights[v].boneIndex, 16);
        }
    SetChannelsDirty(kShaderChannelsSkin, false);
    return true;
}

void Mesh::SetBindPoses(const Matrix4x4f* poses, size_t count)
{
    UnshareMeshData();
    m_SharedData->m_BindPose.assign(poses, poses + count);
    // GetCachedBonesBounds knows its cache only by its size. A new set with the same number of
    // poses would pass that test and get the old boxes, so the cache must be emptied here.
    ClearBoneCaches();
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Noted before the vertices go: afterwards the mesh may have no channels left, and
    // SetChannelsDirty would not learn that positions had changed.
    const uint32_t previousChannels = GetChannelMask();
    SharedMeshData& shared = *m_SharedData;
    shared.m_SubMeshes.clear();
    // A cleared mesh keeps one empty sub-mesh, so SetIndices for sub-mesh 0 works straight away.
    shared.m_SubMeshes.push_back(SubMesh());
    m_Shapes = BlendShapeData();
    shared.m_IndexBuffer.clear();
    shared.m_IndexBuffer.shrink_to_fit();
    if (shared.m_VertexData.GetVertexCount() > 0)
    {
        // Keeping the layout drops the vertices but leaves streams and formats for the next fill.
        // Otherwise the whole vertex data is exchanged for an empty one, and the old memory goes
        // with the local at the end of the block.
        if (keepVertexLayout)
        {
            ChannelFormat formats[kShaderChannelCount];
            shared.m_VertexData.GetChannelFormats(formats);
            shared.m_VertexData.Resize(0, 0, 0, shared.m_VertexData.GetStreamsLayout(), formats);
        }
        else
        {
            VertexData empty(GetMemoryLabel());
            shared.m_VertexData.Swap(empty);
            m_ChangeFlags |= kVertexDataChanged;
        }
    }
    ClearBoneCaches();
    SetChannelsDirty(previousChannels, true);
}

// Common end of most edits: sets the flags for the next upload and tells the users. Nothing is
// uploaded here, so several edits in a row cost one upload.
void Mesh::SetChannelsDirty(uint32_t channels, bool indicesChanged)
{
    if (channels != 0)
        m_ChangeFlags |= kVertexDataChanged;
    if (indicesChanged)
        m_ChangeFlags |= kIndexDataChanged;
    // Collision meshes and bone boxes depend on positions and triangles only. A change of colours,
    // say, leaves both valid.
    if (indicesChanged || (channels & kMeshChannelPosition) != 0)
    {
        CollisionDataChanged();
        m_CachedBonesAABB.clear();
    }
    NotifyObjectUsers(kDidModifyMesh);
}

void Mesh::SwapIndexBytes()
{
    UnshareMeshData();
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    const size_t unit = m_SharedData->GetIndexSize();
    // Reverses the bytes within each index: 0x0102 becomes 0x0201, and a second call restores it.
    // Bytes that do not make up a whole index at the end are left alone.
    for (size_t at = 0; at + unit <= buffer.size(); at += unit)
        std::reverse(buffer.data() + at, buffer.data() + at + unit);
}

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    const VertexData& from = source.GetVertexData();
    const uint32_t count = from.GetVertexCount();
    {
        ChannelFormat formats[kShaderChannelCount];
        from.GetChannelFormats(formats);
        // The vertices are copied with all their channels, streams and formats and swapped in
        // whole; the loop below then changes this mesh's copy in place.
        VertexData copy(GetMemoryLabel(), from, from.GetChannelMask(), from.GetStreamsLayout(), formats);
        m_SharedData->m_VertexData.Swap(copy);
    }
    VertexData& to = m_SharedData->m_VertexData;
    if (to.GetData() != nullptr && from.GetData() != nullptr)
    {
        Matrix4x4f inverse, normalMatrix;
        // A matrix without an inverse leaves the identity here, so the normals keep their
        // direction and are only normalized.
        if (!Matrix4x4f::Invert(matrix, inverse))
            inverse = Matrix4x4f::identity;
        // Normals need the inverse transpose to stay perpendicular when the scale is uneven.
        // Scaling x by 2 turns the tangent (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0)
        // becomes (0.5, 1, 0), whose product with it is still zero, while the plain matrix would
        // give (2, 1, 0).
        normalMatrix = inverse;
        normalMatrix.Transpose();
        auto normalized = [](const Vector3f& v) {
            const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            // A vector too short to have a reliable direction becomes zero instead of being
            // divided by almost nothing.
            return length > 1e-5f ? Vector3f(v.x / length, v.y / length, v.z / length) : Vector3f(0, 0, 0);
        };
        // The loop copies 12 bytes per vector, so only channels that hold at least three floats
        // may be changed there.
        const bool positions = to.HasChannel(kShaderChannelVertex) && to.GetChannel(kShaderChannelVertex).format == kVertexFormatFloat &&
                               to.GetChannel(kShaderChannelVertex).GetDimension() >= 3;
        const bool normals = to.HasChannel(kShaderChannelNormal) && to.GetChannel(kShaderChannelNormal).format == kVertexFormatFloat &&
                             to.GetChannel(kShaderChannelNormal).GetDimension() >= 3;
        const bool tangents = to.HasChannel(kShaderChannelTangent) && to.GetChannel(kShaderChannelTangent).format == kVertexFormatFloat &&
                              to.GetChannel(kShaderChannelTangent).GetDimension() >= 3;
        for (uint32_t v = 0; v < count; ++v)
        {
            Vector3f value;
            if (positions)
            {
                memcpy(&value, to.GetChannelPointer(kShaderChannelVertex, v), 12);
                value = matrix.MultiplyPoint3(value);
                memcpy(to.GetChannelPointer(kShaderChannelVertex, v), &value, 12);
            }
            if (normals)
            {
                memcpy(&value, to.GetChannelPointer(kShaderChannelNormal, v), 12);
                value = normalized(normalMatrix.MultiplyVector3(value));
                memcpy(to.GetChannelPointer(kShaderChannelNormal, v), &value, 12);
            }
            if (tangents)
            {
                // Tangents lie in the surface and so turn with the matrix itself, unlike normals.
                // Only the first three components are written back; a fourth one keeps its value.
                memcpy(&value, to.GetChannelPointer(kShaderChannelTangent, v), 12);
                value = normalized(matrix.MultiplyVector3(value));
                memcpy(to.GetChannelPointer(kShaderChannelTangent, v), &value, 12);
            }
        }
    }
    // Bytes, format and sub-meshes are taken over together, because the sub-mesh starts are byte
    // offsets that fit just this buffer and index width.
    m_SharedData->m_IndexBuffer.assign(source.GetIndexBuffer().begin(), source.GetIndexBuffer().end());
    m_SharedData->m_IndexFormat = source.GetIndexFormat();
    m_SharedData->m_SubMeshes.assign(source.GetSharedMeshData().m_SubMeshes.begin(), source.GetSharedMeshData().m_SubMeshes.end());
    m_LocalAABB = source.m_LocalAABB;
    CollisionDataChanged();
    SetChannelsDirty(GetChannelMask(), true);
    ClearBoneCaches();
}

// ---- reading triangles -----------------------------------------------------------------------

void Mesh::GetTriangles(dynamic_array<uint32_t>& out, size_t subMesh, bool addBaseVertex) const
{
    // Appends the sub-mesh's triangles to the output without clearing it, so GetAllTriangles can
    // collect all sub-meshes in one list.
    ZELKO_FAIL_IF_OBJECT_VOID(subMesh >= GetSubMeshCount(), GetInstanceID(), "Failed getting triangles. Submesh index is out of bounds.");
    const SubMesh& s = GetSubMesh(subMesh);
    ZELKO_FAIL_IF_OBJECT_VOID(s.topology == kPrimitiveLines || s.topology == kPrimitiveLineStrip || s.topology == kPrimitivePoints,
                              GetInstanceID(), "Failed getting triangles. Submesh topology is lines or points.");
    if (s.indexCount == 0 || !CheckSubMeshRange(s))
        return;
    const SharedMeshData& shared = *m_SharedData;
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(s.indexCount);
    for (uint32_t i = 0; i < s.indexCount; ++i)
        indices[i] = shared.GetIndex(s.firstByte, i);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    // A triangle list needs no conversion, so the arrays just change places.
    if (s.topology == kPrimitiveTriangles)
        triangles.swap(indices);
    else
        AppendAsTriangles(indices, s.topology, triangles);
    // A triangle naming a vertex the mesh does not have is left out whole.
    const uint64_t vertexCount = GetVertexCount();
    const uint64_t base = addBaseVertex ? s.baseVertex : 0;
    // The test counts the base vertex even when the result leaves it out, since that is the vertex
    // really meant. With base vertex 100 and 120 vertices, index 5 means vertex 105 and is kept,
    // returned as 5 or 105; index 25 means 125, and its triangle is dropped.
    const uint64_t reach = s.baseVertex;
    for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
    {
        if (triangles[t] + reach >= vertexCount || triangles[t + 1] + reach >= vertexCount || triangles[t + 2] + reach >= vertexCount)
            continue;
        for (size_t k = 0; k < 3; ++k)
            out.push_back(uint32_t(triangles[t + k] + base));
    }
}

void Mesh::GetAllTriangles(dynamic_array<uint32_t>& out) const
{
    out.clear();
    for (size_t s = 0; s < GetSubMeshCount(); ++s)
        GetTriangles(out, s, true);
}

// ---- upload ----------------------------------------------------------------------------------

void Mesh::FormatVerticesForDevice()
{
    const VertexData& data = GetVertexData();
    if (data.GetVertexCount() == 0 || data.GetData() == nullptr)
        return;
    ChannelFormat formats[kShaderChannelCount];
    uint32_t changed = 0;
    // Asks which channels the device needs in another format. When there are none the shared data
    // is not copied; otherwise those channels are forced through Resize, which converts them while
    // the stream layout stays the same.
    GetDeviceSupportedChannelFormats(GraphicsCaps::Instance(), data, formats, changed);
    if (changed == 0)
        return;
    UnshareMeshData();
    m_SharedData->m_VertexData.Resize(data.GetVertexCount(), changed, 0, data.GetStreamsLayout(), formats);
    m_ChangeFlags |= kVertexDataChanged;
}

void Mesh::UploadToDevice()
{
    // Without a device the change flags stay set, so the mesh counts as not uploaded and
    // FreeCPUGeometry keeps its data.
    if (!IsGfxDevice())
        return;
    const Vector3f& c = m_LocalAABB.m_Center;
    // One sum tests all three components, as a NaN or an infinity in any of them carries through.
    // A centre so far out that its square overflows is refused too: 1e20 squared exceeds the float
    // range.
    const float s = c.x * c.x + c.y * c.y + c.z * c.z;
    if (!std::isfinite(s))
    {
        const Vector3f lo = m_LocalAABB.GetMin(), hi = m_LocalAABB.GetMax();
        ErrorStringObject(Format("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
                                 "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported "
                                 "without any errors.",
                                 GetName(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z)
                              .c_str(),
                          GetInstanceID());
        // The box is reset along with the geometry, so the emptied mesh passes this test at the
        // next upload.
        m_LocalAABB = AABB::zero;
        Clear(true);
        return;
    }
    GfxBufferInterface& device = GetGfxBufferInterface();
    const bool indicesChanged = (m_ChangeFlags & kIndexDataChanged) != 0;
    const uint32_t usage = (m_ChangeFlags & kDynamicBuffers) != 0 ? 1 : 0;
    const uint32_t secondUsage = (m_ChangeFlags & kSecondUsageFlag) != 0 ? 1 : 0;

    // Quads and strips draw as triangle lists kept after the stored indices.
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    if (indicesChanged && !m_SharedData->m_IndexBuffer.empty())
    {
        bool needsConversion = false;
        for (const SubMesh& subMesh : m_SharedData->m_SubMeshes)
            needsConversion = needsConversion || subMesh.topology == kPrimitiveQuads || subMesh.topology == kPrimitiveTriangleStrip;
        if (needsConversion)
        {
            // The copy starts with the stored indices, so plain triangle sub-meshes still draw
            // from their own firstByte. Eight 16-bit quad indices fill bytes 0 to 15; their 12
            // triangle indices then follow from byte 16, and the buffer ends up 40 bytes long. The
            // CPU indices keep their topology.
            converted.assign(m_SharedData->m_IndexBuffer.begin(), m_SharedData->m_IndexBuffer.end());
            // The converted start and count are written into the sub-mesh records, so those must
            // be private.
            UnshareMeshData();
            const uint32_t size = m_SharedData->GetIndexSize();
            dynamic_array<uint32_t> triangles(kMemTempAlloc);
            for (SubMesh& subMesh : m_SharedData->m_SubMeshes)
            {
                if (subMesh.topology != kPrimitiveQuads && subMesh.topology != kPrimitiveTriangleStrip)
                    continue;
                subMesh.convertedFirstByte = uint32_t(converted.size());
                // Set to zero first, so a sub-mesh skipped just below, being too short or out of
                // range, keeps no converted triangles from an earlier upload.
                subMesh.convertedIndexCount = 0;
                const uint32_t minimum = subMesh.topology == kPrimitiveQuads ? 4 : 3;
                if (subMesh.indexCount < minimum || !CheckSubMeshRange(subMesh))
                    continue;
                triangles.clear();
                dynamic_array<uint32_t> indices(kMemTempAlloc);
                indices.resize_uninitialized(subMesh.indexCount);
                for (uint32_t i = 0; i < subMesh.indexCount; ++i)
                    indices[i] = m_SharedData->GetIndex(subMesh.firstByte, i);
                AppendAsTriangles(indices, subMesh.topology, triangles);
                const size_t at = converted.size();
                converted.resize_uninitialized(at + triangles.size() * size);
                for (size_t i = 0; i < triangles.size(); ++i)
                {
                    if (size == 4)
                        memcpy(converted.data() + at + 4 * i, &triangles[i], 4);
                    else
                    {
                        const uint16_t narrow = uint16_t(triangles[i]);
                        memcpy(converted.data() + at + 2 * i, &narrow, 2);
                    }
                }
                subMesh.convertedIndexCount = uint32_t(triangles.size());
            }
        }
    }

    // The extra reference keeps the vertex and index bytes alive while the device is given
    // pointers to them; it is handed back through the device once the buffers have been issued.
    SharedMeshData* handed = AcquireSharedMeshData();
    // Streams are replaced and released below, so the record must not be one that another holder
    // still draws from.
    UnshareRenderingData();
    const VertexData& data = GetVertexData();
    if ((m_ChangeFlags & kVertexDataChanged) != 0)
    {
        const bool computeSkinning = m_SharedData->HasBoneWeights() && (GraphicsCaps::Instance().gpuSkinningFlags & kSkinningComputeBit) != 0;
        for (int stream = 0; stream < SharedMeshRenderingData::kMaxStreams; ++stream)
        {
            const StreamInfo& info = data.GetStream(stream);
            GfxBuffer* existing = m_RenderingData->GetStream(stream).buffer;
            // A stream that no longer has channels or data gives up the buffer left from an
            // earlier upload.
            if (info.channelMask == 0 || data.GetVertexCount() == 0 || data.GetData() == nullptr)
            {
                m_RenderingData->ReleaseVertexStream(stream);
                continue;
            }
            GfxBufferDesc desc;
            desc.size = uint64_t(data.GetVertexCount()) * info.stride;
            desc.target = 1;
            desc.usage = usage;
            desc.flags = secondUsage;
            desc.stride = info.stride;
            // A buffer with an ID passes it on, so a replacement keeps the ID of the buffer it
            // takes over from.
            if (existing != nullptr && existing->desc.id != 0)
            {
                desc.target = 5;
                desc.id = existing->desc.id;
            }
            const uint8_t* bytes = data.GetData() + info.offset;
            // Where the existing buffer fits the new description its contents are overwritten and
            // it stays in the record; otherwise it is deleted and a new one is made.
            if (CanUpdateBufferInPlace(existing, desc))
            {
                const GfxBufferRange whole{0, uint32_t(desc.size)};
                device.UpdateBufferRanges(existing, bytes, &whole, 1);
                continue;
            }
            if (existing != nullptr)
                device.DeleteBuffer(existing);
            // A new ID is allocated only if none was carried over, and only for streams whose
            // channels compute skinning uses on a mesh with bone weights.
            if (desc.id == 0 && computeSkinning && (info.channelMask & kComputeSkinnedStreamChannels) != 0)
            {
                desc.target = 5;
                desc.id = GetRealGfxComputeInterface().AllocateUniqueID();
            }
            GfxBuffer* buffer = device.CreateBuffer(desc);
            if (buffer != nullptr)
            {
                device.UpdateBuffer(buffer, bytes, 0);
                device.SetBufferName(buffer, GetName());
            }
            // This also runs when creation failed: storing null replaces the pointer to the buffer
            // deleted above.
            m_RenderingData->SetVertexStream(stream, buffer, info.stride);
        }
        m_RenderingData->SetVertexFormat(MeshVertexFormatManager::GetMeshVertexFormat(data.GetChannels()));
    }
    if (indicesChanged)
    {
        // The converted list, when there is one, already contains the stored indices and is
        // uploaded in their place.
        const dynamic_array<uint8_t>& indices = converted.empty() ? m_SharedData->m_IndexBuffer : converted;
        if (!indices.empty())
        {
            GfxBufferDesc desc;
            desc.size = indices.size();
            desc.target = 2;
            desc.usage = usage;
            desc.flags = secondUsage;
            desc.stride = m_SharedData->GetIndexSize();
            m_RenderingData->UpdateIndexBuffer(desc, indices.data());
            if (m_RenderingData->GetIndexBuffer() != nullptr)
                device.SetBufferName(m_RenderingData->GetIndexBuffer(), GetName());
        }
        else
            m_RenderingData->ReleaseIndexBuffer();
    }
    device.ReleaseSharedMeshData(handed);
    // Only the two change bits are cleared; the same field also holds the usage bits read above,
    // which must last for later uploads.
    m_ChangeFlags &= uint8_t(~(kVertexDataChanged | kIndexDataChanged));
}

bool Mesh::GetMeshBuffers(MeshBuffers& buffers, uint32_t channels, const Mesh* additional, uint32_t flags)
{
    // Pending edits are uploaded now, at first use. A mesh that is neither readable nor keeps its
    // vertices is left out: its CPU vertices may be gone, and an upload would then release the
    // streams that the device still has.
    if ((m_IsReadable || m_KeepVertices) && (m_ChangeFlags & (kVertexDataChanged | kIndexDataChanged)) != 0)
        UploadToDevice();
    return ::GetMeshBuffers(buffers, m_SharedData, additional != nullptr ? &additional->GetSharedMeshData() : nullptr, m_RenderingData,
                            additional != nullptr ? &additional->GetSharedMeshRenderingData() : nullptr, channels, nullptr, flags);
}

// ---- bones -----------------------------------------------------------------------------------

bool Mesh::ValidateBoneIndices(int bindPoseCount)
{
    // The weights are scanned once and the outcome is kept: -1 is not scanned, -2 a negative index
    // found, any other value the largest index. The comparison with the pose count is made on each
    // call, so 20 poses accept a largest index of 19 and refuse 20.
    if (m_CachedMaxBoneIndex == -2)
        return false;
    if (m_CachedMaxBoneIndex == -1)
    {
        // All four indices of a vertex count here, even those with zero weight. A mesh without
        // weights gives 0, which passes as soon as there is one bind pose.
        int32_t largest = 0;
        for (const BoneWeights4& w : m_SharedData->GetBoneWeights4())
            for (int32_t bone : w.boneIndex)
            {
                if (bone < 0)
                {
                    m_CachedMaxBoneIndex = -2;
                    return false;
                }
                largest = std::max(largest, bone);
            }
        m_CachedMaxBoneIndex = largest;
    }
    return m_CachedMaxBoneIndex < bindPoseCount;
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const dynamic_array<Matrix4x4f>& bindPoses = m_SharedData->m_BindPose;
    // A cache with one box per bind pose counts as current, so edits that change the boxes must
    // clear it. A mesh without bind poses returns its empty list here.
    if (m_CachedBonesAABB.size() == bindPoses.size())
        return m_CachedBonesAABB;
    if (!ValidateBoneIndices(int(bindPoses.size())))
    {
        ErrorStringObject("Bone index is not within the number of bones.", GetInstanceID());
        // Left empty, the list does not match the number of poses, so the next call checks again
        // and can succeed once the weights or poses are corrected.
        m_CachedBonesAABB.clear();
        return m_CachedBonesAABB;
    }
    MinMaxAABB empty;
    empty.Init();
    // Each bone starts with an empty box, and a bone that moves no vertex keeps it; callers must
    // expect boxes that are not valid.
    m_CachedBonesAABB.resize_initialized(bindPoses.size(), empty);
    const VertexData& data = GetVertexData();
    if (!IsFloat3Positions(data))
        return m_CachedBonesAABB;
    const dynamic_array<BoneWeights4>& weights = m_SharedData->GetBoneWeights4();
    // Limited to the shorter of the two lists, so neither a missing weight nor a missing position
    // is read.
    const uint32_t vertexCount = std::min<uint32_t>(data.GetVertexCount(), uint32_t(weights.size()));
    // With blend shapes, each vertex spans its base position and every shape's offset of it.
    dynamic_array<MinMaxAABB> reach(kMemTempAlloc);
    if (!m_Shapes.vertices.empty())
    {
        reach.resize_initialized(vertexCount, empty);
        for (uint32_t v = 0; v < vertexCount; ++v)
            reach[v].Encapsulate(ReadPosition(data, v));
        for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices)
            if (shapeVertex.index < vertexCount)
                reach[shapeVertex.index].Encapsulate(ReadPosition(data, shapeVertex.index) + shapeVertex.vertex);
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        for (int k = 0; k < 4; ++k)
        {
            // An influence without weight does not move the vertex and must not enlarge that
            // bone's box.
            if (weights[v].weight[k] <= 0.0f)
                continue;
            const int32_t bone = weights[v].boneIndex[k];
            // The index needs no check here, as ValidateBoneIndices has already found each one to
            // lie within the bind poses. The pose takes the position from mesh space into the
            // bone's own space, where the box is kept.
            const Matrix4x4f& pose = bindPoses[size_t(bone)];
            if (reach.empty())
                m_CachedBonesAABB[size_t(bone)].Encapsulate(pose.MultiplyPoint3(ReadPosition(data, v)));
            else
            {
                m_CachedBonesAABB[size_t(bone)].Encapsulate(pose.MultiplyPoint3(reach[v].min));
                m_CachedBonesAABB[size_t(bone)].Encapsulate(pose.MultiplyPoint3(reach[v].max));
            }
        }
    return m_CachedBonesAABB;
}

void Mesh::RegisterClass()
{
    RegisterObjectClassOf<Mesh>("Mesh", "", "Core", 43, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
