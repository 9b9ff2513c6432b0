/*
 * Carries a CPU pixel block and its device texture through their shared life: bytes are adopted or
 * read, uploaded, and dropped from memory when the texture is not readable. m_Uploaded ties the
 * two halves together, since it decides whether there is a device texture to delete. Adopting a
 * new block deletes the old device texture first. Nothing here writes the width or height, so they
 * must be set before steps that read them, such as mip building.
 */
#include "Runtime/Graphics/LayeredTextureBase.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <utility>

LayeredTextureBase::LayeredTextureBase(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode) {}

// Frees the CPU block only; the device texture goes in CleanupBeforeDestroy, which has to run
// first.
LayeredTextureBase::~LayeredTextureBase()
{
    m_Data.Release();
}

// Without a device only the flag is cleared, and a second call does nothing.
void LayeredTextureBase::DeleteDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (IsGfxDevice())
        GetGfxDevice().DeleteTexture(TextureID(m_TexID));
    m_Uploaded = false;
}

void LayeredTextureBase::CleanupBeforeDestroy()
{
    DeleteDeviceTexture();
    Texture::CleanupBeforeDestroy();
}

void LayeredTextureBase::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

bool LayeredTextureBase::CheckLayerCreation(const char* kindName, bool supported, int32_t format, int width, int height) const
{
    const InstanceID id = GetInstanceID();
    const int maxSize = GraphicsCaps::Instance().maxTextureSize;
    ZELKO_FAIL_IF_OBJECT(!supported, false, id, "%s is not supported on this platform/GPU", kindName);
    ZELKO_FAIL_IF_OBJECT(!IsValidTextureFormat(format), false, id, "Invalid texture format (%i) for %s", int(format), kindName);
    ZELKO_FAIL_IF_OBJECT(width < 1 || width > maxSize, false, id, "%s has out of range width (got %i max supported %i)", kindName, width,
                         maxSize);
    ZELKO_FAIL_IF_OBJECT(height < 1 || height > maxSize, false, id, "%s has out of range height (got %i max supported %i)", kindName,
                         height, maxSize);
    return true;
}

void LayeredTextureBase::AdoptBlock(TextureBlock&& block, int32_t format, int mipCount, uint64_t dataSize, uint64_t layerSize)
{
    DeleteDeviceTexture();
    m_Format = format;
    m_MipCount = mipCount;
    m_Data = std::move(block);
    m_DataSize = dataSize;
    m_LayerSize = layerSize;
}

bool LayeredTextureBase::AdoptNewLayers(const char* kindName, int32_t format, int mipCount, uint64_t layerSize, uint64_t layerCount)
{
    const uint64_t total = layerSize * layerCount;
    // Checked before allocating, and 2 GB itself is refused: 512 layers of 4 MiB make exactly 2^31
    // bytes and fail, 511 pass.
    ZELKO_FAIL_IF_OBJECT(total >= kMaxBlockBytes, false, GetInstanceID(), "%s is too large; only support up to 2GB sizes", kindName);
    TextureBlock block = TextureBlock::Allocate(total, 0xFF);
    if (block.IsEmpty())
        return false;
    AdoptBlock(std::move(block), format, mipCount, total, layerSize);
    return true;
}

// A texture with one level or no block leaves before the compression check and so logs nothing.
void LayeredTextureBase::RebuildLayerMips(const char* compressedMessage, int imageCount, int depth)
{
    if (m_MipCount <= 1 || m_Data.IsEmpty())
        return;
    ZELKO_FAIL_IF_OBJECT_VOID(IsCompressedTextureFormat(m_Format), GetInstanceID(), compressedMessage);
    for (int image = 0; image < imageCount; ++image)
        BuildMipMaps(m_Data.GetData() + size_t(uint64_t(image) * m_LayerSize), GetWidth(), GetHeight(), depth, m_Format);
}

void LayeredTextureBase::FinishUpload(GfxDevice& device)
{
    PublishUploadedTexture(device);
    m_Uploaded = true;
    // The bytes may go only after the upload. The size drops to 0 with them, so the reported
    // memory follows the block.
    if (!m_IsReadable)
    {
        m_Data.Release();
        m_DataSize = 0;
    }
}

bool LayeredTextureBase::ExtractImage(const ImageView& destination, int copyMode) const
{
    return m_Data.ExtractFirstImage(GetWidth(), GetHeight(), m_Format, destination, copyMode);
}

void LayeredTextureBase::UploadAfterLoad(AwakeFromLoadMode mode, bool streamedCounts)
{
    // True when no bit outside the create-from-code mask is set. Such a texture without pixels has
    // nothing to send yet; other modes go on even with an empty block.
    const bool madeByCodeOnly = (int(mode) & ~int(kInstantiateOrCreateFromCodeAwakeFromLoad)) == 0;
    if (madeByCodeOnly && m_Data.IsEmpty() && !(streamedCounts && HasStreamedData()))
        return;
    if (!ReuploadToDevice())
        UploadToDevice();
}

void LayeredTextureBase::OnAfterLoadThreaded()
{
    Texture::OnAfterLoadThreaded();
    UploadAsync(GetMipCount());
}

void LayeredTextureBase::UnloadFromDevice(bool /*force*/)
{
    DeleteDeviceTexture();
}

void LayeredTextureBase::ReloadToDevice()
{
    // A dropped block has to come back from the file; a readable texture uploads what it holds.
    if (m_Data.IsEmpty() && !m_IsReadable)
    {
        ReloadFromDisk(nullptr, false);
        return;
    }
    UploadToDevice();
}

void LayeredTextureBase::FinishUploadRequest(TextureUploadInstruction& request)
{
    if (HasMipMap())
        request.flags |= TextureUploadInstruction::kFlagHasMips;
    m_Uploaded = true;
}

void LayeredTextureBase::UpdateTexelSize()
{
    const int width = GetWidth(), height = GetHeight();
    m_TexelSizeX = width > 0 ? 1.0f / float(width) : 1.0f;
    m_TexelSizeY = height > 0 ? 1.0f / float(height) : 1.0f;
}

// Bytes that fit keep all values. With just a streamed range the mip count and layer size stay but
// the byte count is 0, as no block is held. With neither, one level and zero sizes remain.
void LayeredTextureBase::KeepStoredLayers(const StoredLayers& layers, int32_t format, int mipCount, uint64_t expected, uint64_t layerSize)
{
    m_Format = format;
    m_MipCount = layers.keep ? mipCount : 1;
    m_DataSize = layers.bytesFit ? expected : 0;
    m_LayerSize = layers.keep ? layerSize : 0;
}
