#pragma once
// The Metal-shaped software layer: the device, queue, command buffers, encoders, resources and
// display layer the Metal device calls, with the platform's class, method and enumeration names
// in C++ form, kept in CPU memory. There is no rasterizer and no shader compiler: draws are
// recorded with the state bound at the time for tests to read, while load and store actions,
// resolves, blit copies and mipmaps are carried out on the bytes. Operations are listed in the
// order a program uses them: enumerations, objects and pools, the device and its probes,
// resources and states, descriptors, command buffers and encoders, the display layer, and the
// test controls of the timeline.
//
// Ownership: every object carries an atomic reference count. Methods named new... hand out a
// reference the caller owns (count 1); other getters hand out objects the callee keeps, or
// autoreleased ones where the platform does. A setter that stores an object retains it and
// releases the one it replaces.
//
// Threads: objects may be retained and released on any thread. A command buffer is encoded on
// one thread at a time; committed command buffers run in enqueue order on the layer's one
// timeline thread, which then sets their status and runs their completion handlers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace metalsw
{
typedef uint64_t NSUInteger;
typedef int64_t NSInteger;

// ---- Enumerations (the platform's values) ----

enum MTLPixelFormat : NSUInteger
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR8Snorm = 12,
    MTLPixelFormatR8Uint = 13,
    MTLPixelFormatR8Sint = 14,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Snorm = 22,
    MTLPixelFormatR16Uint = 23,
    MTLPixelFormatR16Sint = 24,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatRG8Unorm = 30,
    MTLPixelFormatRG8Unorm_sRGB = 31,
    MTLPixelFormatRG8Snorm = 32,
    MTLPixelFormatRG8Uint = 33,
    MTLPixelFormatRG8Sint = 34,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatBGR5A1Unorm = 43,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Sint = 54,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Unorm = 60,
    MTLPixelFormatRG16Snorm = 62,
    MTLPixelFormatRG16Uint = 63,
    MTLPixelFormatRG16Sint = 64,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatRGBA8Snorm = 72,
    MTLPixelFormatRGBA8Uint = 73,
    MTLPixelFormatRGBA8Sint = 74,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRGB10A2Uint = 91,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRGB9E5Float = 93,
    MTLPixelFormatBGR10A2Unorm = 94,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Sint = 104,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Unorm = 110,
    MTLPixelFormatRGBA16Snorm = 112,
    MTLPixelFormatRGBA16Uint = 113,
    MTLPixelFormatRGBA16Sint = 114,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Sint = 124,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    MTLPixelFormatASTC_4x4_sRGB = 186,
    MTLPixelFormatASTC_5x4_sRGB = 187,
    MTLPixelFormatASTC_5x5_sRGB = 188,
    MTLPixelFormatASTC_6x5_sRGB = 189,
    MTLPixelFormatASTC_6x6_sRGB = 190,
    MTLPixelFormatASTC_8x5_sRGB = 192,
    MTLPixelFormatASTC_8x6_sRGB = 193,
    MTLPixelFormatASTC_8x8_sRGB = 194,
    MTLPixelFormatASTC_10x5_sRGB = 195,
    MTLPixelFormatASTC_10x6_sRGB = 196,
    MTLPixelFormatASTC_10x8_sRGB = 197,
    MTLPixelFormatASTC_10x10_sRGB = 198,
    MTLPixelFormatASTC_12x10_sRGB = 199,
    MTLPixelFormatASTC_12x12_sRGB = 200,
    MTLPixelFormatASTC_4x4_LDR = 204,
    MTLPixelFormatASTC_5x4_LDR = 205,
    MTLPixelFormatASTC_5x5_LDR = 206,
    MTLPixelFormatASTC_6x5_LDR = 207,
    MTLPixelFormatASTC_6x6_LDR = 208,
    MTLPixelFormatASTC_8x5_LDR = 210,
    MTLPixelFormatASTC_8x6_LDR = 211,
    MTLPixelFormatASTC_8x8_LDR = 212,
    MTLPixelFormatASTC_10x5_LDR = 213,
    MTLPixelFormatASTC_10x6_LDR = 214,
    MTLPixelFormatASTC_10x8_LDR = 215,
    MTLPixelFormatASTC_10x10_LDR = 216,
    MTLPixelFormatASTC_12x10_LDR = 217,
    MTLPixelFormatASTC_12x12_LDR = 218,
    MTLPixelFormatGBGR422 = 240,
    MTLPixelFormatBGRG422 = 241,
    MTLPixelFormatDepth16Unorm = 250,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
    MTLPixelFormatDepth24Unorm_Stencil8 = 255,
    MTLPixelFormatDepth32Float_Stencil8 = 260,
    MTLPixelFormatX32_Stencil8 = 261,
    MTLPixelFormatX24_Stencil8 = 262,
    MTLPixelFormatBGRA10_XR = 552,
    MTLPixelFormatBGRA10_XR_sRGB = 553,
    MTLPixelFormatBGR10_XR = 554,
    MTLPixelFormatBGR10_XR_sRGB = 555,
};

enum MTLVertexFormat : NSUInteger
{
    MTLVertexFormatInvalid = 0,
    MTLVertexFormatUChar2 = 1,
    MTLVertexFormatUChar3 = 2,
    MTLVertexFormatUChar4 = 3,
    MTLVertexFormatChar2 = 4,
    MTLVertexFormatChar3 = 5,
    MTLVertexFormatChar4 = 6,
    MTLVertexFormatUChar2Normalized = 7,
    MTLVertexFormatUChar3Normalized = 8,
    MTLVertexFormatUChar4Normalized = 9,
    MTLVertexFormatChar2Normalized = 10,
    MTLVertexFormatChar3Normalized = 11,
    MTLVertexFormatChar4Normalized = 12,
    MTLVertexFormatUShort2 = 13,
    MTLVertexFormatUShort3 = 14,
    MTLVertexFormatUShort4 = 15,
    MTLVertexFormatShort2 = 16,
    MTLVertexFormatShort3 = 17,
    MTLVertexFormatShort4 = 18,
    MTLVertexFormatUShort2Normalized = 19,
    MTLVertexFormatUShort3Normalized = 20,
    MTLVertexFormatUShort4Normalized = 21,
    MTLVertexFormatShort2Normalized = 22,
    MTLVertexFormatShort3Normalized = 23,
    MTLVertexFormatShort4Normalized = 24,
    MTLVertexFormatHalf2 = 25,
    MTLVertexFormatHalf3 = 26,
    MTLVertexFormatHalf4 = 27,
    MTLVertexFormatFloat = 28,
    MTLVertexFormatFloat2 = 29,
    MTLVertexFormatFloat3 = 30,
    MTLVertexFormatFloat4 = 31,
    MTLVertexFormatInt = 32,
    MTLVertexFormatInt2 = 33,
    MTLVertexFormatInt3 = 34,
    MTLVertexFormatInt4 = 35,
    MTLVertexFormatUInt = 36,
    MTLVertexFormatUInt2 = 37,
    MTLVertexFormatUInt3 = 38,
    MTLVertexFormatUInt4 = 39,
    MTLVertexFormatUChar = 45,
    MTLVertexFormatChar = 46,
    MTLVertexFormatUShort = 49,
    MTLVertexFormatShort = 50,
    MTLVertexFormatHalf = 53,
};

enum MTLDataType : NSUInteger
{
    MTLDataTypeNone = 0,
    MTLDataTypeStruct = 1,
    MTLDataTypeArray = 2,
    MTLDataTypeFloat = 3,
    MTLDataTypeFloat2 = 4,
    MTLDataTypeFloat3 = 5,
    MTLDataTypeFloat4 = 6,
    MTLDataTypeFloat2x2 = 7,
    MTLDataTypeFloat2x3 = 8,
    MTLDataTypeFloat2x4 = 9,
    MTLDataTypeFloat3x2 = 10,
    MTLDataTypeFloat3x3 = 11,
    MTLDataTypeFloat3x4 = 12,
    MTLDataTypeFloat4x2 = 13,
    MTLDataTypeFloat4x3 = 14,
    MTLDataTypeFloat4x4 = 15,
    MTLDataTypeHalf = 16,
    MTLDataTypeHalf2 = 17,
    MTLDataTypeHalf3 = 18,
    MTLDataTypeHalf4 = 19,
    MTLDataTypeHalf2x2 = 20,
    MTLDataTypeHalf4x4 = 28,
    MTLDataTypeInt = 29,
    MTLDataTypeInt4 = 32,
    MTLDataTypeUInt = 33,
    MTLDataTypeUInt4 = 36,
    MTLDataTypeShort = 37,
    MTLDataTypeShort4 = 40,
    MTLDataTypeUShort = 41,
    MTLDataTypeUShort2 = 42,
    MTLDataTypeUShort4 = 44,
    MTLDataTypeChar = 45,
    MTLDataTypeChar4 = 48,
    MTLDataTypeUChar = 49,
    MTLDataTypeUChar2 = 50,
    MTLDataTypeUChar4 = 52,
    MTLDataTypeBool = 53,
    MTLDataTypeBool4 = 56,
};

enum MTLFeatureSet : NSUInteger
{
    MTLFeatureSet_iOS_GPUFamily1_v1 = 0,
    MTLFeatureSet_iOS_GPUFamily2_v1 = 1,
    MTLFeatureSet_iOS_GPUFamily1_v2 = 2,
    MTLFeatureSet_iOS_GPUFamily2_v2 = 3,
    MTLFeatureSet_iOS_GPUFamily3_v1 = 4,
    MTLFeatureSet_iOS_GPUFamily1_v3 = 5,
    MTLFeatureSet_iOS_GPUFamily2_v3 = 6,
    MTLFeatureSet_iOS_GPUFamily3_v2 = 7,
};

enum MTLCompareFunction : NSUInteger
{
    MTLCompareFunctionNever = 0,
    MTLCompareFunctionLess = 1,
    MTLCompareFunctionEqual = 2,
    MTLCompareFunctionLessEqual = 3,
    MTLCompareFunctionGreater = 4,
    MTLCompareFunctionNotEqual = 5,
    MTLCompareFunctionGreaterEqual = 6,
    MTLCompareFunctionAlways = 7,
};

enum MTLStencilOperation : NSUInteger
{
    MTLStencilOperationKeep = 0,
    MTLStencilOperationZero = 1,
    MTLStencilOperationReplace = 2,
    MTLStencilOperationIncrementClamp = 3,
    MTLStencilOperationDecrementClamp = 4,
    MTLStencilOperationInvert = 5,
    MTLStencilOperationIncrementWrap = 6,
    MTLStencilOperationDecrementWrap = 7,
};

enum MTLLoadAction : NSUInteger
{
    MTLLoadActionDontCare = 0,
    MTLLoadActionLoad = 1,
    MTLLoadActionClear = 2,
};

enum MTLStoreAction : NSUInteger
{
    MTLStoreActionDontCare = 0,
    MTLStoreActionStore = 1,
    MTLStoreActionMultisampleResolve = 2,
    MTLStoreActionStoreAndMultisampleResolve = 3,
    MTLStoreActionUnknown = 4,
};

enum MTLCommandBufferStatus : NSUInteger
{
    MTLCommandBufferStatusNotEnqueued = 0,
    MTLCommandBufferStatusEnqueued = 1,
    MTLCommandBufferStatusCommitted = 2,
    MTLCommandBufferStatusScheduled = 3,
    MTLCommandBufferStatusCompleted = 4,
    MTLCommandBufferStatusError = 5,
};

enum MTLTextureType : NSUInteger
{
    MTLTextureType1D = 0,
    MTLTextureType1DArray = 1,
    MTLTextureType2D = 2,
    MTLTextureType2DArray = 3,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureTypeCubeArray = 6,
    MTLTextureType3D = 7,
};

enum MTLTextureUsage : NSUInteger
{
    MTLTextureUsageUnknown = 0,
    MTLTextureUsageShaderRead = 1,
    MTLTextureUsageShaderWrite = 2,
    MTLTextureUsageRenderTarget = 4,
    MTLTextureUsagePixelFormatView = 0x10,
};

enum MTLStorageMode : NSUInteger
{
    MTLStorageModeShared = 0,
    MTLStorageModeManaged = 1,
    MTLStorageModePrivate = 2,
    MTLStorageModeMemoryless = 3,
};

// Resource options: the storage mode sits in bits 4-7.
enum MTLResourceOptions : NSUInteger
{
    MTLResourceStorageModeShared = 0,
    MTLResourceStorageModePrivate = 2u << 4,
    MTLResourceStorageModeMemoryless = 3u << 4,
};

enum MTLPrimitiveType : NSUInteger
{
    MTLPrimitiveTypePoint = 0,
    MTLPrimitiveTypeLine = 1,
    MTLPrimitiveTypeLineStrip = 2,
    MTLPrimitiveTypeTriangle = 3,
    MTLPrimitiveTypeTriangleStrip = 4,
};

enum MTLIndexType : NSUInteger
{
    MTLIndexTypeUInt16 = 0,
    MTLIndexTypeUInt32 = 1,
};

enum MTLCullMode : NSUInteger
{
    MTLCullModeNone = 0,
    MTLCullModeFront = 1,
    MTLCullModeBack = 2,
};

enum MTLWinding : NSUInteger
{
    MTLWindingClockwise = 0,
    MTLWindingCounterClockwise = 1,
};

enum MTLTriangleFillMode : NSUInteger
{
    MTLTriangleFillModeFill = 0,
    MTLTriangleFillModeLines = 1,
};

enum MTLDepthClipMode : NSUInteger
{
    MTLDepthClipModeClip = 0,
    MTLDepthClipModeClamp = 1,
};

enum MTLSamplerMinMagFilter : NSUInteger
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

enum MTLSamplerMipFilter : NSUInteger
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};

enum MTLSamplerAddressMode : NSUInteger
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeMirrorClampToEdge = 1,
    MTLSamplerAddressModeRepeat = 2,
    MTLSamplerAddressModeMirrorRepeat = 3,
    MTLSamplerAddressModeClampToZero = 4,
};

// ---- Plain values ----

struct MTLOrigin
{
    NSUInteger x = 0, y = 0, z = 0;
};

struct MTLSize
{
    NSUInteger width = 0, height = 0, depth = 0;
};

struct MTLRegion
{
    MTLOrigin origin;
    MTLSize size;
};

inline MTLRegion MTLRegionMake2D(NSUInteger x, NSUInteger y, NSUInteger width, NSUInteger height)
{
    return MTLRegion{{x, y, 0}, {width, height, 1}};
}

struct NSRange
{
    NSUInteger location = 0, length = 0;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length)
{
    return NSRange{location, length};
}

struct MTLClearColor
{
    double red = 0, green = 0, blue = 0, alpha = 1;
};

inline MTLClearColor MTLClearColorMake(double red, double green, double blue, double alpha)
{
    return MTLClearColor{red, green, blue, alpha};
}

struct MTLViewport
{
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};

struct MTLScissorRect
{
    NSUInteger x = 0, y = 0, width = 0, height = 0;
};

// ---- Objects and autorelease pools ----

// The root of every layer object: an atomic reference count (1 at creation) and a label. The last
// release destroys the object. autorelease hands one reference to the calling thread's innermost
// pool, which releases it when the pool drains; a thread without a pool has a pool of its own that
// drains when the thread ends.
class NSObject
{
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    NSObject* retain();
    void release();
    NSObject* autorelease();
    int32_t retainCount() const { return m_RetainCount.load(std::memory_order_acquire); }
    const std::string& label() const { return m_Label; }
    void setLabel(const std::string& label) { m_Label = label; }

protected:
    virtual ~NSObject();

private:
    std::atomic<int32_t> m_RetainCount{1};
    std::string m_Label;
};

// Typed, null-safe forms of the three counting calls.
template<class T>
T* Retain(T* object)
{
    if (object != nullptr)
        object->retain();
    return object;
}
template<class T>
void Release(T* object)
{
    if (object != nullptr)
        object->release();
}
template<class T>
T* Autorelease(T* object)
{
    if (object != nullptr)
        object->autorelease();
    return object;
}
// Stores value in slot, retaining it and releasing what the slot held.
template<class T>
void Assign(T*& slot, T* value)
{
    Retain(value);
    Release(slot);
    slot = value;
}

// A pool for the calling thread while it lives; pools nest and drain in reverse order. A pool's
// objects live in the pool object itself, so a thread keeps no memory for pools it has left.
class NSAutoreleasePool
{
public:
    NSAutoreleasePool();
    ~NSAutoreleasePool();
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;
    // Objects waiting in the calling thread's pools.
    static size_t PendingCount();
    void Add(NSObject* object) { m_Objects.push_back(object); }

private:
    friend struct AutoreleaseThreadState;
    void Drain();
    std::vector<NSObject*> m_Objects;
    NSAutoreleasePool* m_Previous;
};

// Runs work inside a fresh pool of the calling thread.
void CallInAutoreleasePool(const std::function<void()>& work);

// An error with its two texts.
class NSError : public NSObject
{
public:
    NSError(std::string description, std::string failureReason)
        : m_Description(std::move(description)), m_FailureReason(std::move(failureReason))
    {
    }
    const std::string& localizedDescription() const { return m_Description; }
    const std::string& localizedFailureReason() const { return m_FailureReason; }

private:
    std::string m_Description;
    std::string m_FailureReason;
};

// A descriptor class found by name: alloc makes a new descriptor of it (count 1).
class MTLClass
{
public:
    MTLClass(const char* name, NSObject* (*make)()) : m_Name(name), m_Make(make) {}
    const char* name() const { return m_Name; }
    NSObject* alloc() const { return m_Make(); }

private:
    const char* m_Name;
    NSObject* (*m_Make)();
};

// The layer's bundle: classNamed answers the descriptor classes by their platform names and null
// for every other name.
class NSBundle
{
public:
    static NSBundle* metalBundle();
    const MTLClass* classNamed(const char* name) const;
};

// ---- Forward declarations ----

class MTLDevice;
class MTLBuffer;
class MTLTexture;
class MTLCommandQueue;
class MTLCommandBuffer;
class CAMetalDrawable;

// ---- Resources and states ----

// CPU memory of a fixed length, zero-filled at creation.
class MTLBuffer : public NSObject
{
public:
    explicit MTLBuffer(NSUInteger length, NSUInteger options);
    void* contents() { return m_Bytes.data(); }
    NSUInteger length() const { return m_Bytes.size(); }
    NSUInteger resourceOptions() const { return m_Options; }

private:
    std::vector<uint8_t> m_Bytes;
    NSUInteger m_Options;
};

class MTLTextureDescriptor : public NSObject
{
public:
    static MTLTextureDescriptor* texture2DDescriptorWithPixelFormat(MTLPixelFormat format, NSUInteger width, NSUInteger height,
                                                                    bool mipmapped);
    // A new descriptor (count 1) of the same settings.
    MTLTextureDescriptor* copy() const;
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    NSUInteger width = 1;
    NSUInteger height = 1;
    NSUInteger depth = 1;
    NSUInteger mipmapLevelCount = 1;
    NSUInteger sampleCount = 1;
    NSUInteger arrayLength = 1;
    NSUInteger usage = MTLTextureUsageShaderRead;
    MTLStorageMode storageMode = MTLStorageModeShared;
};

// What the layer knows of a pixel format: bytes of one block and its size in pixels (1 x 1 for
// uncompressed formats); 0 bytes for formats it does not store.
struct MTLPixelFormatLayout
{
    uint32_t bytesPerBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    // The smallest number of blocks a row and a column of a level takes (PVRTC keeps two).
    uint32_t minimumBlocks = 1;
};
MTLPixelFormatLayout PixelFormatLayout(MTLPixelFormat format);

// An image of levels and slices in the format's byte layout (compressed formats by blocks), one
// image per sample; a memoryless texture stores nothing. Slices: array length, times 6 for
// cubes. Rows are tightly packed. A view stores nothing either: it reads and writes the storage of
// the texture it was made from (retained), from its first level and slice on, in its own format.
class MTLTexture : public NSObject
{
public:
    explicit MTLTexture(const MTLTextureDescriptor& descriptor);
    ~MTLTexture() override;
    MTLTextureType textureType() const { return m_Desc.textureType; }
    MTLPixelFormat pixelFormat() const { return m_Desc.pixelFormat; }
    NSUInteger width() const { return m_Desc.width; }
    NSUInteger height() const { return m_Desc.height; }
    NSUInteger depth() const { return m_Desc.depth; }
    NSUInteger mipmapLevelCount() const { return m_Desc.mipmapLevelCount; }
    NSUInteger sampleCount() const { return m_Desc.sampleCount; }
    NSUInteger arrayLength() const { return m_Desc.arrayLength; }
    NSUInteger usage() const { return m_Desc.usage; }
    MTLStorageMode storageMode() const { return m_Desc.storageMode; }
    bool framebufferOnly() const { return m_FramebufferOnly; }
    void setFramebufferOnly(bool value) { m_FramebufferOnly = value; }
    NSUInteger sliceCount() const;

    void replaceRegion(const MTLRegion& region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow);
    void replaceRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow,
                       NSUInteger bytesPerImage);
    void getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& region, NSUInteger level) const;
    void getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& region, NSUInteger level,
                  NSUInteger slice) const;

    // ---- The stored bytes (for the layer's own work and for tests) ----
    // The level's size in pixels, and the bytes of one row and one depth plane of it.
    MTLSize levelSize(NSUInteger level) const;
    size_t levelRowBytes(NSUInteger level) const;
    size_t levelPlaneBytes(NSUInteger level) const;
    // The image of one slice, level and sample; null when out of range or memoryless.
    uint8_t* imageBytes(NSUInteger slice, NSUInteger level, NSUInteger sample = 0);
    const uint8_t* imageBytes(NSUInteger slice, NSUInteger level, NSUInteger sample = 0) const;

    // ---- Views ----
    // A new view (count 1) of every level and slice in the format, of this texture's type; null
    // when the format's block layout differs from this texture's, or when the format differs and
    // the texture's usage lacks MTLTextureUsagePixelFormatView.
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format);
    // The same, of the levels and slices (cube faces count as slices) in the given type: 2D, 2D
    // array, cube (6 slices) and cube array (a multiple of 6) views of the 2D kinds, 3D of 3D,
    // multisample of multisample, 1D kinds of 1D kinds. Null for a range outside the texture, a
    // type or slice count that does not fit, or on a device whose protocol lacks the method.
    MTLTexture* newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices);
    // The texture a view was made from (null for a texture with storage of its own) and where the
    // view starts in it.
    MTLTexture* parentTexture() const { return m_Parent; }
    NSUInteger parentRelativeLevel() const { return m_ParentLevel; }
    NSUInteger parentRelativeSlice() const { return m_ParentSlice; }

private:
    MTLTexture(const MTLTextureDescriptor& descriptor, MTLTexture* parent, NSUInteger level, NSUInteger slice);
    bool CopyRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, uint8_t* external, NSUInteger bytesPerRow,
                    NSUInteger bytesPerImage, bool write) const;
    MTLTextureDescriptor m_Desc;
    bool m_FramebufferOnly = false;
    // (slice * levels + level) * samples + sample
    mutable std::vector<std::vector<uint8_t>> m_Images;
    MTLTexture* m_Parent = nullptr;  // retained; views only
    NSUInteger m_ParentLevel = 0;
    NSUInteger m_ParentSlice = 0;
};

class MTLSamplerDescriptor : public NSObject
{
public:
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    NSUInteger maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    float lodMinClamp = 0.0f;
    float lodMaxClamp = 3.402823466e+38f;
    MTLCompareFunction compareFunction = MTLCompareFunctionNever;
};

// Immutable: the descriptor's settings as they were at creation.
class MTLSamplerState : public NSObject
{
public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor);
    MTLSamplerMinMagFilter minFilter, magFilter;
    MTLSamplerMipFilter mipFilter;
    NSUInteger maxAnisotropy;
    MTLSamplerAddressMode sAddressMode, tAddressMode, rAddressMode;
    float lodMinClamp, lodMaxClamp;
    MTLCompareFunction compareFunction;
};

class MTLStencilDescriptor : public NSObject
{
public:
    MTLCompareFunction stencilCompareFunction = MTLCompareFunctionAlways;
    MTLStencilOperation stencilFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthFailureOperation = MTLStencilOperationKeep;
    MTLStencilOperation depthStencilPassOperation = MTLStencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
};

// The two face records hold retained descriptors or null (no stencil test on that face).
class MTLDepthStencilDescriptor : public NSObject
{
public:
    ~MTLDepthStencilDescriptor() override;
    MTLCompareFunction depthCompareFunction = MTLCompareFunctionAlways;
    bool depthWriteEnabled = false;
    MTLStencilDescriptor* frontFaceStencil() const { return m_Front; }
    MTLStencilDescriptor* backFaceStencil() const { return m_Back; }
    void setFrontFaceStencil(MTLStencilDescriptor* descriptor) { Assign(m_Front, descriptor); }
    void setBackFaceStencil(MTLStencilDescriptor* descriptor) { Assign(m_Back, descriptor); }

private:
    MTLStencilDescriptor* m_Front = nullptr;
    MTLStencilDescriptor* m_Back = nullptr;
};

// A plain copy of one stencil face as a state holds it.
struct MTLStencilFace
{
    bool enabled = false;
    MTLCompareFunction compare = MTLCompareFunctionAlways;
    MTLStencilOperation fail = MTLStencilOperationKeep;
    MTLStencilOperation depthFail = MTLStencilOperationKeep;
    MTLStencilOperation pass = MTLStencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
};

// Immutable: the descriptor's settings as they were at creation.
class MTLDepthStencilState : public NSObject
{
public:
    explicit MTLDepthStencilState(const MTLDepthStencilDescriptor& descriptor);
    MTLCompareFunction depthCompareFunction;
    bool depthWriteEnabled;
    MTLStencilFace front;
    MTLStencilFace back;
};

// ---- Libraries and functions ----

enum MTLFunctionType : NSUInteger
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};

enum MTLPatchType : NSUInteger
{
    MTLPatchTypeNone = 0,
    MTLPatchTypeTriangle = 1,
    MTLPatchTypeQuad = 2,
};

class MTLCompileOptions : public NSObject
{
public:
    bool fastMathEnabled = true;
};

// One member of a function's stage-in struct: its name, its [[attribute(n)]] index and its type
// (MTLDataTypeNone for a type the scan does not know).
struct MTLVertexAttribute
{
    std::string name;
    NSUInteger attributeIndex = 0;
    MTLDataType attributeType = MTLDataTypeNone;
    // Of a patch function's stage-in: per control point (every member the scan finds) or per patch.
    bool isPatchControlPointData = false;
    bool isPatchData = false;
};
typedef MTLVertexAttribute MTLAttribute;

// A function of a library as the scan found it. Immutable.
class MTLFunction : public NSObject
{
public:
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }
    MTLPatchType patchType() const { return m_PatchType; }
    // The control points of a [[patch]] function; 0 when it names none, or without a patch.
    NSInteger patchControlPointCount() const { return m_ControlPoints; }
    // A vertex function's stage-in members (empty for the others), and the stage-in members of
    // any function.
    const std::vector<MTLVertexAttribute>& vertexAttributes() const { return m_VertexAttributes; }
    const std::vector<MTLAttribute>& stageInputAttributes() const { return m_StageInputs; }

private:
    friend class MTLLibrary;
    std::string m_Name;
    MTLFunctionType m_Type = MTLFunctionTypeVertex;
    MTLPatchType m_PatchType = MTLPatchTypeNone;
    NSInteger m_ControlPoints = 0;
    std::vector<MTLVertexAttribute> m_VertexAttributes;
    std::vector<MTLAttribute> m_StageInputs;
};

// A "compiled" library: the source scanned for its functions (qualified vertex, fragment or
// kernel at the start of a line), nothing type-checked. The source is kept as given.
class MTLLibrary : public NSObject
{
public:
    // A new function (count 1) of that name, or null.
    MTLFunction* newFunctionWithName(const std::string& name) const;
    std::vector<std::string> functionNames() const;
    const std::string& source() const { return m_Source; }
    bool fastMathEnabled() const { return m_FastMath; }

    // Scans source: null with the text of its first "#error" line (or what the scan could not
    // read) in error.
    static MTLLibrary* Compile(const std::string& source, bool fastMath, std::string& error);

private:
    std::string m_Source;
    bool m_FastMath = true;
    std::vector<MTLFunction*> m_Functions;  // retained
public:
    ~MTLLibrary() override;
};

// ---- Render pipelines ----

enum MTLBlendOperation : NSUInteger
{
    MTLBlendOperationAdd = 0,
    MTLBlendOperationSubtract = 1,
    MTLBlendOperationReverseSubtract = 2,
    MTLBlendOperationMin = 3,
    MTLBlendOperationMax = 4,
};

enum MTLBlendFactor : NSUInteger
{
    MTLBlendFactorZero = 0,
    MTLBlendFactorOne = 1,
    MTLBlendFactorSourceColor = 2,
    MTLBlendFactorOneMinusSourceColor = 3,
    MTLBlendFactorSourceAlpha = 4,
    MTLBlendFactorOneMinusSourceAlpha = 5,
    MTLBlendFactorDestinationColor = 6,
    MTLBlendFactorOneMinusDestinationColor = 7,
    MTLBlendFactorDestinationAlpha = 8,
    MTLBlendFactorOneMinusDestinationAlpha = 9,
    MTLBlendFactorSourceAlphaSaturated = 10,
};

enum MTLColorWriteMask : NSUInteger
{
    MTLColorWriteMaskNone = 0,
    MTLColorWriteMaskAlpha = 1,
    MTLColorWriteMaskBlue = 2,
    MTLColorWriteMaskGreen = 4,
    MTLColorWriteMaskRed = 8,
    MTLColorWriteMaskAll = 15,
};

enum MTLVertexStepFunction : NSUInteger
{
    MTLVertexStepFunctionConstant = 0,
    MTLVertexStepFunctionPerVertex = 1,
    MTLVertexStepFunctionPerInstance = 2,
    MTLVertexStepFunctionPerPatch = 3,
    MTLVertexStepFunctionPerPatchControlPoint = 4,
};

constexpr int kMTLMaxColorAttachments = 8;
constexpr int kMTLMaxVertexAttributes = 31;
constexpr int kMTLMaxVertexBufferLayouts = 31;

class MTLRenderPipelineColorAttachmentDescriptor : public NSObject
{
public:
    MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
    bool blendingEnabled = false;
    MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd;
    MTLBlendOperation alphaBlendOperation = MTLBlendOperationAdd;
    MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor sourceAlphaBlendFactor = MTLBlendFactorOne;
    MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero;
    MTLBlendFactor destinationAlphaBlendFactor = MTLBlendFactorZero;
    NSUInteger writeMask = MTLColorWriteMaskAll;
};

class MTLVertexAttributeDescriptor : public NSObject
{
public:
    MTLVertexFormat format = MTLVertexFormatInvalid;
    NSUInteger offset = 0;
    NSUInteger bufferIndex = 0;
};

class MTLVertexBufferLayoutDescriptor : public NSObject
{
public:
    NSUInteger stride = 0;
    MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
    NSUInteger stepRate = 1;
};

// Attributes and layouts 0-30, each made on first access and kept; null outside.
class MTLVertexDescriptor : public NSObject
{
public:
    ~MTLVertexDescriptor() override;
    // An autoreleased new descriptor.
    static MTLVertexDescriptor* vertexDescriptor();
    MTLVertexAttributeDescriptor* attributes(NSUInteger index);
    MTLVertexBufferLayoutDescriptor* layouts(NSUInteger index);
    // The entries accessed so far (null for the others), for the pipeline's copy.
    const MTLVertexAttributeDescriptor* attributeAt(NSUInteger index) const { return index < kMTLMaxVertexAttributes ? m_Attributes[index] : nullptr; }
    const MTLVertexBufferLayoutDescriptor* layoutAt(NSUInteger index) const { return index < kMTLMaxVertexBufferLayouts ? m_Layouts[index] : nullptr; }

private:
    MTLVertexAttributeDescriptor* m_Attributes[kMTLMaxVertexAttributes] = {};
    MTLVertexBufferLayoutDescriptor* m_Layouts[kMTLMaxVertexBufferLayouts] = {};
};

class MTLFunction;

class MTLRenderPipelineDescriptor : public NSObject
{
public:
    ~MTLRenderPipelineDescriptor() override;
    MTLFunction* vertexFunction() const { return m_Vertex; }
    void setVertexFunction(MTLFunction* function);
    MTLFunction* fragmentFunction() const { return m_Fragment; }
    void setFragmentFunction(MTLFunction* function);
    MTLVertexDescriptor* vertexDescriptor() const { return m_VertexDescriptor; }
    void setVertexDescriptor(MTLVertexDescriptor* descriptor);
    // Index 0-7 (made on first access); null outside.
    MTLRenderPipelineColorAttachmentDescriptor* colorAttachments(NSUInteger index);
    const MTLRenderPipelineColorAttachmentDescriptor* colorAttachmentAt(NSUInteger index) const
    {
        return index < kMTLMaxColorAttachments ? m_Color[index] : nullptr;
    }
    MTLPixelFormat depthAttachmentPixelFormat = MTLPixelFormatInvalid;
    MTLPixelFormat stencilAttachmentPixelFormat = MTLPixelFormatInvalid;
    NSUInteger sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    NSUInteger tessellationPartitionMode = 0;
    NSUInteger maxTessellationFactor = 16;
    bool tessellationFactorScaleEnabled = false;
    NSUInteger tessellationFactorFormat = 0;
    NSUInteger tessellationControlPointIndexType = 0;
    NSUInteger tessellationFactorStepFunction = 0;
    NSUInteger tessellationOutputWindingOrder = 0;

private:
    MTLFunction* m_Vertex = nullptr;
    MTLFunction* m_Fragment = nullptr;
    MTLVertexDescriptor* m_VertexDescriptor = nullptr;
    MTLRenderPipelineColorAttachmentDescriptor* m_Color[kMTLMaxColorAttachments] = {};
};

// Immutable: what the descriptor said at creation, as plain values (entries never set keep their
// defaults; an attribute of format invalid was never set).
class MTLRenderPipelineState : public NSObject
{
public:
    explicit MTLRenderPipelineState(const MTLRenderPipelineDescriptor& descriptor);
    ~MTLRenderPipelineState() override;
    MTLFunction* vertexFunction() const { return m_Vertex; }
    MTLFunction* fragmentFunction() const { return m_Fragment; }
    struct ColorAttachment
    {
        MTLPixelFormat pixelFormat = MTLPixelFormatInvalid;
        bool blendingEnabled = false;
        MTLBlendOperation rgbBlendOperation = MTLBlendOperationAdd, alphaBlendOperation = MTLBlendOperationAdd;
        MTLBlendFactor sourceRGBBlendFactor = MTLBlendFactorOne, sourceAlphaBlendFactor = MTLBlendFactorOne;
        MTLBlendFactor destinationRGBBlendFactor = MTLBlendFactorZero, destinationAlphaBlendFactor = MTLBlendFactorZero;
        NSUInteger writeMask = MTLColorWriteMaskAll;
    };
    struct Attribute
    {
        MTLVertexFormat format = MTLVertexFormatInvalid;
        NSUInteger offset = 0, bufferIndex = 0;
    };
    struct Layout
    {
        bool set = false;
        NSUInteger stride = 0;
        MTLVertexStepFunction stepFunction = MTLVertexStepFunctionPerVertex;
        NSUInteger stepRate = 1;
    };
    ColorAttachment colorAttachments[kMTLMaxColorAttachments];
    Attribute attributes[kMTLMaxVertexAttributes];
    Layout layouts[kMTLMaxVertexBufferLayouts];
    bool hasVertexDescriptor = false;
    MTLPixelFormat depthAttachmentPixelFormat, stencilAttachmentPixelFormat;
    NSUInteger sampleCount;
    bool alphaToCoverageEnabled;
    NSUInteger tessellationPartitionMode, maxTessellationFactor, tessellationFactorStepFunction, tessellationOutputWindingOrder;

private:
    MTLFunction* m_Vertex;    // retained
    MTLFunction* m_Fragment;  // retained
};

// ---- Compute pipelines ----

// How a stage-input buffer steps through its data: the render steps, and the compute grid's.
enum MTLStepFunction : NSUInteger
{
    MTLStepFunctionConstant = 0,
    MTLStepFunctionPerVertex = 1,
    MTLStepFunctionPerInstance = 2,
    MTLStepFunctionPerPatch = 3,
    MTLStepFunctionPerPatchControlPoint = 4,
    MTLStepFunctionThreadPositionInGridX = 5,
    MTLStepFunctionThreadPositionInGridY = 6,
    MTLStepFunctionThreadPositionInGridXIndexed = 7,
    MTLStepFunctionThreadPositionInGridYIndexed = 8,
};
// The attribute formats have the vertex formats' values.
typedef MTLVertexFormat MTLAttributeFormat;

constexpr int kMTLMaxStageInputAttributes = 31;
constexpr int kMTLMaxStageInputLayouts = 31;

class MTLAttributeDescriptor : public NSObject
{
public:
    MTLAttributeFormat format = MTLVertexFormatInvalid;
    NSUInteger offset = 0;
    NSUInteger bufferIndex = 0;
};

class MTLBufferLayoutDescriptor : public NSObject
{
public:
    NSUInteger stride = 0;
    MTLStepFunction stepFunction = MTLStepFunctionPerVertex;
    NSUInteger stepRate = 1;
};

// A kernel's stage input: attributes and layouts 0-30, each made on first access and kept (null
// outside), and the index buffer an indexed grid reads its positions through.
class MTLStageInputOutputDescriptor : public NSObject
{
public:
    ~MTLStageInputOutputDescriptor() override;
    // An autoreleased new descriptor.
    static MTLStageInputOutputDescriptor* stageInputOutputDescriptor();
    MTLAttributeDescriptor* attributes(NSUInteger index);
    MTLBufferLayoutDescriptor* layouts(NSUInteger index);
    const MTLAttributeDescriptor* attributeAt(NSUInteger index) const { return index < kMTLMaxStageInputAttributes ? m_Attributes[index] : nullptr; }
    const MTLBufferLayoutDescriptor* layoutAt(NSUInteger index) const { return index < kMTLMaxStageInputLayouts ? m_Layouts[index] : nullptr; }
    MTLIndexType indexType = MTLIndexTypeUInt16;
    NSUInteger indexBufferIndex = 0;

private:
    MTLAttributeDescriptor* m_Attributes[kMTLMaxStageInputAttributes] = {};
    MTLBufferLayoutDescriptor* m_Layouts[kMTLMaxStageInputLayouts] = {};
};

class MTLComputePipelineDescriptor : public NSObject
{
public:
    ~MTLComputePipelineDescriptor() override;
    MTLFunction* computeFunction() const { return m_Function; }
    void setComputeFunction(MTLFunction* function) { Assign(m_Function, function); }
    MTLStageInputOutputDescriptor* stageInputDescriptor() const { return m_StageInput; }
    void setStageInputDescriptor(MTLStageInputOutputDescriptor* descriptor) { Assign(m_StageInput, descriptor); }

private:
    MTLFunction* m_Function = nullptr;
    MTLStageInputOutputDescriptor* m_StageInput = nullptr;
};

// Immutable: the kernel, the device's thread limit and the stage input as plain values (entries
// never set keep their defaults; an attribute of format invalid was never set).
class MTLComputePipelineState : public NSObject
{
public:
    MTLComputePipelineState(const MTLComputePipelineDescriptor& descriptor, NSUInteger maxTotalThreads);
    ~MTLComputePipelineState() override;
    MTLFunction* computeFunction() const { return m_Function; }
    NSUInteger maxTotalThreadsPerThreadgroup() const { return m_MaxTotalThreads; }
    struct Attribute
    {
        MTLAttributeFormat format = MTLVertexFormatInvalid;
        NSUInteger offset = 0, bufferIndex = 0;
    };
    struct Layout
    {
        bool set = false;
        NSUInteger stride = 0;
        MTLStepFunction stepFunction = MTLStepFunctionPerVertex;
        NSUInteger stepRate = 1;
    };
    bool hasStageInput = false;
    Attribute attributes[kMTLMaxStageInputAttributes];
    Layout layouts[kMTLMaxStageInputLayouts];
    MTLIndexType indexType = MTLIndexTypeUInt16;
    NSUInteger indexBufferIndex = 0;

private:
    MTLFunction* m_Function;  // retained
    NSUInteger m_MaxTotalThreads;
};

// ---- The device and its probes ----

// What the next system device answers; tests set it (SetDeviceProbes) and put it back with
// ResetDeviceProbes. The default: a device of every feature set and sample count, whose
// protocols declare every optional method.
struct MTLDeviceProbes
{
    std::string name = "Software Metal Device";
    // Bit n: supportsFeatureSet(n).
    uint32_t featureSets = 0xFFu;
    // Bit n: supportsTextureSampleCount(n), for n below 32.
    uint32_t sampleCounts = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    // The device object answers supportsTextureSampleCount at all.
    bool answersSampleCount = true;
    // The optional methods the protocols declare ("MTLRenderCommandEncoder" etc. with the
    // selector); empty means every one of them.
    std::vector<std::pair<std::string, std::string>> missingMethods;
    bool hasDepthClipMode = true;
    NSUInteger maxTotalThreadsPerThreadgroup = 512;
    // Creation failures: no system device at all; nil from buffer or texture creation.
    bool noDevice = false;
    bool failBufferCreation = false;
    bool failTextureCreation = false;
    // Longer buffers are refused (nil), as the platform's limit refuses them.
    NSUInteger maxBufferLength = NSUInteger(1) << 30;
};
void SetDeviceProbes(const MTLDeviceProbes& probes);
void ResetDeviceProbes();
const MTLDeviceProbes& GetDeviceProbes();
// Gives the device class the sample-count answer its devices lack (a method added to the class at
// run time): devices whose probes do not answer then respond with it. Null removes it, as does
// ResetDeviceProbes.
void InstallSupportsTextureSampleCount(bool (*answer)(NSUInteger count));

// Whether the named protocol declares the required instance method with the selector's name
// (the probes' missing methods say which it lacks).
bool ProtocolDeclaresMethod(const char* protocol, const char* selector);

// A new system device (count 1), or null when the probes say there is none.
MTLDevice* MTLCreateSystemDefaultDevice();

class MTLDevice : public NSObject
{
public:
    explicit MTLDevice(const MTLDeviceProbes& probes);
    const std::string& name() const { return m_Probes.name; }
    bool supportsFeatureSet(NSUInteger featureSet) const;
    bool supportsTextureSampleCount(NSUInteger count) const;
    bool respondsToSupportsTextureSampleCount() const;
    NSUInteger maxTotalThreadsPerThreadgroup() const { return m_Probes.maxTotalThreadsPerThreadgroup; }

    // Each answers a new object (count 1) or null on an injected failure (or a bad request).
    MTLBuffer* newBufferWithLength(NSUInteger length, NSUInteger options);
    MTLBuffer* newBufferWithBytes(const void* bytes, NSUInteger length, NSUInteger options);
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor* descriptor);
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor);
    MTLCommandQueue* newCommandQueue();
    // A new library (count 1) of the source, with the options' fast math (on without options);
    // null on a failed scan, with an autoreleased error in *error when error is not null.
    MTLLibrary* newLibraryWithSource(const std::string& source, const MTLCompileOptions* options, NSError** error);
    // A new pipeline state (count 1), or null with an autoreleased error naming what is missing
    // (a vertex or fragment function) in *error when error is not null.
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor, NSError** error);
    // A new compute pipeline state (count 1) of a kernel function, or null with an autoreleased
    // error in *error (no function, or one that is not a kernel); options and reflection are not
    // used (reflection answers null).
    MTLComputePipelineState* newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor, NSUInteger options,
                                                                   NSObject** reflection, NSError** error);

private:
    MTLDeviceProbes m_Probes;
};

// ---- Render pass descriptors ----

class MTLRenderPassAttachmentDescriptor : public NSObject
{
public:
    ~MTLRenderPassAttachmentDescriptor() override;
    MTLTexture* texture() const { return m_Texture; }
    void setTexture(MTLTexture* texture) { Assign(m_Texture, texture); }
    MTLTexture* resolveTexture() const { return m_Resolve; }
    void setResolveTexture(MTLTexture* texture) { Assign(m_Resolve, texture); }
    NSUInteger level = 0;
    NSUInteger slice = 0;
    NSUInteger depthPlane = 0;
    NSUInteger resolveLevel = 0;
    NSUInteger resolveSlice = 0;
    NSUInteger resolveDepthPlane = 0;
    MTLLoadAction loadAction = MTLLoadActionDontCare;
    MTLStoreAction storeAction = MTLStoreActionDontCare;

protected:
    void CopyFrom(const MTLRenderPassAttachmentDescriptor& other);

private:
    MTLTexture* m_Texture = nullptr;
    MTLTexture* m_Resolve = nullptr;
};

class MTLRenderPassColorAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    MTLClearColor clearColor;
    void CopyFrom(const MTLRenderPassColorAttachmentDescriptor& other);
};

class MTLRenderPassDepthAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    double clearDepth = 1.0;
    void CopyFrom(const MTLRenderPassDepthAttachmentDescriptor& other);
};

class MTLRenderPassStencilAttachmentDescriptor : public MTLRenderPassAttachmentDescriptor
{
public:
    uint32_t clearStencil = 0;
    void CopyFrom(const MTLRenderPassStencilAttachmentDescriptor& other);
};

class MTLRenderPassDescriptor : public NSObject
{
public:
    MTLRenderPassDescriptor();
    ~MTLRenderPassDescriptor() override;
    // An autoreleased new descriptor.
    static MTLRenderPassDescriptor* renderPassDescriptor();
    // Index 0-7; null outside.
    MTLRenderPassColorAttachmentDescriptor* colorAttachments(NSUInteger index) const;
    MTLRenderPassDepthAttachmentDescriptor* depthAttachment() const { return m_Depth; }
    MTLRenderPassStencilAttachmentDescriptor* stencilAttachment() const { return m_Stencil; }
    // A deep copy (count 1), as a command buffer takes it when a pass begins.
    MTLRenderPassDescriptor* copy() const;

private:
    MTLRenderPassColorAttachmentDescriptor* m_Color[kMTLMaxColorAttachments];
    MTLRenderPassDepthAttachmentDescriptor* m_Depth;
    MTLRenderPassStencilAttachmentDescriptor* m_Stencil;
};

// ---- Encoders ----

class MTLCommandEncoder : public NSObject
{
public:
    explicit MTLCommandEncoder(MTLCommandBuffer* owner) : m_Owner(owner) {}
    // Ends the encoding; later calls on the encoder are ignored.
    virtual void endEncoding();
    bool isEncoding() const { return !m_Ended; }

protected:
    MTLCommandBuffer* m_Owner;  // not retained: the command buffer holds its encoders
    bool m_Ended = false;
};

constexpr int kMTLMaxBufferBindings = 31;
constexpr int kMTLMaxTextureBindings = 31;
constexpr int kMTLMaxSamplerBindings = 16;

// The state bound on a render encoder, as every draw records it. Bound objects are retained by the
// record that holds them.
struct MTLRenderState
{
    MTLRenderState() = default;
    MTLRenderState(const MTLRenderState& other);
    MTLRenderState& operator=(const MTLRenderState& other);
    ~MTLRenderState();

    NSObject* pipeline = nullptr;
    MTLDepthStencilState* depthStencil = nullptr;
    uint32_t stencilFrontReference = 0;
    uint32_t stencilBackReference = 0;
    MTLCullMode cullMode = MTLCullModeNone;
    MTLWinding winding = MTLWindingClockwise;
    float depthBias = 0, slopeScale = 0, depthBiasClamp = 0;
    MTLTriangleFillMode fillMode = MTLTriangleFillModeFill;
    MTLDepthClipMode depthClipMode = MTLDepthClipModeClip;
    MTLViewport viewport;
    MTLScissorRect scissor;
    // Without a set viewport or scissor a pass covers its whole target.
    bool viewportSet = false;
    bool scissorSet = false;
    // Stage 0 vertex, 1 fragment.
    MTLBuffer* buffers[2][kMTLMaxBufferBindings] = {};
    NSUInteger bufferOffsets[2][kMTLMaxBufferBindings] = {};
    // Bytes set in place of a buffer (setVertexBytes and setFragmentBytes).
    std::vector<uint8_t> inlineBytes[2][kMTLMaxBufferBindings];
    MTLTexture* textures[2][kMTLMaxTextureBindings] = {};
    MTLSamplerState* samplers[2][kMTLMaxSamplerBindings] = {};
    // Where a patch draw reads its tessellation factors (retained), and their scale.
    MTLBuffer* tessellationFactorBuffer = nullptr;
    NSUInteger tessellationFactorOffset = 0;
    NSUInteger tessellationFactorInstanceStride = 0;
    float tessellationFactorScale = 1.0f;

private:
    void RetainAll();
    void ReleaseAll();
};

// One recorded draw: its call and the state bound then.
struct MTLDrawRecord
{
    MTLPrimitiveType primitive = MTLPrimitiveTypeTriangle;
    NSUInteger vertexStart = 0;
    NSUInteger count = 0;
    NSUInteger instanceCount = 1;
    bool indexed = false;
    MTLIndexType indexType = MTLIndexTypeUInt16;
    MTLBuffer* indexBuffer = nullptr;  // retained by the pass record
    NSUInteger indexBufferOffset = 0;
    // An indirect draw reads its counts from this buffer (retained by the pass record) when run.
    MTLBuffer* indirectBuffer = nullptr;
    NSUInteger indirectBufferOffset = 0;
    // A patch draw: its control points per patch and base instance; count is the patch count,
    // vertexStart the first patch, indexBuffer the patch index buffer (null for none).
    bool patches = false;
    NSUInteger controlPoints = 0;
    NSUInteger baseInstance = 0;
    MTLRenderState state;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    MTLRenderCommandEncoder(MTLCommandBuffer* owner, size_t passIndex) : MTLCommandEncoder(owner), m_PassIndex(passIndex) {}
    void setRenderPipelineState(NSObject* pipeline);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setStencilFrontReferenceValue(uint32_t front, uint32_t back);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setDepthBias(float bias, float slopeScale, float clamp);
    void setTriangleFillMode(MTLTriangleFillMode mode);
    // Only where the probes give the device depth clip modes (else ignored).
    void setDepthClipMode(MTLDepthClipMode mode);
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);
    void setVertexBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setVertexBufferOffset(NSUInteger offset, NSUInteger index);
    void setVertexBytes(const void* bytes, NSUInteger length, NSUInteger index);
    // Buffers and offsets of the range's indices, from the two arrays (range.length entries).
    void setVertexBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length);
    void setFragmentBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length);
    void setFragmentBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setFragmentBufferOffset(NSUInteger offset, NSUInteger index);
    void setFragmentBytes(const void* bytes, NSUInteger length, NSUInteger index);
    void setVertexTexture(MTLTexture* texture, NSUInteger index);
    void setFragmentTexture(MTLTexture* texture, NSUInteger index);
    void setVertexSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setFragmentSamplerState(MTLSamplerState* sampler, NSUInteger index);
    // The range's slots from the array (length entries).
    void setVertexTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length);
    void setFragmentTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length);
    void setVertexSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length);
    void setFragmentSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length);
    void drawPrimitives(MTLPrimitiveType primitive, NSUInteger vertexStart, NSUInteger vertexCount, NSUInteger instanceCount = 1);
    void drawIndexedPrimitives(MTLPrimitiveType primitive, NSUInteger indexCount, MTLIndexType indexType, MTLBuffer* indexBuffer,
                               NSUInteger indexBufferOffset, NSUInteger instanceCount = 1);
    void drawPrimitivesIndirect(MTLPrimitiveType primitive, MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(MTLPrimitiveType primitive, MTLIndexType indexType, MTLBuffer* indexBuffer, NSUInteger indexBufferOffset,
                                       MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset);
    void setTessellationFactorBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger instanceStride);
    void setTessellationFactorScale(float scale);
    void drawPatches(NSUInteger numberOfPatchControlPoints, NSUInteger patchStart, NSUInteger patchCount, MTLBuffer* patchIndexBuffer,
                     NSUInteger patchIndexBufferOffset, NSUInteger instanceCount, NSUInteger baseInstance);
    // The deferred store actions of a pass whose descriptor said MTLStoreActionUnknown.
    void setColorStoreAction(MTLStoreAction action, NSUInteger index);
    void setDepthStoreAction(MTLStoreAction action);
    void setStencilStoreAction(MTLStoreAction action);
    void endEncoding() override;
    const MTLRenderState& currentState() const { return m_State; }

private:
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    size_t m_PassIndex;
    MTLRenderState m_State;
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    using MTLCommandEncoder::MTLCommandEncoder;
    void copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, MTLBuffer* destination, NSUInteger destinationOffset,
                        NSUInteger size);
    void copyFromBuffer(MTLBuffer* source, NSUInteger sourceOffset, NSUInteger sourceBytesPerRow, NSUInteger sourceBytesPerImage,
                        const MTLSize& sourceSize, MTLTexture* destination, NSUInteger destinationSlice, NSUInteger destinationLevel,
                        const MTLOrigin& destinationOrigin);
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, const MTLOrigin& sourceOrigin,
                         const MTLSize& sourceSize, MTLBuffer* destination, NSUInteger destinationOffset,
                         NSUInteger destinationBytesPerRow, NSUInteger destinationBytesPerImage);
    void copyFromTexture(MTLTexture* source, NSUInteger sourceSlice, NSUInteger sourceLevel, const MTLOrigin& sourceOrigin,
                         const MTLSize& sourceSize, MTLTexture* destination, NSUInteger destinationSlice,
                         NSUInteger destinationLevel, const MTLOrigin& destinationOrigin);
    void generateMipmapsForTexture(MTLTexture* texture);
};

// The state bound on a compute encoder, as every dispatch records it. Bound objects are retained
// by the record that holds them.
struct MTLComputeState
{
    MTLComputeState() = default;
    MTLComputeState(const MTLComputeState& other);
    MTLComputeState& operator=(const MTLComputeState& other);
    ~MTLComputeState();

    MTLComputePipelineState* pipeline = nullptr;
    MTLBuffer* buffers[kMTLMaxBufferBindings] = {};
    NSUInteger bufferOffsets[kMTLMaxBufferBindings] = {};
    // Bytes set in place of a buffer (setBytes).
    std::vector<uint8_t> inlineBytes[kMTLMaxBufferBindings];
    MTLTexture* textures[kMTLMaxTextureBindings] = {};
    MTLSamplerState* samplers[kMTLMaxSamplerBindings] = {};
    // The grid region a stage input reads (setStageInRegion).
    MTLRegion stageInRegion;
    bool stageInRegionSet = false;

private:
    void RetainAll();
    void ReleaseAll();
};

// One recorded dispatch: the groups and threads per group, or the buffer an indirect dispatch
// reads its group counts from when run (retained by the pass record), and the state bound then.
struct MTLDispatchRecord
{
    MTLSize threadgroups;
    MTLSize threadsPerThreadgroup;
    MTLBuffer* indirectBuffer = nullptr;
    NSUInteger indirectBufferOffset = 0;
    MTLComputeState state;
};

// What one compute encoder recorded: its calls in order (as the render pass records them) and
// its dispatches.
struct MTLComputePassRecord
{
    MTLComputePassRecord() = default;
    MTLComputePassRecord(const MTLComputePassRecord&) = delete;
    MTLComputePassRecord& operator=(const MTLComputePassRecord&) = delete;
    ~MTLComputePassRecord();
    std::vector<MTLDispatchRecord> dispatches;
    std::vector<std::string> calls;
    bool ended = false;
};

// Dispatches are recorded with the state bound at the time, never run: the layer compiles no
// kernel. A dispatch without a pipeline state is refused, as the platform's validation refuses it.
class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    MTLComputeCommandEncoder(MTLCommandBuffer* owner, size_t passIndex) : MTLCommandEncoder(owner), m_PassIndex(passIndex) {}
    void setComputePipelineState(MTLComputePipelineState* state);
    void setBuffer(MTLBuffer* buffer, NSUInteger offset, NSUInteger index);
    void setBufferOffset(NSUInteger offset, NSUInteger index);
    // Buffers and offsets of the range's indices, from the two arrays (length entries).
    void setBuffers(MTLBuffer* const* buffers, const NSUInteger* offsets, NSUInteger location, NSUInteger length);
    void setBytes(const void* bytes, NSUInteger length, NSUInteger index);
    void setTexture(MTLTexture* texture, NSUInteger index);
    void setTextures(MTLTexture* const* textures, NSUInteger location, NSUInteger length);
    void setSamplerState(MTLSamplerState* sampler, NSUInteger index);
    void setSamplerStates(MTLSamplerState* const* samplers, NSUInteger location, NSUInteger length);
    void setStageInRegion(const MTLRegion& region);
    void dispatchThreadgroups(const MTLSize& threadgroupsPerGrid, const MTLSize& threadsPerThreadgroup);
    void dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, NSUInteger indirectBufferOffset,
                                                const MTLSize& threadsPerThreadgroup);
    void endEncoding() override;
    const MTLComputeState& currentState() const { return m_State; }

private:
    void Note(const char* format, ...) __attribute__((format(printf, 2, 3)));
    size_t m_PassIndex;
    MTLComputeState m_State;
};

// ---- Command queues and buffers ----

class MTLCommandQueue : public NSObject
{
public:
    explicit MTLCommandQueue(MTLDevice* device);
    ~MTLCommandQueue() override;
    MTLDevice* device() const { return m_Device; }
    // An autoreleased new command buffer of this queue.
    MTLCommandBuffer* commandBuffer();

private:
    MTLDevice* m_Device;
};

typedef std::function<void(MTLCommandBuffer*)> MTLCommandBufferHandler;

// What one render pass recorded: the descriptor as it began (a copy), the draws, and the store
// actions set late.
struct MTLRenderPassRecord
{
    MTLRenderPassRecord() = default;
    MTLRenderPassRecord(const MTLRenderPassRecord&) = delete;
    MTLRenderPassRecord& operator=(const MTLRenderPassRecord&) = delete;
    ~MTLRenderPassRecord();
    MTLRenderPassDescriptor* descriptor = nullptr;
    std::vector<MTLDrawRecord> draws;
    // One line per encoder call, in order ("setVertexBuffer buffer(256) offset=0 index=1"); objects
    // appear by their label, else by kind and size, so that the text is the same in every run.
    std::vector<std::string> calls;
    // MTLStoreActionUnknown where the descriptor's was final.
    MTLStoreAction colorStore[kMTLMaxColorAttachments];
    MTLStoreAction depthStore = MTLStoreActionUnknown;
    MTLStoreAction stencilStore = MTLStoreActionUnknown;
    bool ended = false;
    // The store actions the timeline carried out (after the deferred ones were applied).
    MTLStoreAction executedColorStore[kMTLMaxColorAttachments];
    MTLStoreAction executedDepthStore = MTLStoreActionDontCare;
    MTLStoreAction executedStencilStore = MTLStoreActionDontCare;
};

// Commands are encoded, then the buffer is enqueued (its place on the timeline) and committed;
// the timeline runs it once every buffer enqueued before it has run, then calls its completed
// handlers in the order they were added. A buffer never committed never runs.
class MTLCommandBuffer : public NSObject
{
public:
    explicit MTLCommandBuffer(MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;
    MTLCommandQueue* commandQueue() const { return m_Queue; }
    MTLDevice* device() const { return m_Queue->device(); }

    // Each answers an autoreleased encoder; null while another encoder of the buffer is open, after
    // commit, or for a pass without attachments.
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLBlitCommandEncoder* blitCommandEncoder();
    MTLComputeCommandEncoder* computeCommandEncoder();

    void enqueue();
    void commit();
    void addCompletedHandler(MTLCommandBufferHandler handler);
    void addScheduledHandler(MTLCommandBufferHandler handler);
    void presentDrawable(CAMetalDrawable* drawable);
    void waitUntilScheduled();
    void waitUntilCompleted();
    MTLCommandBufferStatus status() const { return MTLCommandBufferStatus(m_Status.load(std::memory_order_acquire)); }
    NSError* error() const { return nullptr; }

    // ---- What was encoded (for the layer's timeline and for tests) ----
    const std::vector<MTLRenderPassRecord*>& renderPasses() const { return m_Passes; }
    MTLRenderPassRecord* renderPass(size_t index) { return index < m_Passes.size() ? m_Passes[index] : nullptr; }
    size_t blitCount() const { return m_BlitCount; }
    size_t computeCount() const { return m_ComputeCount; }
    const std::vector<MTLComputePassRecord*>& computePasses() const { return m_ComputePasses; }
    MTLComputePassRecord* computePass(size_t index) { return index < m_ComputePasses.size() ? m_ComputePasses[index] : nullptr; }
    // The order the timeline gave this buffer (0 before it ran).
    uint64_t executionOrder() const { return m_ExecutionOrder; }

    struct Command;

private:
    friend class MTLRenderCommandEncoder;
    friend class MTLBlitCommandEncoder;
    friend class MTLComputeCommandEncoder;
    friend class MTLCommandEncoder;
    friend struct MTLTimeline;
    void EncoderEnded(MTLCommandEncoder* encoder);
    void AddCommand(Command* command);
    void Execute();
    void SetStatus(MTLCommandBufferStatus status);

    MTLCommandQueue* m_Queue;  // retained
    std::vector<MTLRenderPassRecord*> m_Passes;
    std::vector<MTLComputePassRecord*> m_ComputePasses;
    std::vector<Command*> m_Commands;
    std::vector<MTLCommandBufferHandler> m_Completed;
    std::vector<MTLCommandBufferHandler> m_Scheduled;
    std::vector<CAMetalDrawable*> m_Presents;  // retained
    MTLCommandEncoder* m_OpenEncoder = nullptr;
    size_t m_BlitCount = 0;
    size_t m_ComputeCount = 0;
    uint64_t m_ExecutionOrder = 0;
    bool m_Enqueued = false;
    std::atomic<uint32_t> m_Status{MTLCommandBufferStatusNotEnqueued};
};

// ---- The display layer ----

class CAMetalLayer;

// One screen image from a display layer: its texture, and whether it was presented.
class CAMetalDrawable : public NSObject
{
public:
    CAMetalDrawable(CAMetalLayer* layer, MTLTexture* texture);
    ~CAMetalDrawable() override;
    MTLTexture* texture() const { return m_Texture; }
    CAMetalLayer* layer() const { return m_Layer; }
    bool presented() const { return m_Presented; }

private:
    friend class MTLCommandBuffer;
    friend struct MTLTimeline;
    CAMetalLayer* m_Layer;  // retained
    MTLTexture* m_Texture;  // retained
    bool m_Presented = false;
};

// The screen surface: pixel format, size and framebuffer-only setting; nextDrawable answers an
// autoreleased drawable whose texture has the layer's size and format. The textures of the
// drawables presented by completed command buffers are kept, oldest first, until taken.
class CAMetalLayer : public NSObject
{
public:
    ~CAMetalLayer() override;
    MTLDevice* device() const { return m_Device; }
    void setDevice(MTLDevice* device) { Assign(m_Device, device); }
    MTLPixelFormat pixelFormat = MTLPixelFormatBGRA8Unorm;
    bool framebufferOnly = true;
    MTLSize drawableSize;
    CAMetalDrawable* nextDrawable();
    // The presented textures, oldest first (the latest 8 at most); the caller owns one reference to
    // each.
    std::vector<MTLTexture*> TakePresentedTextures();
    size_t drawablesMade() const { return m_DrawablesMade.load(); }
    size_t presentedCount() const { return m_PresentedCount.load(); }
    // Called on the timeline thread as each drawable is presented, before its texture is kept.
    void setPresentHandler(std::function<void(CAMetalDrawable*)> handler);

private:
    friend class MTLCommandBuffer;
    void Presented(CAMetalDrawable* drawable);
    MTLDevice* m_Device = nullptr;
    std::atomic<size_t> m_DrawablesMade{0};
    std::atomic<size_t> m_PresentedCount{0};
    std::vector<MTLTexture*> m_Presented;
    std::function<void(CAMetalDrawable*)> m_PresentHandler;
    std::mutex m_Lock;
};

// ---- The timeline, as tests control it ----

// While held, the timeline runs no further command buffer; each ReleaseTimeline lets one more
// run. ResumeTimeline ends the hold. WaitForTimelineIdle returns once every committed buffer has
// run (call it only when not held, or after releasing enough).
void HoldTimeline();
void ReleaseTimeline(int count = 1);
void ResumeTimeline();
void WaitForTimelineIdle();
// Runs what is committed, then ends the timeline thread (a program's clean-up, before the memory
// the thread holds may no longer be freed); the next commit starts it again.
void StopTimeline();
// Committed buffers that wait to run.
size_t PendingCommandBufferCount();
// The timeline thread's id, to tell handler threads from others.
bool IsTimelineThread();

// ---- Pixel codecs (the load and store work, also for tests) ----

// Whether the layer can write and read colours of the format; clears, resolves and mipmaps of the
// others leave the bytes as they are.
bool CanEncodePixelFormat(MTLPixelFormat format);
// Writes one pixel of the colour into dst; fromLinear converts a linear colour for the sRGB
// formats, else the values are stored as they are. Unsigned normalized channels round to
// nearest (halves up).
void EncodePixel(MTLPixelFormat format, const double rgba[4], uint8_t* dst, bool fromLinear = true);
// Reads one pixel; linear answers the sRGB formats' colours in linear space, else as stored.
void DecodePixel(MTLPixelFormat format, const uint8_t* src, double rgba[4], bool linear = true);
}  // namespace metalsw
