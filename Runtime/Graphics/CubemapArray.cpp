#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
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

// Made only by the built-in textures (and tests): kept out of the type registry, so that no file
// load or script makes one and the registry's numbering holds the stored classes alone.
RTTI CubemapArray::s_TypeRecord = DescribeUnregisteredObjectClassOf<CubemapArray>("CubemapArray", "", "Core", 188);

CubemapArray::CubemapArray(MemLabelId label, ObjectCreationMode mode) : LayeredTextureBase(label, mode) {}

bool CubemapArray::InitTexture(int width, int height, int cubemapCount, int32_t format, bool mipmapped)
{
    const InstanceID id = GetInstanceID();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (!CheckLayerCreation("TextureCubeArray", caps.hasCubemapArrayTexture, format, width, height))
        return false;
    // Compared in 64 bits: six times a large count overflows int.
    ZELKO_FAIL_IF_OBJECT(cubemapCount < 1 || int64_t(cubemapCount) * kCubeFaceCount > int64_t(caps.maxTextureArraySlices), false, id,
                         "TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                         caps.maxTextureArraySlices / kCubeFaceCount);
    const int mipCount = mipmapped ? MipLevelCount3D(width, width, 1) : 1;
    const uint64_t faceSize = ComputeMipChainByteSize(width, width, format, mipCount);
    if (!AdoptNewLayers("TextureCubeArray", format, mipCount, faceSize, uint64_t(cubemapCount) * kCubeFaceCount))
        return false;
    m_Width = width;
    m_CubemapCount = cubemapCount;
    UpdateTexelSize();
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
    RebuildLayerMips("Rebuilding mipmaps of compressed CubemapArray textures is not supported", m_CubemapCount * kCubeFaceCount, 1);
}

void CubemapArray::UploadToDevice()
{
    if (!IsGfxDevice() || !GraphicsCaps::Instance().hasCubemapArrayTexture || m_Data.IsEmpty() || m_LayerSize == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t graphicsFormat = GetUploadGraphicsFormat(m_Format);
    device.UploadTextureCubeArray(TextureID(m_TexID), graphicsFormat, m_Data.GetData(), size_t(m_DataSize), m_Width, m_CubemapCount, m_MipCount, 0);
    FinishUpload(device);
}

void CubemapArray::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    UploadAfterLoad(mode, true);
}

void CubemapArray::FillAsyncUploadRequestData(TextureUploadInstruction& request, int /*mipOffset*/)
{
    // One image a face: the read covers every face's chain, the stored bytes.
    const bool crunched = IsCompressedCrunchTextureFormat(m_Format);
    FillStreamedSource(request, m_Format, crunched ? 1 : GetLayerCount());
    request.elementSize = m_LayerSize;
    request.arrayCount = uint32_t(m_CubemapCount);
    request.width = request.dataWidth;
    request.height = request.dataHeight;
    request.depth = GetLayerCount();
    request.imageSize = crunched ? uint64_t(m_StreamData.size) : ComputeMipChainByteSize(request.width, request.height, m_Format, request.GetMipCount());
    request.flags &= uint8_t(~(TextureUploadInstruction::kFlagConvertOnCPU | TextureUploadInstruction::kFlagSecondaryCopy));
    FinishUploadRequest(request);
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
        if constexpr (kTransferReadsStoredData<TransferFunction>)
        {
            // Sizes, a format or a mip count creation would refuse, or stored bytes that are not
            // every face's chain, load the array without a block: an upload would read past it.
            const bool sidesFit = width > 0 && width <= kMaxStoredSide && count > 0 && count <= int32_t(kMaxBlockBytes / kCubeFaceCount);
            const bool formatFits = IsValidTextureFormat(format);
            const bool mipsFit = sidesFit && mipCount >= 1 && mipCount <= MipLevelCount3D(width, width, 1);
            const uint64_t faceBytes = sidesFit && formatFits && mipsFit ? ComputeMipChainByteSize(width, width, format, mipCount) : 0;
            const uint64_t expected = faceBytes * uint64_t(sidesFit ? count : 0) * kCubeFaceCount;
            const StoredLayers layers = ReadStoredLayers(transfer, dataSize, dataSizeField, expected, 0, width == 0 && count == 0);
            if (layers.damaged)
                ErrorStringObject(Format("CubemapArray '%s' was stored with image data that does not fit its size %d, %d cubemaps, format %d "
                                         "and %d mips: it has no data",
                                         GetName(), int(width), int(count), int(format), int(mipCount))
                                      .c_str(),
                                  GetInstanceID());
            m_Width = layers.keep ? width : 0;
            m_CubemapCount = layers.keep ? count : 0;
            KeepStoredLayers(layers, formatFits ? format : kFallbackFormat, mipCount, expected, faceBytes);
            UpdateTexelSize();
        }
        else
            WriteStoredLayers(transfer, dataSize);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(CubemapArray)

