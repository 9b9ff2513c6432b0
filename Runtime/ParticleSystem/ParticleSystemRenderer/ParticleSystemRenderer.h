#pragma once
// The renderer of a particle system: the render settings the geometry jobs copy (render mode,
// sorting, screen-size limits, stretching, alignment, pivot, vertex streams), instancing and
// colour-space switches, four mesh slots for mesh particles and the sprite-mask interaction. It
// keeps the accepted meshes resolved (packed from the front, each with a listener node in the
// mesh's user list), a triangle list for a mesh whose one sub-mesh is a strip, and the vertex
// layout built from its stream list (rebuilt while the layout hash is 0). Main thread; geometry
// jobs read only their own copy of the settings.
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexChannelsInfo.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleGeometryJobs.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer/ParticleRenderData.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

struct BatchItem;
class ComputeBuffer;
struct DynamicVBOSubRange;
struct RendererJobDataHeader;
struct TransformAccess;
struct CameraViewData;
struct DeviceStencilState;
class Mesh;
class MeshVertexFormat;
class ParticleSystem;
class ParticleSystemParticles;

enum ParticleRenderMode : uint16_t
{
    kParticleRenderModeBillboard = 0,
    kParticleRenderModeStretch = 1,
    kParticleRenderModeHorizontal = 2,
    kParticleRenderModeVertical = 3,
    kParticleRenderModeMesh = 4,
    kParticleRenderModeNone = 5
};

enum ParticleMaskInteraction : int32_t
{
    kParticleMaskInteractionNone = 0,
    kParticleMaskInteractionInside = 1,
    kParticleMaskInteractionOutside = 2
};

class ParticleSystemRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kMeshSlotCount = 4;

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void ResetFromContext() override;
    void CleanupBeforeDestroy() override;
    // Renderer's, then the particle system on the object hears of it (it may be culled while
    // unseen and resume when seen).
    void BecameVisible() override;
    void BecameInvisible() override;
    // The particle system's transform interest follows first, then Renderer's.
    void SetRenderingAllowed(bool allowed) override;
    // The particle system on the same object; null without one.
    ParticleSystem* GetParticleSystem() const;

    // Every setting at its default; the stream list 0, 1, 3, 4; layout to rebuild; no mesh bounds.
    void SetDefaults();
    // Resolves the four mesh slots: unreadable meshes inside a frame and meshes without exactly
    // one sub-mesh are refused (logged), the rest are packed from the front, listened to, and a
    // strip gets its triangle list.
    void UpdateMeshes();
    // The mesh is going away: every resolved slot holding it is cleared.
    void OnMeshDeleted(Mesh* mesh);
    // "_MaskInteractionEnabled" in the custom properties: 1 with a mask interaction, else 0.
    void UpdateMaskInteractionProperty();

    // The slots holding a mesh that exists.
    int GetMeshCount() const;
    // Slot 0 to 3; other slots are ignored.
    void SetMesh(int slot, Mesh* mesh);
    // Accepted mesh k (packed), null past the accepted ones.
    Mesh* GetResolvedMesh(int k) const { return k >= 0 && k < kMeshSlotCount ? m_ResolvedMeshes[k] : nullptr; }
    // The triangle list of accepted mesh k when its sub-mesh is a strip; empty otherwise.
    const dynamic_array<uint32_t>& GetStripTriangles(int k) const { return m_StripTriangles[k]; }
    const MinMaxAABB& GetMeshBounds() const { return m_MeshBounds; }

    // The settings block the geometry jobs copy.
    const ParticleRenderSettings& GetSettings() const { return m_Settings; }
    ParticleRenderSettings& GetSettings() { return m_Settings; }
    void SetRenderMode(uint16_t mode);
    void SetEnableGPUInstancing(bool enable);
    bool GetEnableGPUInstancing() const { return m_EnableGPUInstancing; }
    bool GetApplyActiveColorSpace() const { return m_ApplyActiveColorSpace; }
    uint16_t GetSortMode() const { return m_SortMode; }
    float GetMinParticleSize() const { return m_MinParticleSize; }
    float GetMaxParticleSize() const { return m_MaxParticleSize; }
    void SetParticleSizeLimits(float minimum, float maximum);
    float GetNormalDirection() const { return m_NormalDirection; }
    void SetNormalDirection(float direction) { m_NormalDirection = direction; }
    float GetSortingFudge() const { return m_SortingFudge; }
    int32_t GetMaskInteraction() const { return m_MaskInteraction; }
    void SetMaskInteraction(int32_t interaction);
    // The stored stream list up to its terminator; at most 45 ids are kept.
    void SetVertexStreams(const uint8_t* ids, size_t count);

    // ---- Vertex layout ----
    // Builds the active stream list, the 14 channel descriptors (dimension << 8 | format), the
    // vertex stride, the packed bytes, the vertex format and the layout hash; nothing without
    // force while the hash is not 0. Returns the hash.
    uint32_t UpdateVertexLayout(bool force, uint16_t* descriptors = nullptr);
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    uint16_t GetVertexStride() const { return m_Settings.vertexStride; }
    uint16_t GetPackedBytes() const { return m_PackedBytes; }
    uint16_t GetUVStreamCount() const { return m_UVStreamCount; }
    bool HasNoiseSumStream() const { return m_HasNoiseSumStream; }
    bool HasNoiseImpulseStream() const { return m_HasNoiseImpulseStream; }
    const MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    // Mesh particles may be drawn instanced: enabled, the device reads instance data from
    // buffers, material 0 and its shader exist and the material asks for instancing variants.
    bool CanUseInstancing() const;
    // Plans the mesh list of a mesh-particle job for the particles; false when its indices need
    // 32 bits on a device without them.
    bool PrepareMeshParticles(MeshParticleList& list, const ParticleSystemParticles& particles, uint32_t sheetFlags,
                              ParticleRenderSettings& jobSettings);
    // The device buffer of the instanced records, kept between frames while it is large enough.
    const ComputeBuffer* GetInstanceBuffer() const { return m_InstanceBuffer; }

    // ---- Frame geometry ----
    // The camera render's callback for its visible particle renderers (their base parts) with its
    // view: plans one chunk for the quads of every renderer with particles, one for trails, and
    // schedules their jobs on the workers, whose fences the manager keeps. Main thread.
    static void ScheduleFrameGeometry(const void* renderers, int count, void* view);
    // One camera's part of a job, on the main thread: the settings copy (local alignment when the
    // shape aligns particles to their direction), the camera and system matrices, the emitter's
    // rotation for local alignment, the size limits as terms of the depth (a limit that is not
    // finite: no minimum, no maximum) and the colour space; a mesh-mode system gets its rotation
    // axes first.
    static void PrepareCameraData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const CameraViewData* view,
                                  ParticleGeometryJobData& data, ParticleRenderSettings& settings);
    // The job's first step on its worker: the camera velocity into camera axes, the quad axes of
    // horizontal and vertical particles and the normal bend of the render mode and direction.
    static void PrepareGeometryJob(ParticleGeometryJobData& data, uint16_t renderMode, float normalDirection);
    // The trail batch's job until trails are written: it drops the job's reference.
    static void TrailRenderJobRun(void* batch, unsigned index);
    // What the last planning reserved for this renderer.
    const ParticleSystemDrawData& GetDrawData() const { return m_DrawData; }

    // ---- Bounds ----
    // The renderer type's transform-change job: each changed transform's renderer takes its world
    // matrix and its system's particle box in world and local space (a transform without a system
    // a point at its position), into the scene's slot when it is in the scene. Job workers, one
    // slice of transforms each.
    static void UpdateRendererBounds(RendererJobDataHeader* header, int sliceIndex, const TransformAccess* accesses, const uint64_t* changeMasks,
                                     int count);
    // The particle box in world and local space for the transform's world matrix: world-space
    // systems keep theirs, the others go through their local-to-world matrix, whose axes all reach
    // as far as the largest scale for view-aligned particles.
    void ComputeBounds(const Matrix4x4f& world, AABB& worldBox, AABB& localBox) const;
    // The system moved its particles: the bounds are recomputed with the next transform changes.
    void RequestBoundsUpdate();

    // ---- Render nodes ----
    // A node carrying a copy of the draw data, drawn by the callbacks of the mask interaction;
    // -1 (no node) while the last planning left nothing to draw.
    int FillRenderNode(RenderNode* nodes, const FillParameters& parameters) override;
    // The trail range of a batch item into ranges when its node has live particles and trail
    // vertices; the first such item's trail chunk becomes trailChunk. The trail's vertex count,
    // or 0 when it adds none.
    static uint32_t AddTrailRanges(const RenderNode* nodes, const BatchItem& item, const DynamicVBOChunkHandle*& trailChunk,
                                   dynamic_array<DynamicVBOSubRange>& ranges);
    // The same for the prepare callbacks; false when nothing is drawn or a material that must be
    // ready is not.
    bool PrepareRenderNode(RenderNode& node, float lodFade, PagedLinearAllocator& allocator, bool materialsMustBeReady);

    // The message handler, and the three stencil states of the mask interactions made when
    // graphics start and after the device recreates its resources, released before it cleans
    // them up. StaticCleanup takes the two device callbacks out again.
    static void StaticInitialize();
    static void StaticCleanup();
    // The type's render-node prepare callbacks and its transform-change job for the bounds (each
    // once); StaticCleanup takes them out.
    static void RegisterRendererTypeCallbacks();
    // The device's states for interactions 0, 1 and 2 into the table; nothing without a device.
    static void CreateMaskStencilStates();
    // The table's three entries become null (the device owns the states).
    static void ReleaseMaskStencilStates();
    // The table entry of an interaction; null outside 0 to 2 and while released.
    static const DeviceStencilState* GetMaskStencilState(int32_t interaction);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void PrepareInstancedMeshParticles(MeshParticleList& list, const ParticleSystemParticles& particles, uint32_t sheetFlags,
                                       ParticleRenderSettings& jobSettings);
    void UnlinkMeshNode(int slot);
    bool AttachDrawData(RenderNode& node, PagedLinearAllocator& allocator) const;
    // Waits until the device is done with the instance buffer, then frees it.
    void ReleaseInstanceBuffer();

    ParticleRenderSettings m_Settings;
    uint16_t m_SortMode;
    float m_MinParticleSize;
    float m_MaxParticleSize;
    float m_SortingFudge;
    float m_NormalDirection;
    bool m_EnableGPUInstancing;
    bool m_ApplyActiveColorSpace;
    int32_t m_MaskInteraction;
    PPtr<Mesh> m_Meshes[kMeshSlotCount];

    Mesh* m_ResolvedMeshes[kMeshSlotCount];
    ListNode<Object> m_MeshNodes[kMeshSlotCount];
    dynamic_array<uint32_t> m_StripTriangles[kMeshSlotCount];
    MinMaxAABB m_MeshBounds;

    uint16_t m_PackedBytes;
    uint16_t m_UVStreamCount;
    bool m_HasNoiseSumStream;
    bool m_HasNoiseImpulseStream;
    uint32_t m_LayoutHash;
    MeshVertexFormat* m_VertexFormat;
    ComputeBuffer* m_InstanceBuffer;
    ParticleSystemDrawData m_DrawData;
};
