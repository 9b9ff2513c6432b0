#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureBlockTransfer.h"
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

RTTI Texture2DArray::s_TypeRecord;

namespace
{
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
// The largest side any device takes; stored sizes past it are damage.
constexpr int kMaxStoredSide = 16384;


template<class TransferFunction>
constexpr bool kReadsStoredData = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;

// The error every refused creation logs: with the texture's instance ID when there is one.
void LogCreationError(const core::string& message, InstanceID instanceID)
{
    ErrorStringObject(message.c_str(), instanceID);
}
}

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

Texture2DArray::~Texture2DArray()
{
    m_Data.Release();
}

void Texture2DArray::DeleteDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID(m_TexID));
    m_Uploaded = false;
}

void Texture2DArray::CleanupBeforeDestroy()
{
    DeleteDeviceTexture();
    Super::CleanupBeforeDestroy();
}

void Texture2DArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool Texture2DArray::InitializeData(int width, int height, int depth, int32_t format, bool mipmapped)
{
    const InstanceID id = GetInstanceID();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (!caps.has2DArrayTextures)
    {
        LogCreationError("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        LogCreationError(Format("Invalid texture format (%i) for Texture2DArray", int(format)), id);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogCreationError(Format("Texture2DArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize), id);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogCreationError(Format("Texture2DArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize), id);
        return false;
    }
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogCreationError(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices), id);
        return false;
    }
    const int mipCount = mipmapped ? MipLevelCount3D(width, height, 1) : 1;
    const uint64_t sliceSize = ComputeMipChainByteSize(width, height, format, mipCount);
    const uint64_t total = sliceSize * uint64_t(depth);
    if (total >= kMaxBlockBytes)
    {
        LogCreationError("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    TextureBlock block = TextureBlock::Allocate(total, 0xFF);
    if (block.IsEmpty())
        return false;
    DeleteDeviceTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = std::move(block);
    m_DataSize = total;
    m_SliceSize = sliceSize;
    m_TexelSizeX = 1.0f / float(width);
    m_TexelSizeY = 1.0f / float(height);
    return true;
}

void Texture2DArray::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipLevels();
    UploadToDevice();
}

void Texture2DArray::RebuildMipLevels()
{
    if (m_MipCount <= 1 || m_Data.IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", GetInstanceID());
        return;
    }
    for (int slice = 0; slice < m_Depth; ++slice)
        BuildMipMaps(m_Data.GetData() + size_t(uint64_t(slice) * m_SliceSize), m_Width, m_Height, 1, m_Format);
}

void Texture2DArray::UploadToDevice()
{
    if (!IsGfxDevice() || !GraphicsCaps::Instance().has2DArrayTextures || m_Data.IsEmpty() || m_SliceSize == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t graphicsFormat = GetUploadGraphicsFormat(m_Format);
    device.UploadTexture2DArray(TextureID(m_TexID), graphicsFormat, m_Data.GetData(), size_t(m_DataSize), m_Width, m_Height, m_Depth, m_MipCount, 0);
    PublishUploadedTexture(device);
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        m_Data.Release();
        m_DataSize = 0;
    }
}

bool Texture2DArray::ExtractImage(const ImageView& destination, int copyMode) const
{
    return m_Data.ExtractFirstImage(m_Width, m_Height, m_Format, destination, copyMode);
}

void Texture2DArray::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if ((int(mode) & ~4) != 0 || !m_Data.IsEmpty())
        if (!ReuploadToDevice())
            UploadToDevice();
}

void Texture2DArray::OnAfterLoadThreaded()
{
    Super::OnAfterLoadThreaded();
    UploadAsync(GetMipCount());
}

void Texture2DArray::UnloadFromDevice(bool force)
{
    (void)force;
    DeleteDeviceTexture();
}

void Texture2DArray::ReloadToDevice()
{
    if (m_Data.IsEmpty() && !m_IsReadable)
    {
        ReloadFromDisk(nullptr, false);
        return;
    }
    UploadToDevice();
}

void Texture2DArray::FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset)
{
    (void)mipOffset;
    // One image a slice: the read covers the slices' chains one after another, the stored bytes.
    const bool crunched = IsCompressedCrunchTextureFormat(m_Format);
    FillStreamedSource(request, m_Format, crunched ? 1 : m_Depth);
    request.depth = m_Depth;
    request.elementSize = m_SliceSize;
    request.imageSize = crunched ? uint64_t(m_StreamData.size) : ComputeMipChainByteSize(request.width, request.height, m_Format, request.GetMipCount());
    if (HasMipMap())
        request.flags |= TextureUploadInstruction::kFlagHasMips;
    m_Uploaded = true;
}

template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        transfer.SetVersion(1);
        int32_t width = m_Width, height = m_Height, depth = m_Depth, format = m_Format, mipCount = m_MipCount;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(depth, "m_Depth", 16);
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", 16);
        uint32_t dataSizeField = uint32_t(m_DataSize);
        transfer.Transfer(dataSizeField, "m_DataSize", 16);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        int32_t dataSize = int32_t(m_DataSize);
        transfer.TransferTypelessSize(dataSize, "image data");
        if constexpr (kReadsStoredData<TransferFunction>)
        {
            m_Data.Release();
            DeleteDeviceTexture();
            // Sizes, a format or a mip count creation would refuse, or stored bytes that are not
            // every slice's chain, load the texture without a block: an upload would read past it.
            const bool sidesFit = width > 0 && height > 0 && depth > 0 && width <= kMaxStoredSide && height <= kMaxStoredSide;
            const bool formatFits = IsValidTextureFormat(format);
            const bool mipsFit = sidesFit && mipCount >= 1 && mipCount <= MipLevelCount3D(width, height, 1);
            const uint64_t sliceBytes = sidesFit && formatFits && mipsFit ? ComputeMipChainByteSize(width, height, format, mipCount) : 0;
            const uint64_t expected = sliceBytes * uint64_t(depth > 0 ? depth : 0);
            const StoredTextureBlock stored = ReadStoredTextureBlock(transfer, dataSize, dataSizeField, expected, 0, m_Data, m_StreamData);
            const bool bytesFit = stored.bytesFit;
            const bool empty = width == 0 && height == 0 && depth == 0 && dataSize == 0 && !stored.namedRange;
            if (!bytesFit && m_StreamData.path.empty() && !empty)
                ErrorStringObject(Format("Texture2DArray '%s' was stored with image data that does not fit its size %dx%d, %d slices, format %d "
                                         "and %d mips: it has no data",
                                         GetName(), int(width), int(height), int(depth), int(format), int(mipCount))
                                      .c_str(),
                                  GetInstanceID());
            const bool keep = bytesFit || !m_StreamData.path.empty();
            m_Width = keep ? width : 0;
            m_Height = keep ? height : 0;
            m_Depth = keep ? depth : 0;
            m_Format = formatFits ? format : 5;
            m_MipCount = keep ? mipCount : 1;
            m_DataSize = bytesFit ? expected : 0;
            m_SliceSize = keep ? sliceBytes : 0;
            m_TexelSizeX = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
            m_TexelSizeY = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
        }
        else
        {
            transfer.TransferTypelessBytes(dataSize, m_Data.GetData());
            transfer.TransferStreamingInfo(m_StreamData);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

void Texture2DArray::RegisterClass()
{
    RegisterObjectClassOf<Texture2DArray>("Texture2DArray", "", "Core", 187, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
