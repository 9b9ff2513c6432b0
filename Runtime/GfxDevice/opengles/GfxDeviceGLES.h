#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/GLESApiLayer.h"
#include "Runtime/GfxDevice/opengles/GLESRenderStateRecords.h"

class DataBufferGLES;
class GLESBlitter;
class GLESContextTable;
class GLESFramebufferManager;
class GLESStateRecord;
class GlslGpuProgramGLES;
struct GraphicsCaps;
class TransformFeedbackSkinningGLES;
struct GlslProgramVariant;
class VertexDeclarationCacheGLES;
struct GLESTextureUpload;
struct RenderSurfaceGLES;

// The OpenGL ES device is built: the factory makes it for renderers 8, 11 and 17.
constexpr bool kGfxDeviceGLESBuilt = true;

// Creates the OpenGL ES device for renderer 8, 11 or 17; null when it cannot be made.
GfxDevice* CreateGfxDeviceGLES(int renderer);
// The context level the factory runs a renderer at, given the API the shell selected.
GLESDeviceLevel GetGLESDeviceLevelForRenderer(int renderer, int selectedAPI);
// The start-up line's name of a level (" <OpenGL ES 3.0>"), with or without "force-clamped".
const char* GetGLESDeviceLevelName(int level, bool clamped);

// The interned render-state records of the OpenGL ES device: the engine's description, then what
// GL is given. Equal descriptions give one record, so the setters compare pointers.
struct BlendStateGLES : DeviceBlendState
{
    GLESBlendRecord gl;
};
struct DepthStateGLES : DeviceDepthState
{
    uint8_t write;
    uint8_t compare;
    uint16_t glFunction;
};
struct StencilStateGLES : DeviceStencilState
{
    GLESStencilRecord gl;
};
struct RasterStateGLES : DeviceRasterState
{
    uint32_t cullMode;
    int32_t depthBias;
    float slopeDepthBias;
    uint8_t depthClip;
};

// Counters of the present record beyond the base's frame statistics, since the device began.
struct GLESDeviceCounters
{
    int64_t clears = 0;
    int64_t presents = 0;
    int64_t renderTargetChanges = 0;
    int64_t bufferUploads = 0;
    int64_t framesBegun = 0;
    // Of the ranges drawn: primitives and vertices times their copies, and the copies (instances,
    // at least one a range).
    int64_t primitives = 0;
    int64_t vertices = 0;
    int64_t instances = 0;
};

// The GfxDevice that draws through OpenGL ES (and desktop GL on the same path) on the thread that
// holds the shell's GL context (the main thread: threading mode 0). It owns the API layer, the
// table of the contexts it has seen (each with its framebuffer cache), the state record and the
// interned render states. Init makes the shell's master context current and reads the driver.
// Textures get their GL storage on upload; pixels are read back, grabbed and resolved from the
// current render target. Draws bind their vertex attributes for the active GLSL program and draw
// nothing without one. It drives single-pass stereo as its second base: eye constant buffers come
// from the state record's list, eye viewports and scissors go to the current framebuffer manager.
// Used on one thread.
class GfxDeviceGLES final : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    GfxDeviceGLES(const GfxDeviceGLES&) = delete;
    GfxDeviceGLES& operator=(const GfxDeviceGLES&) = delete;

    // Makes the master context current, reads the driver and leaves the device ready; false only
    // when no GL context is current afterwards.
    virtual bool Init(GLESDeviceLevel level);
    // The resolver Init loads the GL entry points with (ResolveGLEntryPoint unless set before Init).
    void SetEntryPointResolver(GLESEntryPointResolver resolver) { m_EntryPointResolver = resolver; }

    void InvalidateState() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier() override;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // The reference alone reaches GL with the stencil state in effect.
    void SetStencilRef(int stencilRef) override { SetStencilState(m_CurrentStencil, stencilRef); }
    void SetSRGBWrite(bool enable) override { m_SRGBWriteRequested = enable; }
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    // Every draw of an object sets both: one call, without the two virtual ones.
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int type) override;
    // The inverse becomes the one remembered, for this matrix.
    void SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type) override;
    void SetInvertFrontFace(bool invert) override;

    void SetViewport(const GfxDisplayRect& rect) override;
    GfxDisplayRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxDisplayRect& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxDisplayRect GetScissorRect() const override { return m_Scissor; }

    void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderProperties(const ShaderPropertySheet& sheet) override;
    void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) override;
    // Each GLSL program's uniform cache keeps what a stream gave it (constant buffers keep theirs);
    // the linked program reads the vertex stage's stream only.
    uint32_t GetRecordedValueStages() const override { return 1u << kShaderVertex; }
    // The vertex stage's values go straight into the linked program's uniform cache where it takes
    // them as they come; the rest through a stream as SetShadersThreadable applies it.
    bool SetShadersFromSheets(const GfxShaderSet& shaders, uint32_t stages, const ShaderPropertySheet* material, const ShaderPropertySheet* global,
                              bool besideMaterial) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* arguments, uint32_t offset) override;
    // Compute buffers, counters and compute resources (ComputeBuffersGLES.cpp).
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs) override;
    void DestroyComputeConstantBuffers(int count, int* ids) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data) override;
    void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindings) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    // Binds a compute buffer (bindPoint: a storage-buffer index; bit 31 a buffer texture on unit
    // bindPoint & 0xffff; bit 30 alone a buffer image on unit bindPoint & 0x3fffffff;
    // kComputeBindTrackOnly nothing) with its counter (see ComputeResourceBindings), marking it
    // used or written as asked. A buffer that is not a compute buffer binds nothing.
    void BindComputeBuffer(BufferGLES* buffer, uint32_t bindPoint, int64_t counter, bool markUsed, bool markWritten);
    void BindComputeBuffer(uint32_t handle, uint32_t bindPoint, int64_t counter, bool markUsed, bool markWritten);
    // The compute buffer of an id; null when unknown.
    BufferGLES* FindComputeBuffer(uint32_t handle) const;
    const GLESComputeResources& GetComputeResources() const { return m_Compute; }

    // Draws without a vertex declaration and from argument buffers (GfxDeviceGLESIndirectDraws.cpp).
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer,
                             uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) override;
    // Vertices without streams: the program makes them from gl_VertexID.
    void DrawProcedural(int topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) override;
    void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) override;
    void DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset) override;

    // GPU fences as sync objects where the context has them (GfxDeviceGLESFences.cpp): inserted
    // into the command stream, waited on by the server, polled without blocking.
    GfxGPUFence* CreateGPUFence() override;
    void InsertGPUFence(GfxGPUFence* fence, int stage) override;
    void WaitOnGPUFence(GfxGPUFence* fence, int stage) override;
    bool HasGPUFencePassed(GfxGPUFence* fence) override;
    void ReleaseGPUFence(GfxGPUFence* fence) override;
    void DestroyGPUFence(GfxGPUFence** fence) override;

    // Transform-feedback skinning (SkinningGLES.cpp).
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, MatrixArrayJobOutput* skinData) override;
    void SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination, int vertexCount,
                   int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow) override;
    // The skinning programs and queue, made on first use.
    TransformFeedbackSkinningGLES& GetSkinning();

    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void UpdateConstantBuffer(int id, const void* data, int size) override;
    void SetConstantBuffers(int count, const int* ids, const int* bindIndices) override;

    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;

    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase** surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceRecordSize(bool isColor) const override;
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID) override;
    void EnsureSurfaceTextureID(RenderSurfaceBase* surface) override;

    // Textures (TexturesGLES.cpp): GL textures are made on first upload; formats the device cannot
    // sample are converted to their fallback.
    void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                int height) override;
    void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount,
                           uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount,
                              uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count, int mipCount,
                                uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void GenerateMips(TextureID texture) override;
    // The GL texture name in the pointer; its target is that of a 2D texture.
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, GLuint nativeName, int dimension);
    // Forgets the record; the GL texture stays alive.
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    // callback is a GfxPluginCallback, called with events 7 and 8 and a GLESTextureUpdateParams
    // whose user data is data.
    void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination,
                           int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    // The bytes the last whole-texture upload gave GL, in the format it took.
    uint64_t GetLastUploadedByteCount() const { return m_LastUploadBytes; }
    // Through the sparse-texture registry (SparseTexturesGLES.cpp).
    void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride) override;

    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() const override { return true; }
    bool HandleInvalidState() override;
    void Flush() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Readback (ReadbackGLES.cpp), from the current render target, rows bottom first. image is an
    // ImageView; a rectangle of negative size or one that does not fit it at the destination is
    // refused with a logged error and false.
    bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) override;
    bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // The blitter the readback paths draw with, made on first use; null when its program failed.
    GLESBlitter* GetBlitter();
    void BeforeDrawCall() override;
    void ResyncStateFromContext() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // ---- Single-pass stereo (GfxDeviceGLESStereo.cpp) ----
    void ApplyViewport(const GfxDisplayRect& rect) override;
    void ApplyScissorEnable() override;
    void ApplyScissorRect(const GfxDisplayRect& rect) override;
    void SetActiveEye(int eye, bool switching) override;
    // Slot 0-5: the constant-buffer list entry of that size and name; its list index is kept by slot.
    void CreateStereoConstantBuffer(int slot, int nameID, int size, const void* data) override;
    // The writes below are held within the slot's buffer: a range past it is refused with an error.
    void UploadStereoConstantBuffer(int slot, const void* data) override;
    void UploadStereoMatrix(int slot, int byteOffset, const float* matrix) override;
    void UploadStereoVector(int slot, int byteOffset, const float* vector) override;
    // A shader reading the shared name draws each eye from the left or right buffer.
    void DeclareStereoConstantBuffers(int leftID, int rightID, int sharedID, int size) override;
    // Draws each range, instanced once per eye when asked (count 0 gives 2): GL draws need a
    // program current, which no shader of this device makes yet.
    void DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced) override;
    int GetStereoConstantBufferIndex(int slot) const { return slot >= 0 && slot < kStereoConstantBufferSlots ? m_StereoConstantBufferIndices[slot] : -1; }

    // Switches to the GL context of that handle (made current by the caller), registering it on
    // first sight, and brings the state shadow and the render targets over.
    void ResyncToContext(uint64_t contextHandle);
    // The current context's framebuffer manager.
    GLESFramebufferManager& GetFramebuffers() const;
    GLESContextTable& GetContextTable() const { return *m_ContextTable; }
    GLESApiLayer& GetApi() { return m_Api; }
    GLESStateRecord& GetStateRecord() { return *m_StateRecord; }
    // The applied pass reads the constant buffer of that name at the bind index with the size
    // it declares: a block of that name uploaded later (an instancing block filled per chunk) is
    // bound there at the declared size (shorter data padded with zeros). Cleared per pass.
    void NotePassConstantBuffer(int nameID, int bindIndex, uint32_t declaredSize) { m_PassConstantBuffers[nameID] = PassConstantBuffer{bindIndex, declaredSize}; }
    const GLESDeviceCounters& GetCounters() const { return m_Counters; }
    GLESDeviceLevel GetContextLevel() const { return m_Level; }
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }

    // The clear routine of ClearGLES on this device's current states.
    void ClearWithForcedMasks(bool clearColor, bool clearDepth, bool clearStencil, const float color[4], int stencil, float depth);
    // The blend state with every write mask replaced (null: the current one); interned.
    const BlendStateGLES* ForceBlendWriteMask(const BlendStateGLES* state, uint8_t mask);
    const DepthStateGLES* ForceDepthWrite(const DepthStateGLES* state, bool write);
    const StencilStateGLES* ForceStencilWriteMask(const StencilStateGLES* state, uint8_t mask);
    void ApplyBlendState(const BlendStateGLES* state, int targetCount);
    void ApplyDepthState(const DepthStateGLES* state);

    void GenerateMipsForPendingSurfaces();
    void AddPendingMipSurface(RenderSurfaceBase* surface);
    void RemovePendingMipSurface(RenderSurfaceBase* surface);

    // The program the draws use (null for none), its parameters and the apply counter it is given.
    GlslGpuProgramGLES* GetActiveProgram() const { return m_ActiveProgram; }
    uint64_t GetParametersGeneration() const { return m_ParametersGeneration; }
    // Lets a test start the counter anywhere, e.g. where a narrower one would have wrapped.
    void SetParametersGenerationForTests(uint64_t generation) { m_ParametersGeneration = generation; }
    // The zero-filled vertex buffer of at least size bytes that attributes without a stream read;
    // kept and grown, deleted with the device's buffers.
    GfxBuffer* GetOrCreateTempBuffer(size_t size);
    // The same zero-filled buffer, 16 bytes a vertex, as the default-values stream of both kinds.
    VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels) override;
    // Binds the texture as a write-only image on the unit (an sRGB texture through its linear
    // view, made once) and stamps it as written by the next shader work.
    void BindImageTexture(TextureID texture, int unit);
    const GLESRandomWriteTargets& GetRandomWriteTargets() const { return m_RandomWriteTargets; }

    // The instancing array size the next draws ask the program's variants for (0: none).
    void SetInstancingArraySize(int size) { m_InstancingArraySize = std::max(0, size); }

    // The running OpenGL ES device (set by Init), null without one. Inline: every property apply
    // asks.
    static GfxDeviceGLES* GetCurrent() { return s_CurrentDevice; }

private:
    static GfxDeviceGLES* s_CurrentDevice;

    const BlendStateGLES* InternBlend(const BlendStateGLES& state);
    const DepthStateGLES* InternDepth(const DepthStateGLES& state);
    const StencilStateGLES* InternStencil(const StencilStateGLES& state);
    const RasterStateGLES* InternRaster(const RasterStateGLES& state);
    void ApplyFrontFace();
    void ForgetCurrentStates();
    uint64_t UploadWholeTexture(TextureID texture, GLenum target, int32_t format, const GLESTextureUpload& upload);

    bool WriteStereoConstants(int slot, int byteOffset, const void* bytes, int size);

    static constexpr int kStereoConstantBufferSlots = 6;
    void BindRandomWriteTargets();
    // The compute-buffer side of creating and deleting a buffer.
    void RegisterComputeBuffer(BufferGLES* buffer);
    void ForgetComputeBuffer(BufferGLES* buffer);
    void ReleaseComputeResources();
    void BindComputeCounter(BufferGLES& buffer, ComputeBufferRecordGLES& record, int32_t binding, int32_t offset);
    // Warns once when the active program's geometry stage expects another input topology.
    void CheckGeometryTopology(int topology);
    // The argument buffer of an indirect draw (null: the draw is skipped), the barriers it needs
    // and the draw's preparation.
    DataBufferGLES* PrepareIndirectDraw(GfxBuffer* arguments, int topology);
    // Both shader binds' first step: the vertex slot's GLSL program and its parameters become the
    // active ones; null, with none active, when the slot holds no GLSL program with parameters.
    GlslGpuProgramGLES* ActivateShaders(const GfxShaderSet& shaders);
    // The draw preparation and the draw loop with the capabilities read once.
    void BeforeDrawCall(const GraphicsCaps& caps, bool monoKnown);
    void DrawRanges(const StereoDrawArguments& draw, bool bothEyesInstanced, const GraphicsCaps& caps);
    // One range of a draw (the first of its draw when first) with instances copies, and its
    // statistics; indices is the index buffer's GL buffer (null: none, or one without storage).
    void DrawRange(const DrawBuffersRange& range, const DataBufferGLES* indices, bool indexed, int indexSize, uint32_t instances, bool first,
                   const GraphicsCaps& caps);
    // The draws of the ranges without single-pass stereo or base-vertex draws, or of several ranges.
    void DrawBuffersGeneral(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                            int rangeCount, VertexDeclaration* declaration, uint32_t channels, const GraphicsCaps& caps);
    // Marks the draw's index and vertex buffers and the bound constant buffers used this frame.
    void MarkDrawBuffersUsed(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount);
    // The built-in matrices a draw's variant needs sent, and the view generation's step.
    void SendBuiltinMatrices(GlslProgramVariant& variant);
    void SendBuiltinMatrix(const GlslProgramVariant& variant, int slot, const Matrix4x4f& matrix);
    void AdvanceViewGeneration();
    // Binds the active program's attributes from the streams, at baseVertex, unless the last
    // binding holds (RebindDrawAttributes binds).
    // defaultSize: the bytes of the zero buffer that attributes without a stream read.
    void BindDrawAttributes(const VertexStreamSource* streams, int streamCount, VertexDeclaration* declaration, uint32_t baseVertex,
                            uint64_t defaultSize, const GraphicsCaps& caps);
    void RebindDrawAttributes(const VertexStreamSource* streams, int streamCount, VertexDeclaration* declaration, uint32_t mask,
                              uint32_t baseVertex, int32_t maxAttributes, uint64_t defaultSize);

    struct BufferWrite
    {
        size_t offset = 0;
        size_t size = 0;
        bool mapped = false;
        std::vector<uint8_t> staging;
    };

    GLESContextTable* m_ContextTable = nullptr;
    GLESApiLayer m_Api;
    std::unique_ptr<GLESStateRecord> m_StateRecord;
    VertexDeclarationCacheGLES* m_VertexDeclarations = nullptr;
    GLESDeviceLevel m_Level = kGLESDeviceLevelNone;
    std::vector<BlendStateGLES*> m_BlendStates;
    std::vector<DepthStateGLES*> m_DepthStates;
    std::vector<StencilStateGLES*> m_StencilStates;
    std::vector<RasterStateGLES*> m_RasterStates;
    const BlendStateGLES* m_DefaultBlend = nullptr;
    const DepthStateGLES* m_DefaultDepth = nullptr;
    const BlendStateGLES* m_CurrentBlend = nullptr;
    const DepthStateGLES* m_CurrentDepth = nullptr;
    const StencilStateGLES* m_CurrentStencil = nullptr;
    const RasterStateGLES* m_CurrentRaster = nullptr;
    // The state the caller set last, before forced variants replaced it.
    const RasterStateGLES* m_RequestedRaster = nullptr;
    int m_CurrentStencilRef = -1;
    GfxDisplayRect m_Viewport;
    bool m_FrontFaceInverted = false;
    bool m_SRGBWriteRequested = false;
    // By constant buffer id, the key of its last update (size in the high 32 bits).
    std::map<int, uint64_t> m_ConstantBufferKeys;
    struct PassConstantBuffer
    {
        int bindIndex;
        uint32_t size;
    };
    std::map<int, PassConstantBuffer> m_PassConstantBuffers;
    std::map<GfxBuffer*, BufferWrite> m_BufferWrites;
    std::vector<RenderSurfaceBase*> m_PendingMipSurfaces;
    GLESDeviceCounters m_Counters;
    uint64_t m_LastUploadBytes = 0;
    std::unique_ptr<GLESBlitter> m_Blitter;
    bool m_BlitterFailed = false;
    GLESEntryPointResolver m_EntryPointResolver = &ResolveGLEntryPoint;
    int32_t m_StereoConstantBufferIndices[kStereoConstantBufferSlots] = {-1, -1, -1, -1, -1, -1};
    // What every draw reads of the device, in one cache line (the device is allocated at its
    // alignment): the active program and its parameters, the apply counter, the instancing array
    // size, and the scissor a light's draw writes and the flag beside it.
    alignas(64) GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParameters = nullptr;
    // 64 bits: the uniform caches order their stamps by plain comparison, which must hold for any
    // length of play (a 32-bit counter passes its sign bit within an hour of a busy scene).
    uint64_t m_ParametersGeneration = 0;
    int m_InstancingArraySize = 0;
    GfxDisplayRect m_Scissor;
    bool m_ScissorEnabled = false;
    GLESRandomWriteTargets m_RandomWriteTargets;
    GLESComputeResources m_Compute;
    std::unique_ptr<TransformFeedbackSkinningGLES> m_Skinning;
    GfxBuffer* m_TempBuffer = nullptr;
    dynamic_array<uint8_t> m_ScratchValues;
    // What the last draw bound its attributes from, and the layer's vertex-input stamp right after:
    // a draw with the same inputs while the stamp holds finds its attributes bound already.
    struct DrawVertexInput
    {
        uint64_t stamp = 0;
        // The declaration the channels came from: the device's declarations live as long as it
        // does and never change, so the same pointer means the same channels.
        const VertexDeclaration* declaration = nullptr;
        VertexChannelsInfo channels;
        uint32_t mask = 0;
        int32_t streamCount = -1;
        uint32_t baseVertex = 0;
        int32_t maxAttributes = 0;
        uint64_t defaultSize = 0;
        GLuint names[4] = {};
        uint32_t strides[4] = {};
    };
    DrawVertexInput m_DrawVertexInput;
    // The inverse of the world matrix drawn last, and that matrix: an object's consecutive passes
    // draw at its one. Another matrix is inverted anew unless its inverse came with it (then it
    // belongs to the current world matrix while m_WorldInverseHanded holds, and the key is not
    // kept): a table of the frame's inverses, read once a draw, costs more in cache misses than
    // the inversion.
    Matrix4x4f m_InverseWorldKey;
    Matrix4x4f m_InverseWorld;
    bool m_InverseWorldValid = false;
    // The view and projection built-ins (projection, view, inverse view, view-projection) as a
    // program variant that holds generation m_ViewGeneration was sent them: the generation moves on
    // whenever they differ from this copy, and a variant is sent them only when it holds another.
    // Generations carry the device's serial in the high half, so no two devices share one.
    Matrix4x4f m_ViewMatrices[4] = {};
    uint64_t m_ViewGeneration = 0;
};
