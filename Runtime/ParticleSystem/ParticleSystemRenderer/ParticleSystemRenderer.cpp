/*
 * Holds a particle renderer's settings, meshes and vertex layout and derives from them what
 * drawing needs. UpdateMeshes packs the usable meshes to the front of the resolved list,
 * UpdateVertexLayout turns the stream list into a vertex format, strides and a hash, and
 * PrepareMeshParticles counts baked geometry or sizes the instance buffer. A layout hash of zero
 * marks the layout as out of date, so setters zero it and the next UpdateVertexLayout rebuilds.
 * Mesh changes need UpdateMeshes before the layout, because the default mesh layout reads the
 * first resolved mesh. Class start-up hooks up the bounds, render-node and stencil callbacks.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleSystemRenderer.h"
#include <xxhash.h>
#include <algorithm>
#include <cstring>
#include "Runtime/2D/Common/SpriteDrawing.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormatManager.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/RendererTypeRegistry.h"
#include "Runtime/Graphics/StripToTriangles.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleMeshWriters.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderNodes.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformWorldSpace.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI ParticleSystemRenderer::s_TypeRecord;

namespace
{
// Ends every stream list. It equals the number of stream ids, so valid ids lie below it and
// anything above it is reported as unexpected.
constexpr uint8_t kEnd = kParticleVertexStreamCount;
constexpr uint32_t kLayoutHashSeed = 0x8f37154bu;

void OnMeshDeletedMessage(Object* receiver, int32_t, MessageData* data)
{
    // The message carries the mesh that goes away.
    if (data != nullptr)
        static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(static_cast<Mesh*>(data->objectValue));
}

// The ids a version-2 stream mask stands for, bit by bit.
constexpr uint8_t kMaskStreams[14][3] = {{0, kEnd}, {1, kEnd}, {2, kEnd}, {3, kEnd}, {4, 5, kEnd}, {5, 8, 9}, {10, 11, kEnd},
                                         {14, 12, kEnd}, {16, 15, kEnd}, {19, 31, kEnd}, {21, 22, kEnd}, {34, kEnd}, {38, kEnd}, {25, 27, kEnd}};

// Interactions 0, 1 and 2; the states belong to the device that made them.
const DeviceStencilState* s_ParticleSystemRendererMaskStencils[3] = {};

void ParticleSystemRendererForgetMaskStencils(void*)
{
    ParticleSystemRenderer::ReleaseMaskStencilStates();
}

// The bounds jobs need only the header: where the scene keeps its bounds, the frame, the bit.
RendererJobDataHeader* CreateParticleBoundsBatchData(RendererScene& scene, int)
{
    RendererJobDataHeader* header = ZELKO_NEW(RendererJobDataHeader, kMemTempJobAlloc)();
    InitializeRendererJobDataHeader(*header, scene);
    return header;
}

RendererJobDataHeader* CreateParticleBoundsSingleData(RendererScene& scene, Renderer&, int flag)
{
    return CreateParticleBoundsBatchData(scene, flag);
}

// Takes headers from both create functions, which allocate under the same memory label that is
// used here.
void FreeParticleBoundsData(RendererJobDataHeader* header, int)
{
    ZELKO_DELETE(header, kMemTempJobAlloc);
}

// The box (c, e) under the rotation-scale part and translation of m.
AABB TransformParticleBox(const Matrix4x4f& m, const Vector3f& c, const Vector3f& e)
{
    Vector3f extent;
    // Absolute values make each world axis collect the largest possible reach of the box. For a
    // 45-degree turn, extents of 1 and 1 give 0.707 + 0.707 = 1.414 on both turned axes.
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(m.Get(row, 0)) * e.x + std::fabs(m.Get(row, 1)) * e.y + std::fabs(m.Get(row, 2)) * e.z;
    return AABB(m.MultiplyPoint3(c), extent);
}

InitCleanupRegistry::Node s_ParticleSystemRendererMaskStencilNode;
RegisterInitCleanup s_ParticleSystemRendererMaskStencilRegistration(s_ParticleSystemRendererMaskStencilNode, nullptr,
                                                                    &ParticleSystemRendererForgetMaskStencils, 0);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode),
      m_ResolvedMeshes(),
      m_MeshNodes{ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this)},
      m_StripTriangles{dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray), dynamic_array<uint32_t>(kMemDynamicArray),
                       dynamic_array<uint32_t>(kMemDynamicArray)},
      m_VertexFormat(nullptr),
      m_InstanceBuffer(nullptr)
{
    // The layout and mask state must be valid before anything is loaded, so a new object starts
    // from the same defaults as a reset one.
    SetDefaults();
    SetFlagBits(kCastShadowsShift, 2, 0);
    SetFlagBits(kReceiveShadowsShift, 1, 0);
    SetFlagBits(kReflectionProbeUsageShift, 2, 0);
    SetFlagBits(kLightProbeUsageShift, 3, 0);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // A node left in a mesh's user list would point at freed memory, so the nodes are unlinked
    // here even if CleanupBeforeDestroy has already done it.
    for (int k = 0; k < kMeshSlotCount; ++k)
        m_MeshNodes[k].RemoveFromList();
    if (m_InstanceBuffer != nullptr)
        ZELKO_DELETE(m_InstanceBuffer, kMemParticles);
}

// Returns this class's own fields to their defaults. The mesh slots and the resolved meshes are
// left as they are, and the zero hash makes the next UpdateVertexLayout rebuild everything derived
// from the settings.
void ParticleSystemRenderer::SetDefaults()
{
    m_Settings = ParticleRenderSettings();
    m_SortMode = 0;
    m_MinParticleSize = 0.0f;
    m_MaxParticleSize = 0.5f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_EnableGPUInstancing = true;
    m_ApplyActiveColorSpace = true;
    m_MaskInteraction = kParticleMaskInteractionNone;
    m_PackedBytes = 0;
    m_UVStreamCount = 0;
    m_HasNoiseSumStream = m_HasNoiseImpulseStream = false;
    m_LayoutHash = 0;
    m_MeshBounds = MinMaxAABB();
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    SetDefaults();
}

void ParticleSystemRenderer::ResetFromContext()
{
    Super::ResetFromContext();
    SetDefaults();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The minimum is settled first because the maximum is raised to it: limits of 0.8 and 0.5
    // become 0.8 and 0.8. The comparison is written so that a NaN minimum turns into 0.
    m_MinParticleSize = m_MinParticleSize > 0.0f ? m_MinParticleSize : 0.0f;
    m_MaxParticleSize = std::max(m_MaxParticleSize, m_MinParticleSize);
    // A NaN direction becomes 0 as well.
    m_NormalDirection = m_NormalDirection > 0.0f ? std::min(m_NormalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // Material 1 draws the trails.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    // Runs once the mesh references have been loaded, since it resolves them into pointers,
    // user-list nodes and bounds.
    UpdateMeshes();
    UpdateMaskInteractionProperty();
}

// Takes the renderer out of the meshes' user lists first, so that no mesh message reaches it while
// the rest is torn down.
void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    for (int k = 0; k < kMeshSlotCount; ++k)
        m_MeshNodes[k].RemoveFromList();
    ReleaseInstanceBuffer();
    Super::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::ReleaseInstanceBuffer()
{
    if (m_InstanceBuffer == nullptr)
        return;
    // A draw the device has not finished may still read the records.
    if (IsGfxDevice())
    {
        // Inserting a fence and waiting for it at once holds this thread until the device has
        // finished the earlier work.
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    ZELKO_DELETE(m_InstanceBuffer, kMemParticles);
}

// The system is looked up on the same game object at each call and may be null, so callers have to
// check it.
ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* owner = GetGameObjectPtr();
    return owner != nullptr ? owner->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::BecameVisible()
{
    Super::BecameVisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->BecameVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Super::BecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->BecameInvisible();
}

// The system follows its transform only while it may be drawn.
void ParticleSystemRenderer::SetRenderingAllowed(bool allowed)
{
    if (ParticleSystem* system = GetParticleSystem())
        system->SetTransformInterest(allowed);
    Super::SetRenderingAllowed(allowed);
}

// ---- Meshes ----

int ParticleSystemRenderer::GetMeshCount() const
{
    // Counts the references that resolve to a loaded object. Sub-mesh count and readability are
    // not checked, so the result can be higher than the number of meshes that UpdateMeshes
    // accepts.
    int count = 0;
    for (const PPtr<Mesh>& mesh : m_Meshes)
        count += Object::IDToPointer(mesh.GetInstanceID()) != nullptr ? 1 : 0;
    return count;
}

void ParticleSystemRenderer::SetMesh(int slot, Mesh* mesh)
{
    // Changes the reference only and ignores slots outside the range. The resolved pointer, the
    // bounds and the strip triangles keep describing the old mesh until UpdateMeshes runs.
    if (slot >= 0 && slot < kMeshSlotCount)
        m_Meshes[slot] = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void ParticleSystemRenderer::UnlinkMeshNode(int slot)
{
    m_MeshNodes[slot].RemoveFromList();
}

// Resolves the mesh references and packs the accepted ones: slots holding A, nothing, C give a
// resolved list of A, C, null, null. Here i walks the slots and k counts the accepted meshes, so k
// never exceeds i and the rejected slot's entries can be cleared without touching an accepted one.
// Everything derived from a mesh, such as its strip triangles, is stored under k.
void ParticleSystemRenderer::UpdateMeshes()
{
    m_MeshBounds = MinMaxAABB();
    int k = 0;
    for (int i = 0; i < kMeshSlotCount; ++i)
        m_ResolvedMeshes[i] = nullptr;
    for (int i = 0; i < kMeshSlotCount; ++i)
    {
        // The reference may name an object that is not loaded or is of another type; both come out
        // as null and are rejected below.
        Mesh* mesh = dynamic_cast<Mesh*>(Object::IDToPointer(m_Meshes[i].GetInstanceID()));
        bool accepted = false;
        if (mesh != nullptr)
        {
            if (!mesh->GetIsReadable() && !mesh->GetKeepVertices() && IsInsidePlayerLoop())
            {
                // During loading such a mesh is kept; inside a frame its data is gone.
                const char* owner = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetName() : "";
                WarningStringObject(Format("No mesh data available for mesh %s on particle system %s. Make sure Read/Write Enabled is set in the "
                                           "importer to work on the particle system renderer",
                                           mesh->GetName(), owner)
                                        .c_str(),
                                    GetInstanceID());
                // Clearing the reference also keeps the warning from being repeated at the next
                // update.
                m_Meshes[i] = PPtr<Mesh>();
            }
            else if (mesh->GetSubMeshCount() != 1)
                ErrorStringObject("Particle system meshes will only work with exactly one (1) sub mesh", GetInstanceID());
            else
                accepted = true;
        }
        if (!accepted)
        {
            UnlinkMeshNode(i);
            m_StripTriangles[i].clear_dealloc();
            continue;
        }
        m_ResolvedMeshes[k] = mesh;
        m_StripTriangles[k].clear();
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        if (subMesh.topology == kPrimitiveTriangleStrip)
        {
            const dynamic_array<uint8_t>& bytes = mesh->GetIndexBuffer();
            const size_t width = mesh->GetIndexFormat() == kIndexFormat32 ? 4 : 2;
            // Both values are cut to what the buffer really holds. With 100 bytes of 16-bit
            // indices, a first byte of 40 and a count of 50, only (100 - 40) / 2 = 30 indices are
            // read.
            const size_t first = std::min<size_t>(subMesh.firstByte, bytes.size());
            const size_t count = std::min<size_t>(subMesh.indexCount, (bytes.size() - first) / width);
            // The helpers give nothing for fewer than three indices.
            if (width == 4)
                AppendStripAsTriangles(reinterpret_cast<const uint32_t*>(bytes.data() + first), count, m_StripTriangles[k]);
            else
                AppendStripAsTriangles(reinterpret_cast<const uint16_t*>(bytes.data() + first), count, m_StripTriangles[k]);
        }
        bool listed = false;
        // A mesh needs this renderer in its user list only once, even if it fills two slots, so
        // the list is searched before a node is added.
        for (ListElement* user = mesh->GetUsers().First(); user != mesh->GetUsers().GetHead(); user = user->GetNext())
            listed = listed || static_cast<ListNode<Object>*>(user)->GetData() == this;
        if (!listed)
        {
            UnlinkMeshNode(i);
            mesh->AddUser(m_MeshNodes[k]);
        }
        const AABB& box = mesh->GetLocalAABB();
        // Adding both corners of each box leaves m_MeshBounds as the union over the accepted
        // meshes; with none accepted it stays invalid.
        m_MeshBounds.Encapsulate(box.GetMin());
        m_MeshBounds.Encapsulate(box.GetMax());
        ++k;
    }
    for (int i = k; i < kMeshSlotCount; ++i)
        m_StripTriangles[i].clear_dealloc();
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    // Visits all the slots, since one mesh may have been resolved more than once. The others keep
    // their places until UpdateMeshes packs the list again.
    for (int k = 0; k < kMeshSlotCount; ++k)
        if (m_ResolvedMeshes[k] == mesh)
        {
            m_ResolvedMeshes[k] = nullptr;
            m_MeshNodes[k].RemoveFromList();
        }
}

// ---- Settings ----

void ParticleSystemRenderer::SetRenderMode(uint16_t mode)
{
    // Compared before the assignment, so setting the same mode again costs no rebuild of the
    // layout.
    if (mode != m_Settings.m_RenderMode)
        m_LayoutHash = 0;
    m_Settings.m_RenderMode = mode;
}

void ParticleSystemRenderer::SetEnableGPUInstancing(bool enable)
{
    if (enable != m_EnableGPUInstancing)
        m_LayoutHash = 0;
    m_EnableGPUInstancing = enable;
}

void ParticleSystemRenderer::SetParticleSizeLimits(float minimum, float maximum)
{
    // Stored as given. CheckConsistency is what clamps the limits and puts them in order.
    m_MinParticleSize = minimum;
    m_MaxParticleSize = maximum;
}

void ParticleSystemRenderer::SetMaskInteraction(int32_t interaction)
{
    m_MaskInteraction = interaction;
    UpdateMaskInteractionProperty();
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* ids, size_t count)
{
    // Longer lists keep their first 45 ids.
    count = std::min<size_t>(count, kParticleVertexStreamCount);
    // The array has room for one byte more than the longest list, so the terminator below fits
    // even when the count was cut.
    std::memcpy(m_Settings.m_VertexStreams, ids, count);
    m_Settings.m_VertexStreams[count] = kEnd;
    m_LayoutHash = 0;
}

void ParticleSystemRenderer::UpdateMaskInteractionProperty()
{
    ShaderPropertySheet& sheet = GetOrCreateCustomProperties();
    sheet.Reserve(1);
    sheet.SetFloat(FastPropertyName(FastPropertyName::Make("_MaskInteractionEnabled")), 0, m_MaskInteraction != kParticleMaskInteractionNone ? 1.0f : 0.0f);
    // The hash has to follow the new value, otherwise it would still describe the previous one.
    sheet.ComputeHash();
}

// ---- Vertex layout ----

bool ParticleSystemRenderer::CanUseInstancing() const
{
    // Instancing needs the setting, device support for instance data from buffers, and a first
    // material whose shader exists and has instancing variants enabled. If one is missing, mesh
    // particles are baked into the chunk instead.
    if (!m_EnableGPUInstancing || !GraphicsCaps::Instance().hasInstanceDataFromBuffers)
        return false;
    const Material* material = GetMaterial(0);
    return material != nullptr && material->GetShader() != nullptr && material->GetEnableInstancingVariants();
}

// Returns the cached hash unless it is zero or a rebuild is forced. A rebuild first chooses the
// active stream list, then walks it to lay out the vertex, and finally obtains the format. It also
// sets the noise flags, the UV count and the strides. When the cached hash is returned,
// descriptorsOut is not written, so a caller that needs the descriptors must force the rebuild.
uint32_t ParticleSystemRenderer::UpdateVertexLayout(bool force, uint16_t* descriptorsOut)
{
    if (!force && m_LayoutHash != 0)
        return m_LayoutHash;
    uint16_t stride = 0;
    uint16_t packed = 0;
    m_UVStreamCount = 0;
    uint16_t descriptors[VertexChannelsInfo::kChannelCount] = {};
    uint32_t mask = 0;

    uint8_t* active = m_Settings.activeVertexStreams;
    // The whole array is hashed at the end, so bytes after the terminator must be equal for equal
    // lists; leftovers from a longer list would change the hash.
    std::memset(active, 0, sizeof(m_Settings.activeVertexStreams));
    const bool custom = m_Settings.m_UseCustomVertexStreams;
    const bool meshMode = m_Settings.m_RenderMode == kParticleRenderModeMesh;
    const bool instanced = meshMode && CanUseInstancing();
    size_t n = 0;
    if (custom)
    {
        while (n < kParticleVertexStreamCount && m_Settings.m_VertexStreams[n] != kEnd)
        {
            active[n] = m_Settings.m_VertexStreams[n];
            ++n;
        }
    }
    else if (meshMode && m_ResolvedMeshes[0] != nullptr)
    {
        const Mesh& mesh = *m_ResolvedMeshes[0];
        int uvSets = 0;
        // This is the highest UV set plus one, not a count of sets: a mesh with only sets 0 and 2
        // gives 3.
        for (int t = 0; t < 4; ++t)
            if (mesh.HasChannel(kShaderChannelTexCoord0 + t))
                uvSets = t + 1;
        if (instanced)
        {
            const uint8_t list[3] = {0, 3, 9};
            std::memcpy(active, list, 3);
            n = 3;
            // The instanced list has no UV ids because UVs come from the mesh's own vertices. The
            // count is therefore set here, and PrepareInstancedMeshParticles reads it for the
            // flipbook data.
            m_UVStreamCount = uint16_t(uvSets);
        }
        else
        {
            // The second UV set's two extra floats.
            if (uvSets >= 2)
                stride += 8;
            // The order follows the mesh's channels, and normal and tangent are listed only if the
            // mesh has them.
            active[n++] = 0;
            if (mesh.HasChannel(kShaderChannelNormal))
                active[n++] = 1;
            if (mesh.HasChannel(kShaderChannelTangent))
                active[n++] = 2;
            active[n++] = 3;
            for (int t = 0; t < uvSets; ++t)
                active[n++] = uint8_t(4 + t);
        }
    }
    else
    {
        // For quads without a custom list this works out to 12 bytes of position, 12 of normal, 4
        // of colour and 8 of UV, a stride of 36.
        const uint8_t list[4] = {0, 1, 3, 4};
        std::memcpy(active, list, 4);
        n = 4;
    }
    if (n < kParticleVertexStreamCount + 1)
        active[n] = kEnd;

    m_HasNoiseSumStream = m_HasNoiseImpulseStream = false;
    int channel = 0;
    int waiting = 0;
    // Describes the next texture-coordinate channel. The index stops at 7, which keeps the write
    // inside the descriptor array.
    const auto emit = [&](int floats) {
        const int c = kShaderChannelTexCoord0 + std::min(channel, 7);
        descriptors[c] = uint16_t((floats << 8) | kVertexFormatFloat);
        mask |= 1u << c;
        ++channel;
    };
    // Collects floats until a channel is full. A custom list packs tightly: streams of 2, 1 and 3
    // floats reach 6, which gives one channel of 4 and leaves 2 waiting. Without a custom list
    // each UV counts as 4, so it takes a channel of its own with 2 floats, or 4 for the second
    // channel, whose extra 8 bytes were added to the stride earlier.
    const auto add = [&](int floats) {
        waiting += custom ? floats : 4;
        while (waiting >= 4)
        {
            emit(custom || channel == 1 ? 4 : 2);
            waiting -= 4;
        }
    };
    for (int position = 0; position < kParticleVertexStreamCount; ++position)
    {
        const int id = active[position];
        if (id == kEnd)
            break;
        if (id > kEnd)
        {
            // An unknown id is logged and skipped, so the streams after it are still laid out.
            LogUnexpectedParticleVertexStream(id);
            continue;
        }
        switch (id)
        {
        case kParticleVertexStreamPosition:
        case kParticleVertexStreamNormal:
            stride += 12;
            // The id is used directly as the shader channel, so the ids of position, normal,
            // tangent and colour must match the channel numbers. A descriptor holds the float
            // count in its high byte and the format in its low byte.
            descriptors[id] = uint16_t((3 << 8) | kVertexFormatFloat);
            mask |= 1u << id;
            continue;
        case kParticleVertexStreamTangent:
            stride += 16;
            descriptors[id] = uint16_t((4 << 8) | kVertexFormatFloat);
            mask |= 1u << id;
            continue;
        case kParticleVertexStreamColor:
            stride += 4;
            descriptors[id] = uint16_t((4 << 8) | kVertexFormatColor);
            mask |= 1u << id;
            continue;
        default:
            break;
        }
        if (id >= kParticleVertexStreamNoiseTotal1 && id <= kParticleVertexStreamNoiseTotal3)
            m_HasNoiseSumStream = true;
        if (id >= kParticleVertexStreamNoiseCurrent1)
            m_HasNoiseImpulseStream = true;
        if (id <= kParticleVertexStreamTexCoord3)
        {
            packed += 8;
            ++m_UVStreamCount;
            add(2);
            continue;
        }
        // With instancing the remaining streams are stored per particle in the instance buffer, so
        // they take no room in the vertex.
        if (instanced)
            continue;
        const int floats = GetParticleVertexStreamFloatCount(id);
        packed += uint16_t(4 * floats);
        // Four floats fill a channel at once, even if some are still waiting. Channels are only
        // windows on tightly packed data, so 2 floats followed by 4 give windows of 4 and 2
        // whichever stream is counted first.
        if (floats == 4)
            emit(4);
        else
            add(floats);
    }
    // The last channel may be partly filled and then has 1 to 3 floats.
    if (waiting > 0)
        emit(waiting);
    stride += packed;
    m_Settings.vertexStride = stride;
    m_PackedBytes = packed;
    m_Settings.streamRecordStride = uint16_t(GetParticleStreamRecordStride(active));

    // One stream, channels in channel order at their running offsets.
    VertexChannelsInfo layout;
    // Offsets add up in channel order. Colour takes 4 bytes although its dimension is 4, because
    // each component is a single byte; float channels take 4 bytes a component.
    uint32_t offset = 0;
    for (int c = 0; c < VertexChannelsInfo::kChannelCount; ++c)
    {
        if ((mask & (1u << c)) == 0)
            continue;
        const int dimension = descriptors[c] >> 8;
        const int format = descriptors[c] & 0xFF;
        layout.channels[c].stream = 0;
        layout.channels[c].offset = uint8_t(std::min<uint32_t>(offset, 255));
        layout.channels[c].format = uint8_t(format);
        layout.channels[c].dimension = uint8_t(dimension);
        offset += uint32_t(format == kVertexFormatColor ? 4 : 4 * dimension);
    }
    m_VertexFormat = MeshVertexFormatManager::GetMeshVertexFormat(layout);
    // Covers the active stream ids and their terminator. Node batching uses this hash, so
    // renderers with equal stream lists get equal values.
    m_LayoutHash = XXH32(active, kParticleVertexStreamCount + 1, kLayoutHashSeed);
    if (descriptorsOut != nullptr)
        std::memcpy(descriptorsOut, descriptors, sizeof(descriptors));
    return m_LayoutHash;
}

// ---- Mesh particles ----

bool ParticleSystemRenderer::PrepareMeshParticles(MeshParticleList& list, const ParticleSystemParticles& particles, uint32_t sheetFlags,
                                                  ParticleRenderSettings& jobSettings)
{
    // Fills the mesh plan for one frame, either as instance counts and a buffer or as vertex and
    // index totals for baking. UpdateVertexLayout must have run before, since the instanced path
    // reads the active streams and the UV count. False is returned only if the baked copies need
    // 32-bit indices that the device lacks.
    list = MeshParticleList();
    // The list ends at the first missing or empty mesh, so each mesh below meshCount can be used
    // without further checks.
    while (list.meshCount < kMeshSlotCount && m_ResolvedMeshes[list.meshCount] != nullptr && m_ResolvedMeshes[list.meshCount]->GetVertexCount() != 0)
    {
        list.meshes[list.meshCount].mesh = m_ResolvedMeshes[list.meshCount];
        ++list.meshCount;
    }
    const size_t live = particles.array_size();
    if (m_MeshBounds.IsValid())
        list.boundsSize = m_MeshBounds.max - m_MeshBounds.min;
    list.instanced = m_Settings.m_RenderMode == kParticleRenderModeMesh && CanUseInstancing();
    if (list.instanced)
    {
        PrepareInstancedMeshParticles(list, particles, sheetFlags, jobSettings);
        return true;
    }
    const bool has32 = GraphicsCaps::Instance().has32BitIndices;
    for (int m = 0; m < list.meshCount; ++m)
    {
        MeshParticleList::Entry& entry = list.meshes[m];
        const bool strip = !m_StripTriangles[m].empty();
        if (strip)
        {
            // Strips were turned into triangle lists with 32-bit indices by UpdateMeshes; this
            // points into that array, which must stay unchanged while the plan is in use.
            entry.indices = m_StripTriangles[m].data();
            entry.indexCount = m_StripTriangles[m].size();
            entry.sourceIndexFormat = kIndexFormat32;
        }
        else
        {
            const dynamic_array<uint8_t>& bytes = entry.mesh->GetIndexBuffer();
            entry.sourceIndexFormat = entry.mesh->GetIndexFormat();
            entry.indices = bytes.data();
            entry.indexCount = bytes.size() / (entry.sourceIndexFormat == kIndexFormat32 ? 4 : 2);
        }
        // Only whole triangles are counted and copied.
        entry.indexCount -= entry.indexCount % 3;
        // Once 32-bit indices are chosen, later meshes cannot undo it. Each test assumes that
        // every particle uses that mesh, so the largest mesh bounds the total: 24 vertices with
        // 2,000 particles make 48,000 and stay at 16 bits, while 3,000 particles make 72,000 and
        // need 32.
        if (list.indexFormat == 0)
        {
            if (entry.sourceIndexFormat == kIndexFormat32 || strip)
                list.indexFormat = kIndexFormat32;
            else if (has32 && uint64_t(entry.mesh->GetVertexCount()) * live >= 65536)
                list.indexFormat = kIndexFormat32;
        }
    }
    // Summed in 64 bits: a 32-bit sum could wrap past the larger limit.
    const uint64_t limit = has32 ? 4294967295ull : 65535ull;
    list.particleCount = live;
    // Adds up the mesh of each particle in order and stops before the total would reach the limit.
    // With a 24-vertex mesh and a limit of 65,535, 2,730 particles give 65,520 vertices; the next
    // would give 65,544, so particleCount becomes 2,730. The index total then covers the same
    // particles.
    for (size_t p = 0; p < live && list.meshCount > 0; ++p)
    {
        const int m = list.meshCount == 1 ? 0 : PickParticleMesh(particles.randomSeed[p], list.meshCount);
        const uint64_t vertices = list.meshes[m].mesh->GetVertexCount();
        if (list.totalVertexCount + vertices >= limit)
        {
            uint64_t meshVertices = 0;
            for (int k = 0; k < list.meshCount; ++k)
                meshVertices += list.meshes[k].mesh->GetVertexCount();
            // An estimate for the message only: the average vertex count of the meshes times the
            // live particles, raised below to at least one more than the limit.
            const uint64_t estimate = uint64_t(live) * (meshVertices / uint64_t(list.meshCount));
            WarningStringObject(Format("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)",
                                       size_t(std::max(limit + 1, estimate)), int(uint32_t(limit)))
                                    .c_str(),
                                GetInstanceID());
            list.particleCount = p;
            break;
        }
        list.totalVertexCount += vertices;
        list.totalIndexCount += list.meshes[m].indexCount;
    }
    // Without 32-bit support the choice can still fall on 32-bit indices, through a 32-bit source
    // mesh or a converted strip.
    return !(list.indexFormat == kIndexFormat32 && !has32);
}

void ParticleSystemRenderer::PrepareInstancedMeshParticles(MeshParticleList& list, const ParticleSystemParticles& particles, uint32_t sheetFlags,
                                                           ParticleRenderSettings& jobSettings)
{
    const size_t live = particles.array_size();
    // A single mesh takes all the particles without a pick. With several, the pick uses the same
    // seed and mesh count as the baked path.
    if (list.meshCount == 1)
        list.meshes[0].instanceCount = uint32_t(live);
    else if (list.meshCount > 1)
        for (size_t p = 0; p < live; ++p)
            ++list.meshes[PickParticleMesh(particles.randomSeed[p], list.meshCount)].instanceCount;
    // Every record starts with the particle's matrix, listed or not; the colour follows it while
    // the custom list holds it (or the default one is used).
    const bool custom = m_Settings.m_UseCustomVertexStreams;
    // 48 bytes hold twelve floats for the matrix. A custom list with colour and one 12-byte stream
    // gives 48 + 4 + 12 = 64, of which 12 are custom bytes; without a custom list the 4 colour
    // bytes are added up front and the listed colour is skipped.
    uint32_t stride = 48, customBytes = 0;
    if (!custom)
        stride += 4;
    for (int position = 0; position < kParticleVertexStreamCount; ++position)
    {
        const int id = m_Settings.activeVertexStreams[position];
        if (id == kEnd)
            break;
        if (id > kEnd)
            LogUnexpectedParticleVertexStream(id);
        else if (id == kParticleVertexStreamPosition || (id == kParticleVertexStreamColor && !custom))
            continue;
        else if (id == kParticleVertexStreamColor)
            stride += 4;
        else if (id != kParticleVertexStreamNormal && id != kParticleVertexStreamTangent && id > kParticleVertexStreamTexCoord3)
        {
            const uint32_t bytes = uint32_t(GetParticleVertexStreamByteCount(id));
            stride += bytes;
            customBytes += bytes;
        }
    }
    // Kept while it holds every live particle at this stride.
    if (m_InstanceBuffer != nullptr && (m_InstanceBuffer->GetCount() < live || m_InstanceBuffer->GetStride() != stride))
        ZELKO_DELETE(m_InstanceBuffer, kMemParticles);
    if (m_InstanceBuffer == nullptr)
        m_InstanceBuffer = ZELKO_NEW(ComputeBuffer, kMemParticles)(live, stride, 0);
    list.instanceStride = uint32_t(m_InstanceBuffer->GetStride());
    // Whole records only, as many as the particles need and the buffer holds, in what a request
    // can ask for.
    const uint64_t records = std::min<uint64_t>(std::min<uint64_t>(live, m_InstanceBuffer->GetCount()), 0xFFFFFFFFull / std::max<uint64_t>(stride, 1));
    list.instanceBytes = records * stride;
    // The job's copy gets the size of the custom part alone, without matrix and colour; m_Settings
    // keeps the value for baked geometry.
    jobSettings.streamRecordStride = uint16_t(customBytes);
    list.meshHasColors = list.meshCount > 0 && list.meshes[0].mesh->HasChannel(kShaderChannelColor);
    if ((sheetFlags & kParticleSheetFlipbookActive) != 0)
    {
        // The tile counts are packed into the flags. A sheet of 4 by 2 tiles with its channel bit
        // set and at least one UV set gives 1, 4, 0.25 and 0.5; a count of zero gives a scale of 1
        // instead of a division by zero.
        const uint32_t tilesX = sheetFlags & kParticleSheetTilesXMask;
        const uint32_t tilesY = (sheetFlags >> kParticleSheetTilesYShift) & 0xFFFu;
        list.uvShiftData[0] = (sheetFlags & (1u << kParticleSheetChannelShift)) != 0 && m_UVStreamCount != 0 ? 1.0f : 0.0f;
        list.uvShiftData[1] = float(tilesX);
        list.uvShiftData[2] = tilesX != 0 ? 1.0f / float(tilesX) : 1.0f;
        list.uvShiftData[3] = tilesY != 0 ? 1.0f / float(tilesY) : 1.0f;
    }
}

// ---- Bounds ----

void ParticleSystemRenderer::ComputeBounds(const Matrix4x4f& world, AABB& worldBox, AABB& localBox) const
{
    const ParticleSystem* system = GetParticleSystem();
    if (system == nullptr)
    {
        // Without a system there is nothing to enclose, so the world box is a single point at the
        // transform's position.
        worldBox = AABB(world.GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        localBox = AABB();
        return;
    }
    const ParticleSystemState& state = system->GetState();
    const Vector3f c = (state.minAABB + state.maxAABB) * 0.5f;
    const Vector3f e = (state.maxAABB - state.minAABB) * 0.5f;
    // Particles simulated in world space have world-space limits already, so the world box is
    // taken as it is and the local box is the one that has to be transformed.
    if (system->GetSettings().moveWithTransform == kSimulationSpaceWorld)
    {
        worldBox = AABB(c, e);
        localBox = TransformParticleBox(state.worldToLocal, c, e);
        return;
    }
    Matrix4x4f l = state.localToWorld;
    if (m_Settings.m_RenderAlignment == 0)
    {
        // View-aligned quads turn with the camera: each axis reaches as far as the largest scale.
        const Vector3f& scale = state.matrixScale;
        const float largest = std::max(std::max(scale.x, scale.y), scale.z);
        for (int axis = 0; axis < 3; ++axis)
        {
            // For a scale of (2, 1, 0.5) the factors are 1, 2 and 4, which bring each axis to the
            // length 2. A scale of almost zero keeps its axis as it is, since the division would
            // blow up.
            const float factor = scale[axis] > 1e-9f ? largest / scale[axis] : 1.0f;
            for (int row = 0; row < 3; ++row)
                l.Get(row, axis) *= factor;
        }
    }
    worldBox = TransformParticleBox(l, c, e);
    localBox = AABB(c, e);
}

// Bounds callback for a batch of changed transforms. Each access leads from its transform to the
// game object and on to the renderer, and entries without one are skipped. The boxes go to the
// scene's arrays and to the renderer's own transform data.
void ParticleSystemRenderer::UpdateRendererBounds(RendererJobDataHeader* header, int, const TransformAccess* accesses, const uint64_t*, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const TransformAccess& access = accesses[i];
        Transform* transform = access.hierarchy->transforms[access.index];
        GameObject* owner = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        ParticleSystemRenderer* renderer = owner != nullptr ? owner->QueryComponent<ParticleSystemRenderer>() : nullptr;
        if (renderer == nullptr)
            continue;
        Matrix4x4f world;
        CalculateLocalToWorldMatrix(*access.hierarchy, int32_t(access.index), world);
        AABB worldBox, localBox;
        renderer->ComputeBounds(world, worldBox, localBox);
        // The scene handle is an index into the scene's arrays, so it is used only while the
        // renderer is in a scene. The stamp records the frame in which the box was written.
        if (renderer->IsInScene() && header->sceneBounds != nullptr)
            header->sceneBounds[renderer->GetSceneHandle()] = worldBox;
        if (renderer->IsInScene() && header->sceneStamps != nullptr)
            header->sceneStamps[renderer->GetSceneHandle()] = header->frame;
        renderer->WriteTransformData(header->frame, world, worldBox, localBox, TransformHierarchy::GetCombinedScaleKind(*access.hierarchy, access.index));
    }
}

void ParticleSystemRenderer::RequestBoundsUpdate()
{
    MarkTransformDirty();
}

// ---- Class ----

void ParticleSystemRenderer::StaticInitialize()
{
    GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidModifyMeshDelete, &OnMeshDeletedMessage, kDidModifyMeshDelete.parameterType);
    CallbackArray<>& graphicsStarted = GetGlobalCallbacks().initEngineGraphics;
    // StaticCleanup leaves this callback registered, so the check keeps a second start from adding
    // it twice. The device lists below are unregistered there and need no check.
    if (!graphicsStarted.IsRegistered(&CreateMaskStencilStates))
        graphicsStarted.Register(&CreateMaskStencilStates);
    GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Register(&CreateMaskStencilStates);
    GetGfxDeviceCallbackList(kGfxDeviceResourceCleanupCallbacks).Register(&ReleaseMaskStencilStates);
    RegisterRendererTypeCallbacks();
}

void ParticleSystemRenderer::RegisterRendererTypeCallbacks()
{
    RegisterParticleRenderNodeCallbacks();
    // A registry may be absent, and a type already in it is not registered again, so this can be
    // called more than once.
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr(); registry != nullptr && !registry->IsRegistered(kRendererParticleSystem))
        registry->Register(kRendererParticleSystem, 0, &UpdateRendererBounds, &CreateParticleBoundsBatchData, &CreateParticleBoundsSingleData,
                           &FreeParticleBoundsData);
}

void ParticleSystemRenderer::StaticCleanup()
{
    GetGfxDeviceCallbackList(kGfxDeviceResourceRecreateCallbacks).Unregister(&CreateMaskStencilStates);
    GetGfxDeviceCallbackList(kGfxDeviceResourceCleanupCallbacks).Unregister(&ReleaseMaskStencilStates);
    UnregisterParticleRenderNodeCallbacks();
    if (RendererTypeRegistry* registry = GetRendererTypeRegistryPtr())
        registry->Unregister(kRendererParticleSystem);
}

void ParticleSystemRenderer::CreateMaskStencilStates()
{
    // Graphics may start headless in tools and tests; the table stays empty until a device exists.
    if (!IsGfxDevice())
        return;
    // Fills all three entries again, which also replaces states of an earlier device after a
    // recreate.
    for (int32_t interaction = 0; interaction < 3; ++interaction)
        s_ParticleSystemRendererMaskStencils[interaction] = CreateSpriteMaskStencilState(interaction);
}

void ParticleSystemRenderer::ReleaseMaskStencilStates()
{
    // Only forgets the pointers and destroys nothing, so draws after this get null until the
    // states are created again.
    for (const DeviceStencilState*& state : s_ParticleSystemRendererMaskStencils)
        state = nullptr;
}

const DeviceStencilState* ParticleSystemRenderer::GetMaskStencilState(int32_t interaction)
{
    // Values outside the table give null instead of reading past its end.
    return interaction >= 0 && interaction < 3 ? s_ParticleSystemRendererMaskStencils[interaction] : nullptr;
}

// One body serves reading, writing, type description and reference remapping. The order of the
// fields is the stored layout, so moving a line or dropping an Align changes the format. Older
// data is brought up to date at the end, once the fields it depends on have been read.
template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    // Kept so that the end of the function can tell whether a field that affects the layout was
    // changed.
    const uint16_t oldMode = m_Settings.m_RenderMode;
    const bool oldInstancing = m_EnableGPUInstancing;
    ParticleRenderSettings& s = m_Settings;
    transfer.Transfer(s.m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(s.m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(s.m_RenderAlignment, "m_RenderAlignment", kMetaBit23);
    transfer.Transfer(s.m_Pivot, "m_Pivot", kMetaCompactStyle);
    transfer.Transfer(s.m_UseCustomVertexStreams, "m_UseCustomVertexStreams", kMetaBit23);
    transfer.Transfer(m_EnableGPUInstancing, "m_EnableGPUInstancing", kMetaBit23);
    transfer.Transfer(m_ApplyActiveColorSpace, "m_ApplyActiveColorSpace", kMetaBit23);
    transfer.Align();
    // Remapping deals with references only, so the stream list is skipped, and the four slots can
    // share a name because it plays no part in storage here.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        for (PPtr<Mesh>& mesh : m_Meshes)
            transfer.Transfer(mesh, "m_Mesh");
        return;
    }
    else
    {
        dynamic_array<uint8_t> streams(kMemTempAlloc);
        // Written as held; a read that finds no list keeps the held one.
        for (size_t n = 0; n < kParticleVertexStreamCount && s.m_VertexStreams[n] != kEnd; ++n)
            streams.push_back(s.m_VertexStreams[n]);
        transfer.Transfer(streams, "m_VertexStreams");
        transfer.Align();
        transfer.Transfer(m_Meshes[0], "m_Mesh");
        transfer.Transfer(m_Meshes[1], "m_Mesh1");
        transfer.Transfer(m_Meshes[2], "m_Mesh2");
        transfer.Transfer(m_Meshes[3], "m_Mesh3");
        transfer.Transfer(m_MaskInteraction, "m_MaskInteraction");
        if constexpr (TransferFunction::kIsReading)
        {
            // A longer stored list keeps its first 45 ids; the terminator always follows.
            const size_t count = std::min<size_t>(streams.size(), kParticleVertexStreamCount);
            std::memcpy(s.m_VertexStreams, streams.data(), count);
            s.m_VertexStreams[count] = kEnd;
        }
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            if (transfer.IsStoredVersionAtMost(4))
                m_EnableGPUInstancing = false;
            if (transfer.IsStoredVersionAtMost(5))
                m_ApplyActiveColorSpace = false;
            // Up to version 3 the alignment and the stretch pivot had other meanings, so mesh
            // particles are set to alignment 2 and a stretch pivot of 1 becomes 0.5. The render
            // mode has been read above, which both tests need.
            if (transfer.IsStoredVersionAtMost(3) && s.m_RenderMode == kParticleRenderModeMesh)
                s.m_RenderAlignment = 2;
            if (transfer.IsStoredVersionAtMost(3) && s.m_RenderMode == kParticleRenderModeStretch)
                s.m_Pivot = s.m_Pivot * 0.5f;
            if (transfer.IsStoredVersionAtMost(2))
            {
                // 27 is the default if no mask is stored. It has bits 0, 1, 3 and 4 set and turns
                // into the ids 0, 1, 3, 4 and 5. Even with all 14 bits set the table yields 23
                // ids, so the list and its terminator fit in the array.
                int32_t mask = 27;
                transfer.Transfer(mask, "m_VertexStreamMask");
                size_t n = 0;
                for (int bit = 0; bit < 14; ++bit)
                    if ((uint32_t(mask) & (1u << bit)) != 0)
                        for (int j = 0; j < 3 && kMaskStreams[bit][j] != kEnd; ++j)
                            s.m_VertexStreams[n++] = kMaskStreams[bit][j];
                s.m_VertexStreams[n] = kEnd;
                // In version 1 data a mask other than the default is what shows that custom
                // streams were wanted, so the flag is derived from it.
                if (transfer.IsStoredVersionAtMost(1) && mask != 27)
                    s.m_UseCustomVertexStreams = true;
            }
        }
    }
    // A read may have changed the stream list as well, which is not compared here, so reading
    // always makes the layout out of date.
    if (TransferFunction::kIsReading || s.m_RenderMode != oldMode || m_EnableGPUInstancing != oldInstancing)
        m_LayoutHash = 0;
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystemRenderer)

void ParticleSystemRenderer::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &ParticleSystemRenderer::StaticInitialize;
    callbacks.cleanup = &ParticleSystemRenderer::StaticCleanup;
    RegisterObjectClassOf<ParticleSystemRenderer>("ParticleSystemRenderer", "", "ParticleSystem", 199, kClassFlagSealed, callbacks);
}
