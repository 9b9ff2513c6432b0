/*
 * Creates Metal textures from image data in memory and overwrites rectangles of existing ones. The
 * entry points for 2D, cube, volume and array textures work out the distance between slices and
 * whether the data is sRGB, then all go through UploadTexture. That method picks a pixel format
 * the device can take, creates the texture, stores it under its id and copies the data slice by
 * slice and level by level, converting through one scratch image where the formats differ.
 * UploadTextureSubData2D takes a separate path: it looks up the stored texture and writes to it
 * without conversion.
 */
#include <algorithm>
#include <cstring>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/DrawTrace.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

using namespace metalsw;

namespace
{
// The block-compressed families a device may lack: their images are decoded on the CPU.
bool IsDecodedFamily(int textureFormat)
{
    // Asked in UploadTexture once a conversion is known to be needed: formats in these ranges go
    // to DecompressTextureImage, others to CopyImage.
    return (textureFormat >= 10 && textureFormat <= 12) || (textureFormat >= 24 && textureFormat <= 34) ||
           (textureFormat >= 41 && textureFormat <= 59) || textureFormat == 64 || textureFormat == 65;
}

// Tells UploadTexture when to pass zero strides, which Metal requires for PVRTC data.
bool IsPVRTCFormat(int textureFormat)
{
    return textureFormat >= 30 && textureFormat <= 33;
}

MTLTextureType UploadTextureType(int dimension)
{
    switch (dimension)
    {
    case 3: return MTLTextureType3D;
    case 4: return MTLTextureTypeCube;
    case 5: return MTLTextureType2DArray;
    default: return MTLTextureType2D;
    }
}

// Rounds down: 16 gives 4, 5 gives 2, and 1 or less gives 0.
int Log2Of(int value)
{
    int bits = 0;
    while (value > 1)
    {
        value >>= 1;
        ++bits;
    }
    return bits;
}
}

// Expects slices sliceBytes apart, each holding its levels largest first with no gaps, and for a
// volume the images of a level one after another. For array dimensions depth is the number of
// slices. Bad sizes or a missing device return before the id's record is touched.
void GfxDeviceMetal::UploadTexture(TextureID id, int dimension, GraphicsFormat graphicsFormat, const uint8_t* data, size_t dataSize,
                                   size_t sliceBytes, int width, int height, int depth, int mipCount, bool sRGB)
{
    if (IsDrawTraceOn())
        NoteDrawTraceTextureUpload(id, width, height, graphicsFormat);
    MTLDevice* device = GetMetalDevice();
    if (device == nullptr || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int sourceFormat = GetGraphicsFormatTextureFormat(graphicsFormat);
    // Three formats are kept apart: sourceFormat describes the incoming bytes, tableFormat is the
    // one looked up, and uploadFormat is what the texture receives, which the lookup may change
    // again.
    int tableFormat = sourceFormat;
    if (IsSoftwareDecompressionNeeded(sourceFormat, sRGB))
    {
        PrintDecompressionWarning(sourceFormat);
        tableFormat = kTexFormatRGBA32;
    }
    int uploadFormat = tableFormat;
    const MTLPixelFormat pixelFormat = MTLPixelFormat(TextureFormatToPixelFormat(tableFormat, sRGB, uploadFormat));

    // Levels smaller than the format's smallest are not made.
    int minimum = GetMinDecodeBlockSize(uploadFormat);
    // Cube faces in these two formats stop at a larger smallest level than the general rule gives.
    if ((dimension == 4 || dimension == 6) && (uploadFormat == 32 || uploadFormat == 33))
        minimum = 16;
    const bool arrayType = dimension == 5 || dimension == 6;
    // Each halving below the minimum costs one level: a 512 texture with 10 levels and a minimum
    // of 4 keeps 8, the last being 4 wide. At least one level remains, however small the texture
    // is.
    int levels = std::max(mipCount - Log2Of(minimum), 1);
    // The caller's count is also capped by what the size allows. Array layers do not shrink from
    // level to level, so they count as a depth of 1.
    levels = std::min(levels, std::max(MipLevelCount3D(width, height, arrayType ? 1 : depth), 1));

    MTLTextureDescriptor descriptor;
    descriptor.textureType = UploadTextureType(dimension);
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = NSUInteger(width);
    descriptor.height = NSUInteger(height);
    descriptor.depth = arrayType ? 1 : NSUInteger(depth);
    descriptor.arrayLength = arrayType ? NSUInteger(depth) : 1;
    descriptor.mipmapLevelCount = NSUInteger(levels);
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget | MTLTextureUsagePixelFormatView;
    // An unusable pixel format skips the device call and joins the failure path below, which
    // leaves the id without a record.
    MTLTexture* texture = pixelFormat != MTLPixelFormatInvalid ? device->newTextureWithDescriptor(&descriptor) : nullptr;
    if (texture == nullptr)
    {
        DeleteTextureRecord(id);
        return;
    }
    // Registered before the pixels are copied. The reference from newTextureWithDescriptor stays
    // with this method until one of its release calls, so the pointer holds through the copy
    // loops.
    if (!StoreUploadedTexture(id, texture, m_TextureBindings))
    {
        // An id the map refuses (logged there) keeps no texture.
        texture->release();
        return;
    }

    // Every slice the texture has: a cube array's faces are the slices of its (2D) texture, which a
    // count by the texture's type alone would leave at one.
    const NSUInteger slices = texture->sliceCount();
    // Compared with the source format, so a change made by software decoding or by the format
    // lookup both lead to a conversion.
    const bool convert = uploadFormat != sourceFormat;
    uint8_t* scratch = nullptr;
    // Sized for level 0, the largest image, and reused for every smaller one.
    if (convert)
        scratch = static_cast<uint8_t*>(ZELKO_MALLOC(kMemTempAlloc, size_t(ComputeImageByteSize(width, height, uploadFormat))));
    const bool pvrtc = IsPVRTCFormat(uploadFormat);
    bool shortData = false;
    for (NSUInteger slice = 0; slice < slices && !shortData; ++slice)
    {
        // Restarted from the slice's own start instead of running on, because the levels dropped
        // for being too small are still present in the data and would shift every following slice.
        uint64_t offset = uint64_t(slice) * sliceBytes;
        for (int level = 0; level < levels && !shortData; ++level)
        {
            // A volume halves its depth along with its sides, so the number of images shrinks per
            // level; an array slice has one image at each level.
            const int w = MipSide(width, level), h = MipSide(height, level), d = arrayType ? 1 : MipSide(depth, level);
            const uint64_t sourceImage = ComputeImageByteSize(w, h, sourceFormat);
            // The size of an image one pixel high serves as the row pitch, which for a block
            // format has to be a whole row of blocks.
            const uint64_t rowBytes = ComputeImageByteSize(w, 1, uploadFormat), imageBytes = ComputeImageByteSize(w, h, uploadFormat);
            for (int image = 0; image < d; ++image)
            {
                // The data's own size bounds what is read: a level it does not hold is left out.
                if (sourceImage == 0 || offset + sourceImage > dataSize)
                {
                    ErrorString(Format("Metal: texture data of %llu bytes ends before level %d of slice %u; that level and the ones after it "
                                       "are not uploaded",
                                       (unsigned long long)dataSize, level, unsigned(slice))
                                    .c_str());
                    // Ends all three loops, so later slices are left out as well; what was copied
                    // before stays in the stored texture.
                    shortData = true;
                    break;
                }
                const uint8_t* source = data + offset;
                const void* bytes = source;
                if (convert)
                {
                    bool converted;
                    if (IsDecodedFamily(sourceFormat))
                        converted = DecompressTextureImage(sourceFormat, w, h, source, uploadFormat, w, h, scratch);
                    else
                    {
                        ImageView from, to;
                        from.Init(w, h, int(ComputeImageByteSize(w, 1, sourceFormat)), sourceFormat, const_cast<uint8_t*>(source));
                        to.Init(w, h, int(rowBytes), uploadFormat, scratch);
                        converted = CopyImage(from, to);
                    }
                    // Scratch still holds the previous image or uninitialised memory, so a failed
                    // conversion uploads zeros instead.
                    if (!converted)
                        memset(scratch, 0, size_t(imageBytes));
                    bytes = scratch;
                }
                MTLRegion region;
                region.origin = MTLOrigin{0, 0, NSUInteger(image)};
                region.size = MTLSize{NSUInteger(w), NSUInteger(h), 1};
                // A volume's image is chosen by the region's z origin and an array layer or cube
                // face by the slice argument.
                texture->replaceRegion(region, NSUInteger(level), slice, bytes, pvrtc ? 0 : NSUInteger(rowBytes), pvrtc ? 0 : NSUInteger(imageBytes));
                // Advances by the source size, not the converted size, since the offset walks the
                // incoming data.
                offset += sourceImage;
            }
        }
    }
    if (scratch != nullptr)
        ZELKO_FREE(kMemTempAlloc, scratch);
    texture->release();
}

// The whole data counts as one slice; for a texture with a single slice the distance is multiplied
// by 0 and has no effect.
void GfxDeviceMetal::UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width,
                                     int height, int mipCount, uint32_t)
{
    UploadTexture(texture, dimension, format, static_cast<const uint8_t*>(data), dataSize, dataSize, width, height, 1, mipCount,
                  IsGraphicsFormatSRGB(format));
}

// Cube faces are the slices, faceDataSize apart. A negative face size becomes 0 rather than
// wrapping to a huge offset.
void GfxDeviceMetal::UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                                       int mipCount, uint32_t)
{
    UploadTexture(texture, 4, format, static_cast<const uint8_t*>(data), dataSize, size_t(std::max(faceDataSize, 0)), size, size, 1, mipCount,
                  IsGraphicsFormatSRGB(format));
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                     int mipCount, uint32_t)
{
    // Volumes are linear whatever the format says.
    UploadTexture(texture, 3, format, static_cast<const uint8_t*>(data), dataSize, dataSize, width, height, depth, mipCount, false);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                          int depth, int mipCount, uint32_t)
{
    // Layers are taken to be equally large: 4096 bytes for 4 layers puts them 1024 apart. A depth
    // of 0 avoids the division here and makes UploadTexture return early.
    const size_t slice = depth > 0 ? dataSize / size_t(depth) : 0;
    UploadTexture(texture, 5, format, static_cast<const uint8_t*>(data), dataSize, slice, width, height, depth, mipCount, IsGraphicsFormatSRGB(format));
}

void GfxDeviceMetal::UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                            int mipCount, uint32_t)
{
    // Faces are numbered through all cubes, so two cubes give 12 slices and the second cube begins
    // at slice 6.
    const int faces = count * 6;
    const size_t face = faces > 0 ? dataSize / size_t(faces) : 0;
    UploadTexture(texture, 6, format, static_cast<const uint8_t*>(data), dataSize, face, size, size, faces, mipCount, IsGraphicsFormatSRGB(format));
}

// Writes to level 0 of the first slice. The bytes are passed on unconverted, so the format has to
// match the layout the stored texture really has.
void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int, int x, int y,
                                            int width, int height)
{
    MetalTextureRecord* record = GetMetalTextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || data == nullptr)
        return;
    const int textureFormat = GetGraphicsFormatTextureFormat(format);
    const int64_t rowBytes = GetTextureFormatRowBytes(width, textureFormat);
    MTLTexture* target = record->texture;
    // The rectangle comes from scripts: it must lie inside level 0 and within the data given.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || int64_t(x) + width > int64_t(target->width()) ||
        int64_t(y) + height > int64_t(target->height()) || rowBytes <= 0 || uint64_t(rowBytes) * uint64_t(height) > dataSize)
    {
        ErrorString(Format("Metal: a texture sub-upload of %dx%d at (%d, %d) with %llu bytes does not fit the %ux%u texture; it is refused",
                           width, height, x, y, (unsigned long long)dataSize, unsigned(target->width()), unsigned(target->height()))
                        .c_str());
        return;
    }
    target->replaceRegion(MTLRegionMake2D(NSUInteger(x), NSUInteger(y), NSUInteger(width), NSUInteger(height)), 0, data, NSUInteger(rowBytes));
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return ExportTexture(texture);
}
