/*
 * Creates, uploads and serializes a volume texture: one CPU block that holds every mip level, each
 * level with all its depth layers. Unlike the slices of an array, the depth halves from level to
 * level, so the byte count has its own formula here, and creation, loading and the streamed upload
 * request all use it. Creation and loading accept uncompressed formats only, because that formula
 * counts whole pixels. Both set the block and the sizes together, after their checks, and the
 * upload passes them on as they are.
 */
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <type_traits>

RTTI Texture3D::s_TypeRecord;

namespace
{
// The error every refused creation logs: with the texture's instance ID when there is one.
void LogVolumeCreationError(const core::string& message, InstanceID instanceID)
{
    ErrorStringObject(message.c_str(), instanceID);
}
}

// Sums the levels, with each side halved per level and held at 1 or more. For 4x2x2 at four bytes
// a pixel and 3 mips: 64 for 4x2x2, 8 for 2x1x1 and 4 for 1x1x1, 76 in all. The format must have a
// whole number of bytes per pixel, and a mipCount of 0 gives 0.
uint64_t Texture3D::ComputeVolumeByteSize(int width, int height, int depth, int32_t format, int mipCount)
{
    const uint64_t pixel = uint64_t(GetTextureFormatBytesPerPixel(format));
    uint64_t total = 0;
    for (int level = 0; level < mipCount; ++level)
    {
        // The shift needs a level below 32, the width of int. The sides are widened before they
        // are multiplied, so the product is worked out in 64 bits and the size limit in
        // InitializeData sees the real total.
        const uint64_t w = uint64_t(width >> level > 0 ? width >> level : 1);
        const uint64_t h = uint64_t(height >> level > 0 ? height >> level : 1);
        const uint64_t d = uint64_t(depth >> level > 0 ? depth >> level : 1);
        total += pixel * w * h * d;
    }
    return total;
}

Texture3D::Texture3D(MemLabelId label, ObjectCreationMode mode) : LayeredTextureBase(label, mode) {}

bool Texture3D::InitializeData(int width, int height, int depth, int32_t format, bool mipmapped)
{
    const InstanceID id = GetInstanceID();
    // One side that is not a power of two is enough to need device support, and the answer depends
    // on the mips: a device at support level 1 takes 100x64x64 without a mip chain but not with
    // one.
    if ((!IsPowerOfTwo(width) || !IsPowerOfTwo(height) || !IsPowerOfTwo(depth)) && !HasNPOTSupport(mipmapped))
    {
        LogVolumeCreationError(Format("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth), id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogVolumeCreationError(Format("Invalid texture format (%d) for Texture3D", int(format)), id);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        LogVolumeCreationError(Format("Texture3D does not support compressed formats (format %d)", int(format)), id);
        return false;
    }
    // The cast turns a negative side into a huge one, so a single comparison refuses both ends: -1
    // becomes 4294967295.
    if (uint32_t(width) > uint32_t(kMaxSize) || uint32_t(height) > uint32_t(kMaxSize) || uint32_t(depth) > uint32_t(kMaxSize))
    {
        LogVolumeCreationError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize), id);
        return false;
    }
    // A side of 0 passes the checks above; nothing of that size can be sampled, so it ends here.
    if (width <= 0 || height <= 0 || depth <= 0)
    {
        LogVolumeCreationError(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, kMaxSize), id);
        return false;
    }
    const int mipCount = mipmapped ? MipLevelCount3D(width, height, depth) : 1;
    const uint64_t size = ComputeVolumeByteSize(width, height, depth, format, mipCount);
    // Tested before the allocation. It also keeps the total small enough for the signed 32-bit
    // size that Transfer stores.
    if (size >= kMaxBlockBytes)
    {
        LogVolumeCreationError(Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth), id);
        return false;
    }
    // The block is one pixel longer than the levels: 2x2x2 at four bytes without mips gets 32 + 4
    // = 36 bytes. The extra pixel is not part of the size given to AdoptBlock, so it is neither
    // uploaded nor counted in the stored size.
    TextureBlock block = TextureBlock::Allocate(size + uint64_t(GetTextureFormatBytesPerPixel(format)), 0xCD);
    // Returning before AdoptBlock leaves the texture with its old block, format and sizes.
    if (block.IsEmpty())
        return false;
    AdoptBlock(std::move(block), format, mipCount, size, 0);
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    UpdateTexelSize();
    return true;
}

void Texture3D::Apply(bool updateMipmaps)
{
    // The rebuild has to come first, since the upload sends all levels as they are in the block at
    // that moment.
    if (updateMipmaps)
        RebuildMipLevels();
    UploadToDevice();
}

void Texture3D::RebuildMipLevels()
{
    // One image of m_Depth layers, so the reduction runs through the depth as well and matches the
    // halved depth in ComputeVolumeByteSize.
    RebuildLayerMips("Rebuilding mipmaps of compressed textures is not supported", 1, m_Depth);
}

void Texture3D::UploadToDevice()
{
    // There is no test of the layer size as in the array texture: a volume keeps it at 0, and such
    // a test would stop every upload.
    if (!IsGfxDevice() || !GraphicsCaps::Instance().has3DTextures || m_Data.IsEmpty())
        return;
    GfxDevice& device = GetGfxDevice();
    // Volumes hold linear data whatever the stored colour space says.
    device.UploadTexture3D(TextureID(m_TexID), GetGraphicsFormatForTextureFormat(m_Format, false), m_Data.GetData(), size_t(m_DataSize), m_Width,
                           m_Height, m_Depth, m_MipCount, 0);
    FinishUpload(device);
}

void Texture3D::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    UploadAfterLoad(mode, false);
}

void Texture3D::FillAsyncUploadRequestData(TextureUploadInstruction& request, int /*mipOffset*/)
{
    // The volume is one image: its levels of every depth, the stored bytes.
    FillStreamedSource(request, m_Format, 1);
    request.depth = m_Depth;
    // Needs the width, height and mip count already in the request, so it must stay after
    // FillStreamedSource. The depth is taken from the member.
    request.imageSize = IsCompressedCrunchTextureFormat(m_Format) ? uint64_t(m_StreamData.size)
                                                                  : ComputeVolumeByteSize(request.width, request.height, m_Depth, m_Format, request.GetMipCount());
    FinishUploadRequest(request);
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        // Version 2 stores the mip count itself, where version 1 stored only a flag for having
        // mips.
        transfer.SetVersion(2);
        int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        bool storedAsMipMap = false;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            // The old flag is turned into a count: a full chain for the stored sizes when it is
            // set, otherwise 1. This is compiled for SafeReadTransfer alone; the other transfers
            // go straight to m_MipCount.
            if (transfer.IsStoredVersionAtMost(1))
            {
                storedAsMipMap = true;
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                // These sizes come straight from the stored data and are not checked until further
                // down, so they are tested here before MipLevelCount3D uses them. Sizes that fail
                // get a count of 1 and are refused below.
                const bool sidesFit = width > 0 && height > 0 && depth > 0 && width <= kMaxSize && height <= kMaxSize && depth <= kMaxSize;
                mipCount = mipMap && sidesFit ? MipLevelCount3D(width, height, depth) : 1;
            }
        }
        if (!storedAsMipMap)
            transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Align();
        uint32_t dataSizeField = uint32_t(m_DataSize);
        transfer.Transfer(dataSizeField, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        int32_t dataSize = int32_t(m_DataSize);
        transfer.TransferTypelessSize(dataSize, "image data");
        if constexpr (kTransferReadsStoredData<TransferFunction>)
        {
            // Sizes, a format or a mip count creation would refuse, or stored bytes that are not
            // what they need, load the texture without a block: an upload would read past it.
            const bool sidesFit = width > 0 && height > 0 && depth > 0 && width <= kMaxSize && height <= kMaxSize && depth <= kMaxSize;
            // Compressed formats are refused as in InitializeData, because the byte count below is
            // built from bytes per pixel.
            const bool formatFits = IsValidTextureFormat(format) && !IsCompressedTextureFormat(format);
            const bool mipsFit = sidesFit && mipCount >= 1 && mipCount <= MipLevelCount3D(width, height, depth);
            // Zero when a check failed. Otherwise, 4x4x4 at four bytes with 3 mips needs 256 + 32
            // + 4 = 292 bytes.
            const uint64_t expected = sidesFit && formatFits && mipsFit ? ComputeVolumeByteSize(width, height, depth, format, mipCount) : 0;
            // Passes the size of one pixel as the extra room, in line with the longer block that
            // InitializeData allocates. Sizes that are all 0 are flagged separately, as they mark
            // a texture stored empty.
            const StoredLayers layers = ReadStoredLayers(transfer, dataSize, dataSizeField, expected, uint64_t(GetTextureFormatBytesPerPixel(format)),
                                                         width == 0 && height == 0 && depth == 0);
            if (layers.damaged)
                ErrorStringObject(Format("Texture3D '%s' was stored with image data that does not fit its size %dx%dx%d, format %d and %d mips: "
                                         "it has no data",
                                         GetName(), int(width), int(height), int(depth), int(format), int(mipCount))
                                      .c_str(),
                                  GetInstanceID());
            m_Width = layers.keep ? width : 0;
            m_Height = layers.keep ? height : 0;
            m_Depth = layers.keep ? depth : 0;
            // A format that failed the check is replaced by kFallbackFormat. The last argument is
            // 0 because a volume has no slice size, where the array texture passes the bytes of
            // one slice.
            KeepStoredLayers(layers, formatFits ? format : kFallbackFormat, mipCount, expected, 0);
            UpdateTexelSize();
        }
        else
            WriteStoredLayers(transfer, dataSize);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture3D)

void Texture3D::RegisterClass()
{
    RegisterObjectClassOf<Texture3D>("Texture3D", "", "Core", 117, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
