#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

struct GfxBoundPass;
struct ComputeKernelResources;
struct ComputeKernelUniform;
struct ComputeResourceBindings;
struct SharedBoneMatrixData;
namespace Tessik
{
class SubProgram;
}

// The kinds of moment at which a device shows a rendered frame.
enum GfxPresentTiming
{
    // The frame drawn in this loop is shown at the start of the next one, while it simulates.
    kGfxPresentBeforeUpdate = 0,
    // The frame is shown right after it was drawn.
    kGfxPresentAfterDraw = 1
};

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

typedef void (*GfxPluginCallback)(int eventID, void* data);
typedef void (*GfxPluginEventFunc)(int eventID);
typedef void (*GfxGeometryJobFunc)(void* jobData);

// The one interface every renderer, texture, mesh, shader and camera talks to the GPU through.
// The virtual operations keep one fixed order, which the API devices and the threaded client are
// built against; many have base bodies (constant answers, no-ops and the shared logic of
// transforms, render surfaces and targets, render passes and texture ids), the rest every device
// implements. A device is used from one thread at a time (the render thread), handed over with
// AcquireThreadOwnership / ReleaseThreadOwnership.
class GfxDevice
{
public:
    explicit GfxDevice(MemLabelId label = kMemGfxDevice);

    // ---- Lifetime and plug-in events ----
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetGraphicsCapsValue(int value);
    virtual void SetMaxBufferedFrames(int count) { m_MaxBufferedFrames = count; }
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier() {}
    virtual int GetParallelRenderJobCount(int) const { return 1; }
    virtual int GetMinRenderNodesPerJob(int) const { return 128; }

    // ---- Render state ----
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilRef(int stencilRef) { m_StencilRef = stencilRef; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- Transforms (16 floats, column order) ----
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int type);
    // SetWorldMatrixAndType with the matrix's inverse as Matrix4x4f::InverseAffineOrIdentity
    // gives it, worked out already: a device that sends the inverse takes it instead of
    // inverting the matrix again.
    virtual void SetWorldMatrixWithInverse(const Matrix4x4f& matrix, const Matrix4x4f& inverse, int type);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual void UpdateStereoViewProjection() {}
    virtual void SetStereoMatrix(int eye, int kind, const Matrix4x4f& matrix);
    virtual const Matrix4x4f& GetStereoMatrix(int eye, int kind) const;
    virtual void SetStereoViewport(int eye, const GfxDisplayRect& rect);
    virtual void SetStereoScissorRects(const GfxDisplayRect* rects);
    virtual void DeclareStereoConstantBuffers() {}
    virtual void SetStereoEyeMask(int mask) { m_State.stereoEyeMask = mask; }
    virtual void SaveStereoConstants() {}
    virtual void RestoreStereoConstants() {}
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_State.world; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_State.builtins.matrices[kShaderMatView]; }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_State.projection; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_State.builtins.matrices[kShaderMatProj]; }
    virtual void CalculateDeviceProjection(Matrix4x4f& matrix, bool clipDepthMinusOneToOne, bool invert) const;
    virtual void SetInvertFrontFace(bool invert) = 0;

    // ---- Viewport and scissor ----
    virtual void SetViewport(const GfxDisplayRect& rect) = 0;
    virtual GfxDisplayRect GetViewport() const = 0;
    virtual GfxDisplayRect GetViewportCopy() const { return GetViewport(); }
    virtual void SetScissorRect(const GfxDisplayRect& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual GfxDisplayRect GetScissorRect() const = 0;

    // ---- Textures, programs and constant buffers ----
    virtual void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) = 0;
    virtual void SetSamplerBindings(ShaderType, int, const uint64_t*) {}
    virtual void SetTextureParams(TextureID texture, const GfxTextureParams& params) = 0;
    virtual void SetShaderProperties(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties) { SetShaderProperties(properties); }
    virtual GpuProgram* CreateGpuProgram(int programType, const char* source, GpuProgramCreateRecord& outputs);
    // The programs of a device that binds on the main thread, with the material and global sheets
    // their values come from.
    virtual void SetShadersMainThread(const GfxShaderSet& shaders, const ShaderPropertySheet* material, const ShaderPropertySheet* global) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroyGpuProgramParameters(GpuProgramParameters* parameters) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    // Destroys a shader variant (its parameters, its GPU program through DestroyGpuProgram) and
    // frees it; null does nothing. Defined with the subprogram in the shader runtime.
    void DestroySubProgram(Tessik::SubProgram* subProgram);
    virtual void UpdateConstantBuffer(int id, const void* data, int size) { (void)id, (void)data, (void)size; }
    virtual void SetConstantBuffers(int count, const int* ids, const int* bindIndices) { (void)count, (void)ids, (void)bindIndices; }
    virtual void AllocateTempConstantBufferMemory(void** out, const int* sizes, int count);
    virtual void UpdateAndFreeTempConstantBuffers(JobFence* fence, void** data, const int* ids, const int* sizes, int count);

    // ---- Buffers and draws ----
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual void DrawBatchedItems(const void* batch) { (void)batch; }
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) { (void)channels; return nullptr; }
    // The shared buffer of default vertex values of a kind (0: 16-byte records, 1: 28-byte records
    // of a normal (0, 0, -1) and a tangent (1, 0, 0, -1)) holding at least vertexCount records, and
    // its stride; it grows to powers of two. Where the caps switch default buffers off, the stored
    // buffer as it stands with stride 0.
    virtual VertexStreamSource GetDefaultVertexBuffer(int kind, int vertexCount);
    // The device's stream of default vertex values (kind 0: Normal at 0, Tangent at 4, Color at 8,
    // texture coordinates at 12, 16 bytes a vertex; kind 1: 28 bytes a vertex) for at least that
    // many vertices, and its stride; empty where the device keeps none.
    virtual VertexStreamSource GetOrCreateTempBuffer(int kind, uint32_t vertexCount, uint32_t requestedChannels, uint32_t availableChannels);
    virtual void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                             int rangeCount, VertexDeclaration* declaration, uint32_t channels);
    virtual void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, int topology,
                                     GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* declaration, uint32_t channels);
    virtual uint32_t ScheduleGeometryJobs(GfxGeometryJobFunc callback, void* jobData, int count);
    virtual uint32_t ScheduleGeometryJobsTempMemory(GfxGeometryJobFunc callback, GfxGeometryJobFunc releaseCallback, void* jobData, int count);
    virtual uint32_t ScheduleDynamicVBOGeometryJobs(GfxGeometryJobFunc callback, GfxGeometryJobFunc releaseCallback, void* jobData, int count,
                                                    int topology, void* outputs);
    virtual void CompleteGeometryJob(uint32_t fence) { (void)fence; }
    virtual void CompleteAllGeometryJobs() {}
    virtual void SyncAsyncJobs();
    // The dynamic batcher: Begin asks the dynamic buffer for one chunk of maxVertices vertices of
    // the stride and room for maxIndices 16-bit indices (quads stored as triangle pairs, 6 per 4);
    // each Add copies one mesh's vertices, transformed by its world matrix (BatchRendering.h), and
    // its indices rebased onto the batch (strips stitched) into the chunk, refusing with an error
    // what would pass the chunk; End draws the chunk once and counts the batch. Without a granted
    // chunk, Add and End do nothing. Topologies: 0 triangles, 1 strip, 2 quads, 3 lines, 4 line
    // strip, 5 points.
    virtual void BeginDynamicBatch(uint32_t requestChannels, uint32_t batchedChannels, uint32_t vertexStride, VertexDeclaration* declaration,
                                   int maxVertices, int maxIndices, int topology);
    virtual void AddDynamicBatchGeometry(const Matrix4x4f& worldMatrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                                         const uint16_t* indices, uint32_t indexCount, uint64_t packedLayout, uint32_t flagsWord,
                                         uint32_t extraWord);
    virtual void EndDynamicBatch(int transformType);
    // One batch more in the frame's statistics, alike on every device: in line, as binds and the
    // draws that repeat a bind count one each.
    void AddBatchStatistic() { ++m_Stats.batches; }
    virtual void ReleaseSharedMeshData(GfxThreadSharedObject* data) { ReleaseThreadShared(data); }
    virtual void ReleaseSharedTextureData(GfxThreadSharedObject* data) { ReleaseThreadShared(data); }
    virtual void ReleaseSharedObject(GfxThreadSharedObject* object) { ReleaseThreadShared(object); }

    // ---- GPU skinning ----
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void OnGPUSkinPoseBufferCreated(GPUSkinPoseBuffer* buffer) { (void)buffer; }
    virtual GPUSkinPoseBuffer* NewGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) { (void)buffer; }
    // skinData is released (its reference dropped) by the device once read.
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, SharedBoneMatrixData* skinData) { (void)buffer, (void)skinData; }
    virtual void SkinOnGPU(const VertexStreamSource* streams, int streamCount, GPUSkinPoseBuffer* poseBuffer, GfxBuffer* destination,
                           int vertexCount, int bonesPerVertex, VertexDeclaration* declaration, uint32_t channelFlags, bool flushNow)
    {
        (void)streams, (void)streamCount, (void)poseBuffer, (void)destination, (void)vertexCount, (void)bonesPerVertex, (void)declaration,
            (void)channelFlags, (void)flushNow;
    }
    virtual void SkinOnGPUCompute(const void* skin) { (void)skin; }
    virtual void UpdateSkinBonePosesCompute(const void* skin) { (void)skin; }

    // ---- Render surfaces ----
    // dimension: the surface's texture dimension (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array).
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                        uint32_t createFlags, uint32_t flags, int dimension = 2);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples, int depth, int format,
                                                        uint32_t createFlags, uint32_t flags, int dimension = 2);
    virtual void DestroyRenderSurface(RenderSurfaceBase** surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) { (void)source, (void)destination; }
    virtual void DiscardContents(RenderSurfaceBase** surface) = 0;
    virtual void OnCameraSetupComplete() {}
    virtual void DiscardDepthContents(RenderSurfaceBase* surface) { (void)surface; }
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual int GetActiveRenderSurfaces(RenderSurfaceBase** colorOut, RenderSurfaceBase** depthOut) const;
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual bool IsRenderingToBackBuffer() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    virtual void SetDynamicResolutionScale(const void* scale) { (void)scale; }
    virtual size_t GetRenderSurfaceRecordSize(bool isColor) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool isColor);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) = 0;
    virtual void OnColorSurfaceReturnedToPool(RenderSurfaceBase* surface) { (void)surface; }
    virtual void OnDepthSurfaceReturnedToPool(RenderSurfaceBase* surface) { (void)surface; }
    virtual void OnColorSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, const ColorRGBAf& clearColor) { (void)surface, (void)flags, (void)clearColor; }
    virtual void OnDepthSurfaceTakenFromPool(RenderSurfaceBase* surface, uint32_t flags, float clearDepth) { (void)surface, (void)flags, (void)clearDepth; }
    virtual void ResizeDynamicResolutionSurface(RenderSurfaceBase* surface, float widthScale, float heightScale) { (void)surface, (void)widthScale, (void)heightScale; }
    virtual void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) const;
    virtual void AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID previousTextureID) { (void)surface, (void)previousTextureID; }
    virtual bool IsRenderTextureSizeSupported(int width, int height, int format, int depthFormat) const;
    virtual void PrepareMSAASurfaceForBlit(RenderSurfaceBase* surface, uint32_t flags) { (void)surface, (void)flags; }

    // ---- Texture ids and texture data ----
    virtual TextureID CreateTextureID();
    virtual void EnsureSurfaceTextureID(RenderSurfaceBase* surface) { (void)surface; }
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, void* nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y,
                                        int width, int height) = 0;
    virtual void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                                   int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                      int mipCount, uint32_t uploadFlags);
    virtual void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                        int mipCount, uint32_t uploadFlags);
    virtual void GenerateMips(TextureID texture) { (void)texture; }
    virtual void CopyTexture(TextureID source, TextureID destination) { (void)source, (void)destination; }
    virtual void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                    int destinationMip);
    virtual void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                                   TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY);
    virtual void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight);
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride);

    // ---- Frame ----
    virtual bool IsReadyToBeginFrame() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameOnDisplay(int display) { (void)display, PresentFrame(); }
    virtual void NewDynamicVBOFrame(uint32_t frameIndex);
    virtual bool IsValidState() const { return true; }
    // A device that cannot bring itself back answers with its state, so the frame is skipped
    // rather than retried for ever.
    virtual bool HandleInvalidState() { return IsValidState(); }
    virtual void Flush() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t fence) { (void)fence; }
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // ---- Immediate mode ----
    // Vertices collected between Begin and End with the current colour and first texture
    // coordinate (normals are not kept), drawn at End through the dynamic vertex buffer in the
    // position, colour and texture-coordinate format under the bound pass.
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z) { (void)x, (void)y, (void)z; }
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z) { ImmediateTexCoord(0, x, y, z); }
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(int topology, uint32_t channels);
    virtual void ImmediateEnd();

    // ---- Readback, per-draw and statistics ----
    virtual bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) = 0;
    virtual bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void UpdateStereoConstantsForDraw();
    virtual void ResyncStateFromContext() {}
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveFrameStats() { m_SavedStats = m_Stats; }
    virtual void RestoreFrameStats() { m_Stats = m_SavedStats; }
    virtual void ReservedHook1() {}
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;
    virtual void ReservedHook2() {}
    virtual void ReservedHook3() {}
    virtual void ReservedHook4() {}
    virtual void ReservedHook5() {}
    virtual int ReservedHook6() { return 0; }
    virtual void ReservedHook7() {}
    virtual void ReservedHook8() {}
    virtual void ReservedHook9() {}
    virtual int ReservedHook10() { return 0; }

    // ---- Debug names, formats, native handles and plug-ins ----
    virtual void SetTextureName(TextureID texture, const char* name) { (void)texture, (void)name; }
    virtual void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) { (void)surface, (void)name; }
    virtual void SetBufferName(GfxBuffer* buffer, const char* name) { (void)buffer, (void)name; }
    virtual void SetGpuProgramName(GpuProgram* program, const char* name) { (void)program, (void)name; }
    virtual int GetDefaultRenderTextureFormat() const;
    virtual int GetDefaultHDRRenderTextureFormat() const;
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID texture) { (void)texture; return nullptr; }
    virtual void* GetNativeBufferPointer(GfxBuffer* buffer) { (void)buffer; return nullptr; }
    virtual void InvokePluginCallback(GfxPluginCallback callback, int eventID, void* data);
    virtual void InvokeFixedPluginEvent(GfxPluginCallback callback, void* data) { InvokePluginCallback(callback, 6, data); }
    virtual void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) { (void)texture, (void)callback, (void)eventID, (void)data; }
    virtual void SendPluginDeviceEvent(void* eventData);
    virtual void IssuePluginEvent(GfxPluginEventFunc callback, int eventID);
    // Unique IDs of buffers that compute programs write (asked of the real device); an ID
    // returned through ReleaseUniqueID may be handed out again.
    virtual uint32_t AllocateUniqueID();
    virtual void ReleaseUniqueID(uint32_t id);
    virtual void OnBufferDeletedWithFlags(uint32_t flags) { (void)flags; }

    // ---- Compute ----
    virtual void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) { (void)buffer, (void)data, (void)size, (void)offset; }
    virtual void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) { (void)buffer, (void)destination, (void)size, (void)offset; }
    virtual void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) { (void)buffer, (void)value; }
    virtual void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) { (void)source, (void)destination, (void)offset; }
    virtual AsyncReadbackData* CreateAsyncReadbackData() { return nullptr; }
    virtual void DeleteAsyncReadbackData(AsyncReadbackData* data) { (void)data; }
    virtual void RequestAsyncReadback(AsyncReadbackData* data, const void* request) { (void)data, (void)request; }
    virtual void UpdateAsyncReadback(AsyncReadbackData* data) { (void)data; }
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture) { (void)index, (void)texture; }
    virtual void SetRandomWriteTargetBuffer(int index, GfxBuffer* buffer) { (void)index, (void)buffer; }
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasRandomWriteTargets() const { return false; }
    virtual ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) { (void)code, (void)codeSize; return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgram*& program) { (void)program; }
    virtual void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& kernel, bool merge) { (void)program, (void)kernel, (void)merge; }
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, int* outIDs) { (void)count, (void)sizes, (void)outIDs; }
    virtual void DestroyComputeConstantBuffers(int count, int* ids) { (void)count, (void)ids; }
    virtual void SetComputeUniform(ComputeProgram* program, const ComputeKernelUniform& parameter, size_t byteSize, const void* data)
    {
        (void)program, (void)parameter, (void)byteSize, (void)data;
    }
    // For each i with a binding that is not negative: uploaded when bit i of dirtyMask is set
    // (sizes[i] bytes from data + offsets[i]), then bound at uniform-buffer index bindings[i].
    virtual void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                              const uint32_t* offsets, const int* bindings)
    {
        (void)count, (void)ids, (void)dirtyMask, (void)data, (void)sizes, (void)offsets, (void)bindings;
    }
    virtual void UpdateComputeResources(const ComputeResourceBindings& bindings) { (void)bindings; }
    virtual void EndComputeEncoding() {}
    virtual void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) { (void)program, (void)x, (void)y, (void)z; }
    virtual void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) { (void)program, (void)args, (void)offset; }
    virtual void SwitchCommandQueue(int queue) { (void)queue; }
    virtual void DrawProcedural(int topology, int vertexCount, int instanceCount) { (void)topology, (void)vertexCount, (void)instanceCount; }
    virtual void DrawProceduralIndirect(int topology, GfxBuffer* args, uint32_t offset) { (void)topology, (void)args, (void)offset; }
    virtual void DrawProceduralIndexed(GfxBuffer* indices, int topology, int indexCount, int instanceCount) { (void)indices, (void)topology, (void)indexCount, (void)instanceCount; }
    virtual void DrawProceduralIndexedIndirect(GfxBuffer* indices, int topology, GfxBuffer* args, uint32_t offset) { (void)indices, (void)topology, (void)args, (void)offset; }

    // ---- Stereo, displays, uploads, state hand-over, fences ----
    virtual void SetStereoTarget(int eye) { (void)eye; }
    virtual void InvalidateBackBuffer() {}
    virtual void SetSinglePassStereoMode(int mode);
    virtual void ForwardToVRDevice(int event, void* data) { (void)event, (void)data; }
    virtual bool ReservedHook11() { return true; }
    virtual uint64_t GetDeviceCacheKey(const void* object) const { (void)object; return 0; }
    virtual int ReservedHook12() { return 0; }
    virtual int SetActiveDisplay(int display, const GfxDisplayRect& rect) { (void)display, (void)rect; return 0; }
    // One slice of the asynchronous upload manager, run with this device.
    virtual void ProcessAsyncTextureUploads(int timeSliceMs, int arg);
    // Runs slices (and waits on the oldest read) while *request still equals progressValue.
    virtual void WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg);
    virtual void SaveDeviceState(GfxDeviceState& out) const { out = m_State; }
    virtual void RestoreDeviceState(const GfxDeviceState& state)
    {
        m_State = state;
        m_WorldInverseHanded = false;
    }
    virtual void CopyStateFrom(const GfxDevice& other);
    virtual bool EndsFrameInPlayerLoop() const { return true; }
    virtual void OnRenderThreadChanged(uint64_t thread) { (void)thread; }
    // Runs a pass's jobs once dependsOn is done: for each scratch in order, stores this device
    // in it, calls job (scratch, arg), then the scratch's ThreadedCleanup. The caller keeps its
    // references on the scratches and the argument.
    virtual void ExecuteAsyncJobs(int count, GfxAsyncJobFunc job, GfxDeviceAsyncCommand::ArgScratch* const* scratches,
                                  const GfxDeviceAsyncCommand::Arg* arg, const JobFence& dependsOn);
    virtual GfxGPUFence* CreateGPUFence() { return nullptr; }
    virtual void InitGPUFence(GfxGPUFence** out, GfxGPUFence* source, uint64_t value) { (void)value, *out = source; }
    virtual void DestroyGPUFence(GfxGPUFence** fence) { *fence = nullptr; }
    virtual void InsertGPUFence(GfxGPUFence* fence, int stage) { (void)fence, (void)stage; }
    virtual void WaitOnGPUFence(GfxGPUFence* fence, int stage) { (void)fence, (void)stage; }
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;
    virtual bool HasGPUFencePassed(GfxGPUFence* fence) { (void)fence; return true; }
    virtual void ReleaseGPUFence(GfxGPUFence* fence) { (void)fence; }
    virtual void BeginRenderPassImpl(const RenderPassSetup& pass);
    virtual void NextSubPassImpl();
    virtual void EndRenderPassImpl(int arg);
    // ---- End of the fixed operation order ----

    // Engine additions after the fixed order: when the device shows a frame, the display a frame
    // goes to, the back buffer made the active target, the material pass the following
    // dynamic-buffer draws use (GfxBoundPass.h), and a built-in matrix written in place and marked
    // dirty so that the next draw uploads it.
    virtual GfxPresentTiming GetPresentTiming() const { return kGfxPresentBeforeUpdate; }
    virtual void SetDisplayTarget(int displayIndex, const GfxDisplayRect& rect) { (void)displayIndex, (void)rect; }
    virtual void SetBackBufferActive();
    virtual void BindPassForDraw(const GfxBoundPass& pass) { (void)pass; }
    virtual void SetBuiltinMatrixParam(int index, const Matrix4x4f& matrix);
    // Instanced draws in runtime-sized mode: the programs' declared instancing constant buffers
    // (keys: size << 32 | name ID) are served by the buffers of the replacement keys, whose
    // instance arrays hold arraySize elements; given the declared keys as replacements (array
    // size 0) the declared buffers serve again.
    virtual void SetInstancingConstantBuffers(const uint64_t* declaredKeys, const uint64_t* replacementKeys, int count, int arraySize)
    {
        (void)declaredKeys, (void)replacementKeys, (void)count, (void)arraySize;
    }

    // ---- Non-virtual members ----
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) { ProcessAsyncTextureUploads(timeSliceMs, bufferSizeMB); }
    DynamicVBO& GetDynamicVBO();
    void DestroyDynamicVBO();
    // Waits for a pending batch of geometry jobs that fill a dynamic-buffer chunk and commits the
    // chunk; returns at once while none is pending (no such batch is scheduled yet).
    void FinishDynamicGeometryJobs() {}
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
    // A GfxThreadableDevice: programs are bound through SetShadersThreadable with their bytes.
    bool IsThreadable() const { return m_IsThreadable; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetActiveSubPass() const { return m_CurrentSubPass; }
    uint8_t GetStateChanged() const { return m_State.stateChanged; }
    void ClearStateChanged() { m_State.stateChanged = 0; }
    uint32_t GetTransformChanges() const { return m_State.transformChanges; }
    uint32_t GetBuiltinTransformResendMask() const { return m_State.builtinTransformResendMask; }
    void SetBuiltinTransformResendMask(uint32_t mask) { m_State.builtinTransformResendMask = mask; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_State.builtins; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_State.builtins; }
    // The default texture of a built-in texture property ("white", "bump", ...; index below
    // kBuiltinTextureCount), which marks the binding table changed for the next draw to read.
    void SetBuiltinTextureDefault(int index, TextureID texture, int dimension)
    {
        m_BuiltinTexturesChanged = true;
        m_State.builtins.textures[index].textureID = uint32_t(texture);
        m_State.builtins.textures[index].dimension = dimension;
    }
    bool AreBuiltinTexturesChanged() const { return m_BuiltinTexturesChanged; }
    void ClearBuiltinTexturesChanged() { m_BuiltinTexturesChanged = false; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    int GetFrameStatsResetCount() const { return m_FrameStatsResets; }
    int GetFramebufferFetchInputName(int index) const { return m_FramebufferFetchNames[index]; }
    int GetForceCullMode() const { return m_State.forceCullMode; }
    bool GetUserBackfaceFlip() const { return m_State.userBackfaceFlip != 0; }
    int GetSinglePassStereoMode() const { return m_State.stereoMode; }
    int GetStereoEyeMask() const { return m_State.stereoEyeMask; }
    const SinglePassStereoSupport& GetSinglePassStereo() const { return m_SinglePassStereo; }
    // Bytes the created render textures hold (they add and take back their own) and how many
    // grabs into render textures were made.
    int64_t GetRenderTextureMemory() const { return m_RenderTextureMemory; }
    void AddRenderTextureMemory(int64_t bytes) { m_RenderTextureMemory += bytes; }
    int GetGrabCount() const { return m_GrabCount; }
    // The mip level of the active render target.
    int GetActiveMipLevel() const { return m_State.mipLevel; }
    void CountGrab() { ++m_GrabCount; }

protected:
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
    static void ReleaseThreadShared(GfxThreadSharedObject* object);
    // The stereo support's per-draw steps with this device's mode, eye mask and scissor state:
    // from BeforeDrawCall and from DrawBuffers.
    void PrepareStereoDraw();
    void DrawBuffersStereo(const StereoDrawArguments& draw);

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
    Matrix4x4f m_StereoMatrices[2][3];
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
    bool m_IsThreadable = false;
    int32_t m_MaxBufferedFrames = 1;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    int32_t m_CurrentSubPass = -1;
    struct ImmediateVertexRecord
    {
        float x, y, z;
        uint8_t color[4];
        float u, v;
    };
    dynamic_array<ImmediateVertexRecord> m_ImmediateVertices;
    ImmediateVertexRecord m_ImmediateCurrent = {};
    int32_t m_ImmediateTopology = 0;
    uint32_t m_ImmediateChannels = 0;
    dynamic_array<CopiedSubPass> m_SubPasses;
    dynamic_array<RenderPassAttachment> m_Attachments;
    int32_t m_DepthAttachment = -1;
    dynamic_array<SubPassTargets> m_SubPassTargets;
    DynamicVBO* m_DynamicVBO = nullptr;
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
    // and the other stages' streams (which the device does not read). 0: the device keeps
    // nothing, every bind hands over whole streams.
    virtual uint32_t GetKeptValueStages() const { return 0; }
    // For a device that keeps values: binds shaders as SetShadersThreadable would with the streams
    // of the kept stages (stages) that WriteShaderState writes for the sheets (with besideMaterial,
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

// The current device (the client when one exists) and the real device (the one that executes).
// Only while IsGfxDevice() is true.
bool IsGfxDevice();
bool IsGfxDevicePresent();
GfxDevice& GetGfxDevice();
GfxDevice& GetGfxDeviceAlias();
GfxDevice& GetRealGfxDevice();
GfxDevice& GetRealGfxDeviceAlias();
bool IsRealGfxDevicePresent();
void SetRealGfxDevice(GfxDevice* device);
void SetCurrentGfxDevice(GfxDevice* device);
// Installs a device created elsewhere as current and real device (tests); null removes it
// without destroying it.
void SetGfxDevice(GfxDevice* device);
void SetRenderThread(uint64_t thread);
bool IsRenderThread();
uint64_t GetCurrentGfxThreadID();
void SyncGfxDeviceAsyncJobs();
// Destroys and frees the current device with its label, then drops what the device-wide modules
// made for it (resource-id pages, the render-texture registry, the GPU-fence pool).
void DestroyGfxDevice();
void DestroyRealGfxDevice();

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
