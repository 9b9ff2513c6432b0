/*
 * Holds a renderer's transform, flags and property state and copies them into render nodes that
 * the render loops can read on their own. The basics step rebuilds the whole node, so it comes
 * before the probe, property and material steps; the probe step reads the flags it stored.
 * Material and property steps leave counted references in the node, and ReleaseRenderNode gives
 * them back. The basics step overwrites a node without releasing anything, so a node that still
 * holds references must be released first. Light-probe data for a fill comes from a context that
 * is set per thread.
 */
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeMaterialFill.h"
#include "Runtime/Camera/RenderNodeReferences.h"
#include "Runtime/Camera/RenderLoops/ObjectLightProbes.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/ReferenceTally.h"
#include <new>

namespace
{
// Indexed by RendererType, so the order must match the enum. If the count grows without a new name
// here, the last entry becomes a null pointer.
const char* const kRendererTypeNames[kRendererTypeCount] = {
    "Unknown",       "MeshRenderer",           "SkinnedMeshRenderer", "SpriteRenderer", "TilemapRenderer",
    "ParticleRenderer", "TrailRenderer",       "LineRenderer",        "ParticleSystemRenderer",
    "BillboardRenderer", "SpriteMask",         "SpriteShapeRenderer", "IntermediateRenderer"};

// Serves as both the bit tested and the value stored: scale kind 5 gives transform type 4, scale
// kind 3 gives 0.
constexpr uint8_t kTransformTypeOddNegativeScale = 4;
}

const char* GetRendererTypeName(uint32_t type)
{
    return type < kRendererTypeCount ? kRendererTypeNames[type] : "Unknown";
}

BaseRenderer::BaseRenderer(RendererType type)
    : m_RendererFlags((uint32_t(type) & kRendererTypeMask) | (1u << kCastShadowsShift) | (1u << kReceiveShadowsShift) |
                      (1u << kMotionVectorsShift) | kDynamicOccludeeBit)
{
    m_WorldMatrix.SetIdentity();
    m_PreviousWorldMatrix.SetIdentity();
}

// Drops only the renderer's own reference; nodes that still use the sheet hold theirs.
BaseRenderer::~BaseRenderer()
{
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
}

// Replaces one bit field and leaves the others alone. With shift 4 and width 3 the mask is 0x70,
// so value 5 stores 0x50; value 9 is cut to the field and stores 0x10. The width must stay below
// 32 for the shift to be defined.
void BaseRenderer::SetFlagBits(int shift, int width, uint32_t value)
{
    const uint32_t mask = ((1u << width) - 1u) << shift;
    m_RendererFlags = (m_RendererFlags & ~mask) | ((value << shift) & mask);
}

// Keeps the matrix of the last earlier update for motion. If frame 10 writes A and frame 11 writes
// B and then C, the previous matrix stays A and the current one is C. A stamp of -1 marks the
// first write, which uses the new matrix for both, so a new renderer shows no movement from
// identity.
void BaseRenderer::WriteTransformData(int32_t frame, const Matrix4x4f& world, const AABB& worldBounds,
                                      const AABB& localBounds, uint32_t scaleKind)
{
    if (m_TransformUpdateStamp != frame)
        m_PreviousWorldMatrix = m_TransformUpdateStamp == -1 ? world : m_WorldMatrix;
    m_WorldMatrix = world;
    m_WorldAABB = worldBounds;
    m_LocalAABB = localBounds;
    m_TransformScaleKind = scaleKind;
    m_TransformUpdateStamp = frame;
}

// ---- Render node fill steps ----

void BaseRenderer::FillRenderNodeBasics(RenderNode& node, float lodFade) const
{
    // Built in place from one initialiser, the fields not named keeping their defaults: each
    // byte of the record is stored once. Clearing the record first and then copying the
    // renderer's fields in stored most of it twice, and the next reference count change of the
    // fill waits for every one of those stores to leave the store buffer.
    new (&node) RenderNode{
        .worldMatrix = m_WorldMatrix,
        .lodFade = lodFade,
        .firstSubMesh = m_FirstSubMesh,
        .subMeshCount = m_SubMeshCount,
        .lightmapIndex = m_LightmapIndices[0],
        .lightmapIndexDynamic = m_LightmapIndices[1],
        .staticBatch = uint16_t(m_SubMeshCount != 0 ? 1 : 0),
        .rendererType = uint8_t(GetRendererType()),
        // Scale-kind bit 2 is the odd-negative-scale kind of the transform hierarchy.
        .transformType = uint8_t((m_TransformScaleKind & kTransformTypeOddNegativeScale) != 0 ? kTransformTypeOddNegativeScale : 0),
        // Worked out here, on the preparing thread, once for every pass of the node: the draws
        // of one node are far apart in the draw order (its base pass among every object's, its
        // additive lights after them), so the device's one remembered inverse never served the
        // second, and the draws run on the one thread that drives the device.
        .hasWorldInverse = 1,
        .worldInverse = Matrix4x4f::InverseAffineOrIdentity(m_WorldMatrix),
        .worldAABB = m_WorldAABB,
        .localAABB = m_LocalAABB,
        .layer = GetLayer(),
        .rendererFlags = m_RendererFlags,
        .sortKey = m_SortKey,
        .sortingGroupWord = m_SortingGroupWord,
        .lightmapTilingOffset = m_LightmapTilingOffset,
        .lightmapTilingOffsetDynamic = m_LightmapTilingOffsetDynamic,
        .previousWorldMatrix = m_PreviousWorldMatrix,
        .renderingLayerMask = m_RenderingLayerMask,
        .probeSamplingBounds = AABB(),
        .renderer = const_cast<BaseRenderer*>(this),
    };
}

namespace
{
const RenderNodeProbeContext kNoRenderNodeProbes;
// One pointer per thread, so threads that prepare nodes at the same time do not see each other's
// context.
thread_local const RenderNodeProbeContext* t_PreparingProbeContext = nullptr;
}

const RenderNodeProbeContext& GetPreparingRenderNodeProbeContext()
{
    return t_PreparingProbeContext != nullptr ? *t_PreparingProbeContext : kNoRenderNodeProbes;
}

// Scopes nest: each restores the context it found. The context is not copied and must outlive the
// scope, and the scope must end on the thread that began it.
RenderNodeProbeContextScope::RenderNodeProbeContextScope(const RenderNodeProbeContext* context) : m_Previous(t_PreparingProbeContext)
{
    t_PreparingProbeContext = context;
}

RenderNodeProbeContextScope::~RenderNodeProbeContextScope()
{
    t_PreparingProbeContext = m_Previous;
}

// Expects node.rendererFlags to be filled already. lightProbeHint is the renderer's remembered
// cell, read as the start of the search and written back when the search finds another.
void BaseRenderer::FillRenderNodeProbes(RenderNode& node, int32_t probeAnchorID, int32_t& lightProbeHint,
                                        int proxyVolumeIndex, const RenderNodeProbeContext& context) const
{
    node.probeAnchorID = probeAnchorID;
    // The anchor's own cube probe is used alone; another anchor moves the box to its position.
    uint16_t anchorProbe = 0xFFFF;
    uint16_t anchorImportance = 0xFFFF;
    // Without an anchor manager these bounds stand, and the probe index and importance keep
    // 0xFFFF, which is stored as -1 in the node's signed fields.
    node.probeSamplingBounds = m_WorldAABB;
    if (const ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManagerPtr())
        anchors->GetAnchorProbeData(probeAnchorID != 0 ? dynamic_pptr_cast<Transform>(Object::FindObjectInMemory(probeAnchorID)) : nullptr,
                                    m_WorldAABB, node.probeSamplingBounds, anchorProbe, anchorImportance);
    node.anchorReflectionProbe = int16_t(anchorProbe);
    node.anchorReflectionProbeImportance = int16_t(anchorImportance);
    node.proxyVolumeIndex = proxyVolumeIndex;
    uint32_t usage = (node.rendererFlags >> kLightProbeUsageShift) & 7u;
    if (usage == 2 && proxyVolumeIndex == -1)
    {
        // A proxy-volume renderer without a volume interpolates the probes instead.
        usage = 1;
        // Only the node's copy of the flags changes, so whoever reads the node sees usage 1 while
        // the renderer keeps its own setting and can use a volume again in a later fill.
        node.rendererFlags = (node.rendererFlags & ~(7u << kLightProbeUsageShift)) | (usage << kLightProbeUsageShift);
    }
    if (usage == 3)
    {
        // Usage 3 takes no sample: the weights are zeroed and the renderer's cell is passed on
        // unchanged.
        for (float& weight : node.lightProbeWeights)
            weight = 0.0f;
        node.lightProbeCell = lightProbeHint;
        node.lightProbeSampleValid = 0;
        node.usesLightProbes = 0;
        return;
    }
    // Usages 0, 5, 6 and 7 end here; the sample fields keep what the node had, so usesLightProbes
    // has to be read first.
    if (usage != 1 && usage != 2 && usage != 4)
    {
        node.usesLightProbes = 0;
        return;
    }
    node.usesLightProbes = usage != 2 && context.hasLightProbes ? 1 : 0;
    LightProbeSample sample;
    if (usage == 2 || context.lightProbes == nullptr)
    {
        // A fill without the frame's probes (the shadow casters') keeps the renderer's cell for
        // the next fill that has them.
        node.lightProbeSampleValid = 0;
        // Only the node gets -1. Writing it to lightProbeHint too would throw away the remembered
        // cell.
        node.lightProbeCell = -1;
        return;
    }
    sample = LocateLightProbeSample(*context.lightProbes, m_WorldAABB.m_Center, lightProbeHint);
    // Weights are copied only for a valid sample, but the cell index below is stored either way.
    if (sample.inside != 0)
        for (int i = 0; i < 4; ++i)
            node.lightProbeWeights[i] = sample.weights[i];
    node.lightProbeSampleValid = sample.inside;
    // The hint lives in the renderer: written only when it changes, so preparing nodes every
    // frame does not dirty the renderers' cache lines.
    node.lightProbeCell = sample.index;
    if (lightProbeHint != node.lightProbeCell)
        lightProbeHint = node.lightProbeCell;
}

void BaseRenderer::FillRenderNodeCustomProperties(ShaderPropertySheet* const* sheets, int count, PagedLinearAllocator& allocator,
                                                  RenderNode& node)
{
    // A failed list store returns before it touches the node or takes a reference, so falling
    // through to the single form is balanced; the node then carries the first sheet only.
    if (count > 1 && StoreRenderNodeCustomPropertiesList(allocator, node, sheets, count))
        return;
    StoreRenderNodeCustomProperties(node, count >= 1 ? sheets[0] : nullptr);
}

// Does nothing without a current camera. The type is checked because it indexes the callback
// array; the callbacks get an array of one renderer and one view, both valid only during the call.
void BaseRenderer::NotifyWillRender()
{
    const Camera* camera = GetRenderManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    const uint32_t type = uint32_t(GetRendererType());
    if (type >= kRendererTypeCount)
        return;
    CameraViewData view;
    CameraViewData::FromCamera(view, *camera, camera->GetWorldToCameraMatrix());
    BaseRenderer* self = this;
    GetGlobalCallbacks().rendererTypeCallbacks[type].Invoke(&self, 1, &view);
}

// Accepts each slot, even one whose shared data is null; FillRenderNodeMaterialsChecked is the
// variant that reports such a slot.
bool BaseRenderer::FillRenderNodeMaterials(PagedLinearAllocator& allocator, RenderNode& node) const
{
    return FillRenderNodeMaterialSlots(allocator, node, GetMaterialCount(), [this](int i, RenderNodeMaterial& entry) {
        entry.sharedData = RetainMaterialData(i, false, entry.renderQueue);
        return true;
    });
}

// The callback returns false for a slot without shared data, so the slot filler learns of it.
bool BaseRenderer::FillRenderNodeMaterialsChecked(PagedLinearAllocator& allocator, RenderNode& node) const
{
    return FillRenderNodeMaterialSlots(allocator, node, GetMaterialCount(), [this](int i, RenderNodeMaterial& entry) {
        entry.sharedData = RetainMaterialData(i, true, entry.renderQueue);
        return entry.sharedData != nullptr;
    });
}

// Stores the single-sheet form and takes one reference if there is a sheet. A null sheet still
// leaves a count of 1, with both hashes 0, so readers must test the pointer.
void StoreRenderNodeCustomProperties(RenderNode& node, ShaderPropertySheet* sheet)
{
    node.customPropertyList = nullptr;
    node.customPropertyHashes = nullptr;
    node.customProperties = sheet;
    node.customPropertyCount = 1;
    node.customPropertiesHash = 0;
    node.customPropertiesLayoutHash = 0;
    if (sheet != nullptr)
    {
        sheet->AddRef();
        // The shift leaves the lowest bit clear: a value hash of 5 is stored as 10. Single-sheet
        // hashes are thus even.
        node.customPropertiesHash = sheet->GetValueHash() << 1;
        node.customPropertiesLayoutHash = sheet->GetLayoutHash();
    }
}

// Stores one sheet per entry, null entries allowed, with a reference on each that is not null. The
// arrays come from the allocator, so the node must not be read after that memory is reclaimed.
bool StoreRenderNodeCustomPropertiesList(PagedLinearAllocator& allocator, RenderNode& node,
                                         ShaderPropertySheet* const* sheets, int count)
{
    if (count <= 0)
        return false;
    ShaderPropertySheet** list = static_cast<ShaderPropertySheet**>(allocator.Allocate(sizeof(ShaderPropertySheet*) * size_t(count)));
    // Two hashes per sheet, value then layout: sheet 3 uses entries 6 and 7.
    uint32_t* hashes = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * 2 * size_t(count)));
    if (list == nullptr || hashes == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
    {
        list[i] = sheets[i];
        hashes[2 * i] = 0;
        hashes[2 * i + 1] = 0;
        if (list[i] != nullptr)
        {
            list[i]->AddRef();
            hashes[2 * i] = list[i]->GetValueHash() << 1;
            hashes[2 * i + 1] = list[i]->GetLayoutHash();
        }
    }
    node.customProperties = nullptr;
    node.customPropertyList = list;
    node.customPropertyHashes = hashes;
    node.customPropertyCount = count;
    // Odd, so it cannot equal the even hash of a single sheet; the real hashes of a list are in
    // customPropertyHashes.
    node.customPropertiesHash = 1;
    node.customPropertiesLayoutHash = 0;
    return true;
}

// The slot is passed by reference and may be given another sheet, so use the returned one and not
// a pointer read from the slot earlier.
ShaderPropertySheet& GetWritableCustomProperties(ShaderPropertySheet*& slot)
{
    return ShaderPropertySheet::MakePrivate(slot, kMemShader);
}

// Safe to repeat on the same node, since the counts and pointers are cleared after the references
// are handed over. The inner block ends both runs before that clearing starts.
void ReleaseRenderNode(RenderNode& node)
{
    {
        ReleaseRun<SharedMaterialData> materials;
        ReleaseRun<ShaderPropertySheet> sheets;
        HandOverRenderNodeReferences(node, materials, sheets);
    }
    node.materialCount = 0;
    node.materials = nullptr;
    node.customPropertyCount = 0;
    node.customProperties = nullptr;
    node.customPropertyList = nullptr;
    node.customPropertyHashes = nullptr;
    node.customPropertiesHash = 0;
    node.customPropertiesLayoutHash = 0;
}

// Covers nodes from begin up to but not including end, and adds a reference for each material
// slot. Property sheets get none here, so a copied node that has them needs those references taken
// separately.
void TakeRenderNodeMaterialReferences(const RenderNode* nodes, int begin, int end)
{
    RetainTally<SharedMaterialData> materials;
    for (int i = begin; i < end; ++i)
        for (int slot = 0; slot < nodes[i].materialCount; ++slot)
            materials.Add(nodes[i].materials[slot].sharedData);
}
