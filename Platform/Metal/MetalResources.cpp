/*
 * Creates devices and the buffers, textures and states they hand out, and keeps buffer and texture
 * contents in ordinary CPU memory. A lock guards one global set of probe settings. A device copies
 * them when it is created, while ProtocolDeclaresMethod consults the current ones at the time of
 * the call. PixelFormatLayout is the base of the texture size and offset calculations, and a
 * format it does not know cannot become a texture. Textures own one zeroed image per slice, level
 * and sample, while views own none and pass lookups on to their parent with an offset.
 */
#include "Platform/Metal/MetalLayer.h"
#include <atomic>
#include <algorithm>
#include <cstring>

namespace metalsw
{
// ---- Probes ----

namespace
{
// A function-local static is built on first use, so the lock is ready even for a caller running
// during static initialization. It guards the object behind Probes().
std::mutex& ProbesLock()
{
    static std::mutex s_Lock;
    return s_Lock;
}

// The one set of settings for the process, holding its default values until SetDeviceProbes
// replaces it.
MTLDeviceProbes& Probes()
{
    static MTLDeviceProbes s_Probes;
    return s_Probes;
}

// The optional methods the probes can take away, by protocol.
const std::pair<const char*, const char*> kOptionalMethods[] = {
    {"MTLRenderCommandEncoder", "setVertexBufferOffset:atIndex:"},
    {"MTLRenderCommandEncoder", "setFragmentBufferOffset:atIndex:"},
    {"MTLRenderCommandEncoder", "setDepthClipMode:"},
    {"MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:"},
    {"MTLFunction", "setLabel:"},
};
}

// Replaces the whole set at once. Devices already created keep the copy they were built with, so
// this changes later devices and the answers of ProtocolDeclaresMethod.
void SetDeviceProbes(const MTLDeviceProbes& probes)
{
    std::lock_guard<std::mutex> lock(ProbesLock());
    Probes() = probes;
}

// Brings back both kinds of global state: the probe settings and the separately installed sample
// count answer.
void ResetDeviceProbes()
{
    SetDeviceProbes(MTLDeviceProbes());
    InstallSupportsTextureSampleCount(nullptr);
}

const MTLDeviceProbes& GetDeviceProbes()
{
    return Probes();
}

// A method counts as declared when it is in the table of optional methods and the current probes
// do not list it as missing. Names are compared exactly, and a null name gives false.
bool ProtocolDeclaresMethod(const char* protocol, const char* selector)
{
    if (protocol == nullptr || selector == nullptr)
        return false;
    bool known = false;
    for (const auto& method : kOptionalMethods)
        known = known || (strcmp(method.first, protocol) == 0 && strcmp(method.second, selector) == 0);
    // A method outside the table is reported as absent, so a new optional method has to be added
    // there before this can return true.
    if (!known)
        return false;
    // The lock covers the whole loop because SetDeviceProbes can replace the list while another
    // thread is walking it.
    std::lock_guard<std::mutex> lock(ProbesLock());
    for (const auto& missing : Probes().missingMethods)
        if (missing.first == protocol && missing.second == selector)
            return false;
    return true;
}

// Returns a new device that the caller releases, or null when the probes ask for no device.
MTLDevice* MTLCreateSystemDefaultDevice()
{
    // The settings are copied under the lock and the device is built after the lock is dropped,
    // from a snapshot that can no longer change.
    MTLDeviceProbes probes;
    {
        std::lock_guard<std::mutex> lock(ProbesLock());
        probes = Probes();
    }
    return probes.noDevice ? nullptr : new MTLDevice(probes);
}

// ---- Device ----

MTLDevice::MTLDevice(const MTLDeviceProbes& probes) : m_Probes(probes)
{
}

// Feature sets are bits of a mask. The range check comes first so that the shift count stays below
// 32.
bool MTLDevice::supportsFeatureSet(NSUInteger featureSet) const
{
    return featureSet < 32 && (m_Probes.featureSets >> featureSet & 1u) != 0;
}

namespace
{
// Atomic, so a function can be installed or removed while another thread asks a device.
std::atomic<bool (*)(NSUInteger)> s_InstalledSampleCountAnswer{nullptr};
}

// Passing null removes the installed function again, which ResetDeviceProbes relies on.
void InstallSupportsTextureSampleCount(bool (*answer)(NSUInteger count))
{
    s_InstalledSampleCountAnswer.store(answer);
}

// True when either source can answer: the device's own probes or the function installed for the
// process.
bool MTLDevice::respondsToSupportsTextureSampleCount() const
{
    return m_Probes.answersSampleCount || s_InstalledSampleCountAnswer.load() != nullptr;
}

// The device's probe mask has priority, and the installed function is asked only when the probes
// do not answer. With a mask of 1 << 1 the count 1 is supported and 4 is not.
bool MTLDevice::supportsTextureSampleCount(NSUInteger count) const
{
    if (!m_Probes.answersSampleCount)
    {
        // Loaded once into a local so that the null check and the call see the same pointer, even
        // if another thread removes the function in between.
        bool (*installed)(NSUInteger) = s_InstalledSampleCountAnswer.load();
        return installed != nullptr && installed(count);
    }
    return count < 32 && (m_Probes.sampleCounts >> count & 1u) != 0;
}

// Returns null for an empty buffer, for one above the device's limit, or when the probes make
// creation fail. The checks come before any memory is taken.
MTLBuffer* MTLDevice::newBufferWithLength(NSUInteger length, NSUInteger options)
{
    if (m_Probes.failBufferCreation || length == 0 || length > m_Probes.maxBufferLength)
        return nullptr;
    return new MTLBuffer(length, options);
}

// Goes through newBufferWithLength so that the same refusals apply. With null bytes the buffer is
// still created and stays zeroed.
MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, NSUInteger length, NSUInteger options)
{
    MTLBuffer* buffer = newBufferWithLength(length, options);
    if (buffer != nullptr && bytes != nullptr)
        memcpy(buffer->contents(), bytes, length);
    return buffer;
}

namespace
{
constexpr NSUInteger kMaxTextureDimension = 16384;
constexpr NSUInteger kMaxTextureSlices = 2048;
}

// Checks the whole descriptor before allocating and returns null on the first thing that does not
// fit. The returned texture belongs to the caller.
MTLTexture* MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    if (m_Probes.failTextureCreation || descriptor == nullptr || descriptor->pixelFormat == MTLPixelFormatInvalid)
        return nullptr;
    const MTLTextureDescriptor& d = *descriptor;
    // A zero in any of these would make a texture without images or without bytes.
    if (d.width == 0 || d.height == 0 || d.depth == 0 || d.arrayLength == 0 || d.mipmapLevelCount == 0 || d.sampleCount == 0)
        return nullptr;
    if (d.width > kMaxTextureDimension || d.height > kMaxTextureDimension || d.depth > 2048 || d.arrayLength > kMaxTextureSlices)
        return nullptr;
    // A level count beyond the chain of the largest side is refused, as is a sample count the
    // device does not offer.
    NSUInteger longest = std::max({d.width, d.height, d.textureType == MTLTextureType3D ? d.depth : NSUInteger(1)});
    // Counts the halvings down to 1: a side of 8 goes 4, 2, 1, so the full chain has 4 levels.
    // Depth counts towards the longest side for 3D textures alone.
    NSUInteger chain = 1;
    while (longest > 1)
        longest >>= 1, ++chain;
    // A single sample is accepted without asking the device.
    if (d.mipmapLevelCount > chain || (d.sampleCount > 1 && !supportsTextureSampleCount(d.sampleCount)))
        return nullptr;
    // An unknown format has a zero layout, which could not give row or plane sizes later on.
    if (PixelFormatLayout(d.pixelFormat).bytesPerBlock == 0)
        return nullptr;
    return new MTLTexture(d);
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLSamplerState(*descriptor) : nullptr;
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLDepthStencilState(*descriptor) : nullptr;
}

// The queue is given this device.
MTLCommandQueue* MTLDevice::newCommandQueue()
{
    return new MTLCommandQueue(this);
}

// ---- Buffers ----

MTLBuffer::MTLBuffer(NSUInteger length, NSUInteger options) : m_Bytes(length, 0), m_Options(options)
{
}

// ---- States ----

MTLSamplerState::MTLSamplerState(const MTLSamplerDescriptor& d)
    : minFilter(d.minFilter), magFilter(d.magFilter), mipFilter(d.mipFilter), maxAnisotropy(d.maxAnisotropy),
      sAddressMode(d.sAddressMode), tAddressMode(d.tAddressMode), rAddressMode(d.rAddressMode), lodMinClamp(d.lodMinClamp),
      lodMaxClamp(d.lodMaxClamp), compareFunction(d.compareFunction)
{
    // The label is carried over by its own call, since the initializer list covers the plain
    // fields.
    setLabel(d.label());
}

// The descriptor holds a reference to each of its two stencil faces and gives both up here.
MTLDepthStencilDescriptor::~MTLDepthStencilDescriptor()
{
    Release(m_Front);
    Release(m_Back);
}

namespace
{
// Flattens a face descriptor into values, so the state keeps no reference to it. Without a
// descriptor the face keeps its default values.
MTLStencilFace CopyStencilFace(const MTLStencilDescriptor* descriptor)
{
    MTLStencilFace face;
    if (descriptor == nullptr)
        return face;
    // Set only when a descriptor was given, which lets a reader tell a configured face from an
    // absent one.
    face.enabled = true;
    face.compare = descriptor->stencilCompareFunction;
    face.fail = descriptor->stencilFailureOperation;
    face.depthFail = descriptor->depthFailureOperation;
    face.pass = descriptor->depthStencilPassOperation;
    face.readMask = descriptor->readMask;
    face.writeMask = descriptor->writeMask;
    return face;
}
}

// Copies all it needs, so the descriptor can be changed or released as soon as the state exists.
MTLDepthStencilState::MTLDepthStencilState(const MTLDepthStencilDescriptor& d)
    : depthCompareFunction(d.depthCompareFunction), depthWriteEnabled(d.depthWriteEnabled), front(CopyStencilFace(d.frontFaceStencil())),
      back(CopyStencilFace(d.backFaceStencil()))
{
    setLabel(d.label());
}

// ---- Pixel format layouts ----

MTLPixelFormatLayout PixelFormatLayout(MTLPixelFormat format)
{
    // A plain format is treated as 1 x 1 blocks, so the same block arithmetic serves compressed
    // and uncompressed textures.
    auto plain = [](uint32_t bytes) { return MTLPixelFormatLayout{bytes, 1, 1, 1}; };
    // The minimum is a number of blocks in each direction, used when a level is smaller than that.
    auto blocks = [](uint32_t bytes, uint32_t width, uint32_t height, uint32_t minimum = 1) {
        return MTLPixelFormatLayout{bytes, width, height, minimum};
    };
    switch (format)
    {
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatR8Snorm:
    case MTLPixelFormatR8Uint:
    case MTLPixelFormatR8Sint:
    case MTLPixelFormatStencil8:
        return plain(1);
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatR16Snorm:
    case MTLPixelFormatR16Uint:
    case MTLPixelFormatR16Sint:
    case MTLPixelFormatR16Float:
    case MTLPixelFormatRG8Unorm:
    case MTLPixelFormatRG8Unorm_sRGB:
    case MTLPixelFormatRG8Snorm:
    case MTLPixelFormatRG8Uint:
    case MTLPixelFormatRG8Sint:
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm:
    case MTLPixelFormatBGR5A1Unorm:
    case MTLPixelFormatDepth16Unorm:
        return plain(2);
    case MTLPixelFormatR32Uint:
    case MTLPixelFormatR32Sint:
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Unorm:
    case MTLPixelFormatRG16Snorm:
    case MTLPixelFormatRG16Uint:
    case MTLPixelFormatRG16Sint:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatRGBA8Snorm:
    case MTLPixelFormatRGBA8Uint:
    case MTLPixelFormatRGBA8Sint:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRGB10A2Uint:
    case MTLPixelFormatRG11B10Float:
    case MTLPixelFormatRGB9E5Float:
    case MTLPixelFormatBGR10A2Unorm:
    case MTLPixelFormatDepth32Float:
    case MTLPixelFormatDepth24Unorm_Stencil8:
    case MTLPixelFormatBGR10_XR:
    case MTLPixelFormatBGR10_XR_sRGB:
        return plain(4);
    case MTLPixelFormatRG32Uint:
    case MTLPixelFormatRG32Sint:
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA16Unorm:
    case MTLPixelFormatRGBA16Snorm:
    case MTLPixelFormatRGBA16Uint:
    case MTLPixelFormatRGBA16Sint:
    case MTLPixelFormatRGBA16Float:
    // Eight bytes a pixel, although depth and stencil fill only five of them.
    case MTLPixelFormatDepth32Float_Stencil8:
    case MTLPixelFormatX32_Stencil8:
    case MTLPixelFormatBGRA10_XR:
    case MTLPixelFormatBGRA10_XR_sRGB:
        return plain(8);
    case MTLPixelFormatRGBA32Uint:
    case MTLPixelFormatRGBA32Sint:
    case MTLPixelFormatRGBA32Float:
        return plain(16);
    // Two neighbouring pixels share one 4-byte block.
    case MTLPixelFormatGBGR422:
    case MTLPixelFormatBGRG422:
        return blocks(4, 2, 1);
    // These need at least 2 x 2 blocks: a 4 x 4 texture would fit one 8 x 4 block of 8 bytes but
    // still takes 32 bytes.
    case MTLPixelFormatPVRTC_RGB_2BPP:
    case MTLPixelFormatPVRTC_RGB_2BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_2BPP:
    case MTLPixelFormatPVRTC_RGBA_2BPP_sRGB:
        return blocks(8, 8, 4, 2);
    case MTLPixelFormatPVRTC_RGB_4BPP:
    case MTLPixelFormatPVRTC_RGB_4BPP_sRGB:
    case MTLPixelFormatPVRTC_RGBA_4BPP:
    case MTLPixelFormatPVRTC_RGBA_4BPP_sRGB:
        return blocks(8, 4, 4, 2);
    case MTLPixelFormatEAC_R11Unorm:
    case MTLPixelFormatEAC_R11Snorm:
    case MTLPixelFormatETC2_RGB8:
    case MTLPixelFormatETC2_RGB8_sRGB:
    case MTLPixelFormatETC2_RGB8A1:
    case MTLPixelFormatETC2_RGB8A1_sRGB:
        return blocks(8, 4, 4);
    case MTLPixelFormatEAC_RG11Unorm:
    case MTLPixelFormatEAC_RG11Snorm:
    case MTLPixelFormatEAC_RGBA8:
    case MTLPixelFormatEAC_RGBA8_sRGB:
        return blocks(16, 4, 4);
    // Not yet unknown: the ASTC values are looked up in the table below.
    default:
        break;
    }
    // The ASTC formats: 16 bytes a block of the footprint the value names.
    static const struct
    {
        // Each row pairs the sRGB and the LDR value that share one footprint.
        NSUInteger srgb, ldr;
        uint32_t width, height;
    } kAstc[] = {{186, 204, 4, 4}, {187, 205, 5, 4},   {188, 206, 5, 5},   {189, 207, 6, 5},    {190, 208, 6, 6},
                 {192, 210, 8, 5}, {193, 211, 8, 6},   {194, 212, 8, 8},   {195, 213, 10, 5},   {196, 214, 10, 6},
                 {197, 215, 10, 8}, {198, 216, 10, 10}, {199, 217, 12, 10}, {200, 218, 12, 12}};
    for (const auto& astc : kAstc)
        if (format == astc.srgb || format == astc.ldr)
            return blocks(16, astc.width, astc.height);
    // Callers recognize an unknown format by its zero bytesPerBlock.
    return MTLPixelFormatLayout{};
}

// ---- Textures ----

MTLTextureDescriptor* MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(MTLPixelFormat format, NSUInteger width,
                                                                              NSUInteger height, bool mipmapped)
{
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    descriptor->pixelFormat = format;
    descriptor->width = width;
    descriptor->height = height;
    // The level count covers the full chain of the longer side, so 8 x 2 gets 4 levels. Without
    // mipmaps the descriptor's default count stays.
    if (mipmapped)
    {
        NSUInteger longest = std::max(width, height);
        descriptor->mipmapLevelCount = 1;
        while (longest > 1)
            longest >>= 1, ++descriptor->mipmapLevelCount;
    }
    // The caller does not own the result and has to retain it to keep it beyond the pool.
    return Autorelease(descriptor);
}

namespace
{
// The one place that lists the descriptor's fields. Copies, textures and views all come through
// here, so a field added to the descriptor but not here would be lost in all of them.
void CopyTextureDescriptorFields(const MTLTextureDescriptor& from, MTLTextureDescriptor& to)
{
    to.textureType = from.textureType;
    to.pixelFormat = from.pixelFormat;
    to.width = from.width;
    to.height = from.height;
    to.depth = from.depth;
    to.mipmapLevelCount = from.mipmapLevelCount;
    to.sampleCount = from.sampleCount;
    to.arrayLength = from.arrayLength;
    to.usage = from.usage;
    to.storageMode = from.storageMode;
}
}  // namespace

// Returns a new object that the caller owns.
MTLTextureDescriptor* MTLTextureDescriptor::copy() const
{
    MTLTextureDescriptor* copied = new MTLTextureDescriptor();
    CopyTextureDescriptorFields(*this, *copied);
    return copied;
}

// Builds a texture with its own storage, zeroed, from a descriptor that newTextureWithDescriptor
// has already checked.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor)
{
    CopyTextureDescriptorFields(descriptor, m_Desc);
    // Depth has a meaning for 3D textures alone. Forcing 1 elsewhere keeps a stray depth from
    // multiplying the size of the images.
    m_Desc.depth = descriptor.textureType == MTLTextureType3D ? descriptor.depth : 1;
    // A memoryless texture gets no images, and imageBytes answers null for it.
    if (m_Desc.storageMode == MTLStorageModeMemoryless)
        return;
    const size_t images = sliceCount() * m_Desc.mipmapLevelCount * m_Desc.sampleCount;
    m_Images.resize(images);
    // Images are ordered by slice, then level, then sample. With 3 levels and 1 sample, slice 5
    // level 2 is image (5 * 3 + 2) * 1 + 0 = 17. imageBytes has to use the same formula.
    for (NSUInteger slice = 0; slice < sliceCount(); ++slice)
        for (NSUInteger level = 0; level < m_Desc.mipmapLevelCount; ++level)
            for (NSUInteger sample = 0; sample < m_Desc.sampleCount; ++sample)
                m_Images[(slice * m_Desc.mipmapLevelCount + level) * m_Desc.sampleCount + sample].assign(
                    levelPlaneBytes(level) * levelSize(level).depth, 0);
}


// Makes a view: no images of its own, just a retained parent and the level and slice where the
// view begins. The reference keeps the storage alive after the outside owner has released the
// texture.
MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor, MTLTexture* parent, NSUInteger level, NSUInteger slice)
    : m_FramebufferOnly(parent->m_FramebufferOnly), m_Parent(Retain(parent)), m_ParentLevel(level), m_ParentSlice(slice)
{
    CopyTextureDescriptorFields(descriptor, m_Desc);
}

MTLTexture::~MTLTexture()
{
    // Ends the reference a view took on its parent, which may free the storage the view was
    // reading.
    Release(m_Parent);
}

namespace
{
// The check for zero keeps two unknown formats from matching through their equally empty layouts.
bool SameBlockLayout(MTLPixelFormat a, MTLPixelFormat b)
{
    const MTLPixelFormatLayout x = PixelFormatLayout(a), y = PixelFormatLayout(b);
    return x.bytesPerBlock != 0 && x.bytesPerBlock == y.bytesPerBlock && x.blockWidth == y.blockWidth && x.blockHeight == y.blockHeight &&
           x.minimumBlocks == y.minimumBlocks;
}

// Which view types read a texture of the type: the 2D kinds among themselves, the others only as
// their own kind (1D and 1D array together).
bool ViewTypeFits(MTLTextureType texture, MTLTextureType view)
{
    auto planar = [](MTLTextureType type) {
        return type == MTLTextureType2D || type == MTLTextureType2DArray || type == MTLTextureTypeCube || type == MTLTextureTypeCubeArray;
    };
    auto linear = [](MTLTextureType type) { return type == MTLTextureType1D || type == MTLTextureType1DArray; };
    // A 2D array can be seen as cubes, for example, while a 3D or multisampled texture fits
    // nothing but its own type.
    return (planar(texture) && planar(view)) || (linear(texture) && linear(view)) || texture == view;
}
}  // namespace

// Views the whole texture in another format of the same block layout. A different format needs the
// pixel format view usage; the same format does not.
MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format)
{
    if (!SameBlockLayout(m_Desc.pixelFormat, format) || (format != m_Desc.pixelFormat && (m_Desc.usage & MTLTextureUsagePixelFormatView) == 0))
        return nullptr;
    MTLTextureDescriptor descriptor;
    CopyTextureDescriptorFields(m_Desc, descriptor);
    descriptor.pixelFormat = format;
    return new MTLTexture(descriptor, this, 0, 0);
}

// Views a range of levels and slices, possibly as another type. Returns null when the format, the
// type or a range does not fit this texture.
MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices)
{
    // Asked on each call, so a probe can take the method away from textures that already exist.
    if (!ProtocolDeclaresMethod("MTLTexture", "newTextureViewWithPixelFormat:textureType:levels:slices:"))
        return nullptr;
    if (!SameBlockLayout(m_Desc.pixelFormat, format) || (format != m_Desc.pixelFormat && (m_Desc.usage & MTLTextureUsagePixelFormatView) == 0))
        return nullptr;
    // The location is checked first and the length is then compared with what remains, so a huge
    // length cannot wrap around. With 3 levels, a range starting at 2 with length 2 fails because
    // 2 is more than 1.
    if (!ViewTypeFits(m_Desc.textureType, type) || levels.length == 0 || levels.location >= m_Desc.mipmapLevelCount ||
        levels.length > m_Desc.mipmapLevelCount - levels.location || slices.length == 0 || slices.location >= sliceCount() ||
        slices.length > sliceCount() - slices.location)
        return nullptr;
    // Counts array elements, which for cube arrays means whole cubes: 12 slices become a length of
    // 2.
    NSUInteger arrayLength = 1;
    switch (type)
    {
    case MTLTextureType1DArray:
    case MTLTextureType2DArray: arrayLength = slices.length; break;
    case MTLTextureTypeCube:
        if (slices.length != 6)
            return nullptr;
        break;
    case MTLTextureTypeCubeArray:
        // A length of zero was already refused above, so at least one cube remains.
        if (slices.length % 6 != 0)
            return nullptr;
        arrayLength = slices.length / 6;
        break;
    default:
        if (slices.length != 1)
            return nullptr;
        break;
    }
    MTLTextureDescriptor descriptor;
    CopyTextureDescriptorFields(m_Desc, descriptor);
    // The view's level 0 is this texture's first chosen level, so its size is that level's: level
    // 1 of an 8 x 8 texture makes a view 4 wide.
    const MTLSize first = levelSize(levels.location);
    descriptor.textureType = type;
    descriptor.pixelFormat = format;
    descriptor.width = first.width;
    descriptor.height = first.height;
    descriptor.depth = type == MTLTextureType3D ? first.depth : 1;
    descriptor.mipmapLevelCount = levels.length;
    descriptor.arrayLength = arrayLength;
    // The parent is this texture even when it is a view itself, and the offsets of such a chain
    // add up in imageBytes.
    return new MTLTexture(descriptor, this, levels.location, slices.location);
}

// A cube has six faces for each array element, so a cube array of length 2 has 12 slices.
NSUInteger MTLTexture::sliceCount() const
{
    const bool cube = m_Desc.textureType == MTLTextureTypeCube || m_Desc.textureType == MTLTextureTypeCubeArray;
    return m_Desc.arrayLength * (cube ? 6 : 1);
}

// Each side halves per level, rounding down, and never falls below 1.
MTLSize MTLTexture::levelSize(NSUInteger level) const
{
    // Shifting a 64-bit value by 64 or more is undefined, so such levels are answered without a
    // shift.
    if (level >= 64)
        return MTLSize{1, 1, 1};
    return MTLSize{std::max<NSUInteger>(m_Desc.width >> level, 1), std::max<NSUInteger>(m_Desc.height >> level, 1),
                   std::max<NSUInteger>(m_Desc.depth >> level, 1)};
}

// Rounds the width up to whole blocks. A width of 20 in 8-wide blocks is 3 blocks, and at 16 bytes
// each the row has 48 bytes.
size_t MTLTexture::levelRowBytes(NSUInteger level) const
{
    const MTLPixelFormatLayout layout = PixelFormatLayout(m_Desc.pixelFormat);
    const size_t blocks = std::max<size_t>((levelSize(level).width + layout.blockWidth - 1) / layout.blockWidth, layout.minimumBlocks);
    return blocks * layout.bytesPerBlock;
}

// Bytes of one depth plane. A height of 9 in 8-high blocks is 2 rows, so with 48-byte rows the
// plane has 96 bytes.
size_t MTLTexture::levelPlaneBytes(NSUInteger level) const
{
    const MTLPixelFormatLayout layout = PixelFormatLayout(m_Desc.pixelFormat);
    const size_t rows = std::max<size_t>((levelSize(level).height + layout.blockHeight - 1) / layout.blockHeight, layout.minimumBlocks);
    return rows * levelRowBytes(level);
}

// Finds the first byte of an image, or null when an index is out of range or there is no storage.
// The pointer belongs to the texture that owns the bytes.
uint8_t* MTLTexture::imageBytes(NSUInteger slice, NSUInteger level, NSUInteger sample)
{
    if (slice >= sliceCount() || level >= m_Desc.mipmapLevelCount || sample >= m_Desc.sampleCount)
        return nullptr;
    // The indices were checked against the view's own size before the offsets are added, so a view
    // cannot reach slices or levels of its parent outside its range.
    if (m_Parent != nullptr)
        return m_Parent->imageBytes(slice + m_ParentSlice, level + m_ParentLevel, sample);
    if (m_Images.empty())
        return nullptr;
    return m_Images[(slice * m_Desc.mipmapLevelCount + level) * m_Desc.sampleCount + sample].data();
}

// Shares the lookup of the non-const form, which changes nothing in the texture.
const uint8_t* MTLTexture::imageBytes(NSUInteger slice, NSUInteger level, NSUInteger sample) const
{
    return const_cast<MTLTexture*>(this)->imageBytes(slice, level, sample);
}

// Moves a region between the texture and outside memory, in the direction that write selects. It
// works on sample 0 and returns false when the region or the strides are refused.
bool MTLTexture::CopyRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, uint8_t* external, NSUInteger bytesPerRow,
                            NSUInteger bytesPerImage, bool write) const
{
    uint8_t* image = const_cast<MTLTexture*>(this)->imageBytes(slice, level, 0);
    if (image == nullptr || external == nullptr)
        return false;
    const MTLPixelFormatLayout layout = PixelFormatLayout(m_Desc.pixelFormat);
    const MTLSize size = levelSize(level);
    // The region must lie inside the level; compressed regions start on block edges.
    if (region.origin.x > size.width || region.size.width > size.width - region.origin.x || region.origin.y > size.height ||
        region.size.height > size.height - region.origin.y || region.origin.z > size.depth ||
        region.size.depth > size.depth - region.origin.z)
        return false;
    // Only the origin has to lie on a block edge. The size may end inside a block and is rounded
    // up to whole blocks below.
    if (region.origin.x % layout.blockWidth != 0 || region.origin.y % layout.blockHeight != 0)
        return false;
    const size_t columnBytes = (region.size.width + layout.blockWidth - 1) / layout.blockWidth * layout.bytesPerBlock;
    const size_t rows = (region.size.height + layout.blockHeight - 1) / layout.blockHeight;
    const size_t rowBytes = levelRowBytes(level);
    const size_t planeBytes = levelPlaneBytes(level);
    // The image stride matters only when there is more than one depth plane, so callers copying a
    // single plane may pass 0.
    if (bytesPerRow < columnBytes || (region.size.depth > 1 && bytesPerImage < rows * bytesPerRow))
        return false;
    // From here on positions are in blocks: x is a byte offset within a row and y a row of blocks.
    const size_t x = region.origin.x / layout.blockWidth * layout.bytesPerBlock;
    const size_t y = region.origin.y / layout.blockHeight;
    for (size_t z = 0; z < region.size.depth; ++z)
        for (size_t row = 0; row < rows; ++row)
        {
            uint8_t* stored = image + (region.origin.z + z) * planeBytes + (y + row) * rowBytes + x;
            // Stops before a row that would run past the level's storage; rows already moved stay
            // moved.
            if (stored + columnBytes > image + planeBytes * size.depth)
                return false;
            uint8_t* outside = external + z * bytesPerImage + row * bytesPerRow;
            if (write)
                memcpy(stored, outside, columnBytes);
            else
                memcpy(outside, stored, columnBytes);
        }
    return true;
}

// Writes to slice 0. The image stride of 0 suits regions one plane deep, and deeper ones are
// refused.
void MTLTexture::replaceRegion(const MTLRegion& region, NSUInteger level, const void* bytes, NSUInteger bytesPerRow)
{
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

void MTLTexture::replaceRegion(const MTLRegion& region, NSUInteger level, NSUInteger slice, const void* bytes, NSUInteger bytesPerRow,
                               NSUInteger bytesPerImage)
{
    // Dropping const is harmless because a write only reads from these bytes. The result is not
    // passed on, so a refused region leaves the texture unchanged without telling the caller.
    CopyRegion(region, level, slice, static_cast<uint8_t*>(const_cast<void*>(bytes)), bytesPerRow, bytesPerImage, true);
}

// Reads slice 0, again for regions one plane deep.
void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, const MTLRegion& region, NSUInteger level) const
{
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}

void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, NSUInteger bytesPerImage, const MTLRegion& region, NSUInteger level,
                          NSUInteger slice) const
{
    // When the region is refused, the caller's memory keeps what it held.
    CopyRegion(region, level, slice, static_cast<uint8_t*>(bytes), bytesPerRow, bytesPerImage, false);
}
}  // namespace metalsw
