#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxBufferInterface.h"
#include "Runtime/GfxDevice/GfxComputeInterface.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDrawInterface.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/GfxDevice/GfxProgramInterface.h"
#include "Runtime/GfxDevice/GfxRenderStateInterface.h"
#include "Runtime/GfxDevice/GfxRenderTargetInterface.h"
#include "Runtime/GfxDevice/GfxTextureInterface.h"
#include "Runtime/GfxDevice/GeometryJobTable.h"
#include "Runtime/GfxDevice/ImmediateModeRecorder.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace Tessik
{
class SubProgram;
}
struct AsyncUploadHandle;

// Bits of the transform-change flags.
enum GfxTransformChange
{
    kGfxViewChanged = 1,
    kGfxProjectionChanged = 2
};

// The device state that SaveDeviceState and RestoreDeviceState move as one unit.
struct GfxDeviceState
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f world;
    Matrix4x4f projection;
    Matrix4x4f worldView;
    uint8_t worldViewDirty = 1;
    uint8_t insideFrame = 0;
    int32_t stereoMode = 0;
    int32_t stereoEyeMask = 3;
    uint8_t invertProjection = 0;
    uint8_t userBackfaceFlip = 0;
    int32_t forceCullMode = -1;
    float globalDepthBias = 0.0f;
    float globalSlopeDepthBias = 0.0f;
    uint8_t stateChanged = 1;
    // The active target's sub-resource.
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    uint32_t transformChanges = 0;
    // Which built-in matrices the next draw sends again (the devices read it before a draw); a
    // pass bind starts it over at 0.
    uint32_t builtinTransformResendMask = 0;
};

// The one device every renderer, texture, mesh, shader and camera talks to the GPU through: the
// operations of each concern are declared by its interface (render state, draws, buffers,
// programs, textures, render targets, compute, frames), and a caller that needs one concern
// includes that interface alone. The device holds the state they share and gives the bodies that
// every device has in common (transforms, render surfaces and targets, render passes, texture ids,
// the dynamic batcher and immediate mode); the rest every device implements. A device is used from
// one thread at a time (the render thread), handed over with AcquireThreadOwnership /
// ReleaseThreadOwnership.
struct GpuFence;

class GfxDevice : public GfxRenderStateInterface,
                  public GfxDrawInterface,
                  public GfxBufferInterface,
                  public GfxProgramInterface,
                  public GfxTextureInterface,
                  public GfxRenderTargetInterface,
                  public GfxComputeInterface,
                  public GfxFrameInterface
{
public:
    explicit GfxDevice(MemLabelId label = kMemGfxDevice);
    virtual ~GfxDevice();
    // Destroys a shader variant (its parameters, its GPU program through DestroyGpuProgram) and
    // frees it; null does nothing. Defined with the subprogram in the shader runtime.
    void DestroySubProgram(Tessik::SubProgram* subProgram);
    // Drops one reference of an object handed between threads; the last one destroys it with its
    // label. Null does nothing.
    static void ReleaseThreadShared(GfxThreadSharedObject* object);
    // One batch more in the frame's statistics, alike on every device, as binds and the draws
    // that repeat a bind count one each; the device client passes it on to the device that draws.
    virtual void AddBatchStatistic() { ++m_Stats.batches; }
    void AddSkinnedMeshStatistic(int vertexCount) { ++m_Stats.skinnedMeshes, m_Stats.skinnedVertices += vertexCount; }
    // Caster draws of a shadow map more: the drawing jobs run one after another on the device.
    void AddShadowCasterStatistic(int32_t count) { m_Stats.shadowCasters += count; }
    // One upload of bytes into a buffer of these target bits (GfxBufferDesc::target): bit 0
    // counts a vertex-buffer upload, bit 1 an index-buffer upload.
    void AddBufferUploadStatistic(uint32_t targetBits, uint64_t bytes)
    {
        if ((targetBits & 1u) != 0)
            ++m_Stats.vertexBufferUploads, m_Stats.vertexBufferUploadBytes += int64_t(bytes);
        if ((targetBits & 2u) != 0)
            ++m_Stats.indexBufferUploads, m_Stats.indexBufferUploadBytes += int64_t(bytes);
    }

    // The bodies every device shares, by interface (declared there, documented there); a device
    // overrides them again where it must.
    // ---- Render state, transforms and passes ----
    void SetInvertProjectionMatrix(bool enable) override;
    void SetStencilRef(int stencilRef) override { m_StencilRef = stencilRef; }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int type) override;
    void SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    // A kind that is not kept logs and answers the identity.
    Matrix4x4f GetStereoMatrix(int eye, int kind) const override;
    void UpdateStereoViewProjection(int eye) override { m_SinglePassStereo.UpdateStereoViewProjection(eye); }
    void SaveStereoConstants() override { m_SinglePassStereo.SaveStereoConstants(); }
    void RestoreStereoConstants() override { m_SinglePassStereo.RestoreStereoConstants(); }
    void SetStereoViewport(int eye, const GfxDisplayRect& rect) override;
    void SetStereoScissorRects(const GfxDisplayRect* rects) override;
    void SetStereoEyeMask(int mask) override { m_State.stereoEyeMask = mask; }
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override { return m_State.world; }
    const Matrix4x4f& GetViewMatrix() const override { return m_State.builtins.matrices[kShaderMatView]; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_State.projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_State.builtins.matrices[kShaderMatProj]; }
    void CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void GetGlobalDepthBias(float& bias, float& slopeBias) const override;
    void SetSinglePassStereoMode(int mode) override;
    void BeginRenderPassImpl(const RenderPassSetup& pass) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int arg) override;
    void SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix) override;

    // ---- Draws ----
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, uint32_t channels) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                             GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) override;
    void ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count) override;
    void ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule, const GeometryJobTempInstruction* instructions,
                                        uint32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule,
                                        void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology,
                                        GeometryJobChunk* outChunk) override;
    void CompleteGeometryJob(uint32_t jobIndex) override;
    void CompleteAllGeometryJobs() override;

    // ---- Compute ----
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc) override;
    void SyncAsyncJobs() override;
    void BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration,
                           int maxVertices, int maxIndices, int topology) override;
    void AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord,
                                 uint32_t extraWord) override;
    void EndDynamicBatch(int transformType) override;
    // Immediate mode goes to the device's recorder one to one.
    void ImmediateVertex(float x, float y, float z) override { m_Immediate.Vertex(x, y, z); }
    void ImmediateNormal(float x, float y, float z) override { m_Immediate.Normal(x, y, z); }
    void ImmediateColor(float r, float g, float b, float a) override { m_Immediate.Color(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { m_Immediate.TexCoordAll(x, y, z); }
    void ImmediateTexCoord(int unit, float x, float y, float z) override { m_Immediate.TexCoord(unit, x, y, z); }
    void ImmediateBegin(int topology, uint32_t channels) override { m_Immediate.Begin(topology, channels); }
    void ImmediateEnd() override { m_Immediate.End(); }
    // A real device remembers the bound pass's shader for the draw trace's lines.
    void BindPassForDraw(const GfxBoundPass& pass) override;
    ImmediateModeRecorder& GetImmediateModeRecorder() { return m_Immediate; }
    void UpdateStereoConstantsForDraw() override;

    // ---- Buffers ----
    VertexStreamSource GetDefaultVertexBuffer(int kind, int vertexCount) override;
    VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels) override;
    void ReleaseSharedMeshData(GfxThreadSharedObject* data) override { ReleaseThreadShared(data); }
    GPUSkinPoseBuffer* NewGPUSkinPoseBuffer() override;
    void SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                          uint32_t channels) override;
    void UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData) override;

    // ---- Programs and constant buffers ----
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void AllocateTempConstantBufferMemory(void** out, const int* sizes, int count) override;
    void UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count) override;

    // ---- Textures ----
    void ReleaseSharedTextureData(GfxThreadSharedObject* data) override { ReleaseThreadShared(data); }
    TextureID CreateTextureID() override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                              int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                int mipCount, uint32_t uploadFlags) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride) override;
    void ProcessAsyncTextureUploads(int timeSliceMs, int arg) override;
    void WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg) override;

    // ---- Render targets and surfaces ----
    RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                uint32_t createFlags, uint32_t flags, int dimension = 2) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                uint32_t createFlags, uint32_t flags, int dimension = 2) override;
    void DestroyRenderSurface(RenderSurfaceBase** surface) override;
    int GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    bool IsRenderingToBackBuffer() const override;
    RenderSurfaceBase* GetBackBufferColorSurface() override { return m_BackBufferColor; }
    RenderSurfaceBase* GetBackBufferDepthSurface() override { return m_BackBufferDepth; }
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void SetBackBufferActive() override;
    void GenerateSurfaceMips(RenderSurfaceBase* surface) override
    {
        if (surface != nullptr)
            GenerateMips(surface->textureID);
    }

    // ---- Compute ----
    uint32_t AllocateUniqueID() override;
    void ReleaseUniqueID(uint32_t id) override;

    // ---- Frames, plug-ins and threading ----
    void InvalidateState() override;
    void SetGraphicsCapsValue(int value) override;
    void SetMaxBufferedFrames(int count) override { m_MaxBufferedFrames = count; }
    void ReleaseSharedObject(GfxThreadSharedObject* object) override { ReleaseThreadShared(object); }
    void NewDynamicVBOFrame(uint32_t frameIndex) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override { m_SavedStats = m_Stats; }
    void RestoreFrameStats() override { m_Stats = m_SavedStats; }
    void InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data) override;
    void SendPluginDeviceEvent(void* eventData) override;
    void IssuePluginEvent(GfxPluginEventFunc callback, int eventID) override;
    // A pool fence record inserted into or waited on in the command stream of the selected
    // queue, through the record's device fence; nothing for a null record or one without.
    void InsertGpuFence(GpuFence* fence, int stage);
    void WaitOnGpuFence(GpuFence* fence, int stage);
    void SaveDeviceState(GfxDeviceState& out) const override { out = m_State; }
    void RestoreDeviceState(const GfxDeviceState& state) override
    {
        m_State = state;
        m_WorldInverseHanded = false;
    }
    void CopyStateFrom(const GfxDevice& other) override;
    void ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                          const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn) override;

    // ---- Non-virtual members ----
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) { ProcessAsyncTextureUploads(timeSliceMs, bufferSizeMB); }
    // Returns once the handle's upload has completed, running the upload manager's waiting slices
    // with this device.
    void SyncAsyncResourceUpload(const AsyncUploadHandle& handle, int bufferSizeMB);
    DynamicVBO& GetDynamicVBO();
    void DestroyDynamicVBO();
    // The geometry jobs in flight on this device (the operations above are its bodies).
    GeometryJobTable& GetGeometryJobTable() { return m_GeometryJobs; }
    TextureID CreateTrackedTextureID();
    // The vertex declaration of a layout through the recent cache of draw kind 0-3.
    VertexDeclaration* GetVertexDeclarationForKind(int kind, const VertexChannelsInfo& channels);
    // Validating entry points: they log and change nothing on a bad set-up.
    void SetRenderTargets(const RenderTargetSetup& setup);
    void BeginRenderPass(const RenderPassSetup& pass);
    void NextSubPass();
    void EndRenderPass(int arg = 0);
    RenderSurfaceBase* CreateAliasRenderSurface(TextureID textureID, const RenderSurfaceBase* source);
    void ReloadResourcesAfterContextLoss(uint32_t flags);
    void DrawBuffersWrapper(GfxBuffer* indexBuffer, int indexTopology, const VertexStreamSource* streams, int streamCount,
                            const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, uint32_t channels);
    // A static vertex buffer of count default records of the kind; both kinds with one record.
    GfxBuffer* CreateDefaultVertexBuffer(int kind, int count);
    void CreateDefaultVertexBuffers();
    // The shared index buffer that draws quadCount quads as triangle pairs (4q, 4q+1, 4q+2, 4q,
    // 4q+2, 4q+3): the 16-bit one for up to 16,384 quads, else a 32-bit one grown to the count;
    // null above 16,384 quads where the caps lack 32-bit indices.
    GfxBuffer* GetQuadIndexBuffer(int quadCount);
    // Deletes the default vertex buffers and the quad index buffers; called by a device's
    // shutdown while its DeleteBuffer still works.
    void DestroyDeviceBuffers();
    bool IsDynamicBatchActive() const { return m_Batch.active; }
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    GfxBuffer* GetLiveBuffers() const { return m_LiveBuffers.nextLive != &m_LiveBuffers ? m_LiveBuffers.nextLive : nullptr; }

    // The renderer this device serves (GfxDeviceRenderer).
    int GetRenderer() const { return m_Renderer; }
    bool IsInsideFrame() const { return m_State.insideFrame != 0; }
    bool GetInvertProjectionMatrix() const { return m_State.invertProjection != 0; }
    int GetStencilRef() const { return m_StencilRef; }
    // Bits the device keeps for itself in every stencil reference the render loops set (ORed
    // into theirs): what SetStencilRefBits gave last, none until then.
    int GetStencilBaseBits() const { return m_StencilRefBits; }
    // Sets those bits; a device client also keeps them with the display list being recorded,
    // whose every call sets them again.
    virtual void SetStencilRefBits(int value) { m_StencilRefBits = value; }
    // Set while a device client records a display list: the parameter streams written then
    // note where the values that a later call patches lie.
    bool IsRecordingDisplayList() const { return m_DisplayListRecording; }
    // A GfxThreadableDevice: programs are bound through SetShadersThreadable with their bytes.
    bool IsThreadable() const { return m_IsThreadable; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetActiveSubPass() const { return m_CurrentSubPass; }
    uint8_t GetStateChanged() const { return m_State.stateChanged; }
    void ClearStateChanged() { m_State.stateChanged = 0; }
    uint32_t GetTransformChanges() const { return m_State.transformChanges; }
    uint32_t GetBuiltinTransformResendMask() const { return m_State.builtinTransformResendMask; }
    void SetBuiltinTransformResendMask(uint32_t mask) { m_State.builtinTransformResendMask = mask; }
    // The built-in shader values the renderers write and the draws read: this device's own, or
    // those of the device that draws for it (ShareBuiltinParamValues).
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinOwner->m_State.builtins; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinOwner->m_State.builtins; }
    // The default texture of a built-in texture property ("white", "bump", ...; index below
    // kBuiltinTextureCount), which marks the binding table changed for the next draw to read.
    void SetBuiltinTextureDefault(int index, TextureID texture, int dimension)
    {
        GfxDevice& owner = *m_BuiltinOwner;
        owner.m_BuiltinTexturesChanged = true;
        owner.m_State.builtins.textures[index].textureID = uint32_t(texture);
        owner.m_State.builtins.textures[index].dimension = dimension;
    }
    bool AreBuiltinTexturesChanged() const { return m_BuiltinOwner->m_BuiltinTexturesChanged; }
    void ClearBuiltinTexturesChanged() { m_BuiltinOwner->m_BuiltinTexturesChanged = false; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    // Adds to the frame time gathered so far (in double, stored back as float): a threaded
    // device's thread takes off the time it spent waiting.
    void AddFrameStatsSeconds(double seconds) { m_Stats.gpuSeconds = float(double(m_Stats.gpuSeconds) + seconds); }
    int GetFrameStatsResetCount() const { return m_FrameStatsResets; }
    int GetFramebufferFetchInputName(int index) const { return m_FramebufferFetchNames[index]; }
    int GetForceCullMode() const { return m_State.forceCullMode; }
    bool GetUserBackfaceFlip() const { return m_State.userBackfaceFlip != 0; }
    int GetSinglePassStereoMode() const { return m_State.stereoMode; }
    int GetStereoEyeMask() const { return m_State.stereoEyeMask; }
    const SinglePassStereoSupport& GetSinglePassStereo() const { return m_SinglePassStereo; }
    // Stereo rendering on: the view and projection setters also set both eyes' matrices.
    void SetStereoEnabled(bool enabled) { m_SinglePassStereo.SetEnabled(enabled); }
    bool IsStereoEnabled() const { return m_SinglePassStereo.IsEnabled(); }
    const GfxDisplayRect& GetStereoViewport(int eye) const { return m_SinglePassStereo.GetEyeViewport(eye); }
    int GetCurrentEye() const { return m_SinglePassStereo.GetCurrentEye(); }
    bool ShouldDrawEye(int eye, int eyeMask, bool other) const
    {
        return SinglePassStereoSupport::ShouldDrawEye(m_State.stereoMode, eye, eyeMask, other);
    }
    // Bytes the created render textures hold (they add and take back their own) and how many
    // grabs into render textures were made.
    int64_t GetRenderTextureMemory() const { return m_RenderTextureMemory; }
    void AddRenderTextureMemory(int64_t bytes) { m_RenderTextureMemory += bytes; }
    int GetGrabCount() const { return m_GrabCount; }
    // The mip level of the active render target.
    int GetActiveMipLevel() const { return m_State.mipLevel; }
    void CountGrab() { ++m_GrabCount; }

protected:
    // A device that stands in front of owner on the same thread (a client without a worker) hands
    // out owner's built-in values, so that what the renderers write is what owner's draws read.
    // Owner outlives this device.
    void ShareBuiltinParamValues(GfxDevice& owner) { m_BuiltinOwner = &owner; }
    void SetInsideFrame(bool inside) { m_State.insideFrame = inside ? 1 : 0; }
    // Every write of the world matrix comes here, so m_WorldInverseHanded is never left set for
    // a matrix other than the one handed with its inverse.
    void StoreWorldMatrix(const Matrix4x4f& matrix, bool inverseHanded)
    {
        m_State.world = matrix;
        m_State.worldViewDirty = 1;
        m_WorldInverseHanded = inverseHanded;
    }
    void SetRenderer(int renderer) { m_Renderer = renderer; }
    // The stereo support's per-draw steps with this device's mode, eye mask and scissor state:
    // from BeforeDrawCall and from DrawBuffers.
    void PrepareStereoDraw();
    void DrawBuffersStereo(const StereoDrawArguments& draw);
    // A device's constructor installs its stereo implementation: the two stereo buffers, the eye
    // index buffers the implementation reads, their declarations, mode 0 with both eyes.
    void InitSinglePassStereo(ISinglePassStereoImpl* impl);

    struct SubPassTargets
    {
        uint8_t colorLoad[kMaxSupportedRenderTargets];
        uint8_t colorStore[kMaxSupportedRenderTargets];
        uint8_t depthLoad;
        uint8_t depthStore;
    };
    struct CopiedSubPass
    {
        int32_t inputs[kMaxSupportedRenderTargets];
        int32_t inputCount;
        int32_t colorAttachments[kMaxSupportedRenderTargets];
        int32_t colorCount;
        int32_t flags;
    };

    MemLabelId m_MemLabel;
    GfxDeviceState m_State;
    // The world matrix came with its inverse (SetWorldMatrixWithInverse), which a device kept:
    // a device that sends the inverse takes that one without looking at the matrix again.
    bool m_WorldInverseHanded = false;
    bool m_BuiltinTexturesChanged = false;
    // The device whose built-in values GetBuiltinParamValues hands out; never null.
    GfxDevice* m_BuiltinOwner = this;
    SinglePassStereoSupport m_SinglePassStereo;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    int m_FrameStatsResets = 0;
    GfxBuffer* m_DefaultVertexBuffers[2] = {};
    GfxBuffer* m_QuadIndexBuffer16 = nullptr;
    GfxBuffer* m_QuadIndexBuffer32 = nullptr;
    int32_t m_QuadIndexBuffer32Quads = 0;
    // The dynamic batch between BeginDynamicBatch and EndDynamicBatch.
    struct DynamicBatchState
    {
        bool active = false;
        uint64_t startTicks = 0;
        uint32_t requestChannels = 0;
        uint32_t batchedChannels = 0;
        int32_t maxVertices = 0;
        int32_t indexCapacity = 0;
        uint32_t stride = 0;
        int32_t topology = 0;
        VertexDeclaration* declaration = nullptr;
        DynamicVBOChunkHandle chunk;
        uint8_t* vertexWrite = nullptr;
        uint16_t* indexWrite = nullptr;
        uint32_t indexTotal = 0;
        uint64_t vertexTotal = 0;
        int32_t mergedDraws = 0;
    };
    DynamicBatchState m_Batch;
    int32_t m_StencilRef = 0;
    int32_t m_StencilRefBits = 0;
    bool m_DisplayListRecording = false;
    bool m_IsThreadable = false;
    int32_t m_MaxBufferedFrames = 1;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    int32_t m_CurrentSubPass = -1;
    ImmediateModeRecorder m_Immediate{*this};
    dynamic_array<CopiedSubPass> m_SubPasses;
    dynamic_array<RenderPassAttachment> m_Attachments;
    int32_t m_DepthAttachment = -1;
    dynamic_array<SubPassTargets> m_SubPassTargets;
    DynamicVBO* m_DynamicVBO = nullptr;
    GeometryJobTable m_GeometryJobs;
    RecentVertexDeclarationCache m_RecentVertexDeclarations[4];
    GfxBuffer m_LiveBuffers;
    dynamic_array<TextureID> m_TrackedTextureIDs;
    int m_FramebufferFetchNames[kMaxSupportedRenderTargets];
    int m_Renderer = kGfxRendererNull;
    int64_t m_RenderTextureMemory = 0;
    int m_GrabCount = 0;
};

// A device that can run behind the threaded client: it refuses the main-thread program binding
// and binds programs through SetShadersThreadable instead.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label = kMemGfxDevice) : GfxDevice(label) { m_IsThreadable = true; }
    void SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;
    virtual void OnClientAttached(int arg) { (void)arg; }
    virtual void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) { (void)shaders, (void)streams; }
    // The stages (bit per ShaderType) whose stream a bind must hand over again when it binds the
    // programs bound last once more, for a device whose programs keep the values (loose and
    // constant-buffer ones) their streams gave them until a stream or a property apply gives them
    // again: such a bind may leave out values that did not change (its stream reads as a patch),
    // and the other stages' streams (which the device does not read). 0: the device records
    // nothing, every bind hands over whole streams.
    virtual uint32_t GetRecordedValueStages() const { return 0; }
    // For a device that records values: binds shaders as SetShadersThreadable would with the
    // streams of the recorded stages (stages) that WriteShaderState writes for the sheets (with besideMaterial,
    // WriteShaderStateBesideMaterial: a repeat of the programs bound last), the other stages
    // getting none; the device may take the values its own way, with no stream in between. False
    // when it has no such way and did nothing: the caller then writes those streams and calls
    // SetShadersThreadable.
    virtual bool SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material,
                                      const ShaderPropertySheet* global, bool besideMaterial)
    {
        (void)shaders, (void)stages, (void)material, (void)global, (void)besideMaterial;
        return false;
    }
};


// Render-surface helpers of the devices: a rectangle flipped into a flipped surface's rows, the
// rectangle that fits a source size into a target size keeping its aspect, and the depth format to
// use for a depth kind (0 none, 1 16-bit, 2 24-bit and stencil).
void FlipRectToSurface(const RenderSurfaceBase* surface, GfxDisplayRect& rect);
GfxDisplayRect FitRectPreservingAspect(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight);
int GetDepthGraphicsFormatFallback(int depthKind);

// Creates the device for the shell's rendering API (GfxDeviceSetup.h); null when none could be made.
GfxDevice* InitializeGfxDevice();

// The analytics' shader level (20 to 50) of a capability feature mask.
int GetGraphicsShaderLevel(uint32_t featureMask);
