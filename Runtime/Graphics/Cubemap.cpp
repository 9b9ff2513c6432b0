/*
 * Implements a cube texture as a 2D texture with six square images of equal size. Allocation and
 * loading both mark the object as a cube, and mip rebuilding checks the faces before handing over
 * to the base class. Pixels reach the device in one of two ways: directly, through UploadToDevice
 * and UploadCubeTextureData, or by filling a request for a streamed upload; both clamp the wrap
 * modes and mark the texture as uploaded.
 */
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include <type_traits>

RTTI Cubemap::s_TypeRecord;

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    // Starts with one empty reference per face, so the list has six entries before anything is
    // loaded.
    m_SourceTextures.resize_initialized(kCubeFaceCount, PPtr<Texture2D>());
}

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    // A remap pass deals with references alone, so it skips the alignment and the dimension. The
    // dimension is set on the two reading transfers because it has to be restored on a loaded
    // object, which does not go through ValidateAndAllocate.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapTransfer>)
    {
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>)
            SetTextureDimension(kTexDimCUBE);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Cubemap)

bool Cubemap::ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount)
{
    (void)imageCount;
    // The incoming image count is ignored in favour of six. For a size such as 100x100, a mip
    // count above 1 needs support level 2, while a count of 1 or -1 needs level 1 or higher.
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        // A mip count of -1 counts as one level here: the size decides it later.
        const int level = GraphicsCaps::Instance().npotSupport;
        ZELKO_FAIL_IF_OBJECT(mipCount > 1 ? level != 2 : level < 1, false, GetInstanceID(), "NPOT Cubemaps are not supported");
    }
    ZELKO_FAIL_IF_OBJECT(width != height, false, GetInstanceID(), "Cubemap faces must be square");
    if (!Texture2D::ValidateAndAllocate(width, width, format, flags, kCubeFaceCount, mipCount))
        return false;
    // Set after the base class has succeeded, so a refused allocation does not change the
    // dimension here.
    SetTextureDimension(kTexDimCUBE);
    return true;
}

void Cubemap::RebuildMipLevels()
{
    if (!HasMipMap())
        return;
    // A format of -1 is treated as format 5, the same fallback that UploadToDevice uses.
    const int32_t format = GetTextureFormat() == -1 ? 5 : GetTextureFormat();
    ZELKO_FAIL_IF_OBJECT_VOID(IsCompressedTextureFormat(format), GetInstanceID(),
                              "Rebuilding mipmaps of compressed textures is not supported");
    ZELKO_FAIL_IF_OBJECT_VOID(GetSharedTextureData() == nullptr || GetImageCount() != kCubeFaceCount, GetInstanceID(),
                              "Cubemap must have 6 faces");
    Texture2D::RebuildMipLevels();
}

void Cubemap::ClampWraps()
{
    // A cube map always clamps: the faces meet at their edges.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
}

void Cubemap::UploadToDevice()
{
    const SharedTextureData* data = GetSharedTextureData();
    // All six faces must be present, because the upload size below is computed from six, not from
    // the stored count.
    const bool complete = data != nullptr && data->GetData() != nullptr && data->GetImageCount() == kCubeFaceCount;
    if (GetGPUWidth() != GetGPUHeight() || !complete)
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    // No upload may read past the faces that are there.
    if (!complete || !IsGfxDevice())
        return;
    // The data pointer is read again after unsharing, as the earlier one may no longer be the
    // texture's own data.
    UnshareTextureData();
    data = GetSharedTextureData();
    GfxDevice& device = GetGfxDevice();
    const int32_t format = data->GetFormat() == -1 ? 5 : data->GetFormat();
    const bool crunched = IsCompressedCrunchTextureFormat(format) || (GetCreationFlags() & kFlagCrunched) != 0;
    const uint64_t faceSize = data->GetImageSize();
    // Crunched, the image is the one crunch file of all six faces.
    const uint64_t dataSize = crunched ? faceSize : faceSize * kCubeFaceCount;
    // Flag value 5 is 4 + 1, and bit 4 is what makes UploadCubeTextureData decode first. Plain
    // data passes 1 and, for faces of 1000 bytes, a size of 6000.
    ZELKO_FAIL_IF_OBJECT_VOID(!UploadCubeTextureData(m_TexID, data->GetData(), dataSize, faceSize, GetDataWidth(), GetDataWidth(),
                                                     data->GetMipCount(), GetUploadGraphicsFormat(format), crunched ? 5u : 1u, device),
                              GetInstanceID(), "Decrunching failed.");
    ClampWraps();
    PublishUploadedTexture(device);
    SetUploaded(true);
    // Has to come after the upload, which reads these bytes.
    if (!m_IsReadable)
        ReleaseCPUData();
}

void Cubemap::FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset)
{
    (void)mipOffset;
    const int32_t format = GetTextureFormat();
    FillStreamedSource(request, format, 1);
    const uint64_t faceSize = GetImageSize();
    request.faceSize = faceSize;
    // The read is the stored faces: the streamed range of a crunch file, else six face chains.
    request.imageSize = IsCompressedCrunchTextureFormat(format) || (GetCreationFlags() & kFlagCrunched) != 0 ? uint64_t(m_StreamData.size)
                                                                                                          : faceSize * uint64_t(GetImageCount());
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    ClampWraps();
    // Clears the six bits from 25 to 30, then writes 1 into each of the three two-bit fields
    // there. The other settings bits are kept.
    request.settings = (request.settings & ~(0x3Fu << 25)) | (1u << 25) | (1u << 27) | (1u << 29);
    // The mip flag is cleared with the others and set again from HasMipMap, so a value left by
    // FillStreamedSource does not survive.
    request.flags &= uint8_t(~(TextureUploadInstruction::kFlagConvertOnCPU | TextureUploadInstruction::kFlagSecondaryCopy | TextureUploadInstruction::kFlagHasMips));
    if (HasMipMap())
        request.flags |= TextureUploadInstruction::kFlagHasMips;
    SetUploaded(true);
}

bool UploadCubeTextureData(uint32_t textureID, const uint8_t* data, uint64_t dataSize, uint64_t faceSize, int width, int height, int mipCount,
                           int32_t graphicsFormat, uint32_t uploadFlags, GfxDevice& device)
{
    (void)height; // faces are square
    // After decoding, data points into this buffer, so it must live until the device call has
    // returned.
    dynamic_array<uint8_t> decoded(kMemTempAlloc);
    if ((uploadFlags & 4u) != 0)
    {
        int32_t decodedFormat = -1;
        // Passed in as the crunched size and read back as the decoded size of all six faces; 6000
        // decoded bytes make faces of 1000.
        uint64_t decodedSize = dataSize;
        if (!DecompressCrunch(data, decodedSize, decodedFormat, mipCount, width, width, kCubeFaceCount, decoded))
            return false;
        // A negative decoded format leaves the graphics format given by the caller in place.
        if (decodedFormat >= 0)
            graphicsFormat = GetGraphicsFormatForTextureFormat(decodedFormat, false);
        data = decoded.data();
        dataSize = decodedSize;
        faceSize = decodedSize / kCubeFaceCount;
        // Drops bit 1 once the data is decoded, so flags of 5 reach the device as 4.
        uploadFlags &= ~1u;
    }
    device.UploadTextureCube(TextureID(textureID), graphicsFormat, data, size_t(dataSize), int(faceSize), width, mipCount, uploadFlags);
    return true;
}

void Cubemap::RegisterClass()
{
    RegisterObjectClassOf<Cubemap>("Cubemap", "", "Core", 89, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
