#pragma once
#include "Runtime/GfxDevice/Metal/BufferMetal.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetalBase.h"
#include "Runtime/GfxDevice/Metal/MetalComputePipelines.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"
#include "Runtime/GfxDevice/Metal/MetalStateCaches.h"

class GfxDevice;
class ImageView;
class OwnedImage;
struct MetalCopyOperands;
struct RenderSurfaceMetal;

// The Metal device: the command side of its base, plus the resources it owns (scratch pools, the
// retired scratch queue, the depth-stencil states, the compute buffers), the buffer operations, the
// render surfaces' textures and the present. Exactly one lives at a time (GetGfxDeviceMetal); it
// draws nothing yet (no Metal programs), so draws are skipped while clears, passes, load and store
// actions and presents run. Thread rules of the base.
class GfxDeviceMetal : public GfxDeviceMetalBase
{
public:
    explicit GfxDeviceMetal(MemLabelId label);
    ~GfxDeviceMetal() override;

    // ---- Buffers ----
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void UpdateBufferRanges(GfxBuffer* buffer, const void* data, const GfxBufferRange* ranges, int rangeCount) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(GfxBuffer* buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounter(GfxBuffer* buffer, uint32_t value) override;
    void CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t offset) override;
    DynamicVBO* CreateDynamicVBO() override;
    BufferMetal* FindComputeBuffer(uint32_t id) const override
    {
        const auto found = m_ComputeBuffers.find(id);
        return found != m_ComputeBuffers.end() ? found->second : nullptr;
    }
    // A DrawBuffersBatch (DrawBuffersBatch.h): each item's constants copied into scratch memory
    // and bound at the batch's indices, its extra buffer, textures and winding, then its ranges
    // drawn with the record's geometry; an item whose pipeline cannot be had draws nothing.
    void DrawBatchedItems(const void* batch) override;

    // ---- Compute ----
    // A program of a blob of Metal source ending in its thread-group size (three u32, never
    // compiled): null without the compute capability (silently), for a blob that does not compile,
    // lacks "computeMain" or whose pipeline cannot be made (each printed). A group larger than the
    // pipeline takes only warns. The name labels the kernel and names it in the warning.
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t codeSize) override { return CreateNamedComputeProgram(code, codeSize, nullptr); }
    ComputeProgram* CreateNamedComputeProgram(const uint8_t* code, size_t codeSize, const char* name);
    // The program's pipelines leave the table with it (unless the capabilities keep them all).
    void DestroyComputeProgram(ComputeProgram*& program) override;
    // Ends the render pass and begins a compute encoder on the current command buffer for the
    // program's resources and dispatch; the state is invalidated.
    void SetComputeProgram(ComputeProgram* program) override;
    // The set's buffers of bindings not below 0, each written whole and bound on the compute
    // stage; the constant-buffer set is laid out anew for them.
    void UpdateComputeConstantBuffers(int count, const int* ids, uint32_t dirtyMask, const void* data, const uint32_t* sizes,
                                      const uint32_t* offsets, const int* bindings) override;
    // The current program's pipeline, textures with their samplers, read buffers and random-write
    // textures and buffers (marked as written by the current command buffer) on the compute
    // encoder; nothing without a current program.
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    // Each dispatch ends the compute encoder. The indirect form reads its three group counts from
    // the buffer (on the CPU, at the call, where the capabilities lack indirect arguments); counts
    // that do not lie in the buffer dispatch nothing (logged).
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, GfxBuffer* args, uint32_t offset) override;
    // The pipeline of the key, made on the first request (null for one that cannot be made).
    metalsw::MTLComputePipelineState* GetOrCreateComputePipeline(const ComputePipelineKey& key) { return m_ComputePipelines.GetOrCreate(key); }
    const MetalComputePipelineTable& GetComputePipelines() const { return m_ComputePipelines; }

    // ---- Surfaces, textures, frames ----
    bool CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, uint32_t createFlags) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    // Stores the surface's flags; bit 2 (resolves itself) is dropped for a surface the current
    // targets draw into on a device without store-and-resolve.
    void SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    // The pass that drew a multisampled source resolved it: the destination takes that texture.
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // The current depth target's texture copied into the destination's.
    void ResolveDepthSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // Copies by blit (equal formats, or through a view of the destination in the source's format)
    // or by the final blit's program (into a colour-renderable destination of another format),
    // every slice and level asked for clamped to both textures; a region, element
    // or level outside either texture, and a partial copy of a PVRTC texture, copy nothing.
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height, TextureID destination,
                           int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    // The levels of a texture whose parameters say it has mipmaps, box-filtered from level 0.
    void GenerateMips(TextureID texture) override;
    // Labels: " MSAA" after the name of a multisampled texture, "<label> resolved" on its resolve.
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void RegisterNativeTexture(TextureID texture, void* nativeTexture) override;
    // callback is a GfxPluginCallback, called with events 7 and 8 and a PluginTextureUpdateParams
    // whose user data is data; pixels it hands over at event 7 replace the texture's first level.
    void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) override;
    void UnregisterNativeTexture(TextureID texture) override;
    // Uploads make a new texture of the data's levels for the id (formats Metal has no layout
    // for converted, families the device cannot sample decoded to RGBA32); levels the data does
    // not hold are left out, logged. A sub-upload writes a rectangle of level 0 that lies inside it.
    void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y,
                                int width, int height) override;
    void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                           int mipCount, uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                              int mipCount, uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // The texture handed to native code: the same object for the id from then on, refreshed from
    // uploads of its shape after the next render encoder ends; null for an id without a texture.
    void* GetNativeTexturePointer(TextureID texture) override;
    // Asynchronous readbacks: a request copies into a staging buffer and commits; its handler
    // delivers the bytes converted on the timeline thread, and the next update takes the result
    // (status 0). A record deleted or requested again in flight waits for its handler first.
    GfxAsyncReadbackData* CreateAsyncReadbackData() override;
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override;
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackDesc& desc) override;
    void UpdateAsyncReadback(GfxAsyncReadbackData* data, bool wait) override;
    // Reads end the pass and wait for the GPU; the targets load their contents in the next pass.
    // The back buffer into RGBA32 pixels, the current target into an image (rows from the bottom,
    // converted), a region of it into a render texture; a region outside either side, a
    // memoryless or framebuffer-only source is refused with an error and nothing is read.
    bool ReadbackImage(int left, int top, int right, int bottom, uint8_t* destination) override;
    bool ReadPixels(void* image, int x, int y, int width, int height, int destinationX, int destinationY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int x, int y, int width, int height) override;
    void PresentFrame() override;
    void FinishRendering() override;
    void Flush() override;

    MetalScratchBuffer& GetMainScratch() { return *m_MainScratch; }
    MetalScratchBuffer& GetSecondaryScratch() { return *m_SecondaryScratch; }
    MetalRetiredScratch& GetRetiredScratch() { return m_RetiredScratch; }
    MetalDepthStencilCache& GetDepthStencilStates() { return m_DepthStencilStates; }
    const MetalComputeBufferMap& GetComputeBuffers() const { return m_ComputeBuffers; }
    int GetPresentCount() const { return m_PresentCount; }

private:
    // The shared upload: dimension 2, 3, 4 (cube), 5 (2D array), 6 (cube array); sliceBytes apart
    // in data for the slices the new texture has.
    void UploadTexture(TextureID id, int dimension, GraphicsFormat format, const uint8_t* data, size_t dataSize, size_t sliceBytes, int width,
                       int height, int depth, int mipCount, bool sRGB);
    // Waits for the command buffer that last wrote (GPU) a compute buffer, committing the current
    // one first when it is that buffer.
    void WaitForWriter(BufferMetal& buffer, metalsw::MTLCommandBuffer* writer);
    void OnMetalFrameStarted() override;
    // The tessellation pre-pass and patch draw of each range (the vertex program has a patch).
    void DrawTessellated(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                         int rangeCount, const metal::PipeKey& key, int instanceShift) override;
    void CopyTextureImpl(const MetalCopyOperands& operands, int sourceSlice, int sourceMip, int sourceX, int sourceY, int destinationSlice,
                         int destinationMip, int destinationX, int destinationY, int sliceCount, int mipCount, int width, int height, int depth);
    // ---- Readback ----
    // The first colour target and the depth target, and the set's actions, load their contents.
    void PrepareTargetsForRead();
    // The surface's pixels (its resolved texture's) in the read's format, rows from the top as
    // Metal keeps them; false (logged) for a surface that cannot be read.
    bool ReadSurfacePixels(const RenderSurfaceMetal& surface, int x, int y, int width, int height, OwnedImage& out);
    bool ReadIntoView(const ImageView& view, const RenderSurfaceMetal& surface, int x, int y, int width, int height);
    metalsw::MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key) override { return m_DepthStencilStates.Get(key); }

    MetalRetiredScratch m_RetiredScratch;
    MetalDepthStencilCache m_DepthStencilStates;
    MetalComputeBufferMap m_ComputeBuffers;
    MetalComputePipelineTable m_ComputePipelines;
    MetalScratchBuffer* m_MainScratch = nullptr;
    MetalScratchBuffer* m_SecondaryScratch = nullptr;
    int m_PresentCount = 0;
};

// The one Metal device while it lives, else null.
GfxDeviceMetal* GetGfxDeviceMetal();

// Creates the Metal device over the shell's Metal device (its capabilities filled first); null
// when the shell has none.
GfxDevice* CreateGfxDeviceMetal();

// The current command buffer of the Metal device (autoreleased), nil between the commit at frame
// end and the next frame's start, or without a device.
metalsw::MTLCommandBuffer* ZelkoCurrentMTLCommandBuffer();
