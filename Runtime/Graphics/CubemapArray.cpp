#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureBlockTransfer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include <type_traits>
#include "Runtime/Utilities/TextFormatting.h"

RTTI CubemapArray::s_TypeRecord;

namespace
{
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
constexpr int kCubeFaceCount = 6;
// The largest side any device takes; stored sizes past it are damage.
constexpr int kMaxStoredSide = 16384;

template<class TransferFunction>
constexpr bool kReadsStoredData = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;
}

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

CubemapArray::~CubemapArray()
{
    m_Data.Release();
}

void CubemapArray::CleanupBeforeDestroy()
{
    UnloadFromDevice(true);
    Super::CleanupBeforeDestroy();
}

void CubemapArray::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int32_t format, bool mipmapped)
{
    const InstanceID id = GetInstanceID();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (!caps.hasCubemapArrayTexture)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(Format("Invalid texture format (%i) for TextureCubeArray", int(format)).c_str(), id);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize).c_str(), id);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(Format("TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize).c_str(), id);
        return false;
    }
    // Compared in 64 bits: six times a large count overflows int.
    if (cubemapCount < 1 || int64_t(cubemapCount) * kCubeFaceCount > int64_t(caps.maxTextureArraySlices))
    {
        ErrorStringObject(Format("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                 caps.maxTextureArraySlices / kCubeFaceCount)
                              .c_str(),
                          id);
        return false;
    }
    const int mipCount = mipmapped ? MipLevelCount3D(width, width, 1) : 1;
    const uint64_t faceSize = ComputeMipChainByteSize(width, width, format, mipCount);
    const uint64_t total = faceSize * uint64_t(cubemapCount) * kCubeFaceCount;
    if (total >= kMaxBlockBytes)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    TextureBlock block = TextureBlock::Allocate(total, 0xFF);
    if (block.IsEmpty())
        return false;
    UnloadFromDevice(true);
    m_Width = width;
    m_CubemapCount = cubemapCount;
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = std::move(block);
    m_DataSize = total;
    m_FaceSize = faceSize;
    m_TexelSizeX = m_TexelSizeY = 1.0f / float(width);
    return true;
}

void CubemapArray::Apply(bool rebuildMipmaps)
{
    if (rebuildMipmaps)
        RebuildMipMap();
    UploadToDevice();
}

void CubemapArray::RebuildMipMap()
{
    if (m_MipCount <= 1 || m_Data.IsEmpty())
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    for (int face = 0; face < m_CubemapCount * kCubeFaceCount; ++face)
        BuildMipMaps(m_Data.GetData() + size_t(uint64_t(face) * m_FaceSize), m_Width, m_Width, 1, m_Format);
}

void CubemapArray::UploadToDevice()
{
    if (!IsGfxDevice() || !GraphicsCaps::Instance().hasCubemapArrayTexture || m_Data.IsEmpty() || m_FaceSize == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t graphicsFormat = GetUploadGraphicsFormat(m_Format);
    device.UploadTextureCubeArray(TextureID(m_TexID), graphicsFormat, m_Data.GetData(), size_t(m_DataSize), m_Width, m_CubemapCount, m_MipCount, 0);
    PublishUploadedTexture(device);
    m_Uploaded = true;
    if (!m_IsReadable)
    {
        m_Data.Release();
        m_DataSize = 0;
    }
}

void CubemapArray::UnloadFromDevice(bool force)
{
    (void)force;
    if (!m_Uploaded)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID(m_TexID));
    m_Uploaded = false;
}

void CubemapArray::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if ((int(mode) & ~4) == 0 && m_Data.IsEmpty() && !HasStreamedData())
        return;
    if (!ReuploadToDevice())
        UploadToDevice();
}

void CubemapArray::OnAfterLoadThreaded()
{
    Super::OnAfterLoadThreaded();
    UploadAsync(GetMipCount());
}

void CubemapArray::ReloadToDevice()
{
    if (m_Data.IsEmpty() && !m_IsReadable)
    {
        ReloadFromDisk(nullptr, false);
        return;
    }
    UploadToDevice();
}

bool CubemapArray::ExtractImage(const ImageView& destination, int copyMode) const
{
    return m_Data.ExtractFirstImage(m_Width, m_Width, m_Format, destination, copyMode);
}

void CubemapArray::FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset)
{
    (void)mipOffset;
    // One image a face: the read covers every face's chain, the stored bytes.
    const bool crunched = IsCompressedCrunchTextureFormat(m_Format);
    FillStreamedSource(request, m_Format, crunched ? 1 : GetLayerCount());
    request.elementSize = m_FaceSize;
    request.arrayCount = uint32_t(m_CubemapCount);
    request.width = request.dataWidth;
    request.height = request.dataHeight;
    request.depth = GetLayerCount();
    request.imageSize = crunched ? uint64_t(m_StreamData.size) : ComputeMipChainByteSize(request.width, request.height, m_Format, request.GetMipCount());
    request.flags &= uint8_t(~(TextureUploadInstruction::kFlagConvertOnCPU | TextureUploadInstruction::kFlagSecondaryCopy));
    if (HasMipMap())
        request.flags |= TextureUploadInstruction::kFlagHasMips;
    m_Uploaded = true;
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        int32_t width = m_Width, count = m_CubemapCount, format = m_Format, mipCount = m_MipCount;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(count, "m_CubemapCount", 16);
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
            UnloadFromDevice(true);
            // Sizes, a format or a mip count creation would refuse, or stored bytes that are not
            // every face's chain, load the array without a block: an upload would read past it.
            const bool sidesFit = width > 0 && width <= kMaxStoredSide && count > 0 && count <= int32_t(kMaxBlockBytes / kCubeFaceCount);
            const bool formatFits = IsValidTextureFormat(format);
            const bool mipsFit = sidesFit && mipCount >= 1 && mipCount <= MipLevelCount3D(width, width, 1);
            const uint64_t faceBytes = sidesFit && formatFits && mipsFit ? ComputeMipChainByteSize(width, width, format, mipCount) : 0;
            const uint64_t expected = faceBytes * uint64_t(sidesFit ? count : 0) * kCubeFaceCount;
            const StoredTextureBlock stored = ReadStoredTextureBlock(transfer, dataSize, dataSizeField, expected, 0, m_Data, m_StreamData);
            const bool bytesFit = stored.bytesFit;
            const bool empty = width == 0 && count == 0 && dataSize == 0 && !stored.namedRange;
            if (!bytesFit && m_StreamData.path.empty() && !empty)
                ErrorStringObject(Format("CubemapArray '%s' was stored with image data that does not fit its size %d, %d cubemaps, format %d "
                                         "and %d mips: it has no data",
                                         GetName(), int(width), int(count), int(format), int(mipCount))
                                      .c_str(),
                                  GetInstanceID());
            const bool keep = bytesFit || !m_StreamData.path.empty();
            m_Width = keep ? width : 0;
            m_CubemapCount = keep ? count : 0;
            m_Format = formatFits ? format : 5;
            m_MipCount = keep ? mipCount : 1;
            m_DataSize = bytesFit ? expected : 0;
            m_FaceSize = keep ? faceBytes : 0;
            m_TexelSizeX = m_TexelSizeY = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        }
        else
        {
            transfer.TransferTypelessBytes(dataSize, m_Data.GetData());
            transfer.TransferStreamingInfo(m_StreamData);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(CubemapArray)

void CubemapArray::RegisterClass()
{
    RegisterObjectClassOf<CubemapArray>("CubemapArray", "", "Core", 188, kClassFlagNone);
}
