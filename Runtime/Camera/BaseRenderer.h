#pragma once
#include <cstdint>
#include <cstring>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Prefetch.h"

class ShaderPropertySheet;
class SharedMaterialData;
class PagedLinearAllocator;
struct RenderNode;

// The kinds of renderer, fixed by the concrete class at construction and kept in the low six bits
// of its flags word.
enum RendererType : uint32_t
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererSkinnedMesh = 2,
    kRendererSprite = 3,
    kRendererTilemap = 4,
    kRendererParticle = 5,
    kRendererTrail = 6,
    kRendererLine = 7,
    kRendererParticleSystem = 8,
    kRendererBillboard = 9,
    kRendererSpriteMask = 10,
    kRendererSpriteShape = 11,
    kRendererIntermediate = 12,
    kRendererTypeCount
};

// The name each type's transform-change system is registered under.
const char* GetRendererTypeName(uint32_t type);

struct AmbientAndLightmapState;

// What the probe step of a render node fill samples with; culling fills it per frame. lightProbes
// is the frame's copy of the probe state (null: no renderer finds a cell).
struct RenderNodeProbeContext
{
    bool hasLightProbes = false;
    const AmbientAndLightmapState* lightProbes = nullptr;
};

// The probe context of the render-node preparation running on this thread: the one a scope
// below set, else an empty one (no renderer finds a cell).
const RenderNodeProbeContext& GetPreparingRenderNodeProbeContext();

// Makes a context the preparing one on this thread for its lifetime (a preparation's job block,
// or the main thread preparing the nodes the jobs skipped), restoring the previous one after.
class RenderNodeProbeContextScope
{
public:
    explicit RenderNodeProbeContextScope(const RenderNodeProbeContext* context);
    ~RenderNodeProbeContextScope();
    RenderNodeProbeContextScope(const RenderNodeProbeContextScope&) = delete;
    RenderNodeProbeContextScope& operator=(const RenderNodeProbeContextScope&) = delete;

private:
    const RenderNodeProbeContext* m_Previous;
};

// The data half of a drawable that culling and the render loops read without knowing the
// concrete class: the flags word (type in bits 0-5, cast-shadows mode 6-7, receive shadows 8,
// motion vectors 10-11, visible 12, reflection-probe usage 13-14, light-probe usage 15-17,
// dynamic occludee 18), the transform data the type's job computes (world and previous matrix,
// world and local bounds, scale kind, frame stamp), the static batch range, the packed sort key,
// the sorting-group word (group index in the upper 20 bits, 0xFFFFF none, order within the group
// in the lower 12), the lightmap fields and the optional per-renderer property sheet, which it
// holds one reference to. Main thread only, except the transform jobs, which write the transform
// data of disjoint renderers while the main thread waits.
class BaseRenderer
{
public:
    static constexpr uint32_t kNoSortingGroup = 0xFFFFF;
    static constexpr uint32_t kRendererTypeMask = 0x3Fu;
    static constexpr int kCastShadowsShift = 6;
    static constexpr uint32_t kCastShadowsMask = 3u << kCastShadowsShift;
    static constexpr int kReceiveShadowsShift = 8;
    static constexpr int kMotionVectorsShift = 10;
    static constexpr uint32_t kVisibleBit = 1u << 12;
    static constexpr int kReflectionProbeUsageShift = 13;
    static constexpr int kLightProbeUsageShift = 15;
    static constexpr int kDynamicOccludeeShift = 18;
    static constexpr uint32_t kDynamicOccludeeBit = 1u << kDynamicOccludeeShift;
    static constexpr uint32_t kDefaultSortKey = 0x80008000u;
    static constexpr uint16_t kNoLightmap = 0xFFFF;

    explicit BaseRenderer(RendererType type = kRendererUnknown);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    RendererType GetRendererType() const { return RendererType(m_RendererFlags & kRendererTypeMask); }
    uint32_t GetRendererFlags() const { return m_RendererFlags; }
    // A bit field of the flags word, shift and width as listed above.
    uint32_t GetFlagBits(int shift, int width) const { return (m_RendererFlags >> shift) & ((1u << width) - 1u); }
    void SetFlagBits(int shift, int width, uint32_t value);
    // 0 off, 1 on, 2 two-sided, 3 shadows only.
    uint32_t GetCastShadows() const { return GetFlagBits(kCastShadowsShift, 2); }
    bool GetReceiveShadows() const { return GetFlagBits(kReceiveShadowsShift, 1) != 0; }
    uint32_t GetMotionVectors() const { return GetFlagBits(kMotionVectorsShift, 2); }
    uint32_t GetReflectionProbeUsage() const { return GetFlagBits(kReflectionProbeUsageShift, 2); }
    uint32_t GetLightProbeUsage() const { return GetFlagBits(kLightProbeUsageShift, 3); }
    bool GetDynamicOccludee() const { return (m_RendererFlags & kDynamicOccludeeBit) != 0; }
    bool IsVisibleInScene() const { return (m_RendererFlags & kVisibleBit) != 0; }

    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    int32_t GetTransformUpdateStamp() const { return m_TransformUpdateStamp; }
    void SetTransformUpdateStamp(int32_t stamp) { m_TransformUpdateStamp = stamp; }

    // The transform data as the type's job last wrote it (Renderer's accessors bring it up to
    // date first).
    const Matrix4x4f& GetCachedWorldMatrix() const { return m_WorldMatrix; }
    const Matrix4x4f& GetPreviousWorldMatrix() const { return m_PreviousWorldMatrix; }
    const AABB& GetCachedWorldAABB() const { return m_WorldAABB; }
    const AABB& GetCachedLocalAABB() const { return m_LocalAABB; }
    // Asks for the lines WriteTransformData writes (and the stamp it reads first), for writing, so
    // that a transform job can have them on the way while it still works on another renderer.
    // Tuned on bench/RendererBench.cpp (RendererUpdateAll).
    void PrefetchTransformData() const
    {
        const char* begin = reinterpret_cast<const char*>(&m_WorldMatrix);
        const char* end = reinterpret_cast<const char*>(&m_LocalAABB + 1);
        for (const char* at = begin; at < end; at += 64)
            PrefetchForWriting(at);
        PrefetchForWriting(end - 1);
        PrefetchForWriting(&m_TransformUpdateStamp);
    }
    uint32_t GetTransformScaleKind() const { return m_TransformScaleKind; }
    // The motion-vector rule of every transform job: a renderer first touched in this frame keeps
    // last frame's matrix as its previous one (a renderer new to the scene, stamp -1, gets the new
    // matrix, so it has no motion); then the new data and the stamp.
    void WriteTransformData(int32_t frame, const Matrix4x4f& world, const AABB& worldBounds, const AABB& localBounds,
                            uint32_t scaleKind);

    uint16_t GetFirstSubMesh() const { return m_FirstSubMesh; }
    uint16_t GetSubMeshCount() const { return m_SubMeshCount; }
    bool IsStaticBatched() const { return m_SubMeshCount != 0; }
    uint32_t GetSortKey() const { return m_SortKey; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndices[0]; }
    uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndices[1]; }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndices[0] = index; }
    void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndices[1] = index; }
    // Both indices as one word (m_LightmapIndex in the low half), read and written in one access
    // so that a shift of both never leaves a renderer with one index moved.
    uint32_t GetLightmapIndexWord() const
    {
        uint32_t word;
        std::memcpy(&word, m_LightmapIndices, sizeof(word));
        return word;
    }
    void SetLightmapIndexWord(uint32_t word) { std::memcpy(m_LightmapIndices, &word, sizeof(word)); }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    const Vector4f& GetLightmapTilingOffsetDynamic() const { return m_LightmapTilingOffsetDynamic; }
    // Whether the renderer draws through an additional vertex-stream mesh (whose realtime
    // lightmap coordinates are its own).
    virtual bool UsesAdditionalVertexStreams() const { return false; }
    uint32_t GetRenderingLayerMask() const { return m_RenderingLayerMask; }
    void SetRenderingLayerMask(uint32_t mask) { m_RenderingLayerMask = mask; }
    ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }

    virtual int GetLayer() const { return 0; }
    virtual int GetMaterialCount() const { return 0; }
    virtual int32_t GetMaterialID(int index) const { (void)index; return 0; }

    virtual int GetSortingEntryCount() const { return 1; }
    virtual uint32_t GetSortingGroupIndex(int entry) const { (void)entry; return m_SortingGroupWord >> 12; }
    virtual void SetSortingGroupIndex(int entry, uint32_t index)
    {
        (void)entry;
        m_SortingGroupWord = (m_SortingGroupWord & 0xFFFu) | (index << 12);
    }
    virtual uint32_t GetSortingGroupOrder(int entry) const { (void)entry; return m_SortingGroupWord & 0xFFFu; }
    virtual void SetSortingGroupOrder(int entry, uint32_t order)
    {
        (void)entry;
        m_SortingGroupWord = (m_SortingGroupWord & ~0xFFFu) | (order & 0xFFFu);
    }
    // The sort key in the upper 32 bits, the sorting-group word in the lower.
    uint64_t GetSortingData() const { return (uint64_t(m_SortKey) << 32) | m_SortingGroupWord; }
    void SetSortingData(uint64_t data)
    {
        m_SortKey = uint32_t(data >> 32);
        m_SortingGroupWord = uint32_t(data);
    }

    // Runs the will-render callbacks of this renderer's type for it alone, with the view of the
    // camera being rendered; nothing without one or for a type outside the 13.
    void NotifyWillRender();

    // ---- Render node fill steps (the concrete renderer's FillRenderNode runs them in order) ----
    // Matrices, bounds, flags, sort data, lightmap fields, static batch range, the LOD fade and
    // the renderer type; every other field of the node starts empty.
    void FillRenderNodeBasics(RenderNode& node, float lodFade) const;
    // The custom properties of count sheets (null entries allowed): with more than one, an array
    // from the frame allocator with each entry's hashes and the array flag; else the one sheet
    // (or none) inline. One reference on each non-null sheet.
    static void FillRenderNodeCustomProperties(ShaderPropertySheet* const* sheets, int count, PagedLinearAllocator& allocator,
                                               RenderNode& node);
    // The probe fields: the anchor, the light-probe cell remembered in hint (the walk starts there
    // and the cell where it stands is written back; -1 without a result), the sample at the
    // bounds centre with its weights for a renderer that blends probes, the proxy volume (light-probe usage 2 falls back to interpolating probes without one, and the
    // node's usage bits say so), the sampling box; usage 3 keeps the hint with no valid sample.
    void FillRenderNodeProbes(RenderNode& node, int32_t probeAnchorID, int32_t& lightProbeHint, int proxyVolumeIndex,
                              const RenderNodeProbeContext& context) const;
    // One entry per material slot from the frame allocator, each retaining the material's shared
    // data (null for an empty slot or a material without any). Always succeeds.
    bool FillRenderNodeMaterials(PagedLinearAllocator& allocator, RenderNode& node) const;
    // The same, but fails (node without materials) when a slot's material has no shared data.
    bool FillRenderNodeMaterialsChecked(PagedLinearAllocator& allocator, RenderNode& node) const;

protected:
    // Resolves a material slot's shared data with one reference taken; null for none. With
    // onlyIfReady no material work is done: null unless the data is built and hashed. The
    // concrete renderer answers, since only it knows the material objects.
    virtual SharedMaterialData* RetainMaterialData(int index, bool onlyIfReady, int32_t& renderQueue) const
    {
        (void)index, (void)onlyIfReady, (void)renderQueue;
        return nullptr;
    }

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_PreviousWorldMatrix;
    AABB m_WorldAABB;
    AABB m_LocalAABB;
    uint32_t m_TransformScaleKind = 0;
    uint16_t m_FirstSubMesh = 0;
    uint16_t m_SubMeshCount = 0;
    uint32_t m_SortKey = kDefaultSortKey;
    uint32_t m_SortingGroupWord = kNoSortingGroup << 12;
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    Vector4f m_LightmapTilingOffsetDynamic{1.0f, 1.0f, 0.0f, 0.0f};
    // The lightmap index word: m_LightmapIndex, then m_LightmapIndexDynamic (their stored names).
    alignas(4) uint16_t m_LightmapIndices[2] = {kNoLightmap, kNoLightmap};
    uint32_t m_RendererFlags;
    uint32_t m_RenderingLayerMask = 0xFFFFFFFFu;
    ShaderPropertySheet* m_CustomProperties = nullptr;
    int32_t m_SceneHandle = -1;
    int32_t m_TransformUpdateStamp = -1;
};

// Stores the sheet (may be null) as the node's single custom property entry, with one reference.
void StoreRenderNodeCustomProperties(RenderNode& node, ShaderPropertySheet* sheet);
// Stores a list of count sheets (entries may be null) from the frame allocator, each referenced;
// false (node unchanged) when the allocator has no room.
bool StoreRenderNodeCustomPropertiesList(PagedLinearAllocator& allocator, RenderNode& node,
                                         ShaderPropertySheet* const* sheets, int count);
// The sheet in the slot made writable: created (label "Shader", count 1) when null, copied when
// others hold it (copy on write).
ShaderPropertySheet& GetWritableCustomProperties(ShaderPropertySheet*& slot);
