/*
 * Creates, uploads and serializes a stack of equally sized 2D slices that lives in one CPU block.
 * Creation and loading both check sizes, format and mip count before they set the block and its
 * sizes together, so the upload can hand them to the device as a matching set. Helpers of the base
 * class, shared with the volume texture, do the block handling and the mip rebuild. A streamed
 * texture fills an upload request from its stored bytes instead of the block.
 */
#include "Runtime/Graphics/Texture2DArray.h"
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

RTTI Texture2DArray::s_TypeRecord;

namespace
{
// The error every refused creation logs: with the texture's instance ID when there is one.
void LogCreationError(const core::string& message, InstanceID instanceID)
{
    ErrorStringObject(message.c_str(), instanceID);
}
}

Texture2DArray::Texture2DArray(MemLabelId label, ObjectCreationMode mode) : LayeredTextureBase(label, mode) {}

bool Texture2DArray::InitializeData(int width, int height, int depth, int32_t format, bool mipmapped)
{
    const InstanceID id = GetInstanceID();
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (!CheckLayerCreation("Texture2DArray", caps.has2DArrayTextures, format, width, height))
        return false;
    // The check above gets only width and height, so the slice count is held against the device
    // limit here; 1 and maxTextureArraySlices itself are both allowed.
    if (depth < 1 || depth > caps.maxTextureArraySlices)
    {
        LogCreationError(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth, caps.maxTextureArraySlices), id);
        return false;
    }
    // Depth goes in as 1 because the number of slices stays the same at every level: only width
    // and height decide how long the chain is.
    const int mipCount = mipmapped ? MipLevelCount3D(width, height, 1) : 1;
    if (!AdoptNewLayers("Texture2DArray", format, mipCount, ComputeMipChainByteSize(width, height, format, mipCount), uint64_t(depth)))
        return false;
    // The sizes change only after the new block has been adopted. Set any earlier, a failed
    // creation would leave new sizes beside the old block.
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    UpdateTexelSize();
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
    // Passes m_Depth images of depth 1, so each slice is reduced on its own and neighbours are not
    // blended. The volume texture passes the same two arguments the other way round.
    RebuildLayerMips("Rebuilding mipmaps of compressed 2DArray textures is not supported", m_Depth, 1);
}

void Texture2DArray::UploadToDevice()
{
    // A texture whose stored data was refused has an empty block and stops here, so the device is
    // not given sizes without bytes.
    if (!IsGfxDevice() || !GraphicsCaps::Instance().has2DArrayTextures || m_Data.IsEmpty() || m_LayerSize == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const int32_t graphicsFormat = GetUploadGraphicsFormat(m_Format);
    device.UploadTexture2DArray(TextureID(m_TexID), graphicsFormat, m_Data.GetData(), size_t(m_DataSize), m_Width, m_Height, m_Depth, m_MipCount, 0);
    // Has to follow the device call, which still reads m_Data: a texture that is not readable
    // keeps no block once uploaded.
    FinishUpload(device);
}

void Texture2DArray::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    UploadAfterLoad(mode, false);
}

void Texture2DArray::FillAsyncUploadRequestData(TextureUploadInstruction& request, int /*mipOffset*/)
{
    // One image a slice: the read covers the slices' chains one after another, the stored bytes.
    const bool crunched = IsCompressedCrunchTextureFormat(m_Format);
    FillStreamedSource(request, m_Format, crunched ? 1 : m_Depth);
    request.depth = m_Depth;
    request.elementSize = m_LayerSize;
    // Crunched data has no size that follows from width and height, so the stored byte count is
    // used. Otherwise the size comes from the request's own width, height and mip count, which
    // must be filled in by now.
    request.imageSize = crunched ? uint64_t(m_StreamData.size) : ComputeMipChainByteSize(request.width, request.height, m_Format, request.GetMipCount());
    FinishUploadRequest(request);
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
        // Reading goes into locals so that unchecked stored values do not reach the members.
        // Readers and writers run the same sequence of calls, so moving one changes the stored
        // layout.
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
        if constexpr (kTransferReadsStoredData<TransferFunction>)
        {
            // Sizes, a format or a mip count creation would refuse, or stored bytes that are not
            // every slice's chain, load the texture without a block: an upload would read past it.
            const bool sidesFit = width > 0 && height > 0 && depth > 0 && width <= kMaxStoredSide && height <= kMaxStoredSide;
            const bool formatFits = IsValidTextureFormat(format);
            // sidesFit is tested first, which keeps zero, negative or oversized sides out of
            // MipLevelCount3D.
            const bool mipsFit = sidesFit && mipCount >= 1 && mipCount <= MipLevelCount3D(width, height, 1);
            const uint64_t sliceBytes = sidesFit && formatFits && mipsFit ? ComputeMipChainByteSize(width, height, format, mipCount) : 0;
            // Zero when a check failed. Otherwise, for 4x4 slices of an uncompressed four-byte
            // format with 3 mips, a slice takes 64 + 16 + 4 = 84 bytes and 6 slices need 504.
            const uint64_t expected = sliceBytes * uint64_t(depth > 0 ? depth : 0);
            const StoredLayers layers = ReadStoredLayers(transfer, dataSize, dataSizeField, expected, 0, width == 0 && height == 0 && depth == 0);
            if (layers.damaged)
                ErrorStringObject(Format("Texture2DArray '%s' was stored with image data that does not fit its size %dx%d, %d slices, format %d "
                                         "and %d mips: it has no data",
                                         GetName(), int(width), int(height), int(depth), int(format), int(mipCount))
                                      .c_str(),
                                  GetInstanceID());
            // Without a kept block the sizes fall to 0 too, so they do not describe data that is
            // not there.
            m_Width = layers.keep ? width : 0;
            m_Height = layers.keep ? height : 0;
            m_Depth = layers.keep ? depth : 0;
            KeepStoredLayers(layers, formatFits ? format : kFallbackFormat, mipCount, expected, sliceBytes);
            UpdateTexelSize();
        }
        else
            WriteStoredLayers(transfer, dataSize);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture2DArray)

void Texture2DArray::RegisterClass()
{
    RegisterObjectClassOf<Texture2DArray>("Texture2DArray", "", "Core", 187, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
