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

class GLESContextTable;
class GLESFramebufferManager;
class GLESStateRecord;
class GlslGpuProgramGLES;
class VertexDeclarationCacheGLES;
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
};

// The GfxDevice that draws through OpenGL ES (and desktop GL on the same path) on the thread that
// holds the shell's GL context (the main thread: threading mode 0). It owns the API layer, the
// table of the contexts it has seen (each with its framebuffer cache), the state record and the
// interned render states. Init makes the shell's master context current and reads the driver.
// Texture records are kept with their size and format; their GL storage and the readback come
// with the texture operations, so textures draw as texture 0 until then. Draws bind their
// vertex attributes for the active GLSL program and draw nothing without one. Used on one thread.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    GfxDeviceGLES(const GfxDeviceGLES&) = delete;
    GfxDeviceGLES& operator=(const GfxDeviceGLES&) = delete;

    // Makes the master context current, reads the driver and leaves the device ready; false only
    // when no GL context is current afterwards.
    virtual bool Init(GLESDeviceLevel level);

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
    void SetSRGBWrite(bool enable) override { m_SRGBWriteRequested = enable; }
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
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

    void UploadTexture2D(TextureID texture, int dimension, int format, const void* data, size_t dataSize, int width, int height, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID, int, const void*, size_t, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID texture, int format, const void* data, size_t dataSize, int faceDataSize, int size, int mipCount,
                           uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, int format, const void* data, size_t dataSize, int width, int height, int depth, int mipCount,
                         uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;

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

    bool ReadbackImage(int, int, int, int, uint8_t*) override { return false; }
    bool ReadPixels(void*, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override;
    void ResyncStateFromContext() override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;

    // Switches to the GL context of that handle (made current by the caller), registering it on
    // first sight, and brings the state shadow and the render targets over.
    void ResyncToContext(uint64_t contextHandle);
    // The current context's framebuffer manager.
    GLESFramebufferManager& GetFramebuffers() const;
    GLESContextTable& GetContextTable() const { return *m_ContextTable; }
    GLESApiLayer& GetApi() { return m_Api; }
    GLESStateRecord& GetStateRecord() { return *m_StateRecord; }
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
    uint32_t GetParametersGeneration() const { return m_ParametersGeneration; }
    // The zero-filled vertex buffer of at least size bytes that attributes without a stream read;
    // kept and grown, deleted with the device's buffers.
    GfxBuffer* GetOrCreateTempBuffer(size_t size);
    // Binds the texture as a write-only image on the unit (an sRGB texture through its linear
    // view, made once) and stamps it as written by the next shader work.
    void BindImageTexture(TextureID texture, int unit);
    const GLESRandomWriteTargets& GetRandomWriteTargets() const { return m_RandomWriteTargets; }

    // The instancing array size the next draws ask the program's variants for (0: none).
    void SetInstancingArraySize(int size) { m_InstancingArraySize = std::max(0, size); }

    // The running OpenGL ES device (set by Init), null without one.
    static GfxDeviceGLES* GetCurrent();

private:
    const BlendStateGLES* InternBlend(const BlendStateGLES& state);
    const DepthStateGLES* InternDepth(const DepthStateGLES& state);
    const StencilStateGLES* InternStencil(const StencilStateGLES& state);
    const RasterStateGLES* InternRaster(const RasterStateGLES& state);
    void ApplyFrontFace();
    void ForgetCurrentStates();
    void BindRandomWriteTargets();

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
    GfxDisplayRect m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_FrontFaceInverted = false;
    bool m_SRGBWriteRequested = false;
    // By constant buffer id, the key of its last update (size in the high 32 bits).
    std::map<int, uint64_t> m_ConstantBufferKeys;
    std::map<GfxBuffer*, BufferWrite> m_BufferWrites;
    std::vector<RenderSurfaceBase*> m_PendingMipSurfaces;
    GLESDeviceCounters m_Counters;
    GlslGpuProgramGLES* m_ActiveProgram = nullptr;
    const GpuProgramParameters* m_ActiveParameters = nullptr;
    uint32_t m_ParametersGeneration = 0;
    int m_InstancingArraySize = 0;
    GLESRandomWriteTargets m_RandomWriteTargets;
    GfxBuffer* m_TempBuffer = nullptr;
    dynamic_array<uint8_t> m_ScratchValues;
};
