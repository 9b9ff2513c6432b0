#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// The plain records the graphics device interface passes around: rectangles, render surfaces,
// render-target and render-pass set-ups, texture bindings and the state descriptions. Plain data:
// any thread, owned by whoever made them unless a device call says otherwise.

// A rectangle in pixels: x, y, width, height.
struct GfxDisplayRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

typedef uint32_t TextureID;

// Shader stages: 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain.
enum ShaderType : int
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6
};

// The renderer numbers the device factories know; 4 stands for no graphics API.
enum GfxDeviceRenderer
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLESExtra = 17
};

enum RenderSurfaceFlags : uint32_t
{
    kSurfaceCreateFailed = 0x40,
    kSurfaceCreateDynamicScale = 0x100,
    kSurfaceCreateNoScaling = 0x1000,
    kSurfaceCreateMemoryless = 0x2000,
    kSurfaceCreateFlipped = 0x8000
};

// Load actions: 0 load, 1 don't care, 2 clear. Store actions: 0 store, 1 resolve, 2 store and
// resolve, 3 don't care.
enum GfxLoadAction : uint8_t
{
    kGfxLoadActionLoad = 0,
    kGfxLoadActionDontCare = 1,
    kGfxLoadActionClear = 2
};
enum GfxStoreAction : uint8_t
{
    kGfxStoreActionStore = 0,
    kGfxStoreActionResolve = 1,
    kGfxStoreActionStoreAndResolve = 2,
    kGfxStoreActionDontCare = 3
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearDepthStencil = 6
};

// The common head of every render-surface record; a device's own fields follow it in a record
// of GetRenderSurfaceRecordSize bytes.
struct RenderSurfaceBase
{
    TextureID textureID;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t samples;
    uint32_t flags;
    int32_t format;
    // The texture dimension: 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array.
    uint32_t dimension;
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t isColor;
    uint8_t isBackBuffer;
    // Set on records the threaded device's client allocates (ClientRenderSurface).
    uint8_t isClientSurface;
    RenderSurfaceBase* resolveSurface;
};

// A client-side surface record (a proxy, 64 bytes): the common part every device shares, kept
// current by the client, then the device-side surface it stands for (null until the device has
// made it), a value copied with the descriptor and the usage mark (kSurfaceUsage*).
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* realSurface;
    int32_t extraValue;
    int32_t usageMark;
};
static_assert(sizeof(RenderSurfaceBase) == 48, "the common part of a surface record is 48 bytes");
static_assert(sizeof(ClientRenderSurface) == 64, "a client surface record is 64 bytes");

// What a client surface was last used for while the frame statistics were being gathered.
enum ClientSurfaceUsage : int32_t
{
    kSurfaceUsageNone = 0,
    kSurfaceUsageCleared = 1,
    kSurfaceUsageDrawn = 2,
    kSurfaceUsageLeft = 3
};

constexpr int kMaxSupportedRenderTargets = 8;

enum RenderTargetSetupFlags : uint32_t
{
    kRenderTargetFromRenderPass = 0x20,
    kRenderTargetReadOnlyDepth = 0x40
};

struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags;
    uint8_t colorLoadAction[kMaxSupportedRenderTargets];
    uint8_t colorStoreAction[kMaxSupportedRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};

struct RenderPassAttachment
{
    RenderSurfaceBase* surface;
    int32_t loadAction;
    int32_t storeAction;
    // For a depth attachment: [0] is the clear depth and the bits of [1] the clear stencil value.
    float clearColor[4];
    // Cube face in bits 28-31, mip level in bits 20-27, depth slice in bits 0-19 (all signed).
    uint32_t subresource;
};

struct RenderSubPass
{
    const int32_t* inputs;
    int32_t inputCount;
    const int32_t* colorAttachments;
    int32_t colorCount;
    // Non-zero: depth is read-only in this subpass.
    int32_t flags;
};

struct RenderPassSetup
{
    const RenderPassAttachment* attachments;
    int32_t attachmentCount;
    const RenderSubPass* subpasses;
    int32_t subpassCount;
    int32_t depthAttachment;
};

// One texture a program samples: texture parameter index, sampler index, multisampled (0 or 1)
// and the texture id; 16 bytes, as it stands in a value stream.
struct TextureBinding
{
    int32_t textureIndex;
    int32_t samplerIndex;
    uint32_t multisampled;
    TextureID textureID;
};
static_assert(sizeof(TextureBinding) == 16, "texture bindings are 16 bytes in value streams");

// A native plug-in's parameter record for a texture event (32 bytes): a value of the plug-in's,
// the render surface the event works on (or null) and two more words of the plug-in's.
struct GfxPluginTextureEvent
{
    uint64_t value = 0;
    RenderSurfaceBase* surface = nullptr;
    uint64_t words[2] = {};
};
static_assert(sizeof(GfxPluginTextureEvent) == 32, "a plug-in texture event record is 32 bytes");

// The render-state descriptors the device turns into its state objects. Descriptors compare
// whole, byte for byte, so every padding byte is written as zero by the constructors and stays so.
// Factors 0-10, operations 0-35 (0 add, 3 min, 4 max, 5-20 logical, 21-35 advanced), comparisons
// 0-8 (8 always), stencil operations 0-7 (0 keep), cull modes 0 none, 1 front, 2 back.
struct GfxBlendTargetState
{
    // red 8, green 4, blue 2, alpha 1
    uint8_t writeMask = 0xF;
    uint8_t srcBlend = 1;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t zero = 0;
    // Anything but one, zero and add for both colour and alpha blends.
    bool BlendsColors() const { return srcBlend != 1 || dstBlend != 0 || srcBlendAlpha != 1 || dstBlendAlpha != 0 || blendOp != 0 || blendOpAlpha != 0; }
};
struct GfxBlendState
{
    static constexpr int kTargetCount = 8;
    GfxBlendTargetState targets[kTargetCount];
    // Targets 1-7 blend by their own entries only with this set; otherwise entry 0 serves all.
    uint8_t separateMRTBlend = 0;
    uint8_t alphaToMask = 0;
    uint8_t zero[2] = {0, 0};
    bool operator==(const GfxBlendState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(GfxBlendState) == 68, "blend descriptors are 68 bytes");
struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 2;
    bool operator==(const GfxDepthState& o) const { return depthWrite == o.depthWrite && depthFunc == o.depthFunc; }
};
static_assert(sizeof(GfxDepthState) == 2, "depth descriptors are 2 bytes");
struct GfxStencilFaceState
{
    uint8_t stencilFunc = 8;
    uint8_t stencilPass = 0;
    uint8_t stencilFail = 0;
    uint8_t stencilZFail = 0;
};
struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t zero = 0;
    GfxStencilFaceState front;
    GfxStencilFaceState back;
    bool operator==(const GfxStencilState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(GfxStencilState) == 12, "stencil descriptors are 12 bytes");
struct GfxRasterState
{
    int32_t cullMode = 2;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
    uint8_t depthClip = 1;
    uint8_t zero[3] = {0, 0, 0};
    bool operator==(const GfxRasterState& o) const { return memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(GfxRasterState) == 16, "raster descriptors are 16 bytes");

// The de-duplicated state objects a device hands out; valid for the device's life.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// What a caller puts in place of a pass's own render state for one bind: each object whose mask
// bit is set (bit 0 blend, bit 1 raster, bit 2 depth, bit 3 stencil with its reference) replaces
// the pass's.
struct RenderStateOverride
{
    enum Mask
    {
        kBlend = 1,
        kRaster = 2,
        kDepth = 4,
        kStencil = 8
    };
    const DeviceBlendState* blendState = nullptr;
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    int32_t stencilRef = 0;
    int32_t mask = 0;
};

struct GfxBufferDesc
{
    // Byte count; a device whose calls take narrower sizes refuses what does not fit them.
    uint64_t size = 0;
    // bit 0 vertex, bit 1 index, bits 2-6 compute kinds (0x10 and 0x20 need a counter)
    uint32_t target = 0;
    // the update mode: 0 static, 1 dynamic, 2 stream, 3 written by the GPU
    uint32_t usage = 0;
    uint32_t flags = 0;
    uint32_t stride = 0;
    // the buffer's unique ID from the real device (AllocateUniqueID), 0 for none; whoever
    // deletes the buffer for good returns it (ReleaseUniqueID)
    uint32_t id = 0;

    // Field by field: the struct has tail padding, which a byte compare would read.
    bool operator==(const GfxBufferDesc&) const = default;
};

// A device buffer. The devices derive from it; every live buffer is on its device's list.
struct GfxBuffer
{
    GfxBufferDesc desc;
    GfxBuffer* prevLive = nullptr;
    GfxBuffer* nextLive = nullptr;
};

struct GfxBufferRange
{
    uint32_t offset;
    uint32_t size;
};

// A graphics format 0-146 (Runtime/Graphics/GraphicsFormat.h): what texture uploads are given.
using GraphicsFormat = int32_t;

struct GfxTextureParams
{
    int32_t dimension = 2;
    int32_t filterMode = 1;
    int32_t wrapU = 0;
    int32_t wrapV = 0;
    int32_t wrapW = 0;
    int32_t anisoLevel = 1;
    float mipBias = 0.0f;
    uint8_t hasMips = 0;
    // The texture's sRGB flag while the project renders in linear space, else 0.
    int32_t colorSpace = 0;
    // 0 depth compare on, 1 compare off, 2 the compare state left as it is.
    int32_t shadowSamplingMode = 2;
};

// The programs of one draw, by stage, and their parameter sets.
class GpuProgram;
class GpuProgramParameters;
struct GfxShaderSet
{
    GpuProgram* programs[kShaderTypeCount] = {};
    const GpuProgramParameters* params[kShaderTypeCount] = {};
    // The byte count of each slot's parameter stream handed with the set (0 for none).
    uint32_t streamSizes[kShaderTypeCount] = {};
};

struct DrawBuffersRange
{
    int32_t topology = 0;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
    // The first instance's number as the draw's instance IDs start from it.
    uint32_t baseInstance = 0;
};

struct VertexStreamSource
{
    GfxBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// Frame counters of a device.
struct GfxDeviceStats
{
    int32_t batches = 0;
    int32_t drawCalls = 0;
    // What the draws drew: primitives (twice: the frame's and the second counter's) and vertices.
    int64_t primitives = 0;
    int64_t primitives2 = 0;
    int64_t vertices = 0;
    int32_t dynamicBatches = 0;
    int32_t dynamicBatchedDrawCalls = 0;
    int32_t dynamicBatchedPrimitives = 0;
    int32_t dynamicBatchedVertices = 0;
    uint64_t dynamicBatchingTicks = 0;
    // Meshes skinned on the GPU and their vertices.
    int32_t skinnedMeshes = 0;
    int64_t skinnedVertices = 0;
    // The caster draws the shadow maps sorted, one per caster part.
    int32_t shadowCasters = 0;
    // Buffer uploads by kind and their bytes: an upload into a buffer with the vertex target bit
    // counts as a vertex-buffer upload, one with the index bit as an index-buffer upload (a
    // buffer with both counts in both, one with neither in none).
    int32_t vertexBufferUploads = 0;
    int64_t vertexBufferUploadBytes = 0;
    int32_t indexBufferUploads = 0;
    int64_t indexBufferUploadBytes = 0;
    float gpuSeconds = 0.0f;
    double gpuStartTime = 0.0;
    uint8_t gpuTimeRunning = 0;
};

// The head of the objects the device releases for other threads: a virtual table, the memory
// label and the reference count; the last release destroys the object with its label.
struct GfxThreadSharedObject
{
    virtual ~GfxThreadSharedObject() = default;
    int32_t memLabel = 0;
    int32_t refCount = 1;
};

class VertexDeclaration;
class DynamicVBO;
struct GPUSkinPoseBuffer;
struct GfxGPUFence;
struct JobFence;
struct ComputeProgram;
class ShaderPropertySheet;
class GpuProgramCreateRecord;

// The status a readback request has before it started and after any failure (the largest i32).
constexpr int32_t kAsyncReadbackError = 0x7FFFFFFF;

// A device's record of one asynchronous readback: status kAsyncReadbackError (not started or
// failed), 1 in flight, 0 done. Made and deleted by its device (CreateAsyncReadbackData,
// DeleteAsyncReadbackData); a device that completes requests derives its own record from it. The
// device may write the status (and the destination) on its own thread; the owner reads it on the
// main thread after UpdateAsyncReadback.
struct GfxAsyncReadbackData
{
    virtual ~GfxAsyncReadbackData() = default;
    int32_t status = kAsyncReadbackError;
};

// What one readback asks of the device: a buffer (kind 0, format 0, x the byte offset, width the
// byte count, the rest 1 and mip 0) or a region of one mip of a texture (kind its dimension minus
// 1, the texels in graphicsFormat), written to destination.
struct AsyncReadbackDesc
{
    uint64_t source = 0;
    void* destination = nullptr;
    int32_t graphicsFormat = 0;
    int32_t kind = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t width = 0, height = 0, depth = 0;
    int32_t mipLevel = 0;
};
