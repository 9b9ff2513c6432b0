#pragma once
#include <cstdint>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/ClientStateObjects.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

class GfxDeviceWorker;
struct ClientComputeConstantBuffer;

// The device the engine talks to when it runs behind a client: it stands between every caller of
// GetGfxDevice and the device that executes (the real device, which its worker holds and destroys
// with the client). Without a worker thread (pass-through) every operation is forwarded on the
// calling thread with the same arguments, the calling thread keeps the real device throughout and
// the built-in shader values handed out are the real device's own. With one, the operations built
// as commands (state objects, draws, constant-buffer updates, viewport, scissor, clear,
// transforms, stereo and raster setters, frames, presents, flush, finish, fences, texture
// uploads, copies and names, sparse tiles, buffer updates and staged writes, dynamic-geometry
// chunks, immediate-mode geometry, procedural draws, compute data, targets and dispatches,
// plug-in events, shader binds with their parameter streams, property sheets, program
// destruction, temporary constant buffers, the kept setters, batch, indirect and dynamic-batch
// draws, GPU skinning, resource lists, profile markers, retained operations, plug-in texture
// events and updates) are written into the main ring while
// recording; a GPU program is made by the worker through its queue while the caller waits; the
// values the engine reads back (transforms, built-in values, viewport, scissor, cull, bias,
// stereo, bound stages) are the client's own while recording; and every other operation
// calls the real device inside an ownership bracket, with the worker idle; so in both forms a
// frame through the client leaves the same calls on the real device as one made on it directly.
// The main thread waits for the worker only at the commands it waits for, at a frame begun with a
// present pending, at fences, at ownership hand-overs and on a full ring. The few records the
// engine reads from the device's base fields (inside-frame, projection flip, cull and depth-bias
// settings, stereo mode and eye mask, stencil reference, buffered frames, frame statistics) are
// kept in step on the client. The validating entries (render targets, render passes) check on the
// client and again on the real device, whose own base record holds the active sub-resource and
// pass. Async jobs run with the client as their device. In every form the client can record its
// calls into a display list and call the list again later with new shader values. Driven by one
// thread at a time.
class GfxDeviceClient : public GfxThreadableDevice
{
public:
    // Takes the real device and copies the records a caller reads before the first call:
    // renderer, buffered frames, threadability and frame statistics.
    // With threaded set, starts the worker thread, which takes the real device over and runs the
    // commands of an 8 MiB ring; the operations not yet written as commands are then called on
    // the real device inside an ownership bracket (the worker idle), so every operation gives what
    // it gives without the client.
    explicit GfxDeviceClient(GfxDevice* realDevice, bool threaded = false);
    ~GfxDeviceClient() override;
    GfxDevice& GetRealDevice() const { return *m_RealDevice; }
    // Whether a worker thread executes the commands; recording while it does and the calling
    // thread does not hold the real device.
    bool IsThreaded() const { return m_Threaded; }
    bool IsRecording() const { return m_Recording; }
    GfxDeviceWorker& GetWorker() const { return *m_Worker; }
    // Buffer writes begun while recording and not yet ended (their staging memory is held).
    size_t GetOpenBufferWriteCount() const { return m_BufferStaging.size(); }
    // The writer of the stream commands go to now, for the client's own objects that write
    // commands: the main ring's (threaded only), or the display list's being recorded.
    GfxCommandWriter& GetCommandWriter() const { return *m_Writer; }

    // ---- Display lists (every client mode) ----
    // Commands from here on go into a recording stream instead of the main ring (or the real
    // device), with the stage flags of the main context; false (logged, the open recording goes
    // on) when a recording is already open.
    bool BeginRecordingDisplayList();
    // Ends the recording and plays it once with sheet's values; out receives the list and true
    // is returned when it can be called again, else null and false (a not-replayable operation
    // was recorded: it took effect once). Without an open recording: false, null, nothing written.
    bool EndRecordingDisplayList(GfxDisplayList*& out, const ShaderPropertySheet* sheet);
    // A list's call: with the recording flag set, its command and values into the current
    // stream (the list referenced until the worker replayed it); otherwise patched in place and
    // replayed on this thread. Then the list's stage flags (when it set shaders) and its
    // stencil-reference bits.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* sheet);
    // The base bits and the current recording context's; never a command.
    void SetStencilRefBits(int value) override;
    // The clock ticks the calling thread spent blocked on a full main ring since the last
    // frame-statistics interval began; recorded intervals take them off the frame time.
    static uint64_t GetRingWaitTicks();
    // Usage marks back to none: on every active target, or on one surface (a client proxy).
    void ResetActiveSurfaceMarks();
    void ResetSurfaceMark(RenderSurfaceBase* surface);

    // ---- Kept in step on the client, then forwarded ----
    void SetInvertProjectionMatrix(bool enable) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetSinglePassStereoMode(int mode) override;
    void SetStereoEyeMask(int mask) override;
    void SetStencilRef(int stencilRef) override;
    void SetMaxBufferedFrames(int count) override;
    void InvalidateState() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    // The worker's last statistics (threaded), or the real device's.
    void SynchronizeFrameStats() override;
    void SaveDeviceState(GfxDeviceState& out) const override;
    void RestoreDeviceState(const GfxDeviceState& state) override;
    void CopyStateFrom(const GfxDevice& other) override;
    // Forwarded to the real device's validating entries, which keep its own target and pass records.
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void BeginRenderPassImpl(const RenderPassSetup& pass) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int arg) override;

    // ---- Render-state objects: the client's records, one per distinct description; their
    // real objects are made by the real device (or by the worker, while recording) ----
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    size_t GetStateRecordCount() const
    {
        return m_BlendStates.GetCount() + m_DepthStates.GetCount() + m_StencilStates.GetCount() + m_RasterStates.GetCount();
    }

    // ---- Written as commands while recording, else forwarded ----
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, uint32_t channels) override;
    void UpdateConstantBuffer(int id, const void* data, int size) override;
    void SetViewport(const GfxDisplayRect& rect) override;
    void SetScissorRect(const GfxDisplayRect& rect) override;
    void DisableScissor() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // A frame begun while a present is still pending waits for that present first, so the
    // worker is never more than one present behind.
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void PresentFrameOnDisplay(int display) override;
    void Flush() override;
    // Returns once the worker has run every command before it.
    void FinishRendering() override;
    // CPU fences order the calling thread against the worker: numbered from 1, 0 skipped when
    // the count wraps. Without a worker every fence is 0 and complete.
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    // Returns once the worker has passed the fence; a fence never inserted is logged and not
    // waited for.
    void WaitOnCPUFence(uint32_t fence) override;
    // Nested brackets: only the outermost pair hands the real device between the worker and the
    // calling thread, which may call it directly in between. Without a worker they do nothing:
    // the calling thread holds the real device throughout.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // ---- Threadable binding (forwarded to a threadable real device; nothing otherwise) ----
    void OnClientAttached(int arg) override;
    void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) override;
    uint32_t GetRecordedValueStages() const override;
    bool SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material,
                              const ShaderPropertySheet* global, bool besideMaterial) override;

    // ---- Forwarded unchanged, by interface ----
    // ---- RenderState ----
    void BlendBarrier() override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override;
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int type) override;
    void SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type) override;
    void UpdateViewProjectionMatrix() override;
    void UpdateStereoViewProjection(int eye) override;
    void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix) override;
    Matrix4x4f GetStereoMatrix(int eye, int kind) const override;
    void SetStereoViewport(int eye, const GfxDisplayRect& rect) override;
    void SetStereoScissorRects(const GfxDisplayRect* rects) override;
    void DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size) override;
    void SaveStereoConstants() override;
    void RestoreStereoConstants() override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const override;
    void SetInvertFrontFace(bool invert) override;
    GfxDisplayRect GetViewport() const override;
    GfxDisplayRect GetViewportCopy() const override;
    bool IsScissorEnabled() const override;
    GfxDisplayRect GetScissorRect() const override;
    void GetGlobalDepthBias(float& bias, float& slopeBias) const override;
    void SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix) override;

    // ---- Draw ----
    void DrawBatchedItems(const void* batch) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) override;
    void ScheduleGeometryJobs(JobFunc jobFunction, const GeometryJobInstruction* instructions, uint32_t count) override;
    void ScheduleGeometryJobsTempMemory(JobFunc jobFunction, GeometryJobPostScheduleFunc postSchedule, const GeometryJobTempInstruction* instructions, uint32_t count) override;
    void ScheduleDynamicVBOGeometryJobs(JobForEachFunc jobFunction, JobFunc combineFunction, GeometryJobPostScheduleFunc postSchedule, void* userData, DynamicVBOGeometryJob* jobs, uint32_t count, int topology, GeometryJobChunk* outChunk) override;
    void CompleteGeometryJob(uint32_t jobIndex) override;
    void CompleteAllGeometryJobs() override;
    void SyncAsyncJobs() override;
    void BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration, int maxVertices, int maxIndices, int topology) override;
    void AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord, uint32_t extraWord) override;
    void EndDynamicBatch(int transformType) override;
    // Counted on the client too while recording, where the engine reads the client's statistics.
    void AddBatchStatistic() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int topology, uint32_t channels) override;
    void ImmediateEnd() override;
    void BeforeDrawCall() override;
    void UpdateStereoConstantsForDraw() override;
    void DrawProcedural(int topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) override;
    void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) override;
    void DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset) override;
    void BindPassForDraw(const GfxBoundPass& pass) override;

    // ---- Buffer ----
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    VertexStreamSource GetDefaultVertexBuffer(int kind, int vertexCount) override;
    VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels) override;
    void ReleaseSharedMeshData(GfxThreadSharedObject* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer) override;
    GPUSkinPoseBuffer* NewGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData) override;
    void SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow) override;
    void SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channels) override;
    void UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void OnBufferDeletedWithFlags(uint32_t flags) override;
    DynamicVBO* CreateDynamicVBO() override;

    // ---- Program ----
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs) override;
    void SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetConstantBuffers(int count, const int* ids, const int* bindIndices) override;
    void AllocateTempConstantBufferMemory(void** out, const int* sizes, int count) override;
    void UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize) override;

    // ---- Texture ----
    void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) override;
    void SetResourceList(int first, int count, void* const* items) override;
    void SetSamplerBindings(ShaderType stage, int count, const uint64_t* samplers) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void ReleaseSharedTextureData(GfxThreadSharedObject* data) override;
    TextureID CreateTextureID() override;
    void EnsureSurfaceTextureID(RenderSurfaceBase* surface) override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width, int height) override;
    void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count, int mipCount, uint32_t uploadFlags) override;
    void GenerateMips(TextureID texture) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) override;
    void InvokePluginTextureEvent(void* texture, const GfxPluginTextureEvent& event) override;
    void ProcessAsyncTextureUploads(int timeSliceMs, int arg) override;
    void WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg) override;

    // ---- RenderTarget ----
    RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension = 2) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format, uint32_t createFlags, uint32_t flags, int dimension = 2) override;
    void DestroyRenderSurface(RenderSurfaceBase** surface) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase** surface) override;
    void OnCameraSetupComplete() override;
    void DiscardDepthContents(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    int GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    bool IsRenderingToBackBuffer() const override;
    RenderSurfaceBase* GetBackBufferColorSurface() override;
    RenderSurfaceBase* GetBackBufferDepthSurface() override;
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void SetDynamicScaleRecord(const DynamicScaleRecord* record) override;
    size_t GetRenderSurfaceRecordSize(bool isColor) const override;
    RenderSurfaceBase* AllocRenderSurface(bool isColor) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void OnColorSurfaceReturnedToPool(RenderSurfaceBase* surface) override;
    void OnDepthSurfaceReturnedToPool(RenderSurfaceBase* surface) override;
    void OnColorSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor) override;
    void OnDepthSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, float clearDepth) override;
    void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID) override;
    bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const override;
    void PrepareMSAASurfaceForBlit(RenderSurfaceBase* surface, uint32_t flags) override;
    void SetColorSurfaceOption(RenderSurfaceBase* surface, bool enable) override;
    void SetDepthSurfaceOption(RenderSurfaceBase* surface, bool enable) override;
    void SetRenderSurfaceParamsA(RenderSurfaceBase* surface, int first, int second, bool flag, int last) override;
    void SetRenderSurfaceParamsB(RenderSurfaceBase* surface, bool flag, int first, int second, bool secondFlag, int last) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void GenerateSurfaceMips(RenderSurfaceBase* surface) override;
    // Wrappers are the client's own records (proxies) in front of another device's surfaces.
    RenderSurfaceBase* AllocSurfaceWrapper() override;
    void InitSurfaceWrapper(RenderSurfaceBase** wrapper, RenderSurfaceBase* surface, int value) override;
    void FreeSurfaceWrapper(RenderSurfaceBase** wrapper) override;
    // True whatever the real device answers: recording, the worker reconfigures it later.
    bool ReconfigureBackBuffer(int value) override;
    bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) override;
    bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void SetStereoTarget(int eye) override;
    void InvalidateBackBuffer() override;
    void BindDefaultFramebuffer(int value) override;
    void SetBackBufferActive() override;

    // ---- Compute ----
    uint32_t AllocateUniqueID() override;
    void ReleaseUniqueID(uint32_t id) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc) override;
    void UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs) override;
    void DestroyComputeConstantBuffers(int count, int* ids) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data) override;
    void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes, const uint32_t* offsets, const int* bindings) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void EndComputeEncoding() override;
    void SetComputeProgram(ComputeProgram* program) override;
    void SetComputeOption(int value) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    void SwitchCommandQueue(int queue) override;

    // ---- Frame ----
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetDeviceLevel() const override;
    void SetGraphicsCapsValue(int value) override;
    int GetParallelRenderJobCount(int kind) const override;
    int GetMinRenderNodesPerJob(int kind) const override;
    void ReleaseSharedObject(GfxThreadSharedObject* object) override;
    bool IsReadyToBeginFrame() override;
    void NewDynamicVBOFrame(uint32_t frameIndex) override;
    bool IsValidState() const override;
    // True at once for a valid device. Otherwise the geometry jobs complete, an open frame ends,
    // the real device recovers in an ownership bracket, and the frame begins again when it did.
    bool HandleInvalidState() override;
    void ResyncStateFromContext() override;
    void ReservedHook1() override;
    void ReservedHook2() override;
    void ReservedHook3() override;
    void ReservedHook4() override;
    void ReservedHook5() override;
    int ReservedHook6() override;
    void ReservedHook7() override;
    void ReservedHook8() override;
    void ReservedHook9() override;
    int ReservedHook10() override;
    void* GetNativeGfxDevice() override;
    void InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data) override;
    void InvokeFixedPluginEvent(GfxPluginCallback callback, void* data) override;
    void SendPluginDeviceEvent(void* eventData) override;
    void IssuePluginEvent(GfxPluginEventFunc callback, int eventID) override;
    void BeginProfileEvent(int first, int second) override;
    void EndProfileEvent(uint64_t first, const void* second, int third) override;
    // The object is referenced until the worker has run the operation.
    void ExecuteRetainedOpA(GfxThreadSharedObject* object, int value) override;
    void ExecuteRetainedOpB(GfxThreadSharedObject* object, int value) override;
    void ForwardToVRDevice(int event, void* data) override;
    bool ReservedHook11() override;
    uint64_t GetDeviceCacheKey(const void* object) const override;
    int ReservedHook12() override;
    int SetActiveDisplay(int display, const GfxDisplayRect& rect) override;
    bool EndsFrameInPlayerLoop() const override;
    void OnRenderThreadChanged(uint64_t thread) override;
    void SetOwningThread(uint64_t thread) override;
    GfxGPUFence* CreateGPUFence() override;
    void InitGPUFence(GfxGPUFence** out, GfxGPUFence* source, uint64_t value) override;
    void DestroyGPUFence(GfxGPUFence** fence) override;
    void InsertGPUFence(GfxGPUFence* fence, int stage) override;
    void WaitOnGPUFence(GfxGPUFence* fence, int stage) override;
    bool HasGPUFencePassed(GfxGPUFence* fence) override;
    void ReleaseGPUFence(GfxGPUFence* fence) override;
    void SelectComputeQueue(int queueType) override;
    GfxPresentTiming GetPresentTiming() const override;
    void SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect) override;

private:
    // Inside a display-list recording, for an operation whose result the caller waits for (the
    // worker never sees the recording before it ends) or that no command carries (a draw made on
    // the real device at once): what was recorded so far is played once,
    // now, so that the operation runs after it, the recording is marked not replayable, and the
    // operation goes where it goes without a recording. Nothing outside a recording.
    class RecordingPause
    {
    public:
        explicit RecordingPause(GfxDeviceClient& client);
        ~RecordingPause();
        RecordingPause(const RecordingPause&) = delete;
        RecordingPause& operator=(const RecordingPause&) = delete;

    private:
        GfxDeviceClient& m_Client;
        bool m_Paused;
    };
    // The recording flag outside a display list: set with a worker, except inside an ownership
    // bracket (which may open or close while a list is recorded).
    bool RecordsOutsideList() const { return m_Threaded && m_OwnershipDepth == 0; }
    // An operation whose effect must not repeat: the open recording gives no list.
    void MarkNotReplayable()
    {
        if (m_DisplayListDepth != 0)
            m_Contexts[1].notReplayable = true;
    }
    // The recording stream's bytes as a list with the recording's patches and called lists; the
    // stream and context 1's patches and calls emptied (flags kept).
    ThreadedDisplayList* TakeRecordedList();
    // A call's command and values into the current stream (recording flag set), or the list
    // patched and replayed on this thread; without the stage flags and stencil bits it leaves.
    void SendDisplayListCall(ThreadedDisplayList& list, const ShaderPropertySheet* sheet);
    // Holds the real device for the calling thread while it lives (nothing without a worker):
    // every call the client makes on the real device from its own thread sits inside one. The
    // bracket changes who holds the device, not what the client answers, so const queries take
    // one too.
    class DirectCall
    {
    public:
        // Without a worker only a flag test stays on the forward path (the unity build's inline
        // budget would otherwise leave two calls there); the hand-over is out of line.
        [[gnu::always_inline]] explicit DirectCall(const GfxDeviceClient& client) : m_Client(const_cast<GfxDeviceClient&>(client))
        {
            if (__builtin_expect(m_Client.m_Threaded, 0))
                m_Client.HoldForDirectCall();
        }
        [[gnu::always_inline]] ~DirectCall()
        {
            if (__builtin_expect(m_Client.m_Threaded, 0))
                m_Client.EndDirectCall();
        }
        DirectCall(const DirectCall&) = delete;
        DirectCall& operator=(const DirectCall&) = delete;

    private:
        GfxDeviceClient& m_Client;
    };
    // A state object's record: found, or made with its real object (through create, or by the
    // worker from the creation command).
    template<class Description, class DeviceState, class Create>
    const DeviceState* CreateStateRecord(ClientStateCache<Description, DeviceState>& cache, const Description& description, GfxCommand command,
                                         Create create);
    // A state setter: the record's real object to the real device, or the record in the stream.
    template<class DeviceState, class Set>
    void SetStateRecord(const DeviceState* state, GfxCommand command, Set set);
    void HoldForDirectCall();
    void EndDirectCall();
    // Writes a command that carries no payload; the "P" ones publish.
    void WriteSimpleCommand(GfxCommand id);
    void WriteFloats(float x, float y, float z)
    {
        m_Writer->Write<float>(x);
        m_Writer->Write<float>(y);
        m_Writer->Write<float>(z);
    }
    // Whether a data argument can travel in the stream: present (or empty) and of a size its
    // 32-bit cell holds. Other calls go to the real device in a bracket.
    static bool CanSendData(const void* data, size_t size) { return size <= 0x7FFFFFFFu && (data != nullptr || size == 0); }
    // The bytes of an upload: nothing when empty, by address when bit 0 of the upload flags
    // promises that the memory outlives the command, copied otherwise; always copied into a
    // display list, which is played after the caller's promise may have run out.
    void WriteUploadData(const void* data, size_t size, uint32_t uploadFlags)
    {
        if (size != 0)
            m_Writer->WriteDataBlock(data, uint32_t(size), (SentUploadFlags(uploadFlags) & 1u) != 0);
    }
    // The flags an upload's command carries: without the by-address promise inside a display list.
    uint32_t SentUploadFlags(uint32_t uploadFlags) const { return m_DisplayListDepth != 0 ? uploadFlags & ~1u : uploadFlags; }
    // The stages a bind makes active, as IsShaderActive answers them while recording.
    void NoteActiveStages(const GfxShaderSet& shaders);
    // A bind as one command: the programs, their parameter objects, then each programmed stage's
    // parameter stream (its length and bytes), for the worker's threadable bind.
    // While a display list is recorded, stagePatches (one set per stage, offsets from the stage's
    // first byte) move to where each stream lands.
    void WriteShaderBind(const GfxShaderSet& shaders, const uint8_t* const* streams, const DisplayListPatches* stagePatches = nullptr);
    // A world matrix with its type (and its inverse when given) as one command.
    void WriteWorldMatrixAndType(const Matrix4x4f& matrix, const Matrix4x4f* inverse, int type);
    // Publishes a command the client waits for and waits until the worker has run it.
    void PublishAndWait();
    // The real device seen as threadable; null when it is not.
    GfxThreadableDevice* RealThreadable() const;
    // The frame statistics of the real device copied into the client's base record.
    void TakeRealFrameStats();
    // The base-record fields the engine reads on the current device, copied from the real one.
    void TakeRealRecords();
    // Those and the transforms and built-in values, at the end of an ownership bracket.
    void TakeRealTransforms();
    // The active targets as the real device holds them (after a bracket, whose direct calls may
    // have changed them).
    void TakeRealTargets();
    // The set-up's targets into the mirror the getters answer from while recording, with the
    // usage marks of the targets that leave and the size check; false (logged, nothing changed)
    // for a colour count outside 0-8.
    bool MirrorRenderTargets(const RenderTargetSetup& setup);
    // ---- Surface proxies (GfxDeviceClientSurfaces.cpp) ----
    void AllocBackBufferProxies();
    void FreeBackBufferProxies();
    // The back-buffer proxies pointed at the real device's back-buffer surfaces, with their
    // descriptions (direct paths only).
    void RefreshBackBufferProxies();
    // The same from the backing surfaces the proxies hold now (the worker may have set them).
    void AdoptBackBufferBackings();
    // A surface operation with one value after the surface, as a command or on the backing surface.
    template<class Value, class Call>
    void SurfaceSetter(GfxCommand id, RenderSurfaceBase* surface, Value value, Call call);
    // The backing surfaces the worker made for proxies allocated while recording, now known to
    // this thread (worker idle).
    void ResolvePendingProxies();
    void ForgetProxy(ClientRenderSurface* proxy);
    // The client's record for a surface the real device names: its proxy, or the surface itself
    // when it is none of the client's.
    RenderSurfaceBase* ProxyOf(RenderSurfaceBase* real) const;
    bool CreatePlatformSurface(RenderSurfaceBase* surface, bool isColor, uint32_t createFlags);
    // Inside a render pass: the current subpass's colour attachment (null past its count).
    RenderSurfaceBase* PassColorTarget(int index) const;
    int CurrentTargetSize(bool width) const;
    void MarkActiveTargets(int32_t mark, bool colors, bool depth);
    void MarkLeavingTargets(const RenderTargetSetup& setup);
    void ResetBackBufferMarks();
    // The geometry jobs scheduled and not yet completed, a bit per job index (threaded only):
    // completing one that is not live sends nothing.
    void NoteLiveGeometryJob(uint32_t jobIndex);
    bool TakeLiveGeometryJob(uint32_t jobIndex);

    GfxDeviceWorker* m_Worker;
    GfxDevice* m_RealDevice;
    const bool m_Threaded;
    bool m_Recording;
    int32_t m_OwnershipDepth = 0;
    uint32_t m_CpuFence = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    ClientStateCache<GfxBlendState, DeviceBlendState> m_BlendStates;
    ClientStateCache<GfxDepthState, DeviceDepthState> m_DepthStates;
    ClientStateCache<GfxStencilState, DeviceStencilState> m_StencilStates;
    ClientStateCache<GfxRasterState, DeviceRasterState> m_RasterStates;
    // The staging of a buffer write open while recording: the caller writes into memory, which
    // EndBufferWrite copies into the stream.
    struct BufferStaging
    {
        void* memory;
        uint64_t offset;
        uint64_t size;
    };
    void FreeBufferStaging(GfxBuffer* buffer);
    // More than 16 compute constant buffers in one call are refused with an error, in both modes.
    static bool RefusesComputeConstantBufferCount(int count, const char* operation);
    // The handle a compute constant-buffer id names (null for none), and its release.
    ClientComputeConstantBuffer* ComputeBufferOf(int id) const;
    void FreeComputeBuffer(int id);
    // Writes the release of a thread-shared object (threaded only; false without a worker, where
    // the caller releases it at once).
    bool WriteSharedRelease(GfxCommand command, GfxThreadSharedObject* object);
    // A retained operation's command, with a reference on its object for the worker to drop.
    void WriteRetainedOp(GfxCommand command, GfxThreadSharedObject* object, int value);
    // A skinning command naming one or two objects by address (not replayable).
    void WriteSkinCommand(GfxCommand command, const void* first, const void* second, bool withSecond);
    std::unordered_map<GfxBuffer*, BufferStaging> m_BufferStaging;
    // The compute constant-buffer handles by id (id - 1; null where freed) and the ids free again.
    dynamic_array<ClientComputeConstantBuffer*> m_ComputeBuffers{kMemGfxThread};
    dynamic_array<int> m_FreeComputeBufferIDs{kMemGfxThread};
    // The active targets the getters answer while recording (entries at and beyond the count null).
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 1;
    // The client's back-buffer proxies (the base record's back-buffer fields name them while the
    // real device has back-buffer surfaces).
    ClientRenderSurface* m_BackBufferColorProxy = nullptr;
    ClientRenderSurface* m_BackBufferDepthProxy = nullptr;
    // The backing surfaces the map below last named for the two back-buffer proxies.
    const RenderSurfaceBase* m_BackBufferMapped[2] = {};
    // Real surface to the proxy in front of it, for what the real device answers; proxies
    // allocated while recording wait here until their backing surface is known.
    std::unordered_map<const RenderSurfaceBase*, RenderSurfaceBase*> m_ProxyOfBacking;
    dynamic_array<ClientRenderSurface*> m_PendingProxies{kMemGfxThread};
    dynamic_array<uint32_t> m_LiveGeometryJobs{kMemGfxThread};
    // The fences of a temporary-memory schedule, as the worker reports them.
    dynamic_array<JobFence> m_ScheduledFences{kMemGfxThread};
    // Between BeginFrameStats and EndFrameStats: the usage marks change only then.
    bool m_StatsIntervalOpen = false;
    // What the viewport and scissor getters answer while recording.
    GfxDisplayRect m_Viewport = {};
    GfxDisplayRect m_ScissorRect = {};
    bool m_ScissorEnabled = false;
    // Bit per stage: those the last bind recorded made active.
    uint32_t m_ActiveStages = 0;
    // The parameter values of a main-thread bind, gathered stage after stage.
    dynamic_array<uint8_t> m_StageValues{kMemGfxThread};
    // The main ring and its writer, in threaded mode only; the writer of the current stream (the
    // ring's, or the recording's while a display list is recorded).
    ThreadedStreamBuffer* m_Ring = nullptr;
    GfxCommandWriter* m_RingWriter = nullptr;
    GfxCommandWriter* m_Writer = nullptr;
    // Display-list recording: the growable stream and its writer (every mode), the two contexts
    // (0 the main ring's, 1 the recording's), the depth (0 or 1) and the patches of a bind's
    // stages before their streams land.
    ThreadedStreamBuffer* m_RecordingStream = nullptr;
    GfxCommandWriter* m_RecordingWriter = nullptr;
    DisplayListRecordingContext m_Contexts[2];
    int32_t m_DisplayListDepth = 0;
    DisplayListPatches m_StagePatches[kShaderTypeCount];
};
