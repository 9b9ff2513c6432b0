#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/ConstantBufferSetMetal.h"
#include "Runtime/GfxDevice/Metal/MetalRenderPipeline.h"
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"
#include "Runtime/GfxDevice/Metal/TextureBindingState.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

namespace metalsw
{
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLRenderCommandEncoder;
class MTLComputeCommandEncoder;
class MTLBlitCommandEncoder;
class MTLRenderPassDescriptor;
class MTLDepthStencilState;
class MTLBuffer;
class NSObject;
class CAMetalDrawable;
class MTLComputePipelineState;
}
class VertexDeclarationCacheMetal;
class GpuProgramMetal;
class FinalBlit;
struct RenderSurfaceMetal;
class BufferMetal;
struct BuiltinMatrixSlot;
struct ComputeProgramMetal;

// Limits the frames between their end and the GPU's completion of them: waiting takes one of the
// counts (blocking while none is left), signalling gives counts back up to the maximum. Any thread.
class MetalFrameSemaphore
{
public:
    explicit MetalFrameSemaphore(int maximum) : m_Count(maximum), m_Maximum(maximum) {}
    void Wait();
    void Signal(int count = 1);
    int GetCount() const;
    // Returns once every count is back (no frame in flight).
    void WaitUntilFull();

private:
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    int m_Count;
    int m_Maximum;
};

// The command side of the Metal device: one command buffer a frame on the main display's queue,
// a render encoder opened lazily for the current targets by the first operation that needs it
// (its pass built from the state of that moment, the drawable fetched only then), ended by
// anything that changes targets, copies, presents or flushes; load and store actions from the
// targets' actions; at most maxBufferedFrames frames in flight. Every operation on the thread that
// owns the device; the completion handlers store the completed frame and signal the semaphore.
class GfxDeviceMetalBase : public GfxThreadableDevice, public ISinglePassStereoImpl
{
public:
    explicit GfxDeviceMetalBase(MemLabelId label);
    ~GfxDeviceMetalBase() override;

    // ---- Command context ----
    void BeginCommandBuffer();
    // waitKind 0 returns at once, 1 once the buffer is scheduled, 2 once it completed.
    void Commit(int waitKind);
    // The open render encoder for the current targets, opened without clears when none is.
    metalsw::MTLRenderCommandEncoder* EnsureRenderEncoder();
    // Builds the pass of the current targets (clear flags: 1 colour, 2 depth, 4 stencil) and opens it.
    void OpenPassForTargets(uint32_t clearFlags, const ColorRGBAf& clearColor, float depth, int stencil);
    void CloseRenderEncoder();
    // Closes the render encoder, generates the mipmaps its targets ask for and, unless keepTargets,
    // makes the back buffer the target again.
    void EndPass(bool keepTargets);
    // A blit encoder on the current command buffer (a compute encoder open on it ends first); the
    // caller ends it.
    metalsw::MTLBlitCommandEncoder* GetBlitEncoder();
    // ---- Compute encoders ----
    // A compute encoder on the current command buffer; the caller ended its render encoder.
    void BeginComputeEncoder();
    // Ends the open compute encoder; a new one starts without bindings, so the compute stage's
    // buffer table and pipeline are forgotten.
    void EndComputeEncoder();
    // The open compute encoder, else one on the early compute command buffer (made and enqueued on
    // first need, so that its work runs before the current command buffer's); null without a queue.
    metalsw::MTLComputeCommandEncoder* GetComputeEncoder();
    metalsw::MTLComputeCommandEncoder* GetOpenComputeEncoder() const { return m_ComputeEncoder; }
    metalsw::MTLCommandBuffer* GetEarlyComputeCommandBuffer() const { return m_EarlyComputeBuffer; }
    // Sets the pipeline on the compute encoder unless it was the last one set there.
    void SetComputePipeline(metalsw::MTLComputePipelineState* pipeline);
    ComputeProgramMetal* GetCurrentComputeProgram() const { return m_ComputeProgram; }
    void ApplyRenderTargets(const RenderTargetSetup& setup, const ColorRGBAf* clearColors, const float* depthStencilClear);
    void StartMetalFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    void EndMetalFrame();

    metalsw::MTLCommandBuffer* GetCommandBuffer() const { return m_CommandBuffer; }
    metalsw::MTLRenderCommandEncoder* GetRenderEncoder() const { return m_RenderEncoder; }
    // ---- Random-write targets (indices 0-7; bound as fragment textures or buffers each draw) ----
    // An index outside 0-7 is refused with an error; a target replaces the other kind at its index.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    // A buffer is kept by its compute-buffer id (one without an id is refused), so that a buffer
    // deleted while set binds nothing.
    void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() const override { return m_RandomWriteHighest != -1; }
    // The compute buffer of an id (the device that owns the map answers).
    virtual BufferMetal* FindComputeBuffer(uint32_t id) const { (void)id; return nullptr; }
    // The descriptor of the open pass (null when none).
    metalsw::MTLRenderPassDescriptor* GetPassDescriptor() const { return m_RenderEncoder != nullptr ? m_PassDescriptor : nullptr; }
    // A surface standing for the display's drawable fetches it now (once a frame): it becomes the
    // surface's resolve texture when it has one, else its texture.
    void AttachSurfaceDrawable(RenderSurfaceMetal& surface);
    bool IsRenderEncoderOpen() const { return m_RenderEncoder != nullptr; }
    uint16_t GetRenderPassFormatIndex() const { return m_RenderPassFormatIndex; }
    const RenderTargetSetup& GetCurrentTargets() const { return m_Targets; }
    // The two 32-bit remap words of the current subpass (inputs, outputs).
    uint32_t GetInputRemap() const { return m_InputRemap; }
    uint32_t GetOutputRemap() const { return m_OutputRemap; }
    MetalFrameSemaphore& GetFrameSemaphore() { return m_FrameSemaphore; }
    int GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }

    // ---- Render state ----
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override { return m_StateCaches.CreateBlendState(state); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override { return m_StateCaches.CreateDepthState(state); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override { return m_StateCaches.CreateStencilState(state); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override { return m_StateCaches.CreateRasterState(state); }
    // Setters only store and mark what the next draw must resolve again.
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = state; }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_FillLines; }
    void SetInvertFrontFace(bool enable) override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void SetViewport(const GfxDisplayRect& rect) override;
    GfxDisplayRect GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const GfxDisplayRect& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    GfxDisplayRect GetScissorRect() const override { return m_Scissor; }
    // Each binding into the stage's slots; the changed ones go to an open encoder at once.
    void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) override;
    TextureBindingState& GetTextureBindings() { return m_TextureBindings; }
    // The sheet's values through each bound program into its constant buffers.
    void SetShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgramParameters(GpuProgramParameters* parameters) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // ---- Programs and constant buffers ----
    // Stores each stage's program and parameters, lists their constant buffers, writes the
    // stages' values into them and rebuilds the built-in matrix table.
    void SetShadersThreadable(const GfxShaderSet& shaders, const uint8_t* const* streams) override;
    // The texture section of a stage's value stream (at, up to end) bound through SetTextures.
    void ApplyStreamTextures(ShaderType stage, const uint8_t* at, const uint8_t* end);
    // The bytes of the bound programs' buffer of that name (each size it is listed with); a name
    // they do not list is ignored.
    void UpdateConstantBuffer(int id, const void* data, int size) override;
    // The interface's second array is, for this device, each buffer's new size: every listed
    // buffer of the name id ids[i] takes sizes[i] bytes and its block is laid out again (the
    // instanced draws size their arrays this way). A size below 0 is refused with an error.
    void SetConstantBuffers(int count, const int* ids, const int* sizes) override;
    // Where the programs read one built-in matrix (world, inverse world, view, inverse view,
    // projection, view-projection): per stage 1-5 the program's entry and the constant buffer's
    // index in the set (-1 none), and the stages that read it (bit s - 1 for stage s).
    struct BuiltinMatrixBinding
    {
        uint32_t stageMask = 0;
        const BuiltinMatrixSlot* slots[5] = {};
        int32_t bufferIndices[5] = {-1, -1, -1, -1, -1};
    };
    const BuiltinMatrixBinding& GetBuiltinMatrixBinding(int index) const { return m_BuiltinMatrices[index]; }
    ConstantBufferSetMetal& GetConstantBufferSet() { return m_ConstantBufferSet; }
    GpuProgram* GetBoundProgram(int stage) const { return stage > 0 && stage < kShaderTypeCount ? m_Programs[stage] : nullptr; }
    void InvalidateState() override;
    void BeforeDrawCall() override;

    // ---- Draws ----
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer,
                             uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels) override;
    void DrawProcedural(int topology, int vertexCount, int instanceCount) override;
    void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) override;
    void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) override;
    void DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset) override;
    void UpdateStereoConstantsForDraw() override {}

    // ---- The stereo support's view of the device ----
    void ApplyViewport(const GfxDisplayRect& rect) override;
    void ApplyScissorEnable() override { ApplyScissor(); }
    void ApplyScissorRect(const GfxDisplayRect& rect) override;
    // The eye's constants into the bound programs' "ZelkoStereoEyeIndex" (0 for both eyes) and,
    // unless switching, "ZelkoStereoGlobals" (the shared image for both eyes, else the per-eye one);
    // the next draw binds what changed.
    void SetActiveEye(int eye, bool switching) override;
    // The stereo support's two images (0 shared, 1 per eye), kept for SetActiveEye to copy.
    void CreateStereoConstantBuffer(int bufferIndex, int nameID, int size, const void* data) override;
    void UploadStereoConstantBuffer(int bufferIndex, const void* data) override;
    void UploadStereoMatrix(int bufferIndex, int byteOffset, const float* matrix) override;
    void UploadStereoVector(int bufferIndex, int byteOffset, const float* vector) override;
    void DrawStereo(const StereoDrawArguments& draw, bool bothEyesInstanced) override;

    // ---- Buffer bindings (stage 0 compute, 1 vertex, 2 fragment) ----
    void SetBuffer(int stage, int index, metalsw::MTLBuffer* buffer, uint64_t offset, bool flushNow);
    void FlushBuffers(int firstStage, int lastStage, bool rebindAll);
    // Resolves the pipeline, depth-stencil and raster state for a draw; false (nothing sent) when
    // no pipeline can be had.
    bool ApplyDrawState(VertexDeclaration* declaration, const VertexStreamSource* streams, int streamCount, bool callBeforeDraw,
                        metal::PipeKey& key);
    void SetDrawCallInfo(uint32_t baseInstance, uint32_t instanceCount);
    int GetPipelineSetCount() const { return m_PipelineSets; }
    // Without an open encoder the clears become the next pass's load actions; inside a pass the
    // clear program draws a full-target quad (colour as asked, depth far, stencil 0).
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    // Whether the clear vertex program exists (made on first use; a failed one is tried again).
    bool EnsureClearShader();
    // The clear quad inside the open pass, every state, program and constant value put back.
    void ClearWithDraw(uint32_t clearFlags, const ColorRGBAf& color);
    // Opens a render encoder of a pass of the caller's own (the current targets stay), with the
    // state invalidated; null when none can be had.
    metalsw::MTLRenderCommandEncoder* OpenRenderEncoder(metalsw::MTLRenderPassDescriptor* pass);
    // The final blit's resources, made on first use and kept with the device.
    FinalBlit& GetFinalBlit();

    // ---- Render targets ----
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void NextSubPassImpl() override;
    void EndRenderPassImpl(int arg) override;
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase** surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return m_Targets.depth; }
    int GetActiveRenderTargetCount() const override { return m_Targets.colorCount; }
    size_t GetRenderSurfaceRecordSize(bool isColor) const override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;

    // ---- Frames ----
    bool IsReadyToBeginFrame() override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    GfxPresentTiming GetPresentTiming() const override { return kGfxPresentBeforeUpdate; }

protected:
    // After a frame started: the resources' own frame work (pools, retired buffers).
    virtual void OnMetalFrameStarted() {}
    void ApplyViewport();
    void ApplyScissor();
    void GenerateTargetMipmaps();
    void SetFullTargetViewport();

    // The depth-stencil state of the key (autoreleased); the device owns the cache.
    virtual metalsw::MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key) = 0;
    // One dirty range of a binding table: every index bound since the last invalidation and the
    // ones not yet sent (first -1: none).
    struct DirtyRange
    {
        int32_t allFirst = -1, pendingFirst = -1, allLast = 0, pendingLast = 0;
        void Mark(int index);
        void ClearPending() { pendingFirst = -1, pendingLast = 0; }
        void Clear() { allFirst = pendingFirst = -1, allLast = pendingLast = 0; }
    };
    void ForgetBufferBindings();
    void SubmitDrawRanges(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                          int rangeCount, const metal::PipeKey& key, int instanceShift);
    void CountDraw(int topology, uint32_t count, uint32_t vertices, uint32_t instances, bool firstRange);
    // A range draw whose vertex program has a tessellation patch (SubmitDrawRanges' arguments):
    // the device that owns the scratch pools and the compute pipelines runs its pre-pass and
    // draws its patches; here nothing is drawn.
    virtual void DrawTessellated(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                                 int rangeCount, const metal::PipeKey& key, int instanceShift)
    {
        (void)indexBuffer, (void)streams, (void)streamCount, (void)ranges, (void)rangeCount, (void)key, (void)instanceShift;
    }
    // The draw trace's line of a draw just encoded.
    void TraceEncodedDraw(int topology, uint32_t count, int indexBytes, uint32_t instances);

    // Binds the random-write targets for the draw: textures at their fragment slots, buffers at
    // their fragment buffer indices, marked as written by the current command buffer.
    void BindRandomWriteTargets();
    int32_t m_RandomWriteHighest = -1;
    uint32_t m_RandomWriteTextures[8] = {};
    uint32_t m_RandomWriteBuffers[8] = {};

    metalsw::MTLBuffer* m_Buffers[3][31] = {};  // strong
    uint64_t m_BufferOffsets[3][31] = {};
    DirtyRange m_BufferDirty[3];
    DirtyRange m_OffsetDirty[3];
    metalsw::NSObject* m_LastPipeline = nullptr;  // the encoder holds it
    metalsw::MTLComputePipelineState* m_LastComputePipeline = nullptr;  // the encoder holds it
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    metalsw::MTLComputeCommandEncoder* m_ComputeEncoder = nullptr;  // strong
    metalsw::MTLCommandBuffer* m_EarlyComputeBuffer = nullptr;     // strong
    bool m_ComputeEncoderIsEarly = false;
    uint8_t m_RasterDirty = 1;
    uint8_t m_DepthStencilDirty = 1;
    int m_PipelineSets = 0;
    VertexDeclarationCacheMetal* m_VertexDeclarations = nullptr;
    MetalStateObjectCaches m_StateCaches;
    ConstantBufferSetMetal m_ConstantBufferSet;
    float m_StereoImages[2][kStereoImageFloats] = {};
    BuiltinMatrixBinding m_BuiltinMatrices[6];
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Params[kShaderTypeCount] = {};
    MetalRenderPassFormats m_RenderPassFormats;
    metalsw::MTLCommandQueue* m_Queue = nullptr;
    metalsw::MTLCommandBuffer* m_CommandBuffer = nullptr;
    metalsw::MTLRenderCommandEncoder* m_RenderEncoder = nullptr;
    metalsw::MTLRenderPassDescriptor* m_PassDescriptor = nullptr;
    // The drawables fetched this frame, presented with the frame's command buffer.
    dynamic_array<metalsw::CAMetalDrawable*> m_Drawables{kMemGfxDevice};
    GfxDisplayRect m_Viewport;
    GfxDisplayRect m_Scissor;
    bool m_ScissorEnabled = false;
    uint16_t m_RenderPassFormatIndex = 0xFFFF;
    const DeviceBlendState* m_Blend = nullptr;
    const DeviceRasterState* m_Raster = nullptr;
    const DeviceDepthState* m_Depth = nullptr;
    const DeviceStencilState* m_Stencil = nullptr;
    RenderTargetSetup m_Targets;
    ColorRGBAf m_ClearColors[kMaxSupportedRenderTargets];
    float m_ClearDepth = 0.0f;
    uint32_t m_ClearStencil = 0;
    uint32_t m_InputRemap = 0x01234567;
    uint32_t m_OutputRemap = 0x01234567;
    bool m_FrontFaceInverted = false;
    bool m_FillLines = false;
    bool m_SRGBWrite = false;
    int m_RenderTargetChanges = 0;
    MetalFrameSemaphore m_FrameSemaphore;
    // The clear program and its parameters, made by the first clear inside a pass.
    GpuProgramMetal* m_ClearVertex = nullptr;
    GpuProgramMetal* m_ClearFragment = nullptr;
    GpuProgramParameters* m_ClearVertexParams = nullptr;
    GpuProgramParameters* m_ClearFragmentParams = nullptr;
    FinalBlit* m_FinalBlit = nullptr;
    TextureBindingState m_TextureBindings;
};

// The Metal store action (MTLStoreAction value) of an engine store action (0 store, 1 resolve,
// 2 store and resolve, 3 don't care) for a surface with those flags, with or without a resolve
// texture, as the capabilities allow.
uint64_t StoreActionFor(int action, uint32_t surfaceFlags, bool hasResolve);
