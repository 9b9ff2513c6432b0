#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/ComputeResources.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// A dynamic-buffer draw as the GUI tests read it back: its bytes, the material pass bound for it
// with the property values the GUI shaders read, and the device state it ran under.
struct RecordedDraw
{
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t stride = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t channelMask = 0;
    // The pass bound for the draw ("" and -1 when none was).
    std::string materialName;
    std::string shaderName;
    int passIndex = -1;
    // Property values of the bound sheet at draw time; zero when the sheet lacks them.
    // The device texture bound as "_MainTex" (0 none).
    int32_t mainTexTextureID = 0;
    bool hasMainTexSlot = false;
    Vector4f mainTexST;
    Vector4f rect;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    float manualTex2SRGB = 0.0f;
    Matrix4x4f projection;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f guiClipMatrix;
    GfxDisplayRect viewport;
};

// A typed record of the state calls the GUI makes, in call order beside the text call list.
struct RecordedCall
{
    enum Kind
    {
        kViewport,
        kProjectionMatrix,
        kViewMatrix,
        kWorldMatrix,
        kGUIClipMatrix,
        kUploadTexture,
        kDraw
    };
    Kind kind = kDraw;
    GfxDisplayRect viewport;
    Matrix4x4f matrix;
    TextureID textureID = 0;
    size_t drawIndex = 0;
};

// The device graphics tests run against. It implements every operation the base leaves to the
// devices, draws nothing, and records each call in order (slot name and arguments as text),
// queryable by name and printable one line per call. It keeps what callers read back: viewport,
// scissor, active render targets, de-duplicated state objects, buffers and textures in CPU
// memory, the values handed to SetShaderProperties and the dynamic-buffer draws with their
// bytes. Its renderer number and render-surface record size are settings. One test thread.
class RecordingGfxDevice : public GfxThreadableDevice
{
public:
    struct Call
    {
        std::string name;
        std::string args;
    };
    struct Buffer : GfxBuffer
    {
        std::vector<uint8_t> bytes;
        // The last name given through SetBufferName.
        std::string name;
    };
    // The float, vector and matrix values of one SetShaderProperties call, by name ID.
    typedef std::map<int, std::vector<float>> PropertyValues;
    // One DrawBuffers call: the index buffer, the streams with their strides, the ranges and the
    // declaration; the pass bound for it ("" and -1 when none was), the property values the
    // SetShaderProperties calls since that bind left in effect (the last value of each name),
    // the world matrix and built-in vectors it ran under, and the frame it belongs to (the
    // number of BeginFrame calls before it).
    struct BufferDraw
    {
        const GfxBuffer* indexBuffer = nullptr;
        std::vector<VertexStreamSource> streams;
        std::vector<DrawBuffersRange> ranges;
        const VertexDeclaration* declaration = nullptr;
        uint32_t channels = 0;
        std::string materialName;
        std::string shaderName;
        int passIndex = -1;
        PropertyValues properties;
        Matrix4x4f world;
        std::vector<Vector4f> builtinVectors;
        int frame = 0;
    };
    // The last upload of a texture: its graphics format, sizes, mip count, flags and bytes (level
    // after level, LevelBytes cuts one out).
    struct Texture
    {
        int format = 0;
        int width = 0;
        int height = 0;
        int depth = 0;
        int dimension = 0;
        int mipCount = 1;
        uint32_t uploadFlags = 0;
        std::vector<uint8_t> bytes;
        // The bytes of one 2D level (empty outside the upload).
        std::vector<uint8_t> LevelBytes(int level) const;
    };
    // What a texture handle went through besides uploads.
    struct TextureState
    {
        bool hasParams = false;
        GfxTextureParams params;
        std::string name;
        void* nativeTexture = nullptr;
        int nativeRegistrations = 0;
        int deletions = 0;
    };
    struct DynamicDraw
    {
        size_t vertexStride = 0;
        int topology = 0;
        uint32_t channels = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        // The ranges drawn and the stride they count their vertices in (the chunk's own stride
        // may be a multiple of it when jobs of several strides share the chunk).
        std::vector<DrawBuffersRange> ranges;
        uint32_t rangeStride = 0;
    };
    // The device textures of one SetShaderProperties call, by name ID (0 where nothing is bound).
    typedef std::map<int, uint32_t> PropertyTextures;

    RecordingGfxDevice();
    ~RecordingGfxDevice() override;

    // ---- What tests read ----
    const std::vector<Call>& GetCalls() const { return m_Calls; }
    int CountCalls(const std::string& name) const;
    // The calls of that name, in order.
    std::vector<Call> FindCalls(const std::string& name) const;
    // One line per call: "Name(args)".
    std::string CallsText() const;
    void ClearCalls() { m_Calls.clear(); }
    const Buffer* GetBuffer(const GfxBuffer* buffer) const { return static_cast<const Buffer*>(buffer); }
    const Texture* GetTexture(TextureID id) const;
    // The sampler record, name, native registrations and deletions of a handle (empty if none).
    TextureState GetTextureState(TextureID id) const;
    // The handles given back, in order (kept apart from the calls, which many tests compare).
    const std::vector<TextureID>& GetFreedTextureIDs() const { return m_FreedTextureIDs; }
    const std::vector<PropertyValues>& GetShaderPropertyCalls() const { return m_PropertyCalls; }
    // Beside each entry of GetShaderPropertyCalls, at the same index.
    const std::vector<PropertyTextures>& GetShaderPropertyTextureCalls() const { return m_PropertyTextureCalls; }
    const std::vector<DynamicDraw>& GetDynamicDraws() const { return m_DynamicDraws; }
    const std::vector<BufferDraw>& GetBufferDraws() const { return m_BufferDraws; }
    // The DrawBuffers calls of one frame (numbered as BufferDraw::frame), and the frame now.
    int CountBufferDraws(int frame) const;
    int GetFrameIndex() const { return m_FrameIndex; }
    // The default-values stream of a kind (null until asked for).
    const Buffer* GetTempBuffer(int kind) const { return m_TempBuffers[kind & 1]; }
    // The typed records: the draws with their bound pass and state, and the calls of one kind.
    const std::vector<RecordedDraw>& GetDraws() const { return m_Draws; }
    std::vector<RecordedCall> GetRecordedCalls(RecordedCall::Kind kind) const;
    // Forgets every call, draw and typed record.
    void ClearRecords();
    size_t GetStateObjectCount() const { return m_Blend.size() + m_Depth.size() + m_Stencil.size() + m_Raster.size(); }

    // ---- Settings ----
    void SetRendererForTests(int renderer) { SetRenderer(renderer); }
    void SetSurfaceRecordSize(size_t size) { m_SurfaceRecordSize = size; }
    void SetPlatformSurfaceFails(bool fails) { m_PlatformSurfaceFails = fails; }
    void SetEndsFrameInPlayerLoop(bool value) { m_EndsFrameInPlayerLoop = value; }
    // Which program stages IsShaderActive reports (none unless set).
    void SetShaderActiveForTests(ShaderType stage, bool active)
    {
        const uint32_t bit = 1u << (int(stage) & 31);
        m_ActiveStagesForTests = active ? (m_ActiveStagesForTests | bit) : (m_ActiveStagesForTests & ~bit);
    }
    // Programs: with recorded programs on, every creation (of any type) gives a program that
    // reports supported unless its code was marked unsupported, counted and recorded as
    // "CreateGpuProgram" with the type and code; off, creation is the base device's. Creation and
    // destruction may come from several threads.
    void SetCreatesRecordedPrograms(bool creates) { m_CreatesRecordedPrograms = creates; }
    void MarkProgramCodeUnsupported(const std::string& code);
    int GetCreatedProgramCount() const { return m_CreatedPrograms.load(); }
    int GetDestroyedProgramCount() const { return m_DestroyedPrograms.load(); }
    // Records a call made by a test helper or a derived device.
    void Record(const char* name, const std::string& args = std::string());

    // Fences: every fence has passed unless a test holds it pending; released fences are listed.
    // Any thread.
    void SetFencePending(GfxGPUFence* fence, bool pending);
    std::vector<GfxGPUFence*> GetReleasedFences() const;
    bool HasGPUFencePassed(GfxGPUFence* fence) override;
    void ReleaseGPUFence(GfxGPUFence* fence) override;
    // A distinct handle per call, never dereferenced: what the fence calls record and release.
    GfxGPUFence* CreateGPUFence() override;
    void InsertGPUFence(GfxGPUFence* fence, int stage) override;
    void WaitOnGPUFence(GfxGPUFence* fence, int stage) override;
    void SelectComputeQueue(int queueType) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    // Records the slot and the buffer's id (0 for none).
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    // Records the texture and event, then hands the plug-in the event and data once.
    void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) override;
    // The operations below record their arguments; objects as their ids or contents, so that a
    // replayed call and a direct one read alike.
    // Items as their byte values, the first 8 bytes of each (or "null").
    void SetResourceList(int first, int count, void* const* items) override;
    void DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size) override;
    void SynchronizeFrameStats() override;
    void BeginProfileEvent(int first, int second) override;
    // The second argument as "null" or "marker".
    void EndProfileEvent(uint64_t first, const void* second, int third) override;
    void ExecuteRetainedOpA(GfxThreadSharedObject* object, int value) override;
    void ExecuteRetainedOpB(GfxThreadSharedObject* object, int value) override;
    void BindDefaultFramebuffer(int value) override;
    void SetComputeOption(int value) override;
    // The batch's counts, then each item's flags and range count, each range's index count,
    // each texture's id, the first geometry record's stream count and the constant bytes' sum.
    void DrawBatchedItems(const void* batch) override;
    // Index and argument buffers as their ids (0 for none), the streams as their strides.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer,
                             uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) override;
    void InvalidateBackBuffer() override;
    void ForwardToVRDevice(int event, void* data) override;
    void SetComputeProgram(ComputeProgram* program) override;
    // The record's surface as its description, marked when it is a client's proxy.
    void InvokePluginTextureEvent(void* texture, const GfxPluginTextureEvent& event) override;
    // Single-sampled back-buffer colour and depth surfaces of the size.
    void SetBackBufferSize(int width, int height);

    // ---- The device operations ----
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilRef(int stencilRef) override;
    // Recorded as "SetShadersThreadable" with "slot:bytes" for each slot that has a program; the
    // set and a copy of each slot's parameter bytes are kept until the next call.
    void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) override;
    void DrawProcedural(int topology, int vertexCount, int instanceCount) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                          const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn) override;
    void SetInvertFrontFace(bool invert) override;
    void SetViewport(const GfxDisplayRect& rect) override;
    GfxDisplayRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxDisplayRect& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxDisplayRect GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength, GpuProgramCreateRecord& outputs) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase** surface) override;
    // Scale records as "w h vsync" of the record handed over; rescaled surfaces with factors.
    void SetDynamicScaleRecord(const DynamicScaleRecord* record) override;
    void ScaleRenderSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) override;
    // Inside a native pass (below) the current subpass's attachments.
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return m_SurfaceRecordSize; }
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                int height) override;
    void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount,
                           uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                              int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count, int mipCount,
                                uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // Texel copies are recorded with their arguments; the kept pixels stay as uploaded.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination,
                           int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) override;
    bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) override;
    // Per-surface settings, shared storage, mip generation and the back buffer's rebuilds are
    // records only.
    void SetColorSurfaceOption(RenderSurfaceBase* surface, bool enable) override;
    void SetDepthSurfaceOption(RenderSurfaceBase* surface, bool enable) override;
    void SetRenderSurfaceParamsA(RenderSurfaceBase* surface, int first, int second, bool flag, int last) override;
    void SetRenderSurfaceParamsB(RenderSurfaceBase* surface, bool flag, int first, int second, bool secondFlag, int last) override;
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID) override;
    void GenerateMips(TextureID texture) override;
    bool ReconfigureBackBuffer(int value) override;
    void ResyncStateFromContext() override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    // With GraphicsCaps::hasNativeRenderPasses set the device stands for one that runs passes
    // itself: they are records (attachments, subpasses, depth index); otherwise the base emulates
    // them through the target set-ups and clears it records.
    void BeginRenderPassImpl(const RenderPassSetup& pass) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int arg) override;
    void OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer) override;
    // GPU skinning as records: pose buffers are made only while SetMakesSkinPoseBuffers is on,
    // pose uploads record their bone count and byte count (and drop the record's reference),
    // skins their vertex count, bones per vertex, channel bits and whether they end the batch.
    void SetMakesSkinPoseBuffers(bool value) { m_MakesSkinPoseBuffers = value; }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData) override;
    void SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                   int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow) override;
    void SkinOnGPUCompute(const ComputeSkinningMesh& mesh, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex,
                          uint32_t channels) override;
    void UpdateSkinBonePosesCompute(GfxBuffer* poseBuffer, MatrixArrayJobOutput* skinData) override;
    bool EndsFrameInPlayerLoop() const override { return m_EndsFrameInPlayerLoop; }
    void NewDynamicVBOFrame(uint32_t frameIndex) override;
    // A declaration of the device's own for each layout, kept for the device's life.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    // The shader channels of a declaration this device made (0 for any other).
    uint32_t GetDeclarationChannelMask(const VertexDeclaration* declaration) const;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    // Constant-buffer uploads are recorded ("UpdateConstantBuffer" with the id and size) and kept
    // with their bytes; the instancing buffer mapping as "SetInstancingConstantBuffers".
    struct ConstantBufferUpload
    {
        int id = 0;
        std::vector<uint8_t> bytes;
    };
    void UpdateConstantBuffer(int id, const void* data, int size) override;
    void SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize) override;
    const std::vector<ConstantBufferUpload>& GetConstantBufferUploads() const { return m_ConstantBufferUploads; }
    // Kept per kind and grown to the next power of two of the vertex count, 16 or 28 bytes a vertex.
    VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void BindPassForDraw(const GfxBoundPass& pass) override;
    // Immediate-mode drawing is recorded call by call.
    void ImmediateBegin(int topology, uint32_t channels) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateEnd() override;
    void SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix) override;

    // ---- Compute ----
    // Compute programs: a source registered with its resources compiles (recorded
    // "CreateComputeProgram" with the program's number, 1 for the first), any other fails; the
    // resources are what ResolveComputeProgramResources answers for it. Dispatches, uniforms,
    // constant-buffer updates and resource bindings are recorded; buffer data and counters land in
    // the buffers' bytes and GetComputeCounter.
    void AddComputeKernelSource(const std::string& source, const ComputeKernelResources& resources) { m_ComputeSources[source] = resources; }
    const ComputeResourceBindings& GetLastComputeResources() const { return m_LastComputeResources; }
    // The bytes of each constant buffer each UpdateComputeConstantBuffers call uploaded (dirty and bound ones), by id.
    const std::vector<ConstantBufferUpload>& GetComputeConstantUploads() const { return m_ComputeConstantUploads; }
    uint32_t GetComputeCounter(const GfxBuffer* buffer) const;
    // The program number of a program this device made (0 for null).
    static int ComputeProgramNumber(const ComputeProgram* program) { return program != nullptr ? int(reinterpret_cast<uintptr_t>(program)) : 0; }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs) override;
    void DestroyComputeConstantBuffers(int count, int* ids) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data) override;
    void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindings) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void EndComputeEncoding() override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;

    const GfxShaderSet& GetLastShaderSet() const { return m_LastShaderSet; }
    // The state objects last set (null before any).
    const DeviceBlendState* GetLastBlendState() const { return m_LastBlend; }
    const DeviceDepthState* GetLastDepthState() const { return m_LastDepth; }
    const DeviceRasterState* GetLastRasterState() const { return m_LastRaster; }
    const DeviceStencilState* GetLastStencilState() const { return m_LastStencil; }
    const std::vector<uint8_t>& GetLastShaderStream(int slot) const { return m_LastShaderStreams[slot]; }
    // A pass handed to ExecuteAsyncJobs: its argument and job function (for identity only: the
    // pass may be gone by the time a test reads this) and its job count.
    struct AsyncPass
    {
        const GfxDeviceAsyncCommand::Arg* arg = nullptr;
        GfxAsyncJobFunc job = nullptr;
        int jobCount = 0;
    };
    const std::vector<AsyncPass>& GetAsyncPasses() const { return m_AsyncPasses; }
    // Called with each pass once its dependency fence is done and before its jobs run, while the
    // pass is alive (a test reads its sorted entries there). Null stops it.
    void SetAsyncPassObserver(std::function<void(const AsyncPass&)> observer) { m_AsyncPassObserver = std::move(observer); }

    // The last render-target set-up applied.
    const RenderTargetSetup& GetLastRenderTargets() const { return m_LastSetup; }
    // Keeps a drawn chunk, and its typed record under the bound pass and the current state.
    void AddDynamicDraw(DynamicDraw draw);
    // Colour surfaces hold CPU pixels (one colour per pixel of mip 0, samples folded into one):
    // colour clears write the active target 0 within the scissor, resolves copy, ReadPixels and
    // grabs copy out of the active target. A pixel outside the surface, or of a surface without
    // pixels, reads as (-1, -1, -1, -1).
    ColorRGBAf GetSurfacePixel(const RenderSurfaceBase* surface, int x, int y) const;
    // What the last ReadPixels copied: its width, height and pixels, bottom row first.
    const std::vector<ColorRGBAf>& GetReadPixels() const { return m_ReadPixels; }

private:
    mutable std::mutex m_FenceMutex;
    std::set<GfxGPUFence*> m_PendingFences;
    std::vector<GfxGPUFence*> m_ReleasedFences;
    uintptr_t m_LastFenceHandle = 0;
    bool m_CreatesRecordedPrograms = false;
    std::set<std::string> m_UnsupportedProgramCode;
    std::mutex m_ProgramMutex;
    std::atomic<int> m_CreatedPrograms{0};
    std::atomic<int> m_DestroyedPrograms{0};
    std::vector<Call> m_Calls;
    std::vector<PropertyValues> m_PropertyCalls;
    std::vector<PropertyTextures> m_PropertyTextureCalls;
    std::vector<DynamicDraw> m_DynamicDraws;
    std::vector<BufferDraw> m_BufferDraws;
    PropertyValues m_DrawProperties;
    int m_FrameIndex = 0;
    std::vector<ConstantBufferUpload> m_ConstantBufferUploads;
    std::map<std::string, ComputeKernelResources> m_ComputeSources;
    std::vector<const ComputeKernelResources*> m_ComputePrograms;
    std::map<const GfxBuffer*, uint32_t> m_ComputeCounters;
    int m_NextComputeConstantBuffer = 1;
    ComputeResourceBindings m_LastComputeResources;
    std::vector<ConstantBufferUpload> m_ComputeConstantUploads;
    Buffer* m_TempBuffers[2] = {};
    std::vector<RecordedDraw> m_Draws;
    std::vector<RecordedCall> m_RecordedCalls;
    RecordedDraw m_BoundPass;
    GfxShaderSet m_LastShaderSet;
    const DeviceBlendState* m_LastBlend = nullptr;
    const DeviceDepthState* m_LastDepth = nullptr;
    const DeviceRasterState* m_LastRaster = nullptr;
    const DeviceStencilState* m_LastStencil = nullptr;
    std::vector<uint8_t> m_LastShaderStreams[kShaderTypeCount];
    std::map<TextureID, Texture> m_Textures;
    std::map<TextureID, TextureState> m_TextureStates;
    std::vector<TextureID> m_FreedTextureIDs;
    dynamic_array<DeviceBlendState*> m_Blend;
    dynamic_array<DeviceDepthState*> m_Depth;
    dynamic_array<DeviceStencilState*> m_Stencil;
    dynamic_array<DeviceRasterState*> m_Raster;
    GfxDisplayRect m_Viewport;
    GfxDisplayRect m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    std::vector<AsyncPass> m_AsyncPasses;
    std::function<void(const AsyncPass&)> m_AsyncPassObserver;
    bool m_PlatformSurfaceFails = false;
    bool m_EndsFrameInPlayerLoop = true;
    bool m_MakesSkinPoseBuffers = false;
    uint32_t m_ActiveStagesForTests = 0;
    size_t m_SurfaceRecordSize = sizeof(RenderSurfaceBase);
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int m_ActiveColorCount = 0;
    RenderTargetSetup m_LastSetup = {};
    struct SurfacePixels
    {
        int width = 0;
        int height = 0;
        std::vector<ColorRGBAf> pixels;
    };
    std::map<const RenderSurfaceBase*, SurfacePixels> m_SurfacePixels;
    std::vector<ColorRGBAf> m_ReadPixels;
    std::map<VertexChannelsInfo, std::unique_ptr<VertexDeclaration>> m_Declarations;
};

// Keeps the graphics capabilities a test changes to itself: the record is saved at construction
// and put back at destruction.
class GraphicsCapsScope
{
public:
    GraphicsCapsScope() : m_Saved(GraphicsCaps::Instance()) {}
    ~GraphicsCapsScope() { GraphicsCaps::Instance() = m_Saved; }
    GraphicsCaps& Caps() { return GraphicsCaps::Instance(); }

private:
    GraphicsCaps m_Saved;
};

// Installs a device as current and real device for one test and removes it after.
class GfxDeviceScope
{
public:
    explicit GfxDeviceScope(GfxDevice& device) { SetGfxDevice(&device); }
    ~GfxDeviceScope() { SetGfxDevice(nullptr); }
};
