/*
 * Keeps the pixels of a 2D texture in a reference-counted CPU buffer and makes one or two device
 * textures from it: a main one at a size the device takes and, when that differs from the data
 * size, a padded copy under a second handle. The buffer comes from ValidateAndAllocate through
 * InitializeImage, or from Transfer on loading; streamed textures get a layout without bytes and
 * upload through an asynchronous request instead. Pixel writers unshare the buffer and change the
 * CPU side alone, so their work shows after Apply or UploadToDevice. Once uploaded, a texture that
 * is not readable drops its buffer, which is why readers test for bytes first.
 */
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/SharedTextureDataRelease.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingManager.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/GfxDevice/MipSkip.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstring>
#include <type_traits>

RTTI Texture2D::s_TypeRecord;

namespace
{
// The longest side accepted, on creation and on loading. A full mip chain at this size has 15
// levels.
constexpr int kMaxTextureSize = 16384;
// In this usage mode the padded image itself becomes the main device texture and no second copy is
// made.
constexpr int kUsageModePaddedMain = 6;
// An after-load mode bit that leaves the device texture as it is.
constexpr int kAwakeKeepsDeviceTexture = 0x20;

// Halves the longer side until it reaches 1, counting levels. 256 x 64 gives 9; 100 x 60 gives 7
// (100, 50, 25, 12, 6, 3, 1). A size of 0 gives 1.
int MipChainLength(int width, int height)
{
    int size = width > height ? width : height;
    int levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Rounds up: 100 gives 128, 64 stays 64, 0 gives 1. It stops at 2^30 because one more shift would
// overflow an int.
int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// The 2D texture formats: 1-34 and 41-65.
bool IsValid2DFormat(int32_t format)
{
    return (format >= 1 && format <= 34) || (format >= 41 && format <= 65);
}

// The formats whose crunched form a texture of unknown size records.
int32_t CrunchedFormOf(int32_t format)
{
    switch (format)
    {
        case 10: return 28;
        case 12: return 29;
        case 34: return 64;
        case 47: return 65;
        default: return format;
    }
}

bool IsOpenGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLESExtra;
}

// Reverses the bytes of each unit in place: with unit 4, the bytes 1 2 3 4 become 4 3 2 1. A tail
// too short for a whole unit is left alone.
void SwapBytes(uint8_t* bytes, size_t size, int unit)
{
    for (size_t i = 0; i + size_t(unit) <= size; i += size_t(unit))
        for (int a = 0, b = unit - 1; a < b; ++a, --b)
            std::swap(bytes[i + size_t(a)], bytes[i + size_t(b)]);
}

// Bytes of one image in the format: the whole chain or one level.
uint64_t ImageBytes(int width, int height, int32_t format, int mipCount)
{
    return ComputeMipChainByteSize(width, height, format, mipCount);
}

// Lets Transfer choose at compile time between its loading half and its writing half.
template<class TransferFunction>
constexpr bool kReadsStoredData = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;
}

// Gives the device size of one side. It is first raised to whole blocks, then to a power of two
// where the device demands one: 99 in a block format becomes 100, and then 128 on a device without
// support for other sizes.
int GetGLSize(int size, bool mipmapped, int32_t format)
{
    const int block = GetTextureFormatBlockSize(format) > 1 ? 4 : 1;
    int result = (size + block - 1) / block * block;
    // Without a device there is no device texture to fit: the upload sizes it once one exists.
    if (!IsGfxDevice())
        return result;
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    // Compressed formats can need a power of two on devices that accept other sizes for plain
    // formats; full support (level 2) lifts this.
    if (IsCompressedTextureFormat(format) && caps.npotSupport <= 1 && caps.needsPowerOfTwoCompressedTextures)
        result = NextPowerOfTwo(result);
    if (!HasNPOTSupport(mipmapped))
        result = NextPowerOfTwo(result);
    return result;
}

// Level 0 means no support, 1 support for textures without mips, 2 support with mips as well. So
// level 1 answers true for false and false for true.
bool HasNPOTSupport(bool mipmapped)
{
    const int level = GraphicsCaps::Instance().npotSupport;
    return mipmapped ? level == 2 : level > 0;
}

// Format -1 marks a texture that has no image yet; ReuploadToDevice and ApplySamplerSettings test
// for it before they rely on the format.
Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_IsReadable(true), m_IsRunTimeContent(false), m_TexData(nullptr), m_TextureDimension(kTexDim2D),
      m_DataWidth(0), m_DataHeight(0), m_TextureFormat(-1), m_ImageSize(0), m_ImageCount(0), m_GLWidth(0), m_GLHeight(0),
      m_CreationFlags(0), m_PowerOfTwo(true), m_Uploaded(false), m_HasPaddedCopy(false), m_DataDiscarded(false),
      m_StreamingMipmaps(false), m_StreamingMipmapsPriority(0), m_PaddedTexID(0), m_StreamingIndex(-1)
{
    // Reserved up front, although many textures never need a padded copy. Without a device it
    // stays 0, and UploadToDevice then leaves the copy out.
    m_PaddedTexID = IsGfxDevice() ? uint32_t(GetRealGfxDevice().CreateTextureID()) : 0;
}

// The streaming manager is left first, so it no longer holds this object while it is taken apart.
// The device textures are deleted while both handles are still valid, and the base class comes
// last because it frees the main handle and zeroes it.
void Texture2D::CleanupBeforeDestroy()
{
    GetTextureStreamingManager().RemoveTexture(this);
    m_StreamingIndex = -1;
    DeleteDeviceTextures();
    ReleaseCPUData();
    if (m_PaddedTexID != 0)
    {
        UnregisterTextureID(m_PaddedTexID);
        if (IsGfxDevice())
            GetRealGfxDevice().FreeTextureID(TextureID(m_PaddedTexID));
        m_PaddedTexID = 0;
    }
    Super::CleanupBeforeDestroy();
}

// Streaming membership goes together with the streaming settings. The image, its CPU buffer and
// the device texture are not touched.
void Texture2D::Reset()
{
    GetTextureStreamingManager().RemoveTexture(this);
    m_StreamingIndex = -1;
    Super::Reset();
    m_TextureSettings.Reset();
    m_StreamingMipmaps = false;
    m_StreamingMipmapsPriority = 0;
}

// Tells whether the device texture could be made again after a delete. SetMasterTextureLimit
// unloads on the strength of this answer, so a wrong true would lose the image. Discarded data and
// external textures have nothing here to rebuild from.
bool Texture2D::IsReloadable() const
{
    if (m_DataDiscarded || (m_CreationFlags & kFlagExternalTexture) != 0)
        return false;
    return m_TexData != nullptr || m_IsReadable || CanReloadFromDisk();
}

// A buffer that holds a layout without bytes, as Transfer makes for streamed data, answers false.
// An image of size zero answers true, since it has no bytes to miss.
bool Texture2D::HasCPUBytes() const
{
    return m_TexData != nullptr && (m_TexData->HasData() || m_TexData->GetImageSize() * uint64_t(m_TexData->GetImageCount()) == 0);
}

// With a padded copy this is one texel of the data, not of the device texture: for data 100 wide
// it is 0.01. Otherwise the stored texel size is used.
float Texture2D::GetPaddedTexelSizeX() const
{
    return m_HasPaddedCopy && m_DataWidth > 0 ? 1.0f / float(m_DataWidth) : m_TexelSizeX;
}

float Texture2D::GetPaddedTexelSizeY() const
{
    return m_HasPaddedCopy && m_DataHeight > 0 ? 1.0f / float(m_DataHeight) : m_TexelSizeY;
}

const uint8_t* Texture2D::GetImageData() const
{
    return m_TexData != nullptr ? m_TexData->GetData() : nullptr;
}

size_t Texture2D::GetImageDataSize() const
{
    return m_TexData != nullptr ? size_t(m_TexData->GetDataSize()) : 0;
}

// Takes a reference of its own to the new buffer, or lets go of the old one when given null. A
// buffer of another layout is refused, because the size and format fields of this object are not
// updated here and would no longer describe it.
bool Texture2D::SetSharedTextureData(SharedTextureData* data)
{
    if (m_TexData != nullptr && data != nullptr && !SharedTextureData::SameLayout(*m_TexData, *data))
        return false;
    // The new reference must come before the release: if data is the buffer already held, with a
    // count of 1, releasing first would destroy it.
    if (data != nullptr)
        data->AddRef();
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = data;
    return true;
}

// Copy on write. Whoever is about to change pixels calls this first, so that other holders, such
// as another texture or an upload the device has not made yet, keep the bytes they were given.
// Pointers taken earlier may refer to the old buffer afterwards, so fetch them after the call.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = SharedTextureData::CreateCopy(*m_TexData, kMemTexture);
    // Gives up this texture's reference only; the remaining holders keep the old buffer alive.
    m_TexData->Release();
    m_TexData = copy;
}

// The size, format and mip fields stay, so the texture can still describe itself after its bytes
// are gone.
void Texture2D::ReleaseCPUData()
{
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

// Deletes the device textures but keeps both handles, so the next upload uses the same IDs and
// whatever refers to them stays valid. Calling it twice does no harm, as the two flags are cleared
// on the way.
void Texture2D::DeleteDeviceTextures()
{
    if (!IsGfxDevice())
    {
        m_Uploaded = m_HasPaddedCopy = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Reads the flags of the current image, which is why InitializeImage calls this before it
    // stores the new ones.
    if ((m_CreationFlags & kFlagExternalTexture) != 0 && m_TexID != 0)
        device.UnregisterNativeTexture(TextureID(m_TexID));
    if (m_Uploaded)
    {
        device.DeleteTexture(TextureID(m_TexID));
        m_Uploaded = false;
    }
    if (m_HasPaddedCopy)
    {
        device.DeleteTexture(TextureID(m_PaddedTexID));
        UnregisterTextureID(m_PaddedTexID);
        m_HasPaddedCopy = false;
    }
}

// Answers whether the data can go to the device at its own size. It weighs the same capabilities
// as GetGLSize, so the two have to change together; otherwise data could be sent as it is while
// the device size was computed for padding.
bool Texture2D::CanUseNPOT() const
{
    const GraphicsCaps& caps = GraphicsCaps::Instance();
    if (caps.npotSupport == 0)
        return false;
    if (caps.npotSupport == 1 && caps.needsPowerOfTwoCompressedTextures && IsCompressedTextureFormat(m_TextureFormat))
        return false;
    return HasNPOTSupport(HasMipMap());
}

// One function writes, reads and describes the stored texture, so the order and names of the calls
// are the file layout. The sizes pass through locals instead of the members, which lets a load
// check them against each other before the object takes them over.
template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        transfer.SetVersion(2);
        UnshareTextureData();
        const SharedTextureData* data = m_TexData;
        int32_t width = data != nullptr ? data->GetWidth() : 0;
        int32_t height = data != nullptr ? data->GetHeight() : 0;
        int32_t imageSize = data != nullptr ? int32_t(data->GetImageSize()) : 0;
        int32_t format = data != nullptr ? data->GetFormat() : 0;
        int32_t mipCount = data != nullptr ? data->GetMipCount() : 1;
        int32_t imageCount = data != nullptr ? data->GetImageCount() : 0;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
        transfer.Transfer(format, "m_TextureFormat", 1);
        bool storedAsMipMap = false;
        if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        {
            // Version 1 stored a bool where later data has a mip count: true becomes the full
            // chain of the device size, false a single level. The sizes and the format come
            // straight from the file, so they are checked before anything is computed from them.
            if (transfer.IsStoredVersionAtMost(1))
            {
                storedAsMipMap = true;
                bool mipMap = false;
                transfer.Transfer(mipMap, "m_MipMap");
                const bool sidesFit = width > 0 && height > 0 && width <= kMaxTextureSize && height <= kMaxTextureSize && IsValid2DFormat(format);
                mipCount = mipMap && sidesFit ? MipChainLength(GetGLSize(width, true, format), GetGLSize(height, true, format)) : 1;
            }
        }
        if (!storedAsMipMap)
            transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
        transfer.Align();
        transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 16);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        int32_t dataSize = data != nullptr ? int32_t(data->GetDataSize()) : 0;
        // The byte count goes ahead of the bytes, so that a load can judge it before allocating a
        // buffer.
        transfer.TransferTypelessSize(dataSize, "image data");
        if constexpr (kReadsStoredData<TransferFunction>)
        {
            // From here on the local data may point to a destroyed buffer, so the loading half
            // must not use it. The old device textures go too, because they show the image being
            // replaced.
            ReleaseCPUData();
            DeleteDeviceTextures();
            // Sizes that contradict one another load the texture without CPU data: anything else
            // would let a damaged file make the device read past the data.
            const bool sidesFit = width > 0 && height > 0 && width <= kMaxTextureSize && height <= kMaxTextureSize;
            const bool formatFits = IsValid2DFormat(format);
            // Sides out of range give 0, and since mipCount must be at least 1, countsFit then
            // fails for whatever count was stored.
            const int fullChain = sidesFit ? MipChainLength(width, height) : 0;
            const bool countsFit = imageCount >= 0 && mipCount >= 1 && mipCount <= fullChain;
            const uint64_t chainBytes = sidesFit && formatFits && countsFit ? ImageBytes(width, height, format, mipCount) : 0;
            const bool crunched = IsCompressedCrunchTextureFormat(format);
            // For an uncompressed format, one image has to hold at least its whole chain: 4 x 4 in
            // RGBA32 with 3 levels needs 64 + 16 + 4 = 84 bytes.
            const bool imageSizeFits = crunched || IsCompressedTextureFormat(format) ? true : uint64_t(uint32_t(imageSize)) >= chainBytes;
            // Multiplied in 64 bits, so that a large image size and count cannot wrap round to a
            // number that happens to match dataSize. A negative count is taken as 0.
            const uint64_t expectedBytes = uint64_t(uint32_t(imageSize)) * uint64_t(uint32_t(imageCount > 0 ? imageCount : 0));
            const bool layoutFits = sidesFit && formatFits && countsFit && imageSize >= 0 && imageSizeFits;
            const bool bytesFit = layoutFits && uint64_t(uint32_t(dataSize)) == expectedBytes;
            // A texture of 0 x 0 without data is a valid stored state and loads without the error
            // below.
            const bool empty = width == 0 && height == 0 && dataSize == 0;
            StreamingInfo streamData;
            const bool readBytes = bytesFit && dataSize > 0;
            // Bytes that do not fit are still passed over, with no target, because the streaming
            // info follows them and would otherwise be read from the wrong place.
            if (readBytes)
            {
                m_TexData = SharedTextureData::Create(kMemTexture, width, height, format, uint64_t(imageSize), imageCount, mipCount, false, true);
                transfer.TransferTypelessBytes(dataSize, m_TexData->GetData());
                if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
                {
                    // Needed when the file has the other byte order. Formats whose texels are made
                    // of 16-bit or 32-bit units are turned round here; the others stay as read.
                    if (transfer.ConvertEndianess())
                    {
                        if (format == 2 || format == 7 || format == 13)
                            SwapBytes(m_TexData->GetData(), size_t(dataSize), 2);
                        else if (format == 6)
                            SwapBytes(m_TexData->GetData(), size_t(dataSize), 4);
                    }
                }
            }
            else
                transfer.TransferTypelessBytes(dataSize, nullptr);
            transfer.TransferStreamingInfo(streamData);
            const bool streamed = !streamData.path.empty();
            // A streamed texture must carry no bytes inline, and the length of its stream must
            // equal image size times image count exactly.
            const bool streamFits = dataSize == 0 && layoutFits && uint64_t(streamData.size) == expectedBytes && expectedBytes > 0;
            // Streamed bytes come later: the record holds the layout only, and the read is queued
            // once the object is integrated.
            if (streamed && streamFits)
            {
                m_TexData = SharedTextureData::Create(kMemTexture, width, height, format, uint64_t(imageSize), imageCount, mipCount, false, false);
                m_StreamData = streamData;
            }
            else
                m_StreamData = StreamingInfo();
            // The verdict goes by the source in use: streamFits for a streamed texture, bytesFit
            // for an inline one. Buffer and stream record are dropped together, so neither can
            // start an upload with the refused layout.
            if (!(streamed ? streamFits : bytesFit) && !empty)
            {
                ReleaseCPUData();
                m_StreamData = StreamingInfo();
                ErrorStringObject(Format("Texture '%s' was stored with image data that does not fit its size %d x %d, format %d, "
                                         "%d mips and %d images: it has no data",
                                         GetName(), int(width), int(height), int(format), int(mipCount), int(imageCount))
                                      .c_str(),
                                  GetInstanceID());
            }
            // The members follow whether a buffer was kept. A refused image leaves size 0, no
            // images and one level, though a valid format number is still remembered.
            const bool keep = m_TexData != nullptr;
            m_DataWidth = keep ? width : 0;
            m_DataHeight = keep ? height : 0;
            m_TextureFormat = keep ? format : (formatFits ? format : -1);
            m_ImageSize = keep ? uint64_t(imageSize) : 0;
            m_ImageCount = keep ? imageCount : 0;
            m_MipCount = keep ? mipCount : 1;
            m_CreationFlags = crunched ? kFlagCrunched : 0;
            // Computed while loading, perhaps before a device exists; PrepareUploadData takes
            // these sizes again before an upload.
            m_GLWidth = keep ? GetGLSize(width, mipCount > 1, format) : 0;
            m_GLHeight = keep ? GetGLSize(height, mipCount > 1, format) : 0;
            m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
            m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
            m_PowerOfTwo = IsPowerOfTwo(m_DataWidth) && IsPowerOfTwo(m_DataHeight);
        }
        else
        {
            transfer.TransferTypelessBytes(dataSize, data != nullptr ? data->GetData() : nullptr);
            transfer.TransferStreamingInfo(m_StreamData);
        }
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

void Texture2D::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if ((int(mode) & kAwakeKeepsDeviceTexture) != 0)
        return;
    // For streamed data the first call waits for the queued upload. It also releases the buffer
    // even when it fails, so m_TexData is null then and no pointless upload follows. Inline data
    // gets false with its buffer intact and is uploaded here.
    if (!ReuploadToDevice() && m_TexData != nullptr && !m_Uploaded)
        UploadToDevice();
}

// Queues the streamed read early; OnAfterLoad later waits for it through ReuploadToDevice.
void Texture2D::OnAfterLoadThreaded()
{
    Super::OnAfterLoadThreaded();
    if (!HasStreamedData())
        return;
    const TextureStreamingManager& streaming = GetTextureStreamingManager();
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without mip streaming, or while its manager or the quality settings are missing, all levels
    // are read at once.
    if (!m_StreamingMipmaps || !streaming.IsRunning() || quality == nullptr)
        UploadAsync(0);
    else
    {
        const int reduction = quality->GetCurrent().streamingMipmapsMaxLevelReduction;
        // Starts with the top levels left out, as far as the quality level allows: 10 levels with
        // a reduction of 2 leave out 2, while a single level with the same reduction passes 1.
        UploadAsync(GetMipCount() < reduction ? GetMipCount() : reduction);
    }
}

bool Texture2D::ReuploadToDevice()
{
    // Comes before the test for streamed data, so inline textures join the streaming manager as
    // well. Format -1 means there is no image to manage.
    if (m_TextureFormat != -1)
        m_StreamingIndex = GetTextureStreamingManager().AddTexture(this);
    if (!HasStreamedData())
        return false;
    // The asynchronous upload fills the padded copy under the handle that GetTextureID answers.
    // The base class registers the main handle alone, so this one is entered here, under the same
    // size test that calls for a copy.
    if (m_UsageMode != kUsageModePaddedMain && (m_DataWidth != m_GLWidth || m_DataHeight != m_GLHeight))
        RegisterTextureID(uint32_t(GetTextureID()));
    const bool result = Texture::ReuploadToDevice();
    // For streamed data the buffer held just the layout, which the request no longer needs, so it
    // goes whether or not the wait succeeded.
    ReleaseCPUData();
    return result;
}

// Turns the common request into one for this texture and decides, as PrepareUploadData does for
// inline data, whether the data goes up as it is or through converted buffers. It also changes the
// object: m_Uploaded, m_HasPaddedCopy and the texel size are set when the request is filled, not
// when it finishes, so a later DeleteDeviceTextures covers what the upload makes.
void Texture2D::FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset)
{
    const int32_t format = m_TextureFormat;
    int mipCount = GetMipCount();
    int width = m_DataWidth;
    int height = m_DataHeight;
    uint64_t offset = m_StreamData.offset;
    // Leaving levels out moves the file offset past their bytes and takes the size of the first
    // level kept. For 256 x 256 in RGBA32, skipping one level moves the start by 262144 bytes and
    // leaves 128 x 128 with one level fewer. Cube maps are read from their first level.
    if (mipOffset > 0 && GetDimension() != kTexDimCUBE)
    {
        uint64_t skippedBytes = 0;
        int skipped = 0;
        ComputeMipSkip(mipOffset, format, mipCount, skippedBytes, width, height, skipped, 0);
        offset += skippedBytes;
        mipCount -= skipped;
    }
    const bool mipmapped = HasMipMap();
    request.format = format;
    request.decompressedImage.format = format;
    FileSystem* files = GetFileSystem();
    request.path = files != nullptr ? files->ToAbsolute(m_StreamData.path.c_str()) : m_StreamData.path;
    request.fileOffset = uint32_t(offset);
    request.width = width;
    request.height = height;
    request.mipsToSkip = mipOffset;
    const bool crunched = IsCompressedCrunchTextureFormat(format) || (m_CreationFlags & kFlagCrunched) != 0;
    // The size of crunched data does not follow from its dimensions, so the stored length is used.
    // For other formats the size covers just the levels that are left.
    request.imageSize = crunched ? uint64_t(m_StreamData.size)
                                 : (mipmapped ? ComputeMipChainByteSize(width, height, format, mipCount) : ComputeImageByteSize(width, height, format));
    request.imageCount = uint32_t(m_ImageCount);
    // Replaces the low byte, where the common part packed the full mip count, and keeps the other
    // settings: 10 levels with 2 left out write 8.
    request.settings = (request.settings & ~0xFFu) | (uint32_t(mipCount) & 0xFFu);
    if (mipmapped)
        request.flags |= TextureUploadInstruction::kFlagHasMips;

    const int block = GetTextureFormatBlockSize(format) > 1 ? 4 : 1;
    int glWidth = GetGLSize(width, mipmapped, format);
    int glHeight = GetGLSize(height, mipmapped, format);
    // The direct way: whole blocks and a size the device accepts, so the file's bytes are used as
    // they are. The texel size comes from the full data size, not from the level the upload starts
    // at, so leaving out levels does not change it.
    if (width % block == 0 && height % block == 0 && (m_PowerOfTwo || CanUseNPOT()))
    {
        m_TexelSizeX = 1.0f / float(m_DataWidth);
        m_TexelSizeY = 1.0f / float(m_DataHeight);
        glWidth = width;
        glHeight = height;
    }
    else
    {
        // As the upload's own buffers: a GL-size main buffer (uncompressed) and a padded one.
        request.flags |= TextureUploadInstruction::kFlagConvertOnCPU;
        // The main image is resampled, which needs single texels, so compressed data is unpacked
        // to RGBA32 for it. The padded image keeps its format because its blocks can be copied
        // whole.
        const int32_t destination = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        // The converted buffers get the full chain of the device size, which may be longer than
        // that of the data: 100 x 60 has 7 levels, 128 x 64 has 8.
        const int glMips = mipmapped ? MipChainLength(glWidth, glHeight) : 1;
        const auto describe = [&](TextureUploadImageDesc& image, int32_t imageFormat) {
            image.data = nullptr;
            image.imageSize = ComputeMipChainByteSize(glWidth, glHeight, imageFormat, glMips);
            image.width = glWidth;
            image.height = glHeight;
            image.imageCount = m_ImageCount;
            image.format = imageFormat;
            image.mipCount = glMips;
        };
        describe(request.decompressedImage, destination);
        describe(request.secondaryImage, format);
    }
    // The second texture is wanted only where padding changed the size; otherwise both handles
    // would show the same image.
    if (m_UsageMode != kUsageModePaddedMain && (width != glWidth || height != glHeight))
    {
        m_HasPaddedCopy = true;
        request.flags |= TextureUploadInstruction::kFlagSecondaryCopy;
        request.secondaryTextureID = uint32_t(GetTextureID());
    }
    // Here the padded image is the main texture, so one texel is measured on the padded size. This
    // has to follow the direct way above, which may have set it from the data size.
    if (m_UsageMode == kUsageModePaddedMain)
    {
        m_TexelSizeX = 1.0f / float(glWidth);
        m_TexelSizeY = 1.0f / float(glHeight);
    }
    m_Uploaded = true;
}

// Checks the request, works out the image size and hands over to InitializeImage. Each refusal
// returns before that call, so a failed request leaves the previous image untouched. A native
// texture pointer makes the texture external: it gets no CPU buffer and its handle is tied to the
// native texture.
bool Texture2D::ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount, void* nativeTexture,
                                    int nativeDimension)
{
    // Compared unsigned, so negative sizes fail as well.
    ZELKO_FAIL_IF_OBJECT(uint32_t(width) > uint32_t(kMaxTextureSize) || uint32_t(height) > uint32_t(kMaxTextureSize), false,
                         GetInstanceID(), "Texture has out of range width / height");
    ZELKO_FAIL_IF_OBJECT(!IsValid2DFormat(format), false, GetInstanceID(), "Invalid texture format (%d) for Texture2D", int(format));
    ZELKO_FAIL_IF_OBJECT(format >= 15 && format <= 22 && !GraphicsCaps::Instance().IsFormatSupported(GetGraphicsFormat(format, false), 0),
                         false, GetInstanceID(), "TextureFormat %d is not supported on this platform", int(format));
    if (imageCount < 1)
        imageCount = 1;
    const bool mipChain = (flags & kFlagMipChain) != 0;
    // -1 asks for the natural count: a full chain when the flags want mips, otherwise 1. Other
    // values pass through, and InitializeImage turns impossible ones into 1.
    if (mipCount == -1)
        mipCount = mipChain ? MipChainLength(GetGLSize(width, true, format), GetGLSize(height, true, format)) : 1;
    uint64_t imageSize = 0;
    // A crunched image keeps an image size of 0, since its length cannot be computed from its
    // dimensions.
    if (IsCompressedCrunchTextureFormat(format))
        flags |= kFlagCrunched;
    else if ((flags & kFlagCrunched) == 0)
    {
        const int levels = mipCount >= 1 && mipCount <= MipChainLength(width, height) ? mipCount : 1;
        imageSize = mipChain ? ComputeMipChainByteSize(width, height, format, levels) : ComputeImageByteSize(width, height, format);
        // All images together, plus the padding, must stay below 4 GiB. One 16384 x 16384 image in
        // RGBA32 without mips takes 1 GiB, so four of them make exactly 2^32 bytes and are
        // refused.
        const uint64_t total = imageSize * uint64_t(imageCount);
        if (total > 0xFFFFFFFFull || total + uint64_t(SharedTextureData::GetImagePaddingBytes(format)) > 0xFFFFFFFFull)
            return false;
    }
    else
        format = CrunchedFormOf(format);
    if (nativeTexture != nullptr)
        flags |= kFlagExternalTexture;
    InitializeImage(width, height, format, imageSize, uint32_t(flags), imageCount, mipCount);
    // Registered once the image is re-created: re-creating a texture that already sat on a native
    // one unregisters the old handle, which would otherwise take the new registration with it.
    // The device's registration takes the handle alone; the dimension is the native texture's own.
    (void)nativeDimension;
    if (nativeTexture != nullptr && IsGfxDevice())
        GetGfxDevice().RegisterNativeTexture(TextureID(m_TexID), nativeTexture);
    return true;
}

// Rebuilds the object around a new image. Streaming, the old buffer and the old device textures
// are dealt with while the fields still describe the old image; then the fields change, and the
// texture joins streaming again at the end. The caller must have checked the arguments, as nothing
// is refused here.
void Texture2D::InitializeImage(int width, int height, int32_t format, uint64_t imageSize, uint32_t flags, int imageCount, int mipCount)
{
    GetTextureStreamingManager().RemoveTexture(this);
    ReleaseCPUData();
    if ((flags & kFlagKeepDeviceTexture) == 0)
        DeleteDeviceTextures();
    m_CreationFlags = flags;
    // Without this, HasStreamedData would stay true and a later reupload would wait for the old
    // file's image instead of using the new buffer.
    m_StreamData = StreamingInfo();
    m_TextureDimension = kTexDim2D;
    m_DataWidth = width;
    m_DataHeight = height;
    m_TextureFormat = format;
    m_ImageSize = imageSize;
    m_ImageCount = imageCount;
    const bool mipChain = (flags & kFlagMipChain) != 0;
    m_GLWidth = GetGLSize(width, mipChain, format);
    m_GLHeight = GetGLSize(height, mipChain, format);
    // An impossible count becomes 1 rather than the nearest possible one: 12 levels asked for 256
    // x 256, which has 9, give 1.
    m_MipCount = mipCount > 0 && mipCount <= MipChainLength(width, height) ? mipCount : 1;
    // An external texture gets no buffer, so the pixel functions refuse it and UploadToDevice
    // answers with a warning.
    if ((flags & kFlagExternalTexture) == 0)
        m_TexData = SharedTextureData::Create(kMemTexture, width, height, format, imageSize, imageCount, m_MipCount, (flags & kFlagNoFill) == 0,
                                              true);
    m_TexelSizeX = m_GLWidth > 0 ? 1.0f / float(m_GLWidth) : 1.0f;
    m_TexelSizeY = m_GLHeight > 0 ? 1.0f / float(m_GLHeight) : 1.0f;
    m_PowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    // The mark survives only if a device texture existed and the flags asked to keep it.
    m_Uploaded = m_Uploaded && (flags & kFlagKeepDeviceTexture) != 0;
    m_StreamingIndex = GetTextureStreamingManager().AddTexture(this);
}

// The view points into the buffer, so it holds only until that buffer is replaced or released.
// Unsharing comes first, or the writes would show in every texture that shares the bytes. The
// update count rises even when the view is then refused.
bool Texture2D::GetWritableImage(ImageView& image, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    UnshareTextureData();
    ++m_UpdateCount;
    return m_TexData->GetImageView(imageIndex, mipLevel, image);
}

bool Texture2D::GetWritableImageOrLog(ImageView& image, int imageIndex, int mipLevel)
{
    if (GetWritableImage(image, imageIndex, mipLevel))
        return true;
    if (IsCompressedTextureFormat(m_TextureFormat))
        ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats", GetInstanceID());
    else
        ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
    return false;
}

bool Texture2D::GetWriteImageReference(ImageView& image)
{
    return GetWritableImage(image, 0, 0);
}

// A buffer that holds just a layout passes this test, which is why the readers ask HasCPUBytes as
// well. The message depends on the cause: a size of zero, no data, or a texture that is not
// readable.
bool Texture2D::CheckAccessible() const
{
    if (m_TexData != nullptr && m_DataWidth > 0 && m_DataHeight > 0)
        return true;
    core::string message;
    if (m_TexData != nullptr)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_DataWidth, m_DataHeight);
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.",
                         GetName());
    // Logged once, so that a loop over single pixels does not flood the log.
    LogMessageOnce(message, kError, GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckAccessible())
        return;
    ZELKO_FAIL_IF_OBJECT_VOID(imageIndex < 0 || imageIndex >= m_ImageCount, GetInstanceID(),
                              "SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, 0))
        return;
    // The wrap modes go along as two clamp switches; repeat and the mirror modes both pass false.
    // The change stays in the CPU buffer until the next upload.
    SetImagePixel(image, x, y, GetWrapModeU() == kTexWrapClamp, GetWrapModeV() == kTexWrapClamp, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mipLevel, int imageIndex)
{
    // An empty rectangle returns before any check, so it logs nothing even on a texture that is
    // not readable.
    if (width == 0 || height == 0 || !CheckAccessible())
        return;
    ZELKO_FAIL_IF_OBJECT_VOID(mipLevel < 0 || mipLevel >= m_MipCount, GetInstanceID(), "Invalid mip level");
    ZELKO_FAIL_IF_OBJECT_VOID(imageIndex < 0 || imageIndex >= m_ImageCount, GetInstanceID(),
                              "SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, mipLevel))
        return;
    // The view supplies the size of the chosen level, so x, y, width and height count texels of
    // that level, not of the full image.
    SetImagePixels(image.GetData(), image.GetWidth(), image.GetHeight(), m_TextureFormat, x, y, width, height, colorCount, colors);
}

bool Texture2D::ExtractImage(const ImageView& destination, int copyMode, bool fitMip, int imageIndex) const
{
    ZELKO_FAIL_IF_OBJECT(!HasCPUBytes(), false, GetInstanceID(), "Texture is not accessible.");
    return ExtractTextureDataImage(*m_TexData, destination, copyMode, fitMip, imageIndex);
}

bool Texture2D::CheckPixelsRequest(int mipLevel, int imageIndex) const
{
    ZELKO_FAIL_IF_OBJECT(mipLevel < 0 || mipLevel >= m_MipCount, false, GetInstanceID(), "Invalid mip level");
    ZELKO_FAIL_IF_OBJECT(imageIndex < 0 || imageIndex >= m_ImageCount, false, GetInstanceID(),
                         "GetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1);
    return true;
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, int imageIndex, ColorRGBAf* colors) const
{
    // An empty rectangle counts as success, without a look at the texture.
    if (width == 0 || height == 0)
        return true;
    if (!CheckAccessible() || !CheckPixelsRequest(mipLevel, imageIndex) || !HasCPUBytes())
        return false;
    // Read in place: the bytes do not change while this reads them, shared or not.
    const uint8_t* level = m_TexData->GetData() + size_t(uint64_t(imageIndex) * m_ImageSize + m_TexData->GetMipOffset(mipLevel));
    return GetImagePixels(level, MipSide(m_DataWidth, mipLevel), MipSide(m_DataHeight, mipLevel), m_TextureFormat, x, y, width, height, colors);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, int imageIndex, ColorRGBA32* colors) const
{
    if (width == 0 || height == 0)
        return true;
    if (!CheckAccessible() || !CheckPixelsRequest(mipLevel, imageIndex) || !HasCPUBytes())
        return false;
    // Images lie one after another, each m_ImageSize bytes long with its whole chain: level 1 of
    // image 2 starts at 2 * m_ImageSize plus the offset of level 1. The product is taken in 64
    // bits before it is narrowed to size_t.
    const uint8_t* level = m_TexData->GetData() + size_t(uint64_t(imageIndex) * m_ImageSize + m_TexData->GetMipOffset(mipLevel));
    return GetImagePixels32(level, MipSide(m_DataWidth, mipLevel), MipSide(m_DataHeight, mipLevel), m_TextureFormat, x, y, width, height,
                            colors);
}

// Reads one whole level of the first image as RGBA32. capacity counts pixels, not bytes, and for
// compressed data it must cover whole blocks: a 2 x 2 level in a format whose smallest decode is 4
// x 4 needs room for 16 pixels, not 4.
bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors, int capacity) const
{
    if (!CheckAccessible() || !HasCPUBytes())
        return false;
    ZELKO_FAIL_IF_OBJECT(m_TexData->GetDataSize() == 0, false, GetInstanceID(),
                         "GetPixels32 called on a degenerate image (dimensions %dx%d)", m_DataWidth, m_DataHeight);
    ZELKO_FAIL_IF_OBJECT(mipLevel < 0 || mipLevel >= m_MipCount, false, GetInstanceID(), "Invalid mip level");
    const int width = MipSide(m_DataWidth, mipLevel);
    const int height = MipSide(m_DataHeight, mipLevel);
    const auto tooSmall = [&](int w, int h) {
        if (int64_t(capacity) >= int64_t(w) * int64_t(h))
            return false;
        ErrorStringObject(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d", capacity, w, h).c_str(),
                          GetInstanceID());
        return true;
    };
    // Plain formats need no decoding: the level is converted by a copy into a view laid over the
    // caller's array.
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        if (tooSmall(width, height))
            return false;
        ImageView source;
        if (!m_TexData->GetImageView(0, mipLevel, source))
            return false;
        ImageView destination;
        destination.Init(width, height, width * 4, kTexFormatRGBA32, reinterpret_cast<uint8_t*>(colors));
        return CopyImage(source, destination);
    }

    // Compressed data decodes whole blocks: the level's size is raised to the smallest decode.
    const SharedTextureData* data = m_TexData;
    SharedTextureData* decrunched = nullptr;
    // Crunched data is unpacked into a temporary buffer first. This function owns it and releases
    // it near the end, so no early return may be added between here and there.
    if (IsCompressedCrunchTextureFormat(m_TextureFormat) || (m_CreationFlags & kFlagCrunched) != 0)
    {
        decrunched = DecrunchTextureData(*m_TexData, kMemTempAlloc);
        if (decrunched == nullptr)
            return false; // logged by the glue
        data = decrunched;
    }
    const int32_t format = data->GetFormat();
    const int block = GetMinDecodeBlockSize(format);
    const int decodedWidth = width > block ? width : block;
    const int decodedHeight = height > block ? height : block;
    bool ok = false;
    // Kept so that a lack of room, already logged by the lambda, does not also bring the
    // decompression error at the end.
    const bool tooSmallReported = tooSmall(decodedWidth, decodedHeight);
    if (!tooSmallReported)
    {
        const uint8_t* level = data->GetData() + size_t(data->GetMipOffset(mipLevel));
        // Rounds up to whole blocks: a level 10 wide with blocks of 4 decodes as 12.
        const int roundedWidth = (decodedWidth + block - 1) / block * block;
        const int roundedHeight = (decodedHeight + block - 1) / block * block;
        // When the size is already a whole number of blocks, the decoder can write straight into
        // the caller's array. Otherwise it would write past the room that was checked, so it
        // decodes into a temporary image and the wanted part is copied out.
        if (roundedWidth == decodedWidth && roundedHeight == decodedHeight)
            ok = DecompressTextureImage(format, decodedWidth, decodedHeight, level, kTexFormatRGBA32, decodedWidth, decodedHeight, colors);
        else
        {
            OwnedImage rounded(roundedWidth, roundedHeight, kTexFormatRGBA32);
            ok = DecompressTextureImage(format, roundedWidth, roundedHeight, level, kTexFormatRGBA32, roundedWidth, roundedHeight, rounded.GetData());
            if (ok)
            {
                ImageView destination;
                destination.Init(decodedWidth, decodedHeight, decodedWidth * 4, kTexFormatRGBA32, reinterpret_cast<uint8_t*>(colors));
                ok = CopyImage(rounded.GetSubView(0, 0, decodedWidth, decodedHeight), destination);
            }
        }
    }
    if (decrunched != nullptr)
        decrunched->Release();
    if (!ok && !tooSmallReported)
        ErrorStringObject("Failed to decompress texture data for reading its pixels", GetInstanceID());
    return ok;
}

void Texture2D::SetPixels32(int mipLevel, const ColorRGBA32* colors, int count)
{
    if (!CheckAccessible())
        return;
    const int32_t format = m_TextureFormat;
    ZELKO_FAIL_IF_OBJECT_VOID(format != kTexFormatAlpha8 && format != kTexFormatRGB24 && format != kTexFormatRGBA32 &&
                              format != kTexFormatARGB32 && format != kTexFormatBGR24, GetInstanceID(),
                              "SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on TextureFormat(%d)",
                              int(format));
    ImageView image;
    ZELKO_FAIL_IF_OBJECT_VOID(!GetWritableImage(image, 0, mipLevel), GetInstanceID(),
                              "Invalid texture format (%d) for Texture2D::SetPixels32", int(format));
    // The count must match the level exactly; a longer array is refused as well as a shorter one.
    ZELKO_FAIL_IF_OBJECT_VOID(colors == nullptr || int64_t(count) != int64_t(image.GetWidth()) * int64_t(image.GetHeight()),
                              GetInstanceID(), "SetPixels32 called with invalid number of pixels in the array");
    ImageView source;
    // The cast is there because a view takes a writable pointer. CopyImage gets this view as its
    // source, so the caller's pixels are read, not written.
    source.Init(image.GetWidth(), image.GetHeight(), image.GetWidth() * 4, kTexFormatRGBA32,
                const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(colors)));
    CopyImage(source, image);
}

// Reads a rectangle of the current render target into level 0 of one image. The rectangle is
// clipped first; then the low byte of flags asks for the rows to be turned upside down, and the
// next byte for the mip levels to be rebuilt. The device texture itself is not updated.
void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags)
{
    ZELKO_FAIL_IF_OBJECT_VOID(destinationX < 0 || destinationY < 0 || destinationX >= m_DataWidth || destinationY >= m_DataHeight,
                              GetInstanceID(), "Trying to read pixels out of bounds");
    ZELKO_FAIL_IF_OBJECT_VOID(width < 0 || height < 0, GetInstanceID(), "Negative read pixels rectangle width|height");
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame() && RenderTexture::GetActive() == nullptr)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                          GetInstanceID());
    ZELKO_FAIL_IF_OBJECT_VOID(imageIndex < 0 || imageIndex >= m_ImageCount, GetInstanceID(),
                              "ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, m_ImageCount - 1);
    const int renderer = GetGfxDeviceRenderer();
    ZELKO_FAIL_IF_OBJECT_VOID(!IsReadPixelsFormatSupported(m_TextureFormat, renderer), GetInstanceID(),
                              "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf");
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, 0))
        return;
    // Sums in 64 bits: a script's rectangle may reach the ends of int.
    int64_t w = width, h = height;
    // Columns left of the source are cut off: x = -10 with width 50 reads 40 columns from 0. The
    // destination does not move, so the first column read lands at destinationX.
    if (x < 0)
    {
        w += x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        y = 0;
    }
    // Cuts what would run past the texture: destinationX 100 with 50 columns in a texture 128 wide
    // leaves 28. After this w and h are no larger than the texture, so the casts to int below lose
    // nothing.
    if (int64_t(destinationX) + w > m_DataWidth)
        w = int64_t(m_DataWidth) - destinationX;
    if (int64_t(destinationY) + h > m_DataHeight)
        h = int64_t(m_DataHeight) - destinationY;
    if (w <= 0 || h <= 0 || !IsGfxDevice())
        return;
    GetGfxDevice().ReadPixels(&image, x, y, int(w), int(h), destinationX, destinationY);
    if ((flags & 0xFF) != 0)
    {
        // The written rows swap top for bottom within the rectangle.
        const int bytesPerPixel = GetTextureFormatBytesPerPixel(m_TextureFormat);
        const size_t rowBytes = size_t(w) * size_t(bytesPerPixel);
        dynamic_array<uint8_t> row(kMemTempAlloc);
        row.resize_uninitialized(rowBytes);
        // Swaps from the outer rows inwards: of 5 rows, 0 trades with 4 and 1 with 3, while row 2
        // stays. Just the bytes inside the rectangle move, so pixels beside it keep their place.
        for (int top = 0, bottom = int(h) - 1; top < bottom; ++top, --bottom)
        {
            uint8_t* a = image.GetRow(destinationY + top) + intptr_t(bytesPerPixel) * destinationX;
            uint8_t* b = image.GetRow(destinationY + bottom) + intptr_t(bytesPerPixel) * destinationX;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    if ((flags & 0xFF00) != 0 && ((m_CreationFlags & kFlagMipChain) != 0 || HasMipMap()))
        RebuildMipLevels();
}

void Texture2D::RebuildMipLevels()
{
    if (!HasMipMap() && (m_CreationFlags & kFlagMipChain) == 0)
        return;
    ZELKO_FAIL_IF_OBJECT_VOID(IsCompressedTextureFormat(m_TextureFormat), GetInstanceID(),
                              "Rebuilding mipmaps of compressed textures is not supported");
    // The creation flag can ask for mips on a texture that ended up with one level; there is
    // nothing to build then.
    if (m_TexData == nullptr || m_MipCount < 2)
        return;
    // The levels are written in place, so other holders of the buffer must be parted from it
    // first.
    UnshareTextureData();
    // Each image has a chain of its own, built from its level 0; levels written by hand are
    // overwritten.
    for (int imageIndex = 0; imageIndex < m_ImageCount; ++imageIndex)
        BuildMipMaps(m_TexData->GetData() + size_t(uint64_t(imageIndex) * m_ImageSize), m_DataWidth, m_DataHeight, 1, m_TextureFormat);
}

// Rebuilding comes before the upload, so the new levels go along with it. Compressed textures skip
// it without an error and are uploaded with the levels they have.
void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Both marks must be set before the upload: UploadToDevice frees the CPU copy by the
        // first, or by the second when there is no device. Afterwards IsReloadable answers false,
        // so a change of the mip limit leaves this device texture alone.
        m_IsReadable = false;
        m_DataDiscarded = true;
    }
    if (updateMipmaps && !IsCompressedTextureFormat(m_TextureFormat))
        RebuildMipLevels();
    UploadToDevice();
}

// Chooses or builds the buffers for the main texture and its padded copy. It hands out two
// references, and the caller must release both, even when they name the same buffer. The texture
// must have bytes and sides above 0, since the sizes are used as divisors; UploadToDevice checks
// that before it calls.
void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& padded)
{
    if (m_TextureDimension == 1)
        m_TextureDimension = kTexDim2D;
    // The device may have come after the data: its sizes are taken now.
    if (m_UsageMode != kUsageModePaddedMain || !m_Uploaded)
    {
        m_GLWidth = GetGLSize(m_DataWidth, HasMipMap() || (m_CreationFlags & kFlagMipChain) != 0, m_TextureFormat);
        m_GLHeight = GetGLSize(m_DataHeight, HasMipMap() || (m_CreationFlags & kFlagMipChain) != 0, m_TextureFormat);
        m_TexelSizeX = 1.0f / float(m_GLWidth);
        m_TexelSizeY = 1.0f / float(m_GLHeight);
    }
    const int block = GetTextureFormatBlockSize(m_TextureFormat) > 1 ? 4 : 1;
    if (m_DataWidth % block == 0 && m_DataHeight % block == 0 && (m_PowerOfTwo || CanUseNPOT()))
    {
        // One reference for each of the two results, so that the caller's two releases leave this
        // texture's own reference alone.
        m_TexData->AddRef();
        m_TexData->AddRef();
        main = padded = m_TexData;
        m_TexelSizeX = 1.0f / float(m_DataWidth);
        m_TexelSizeY = 1.0f / float(m_DataHeight);
        return;
    }
    const bool mipmapped = HasMipMap();
    // A full chain for the device size, whatever the data has: 100 x 60 padded to 128 x 64 gets 8
    // levels from data with at most 7.
    const int glMips = mipmapped ? MipChainLength(m_GLWidth, m_GLHeight) : 1;
    const auto makeBuffer = [&](int32_t format) {
        const uint64_t size = ComputeMipChainByteSize(m_GLWidth, m_GLHeight, format, glMips);
        return SharedTextureData::Create(kMemTexture, m_GLWidth, m_GLHeight, format, size, m_ImageCount, glMips, true, true);
    };
    const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
    main = nullptr;
    if (m_UsageMode != kUsageModePaddedMain)
    {
        // The main image shows the picture stretched to the device size with bilinear filtering,
        // level by level. Blocks cannot be filtered, so compressed data goes to RGBA32.
        main = makeBuffer(compressed ? kTexFormatRGBA32 : m_TextureFormat);
        for (int image = 0; image < m_ImageCount; ++image)
            for (int level = 0; level < glMips; ++level)
            {
                ImageView destination;
                if (main->GetImageView(image, level, destination))
                    ExtractTextureDataImage(*m_TexData, destination, kImageCopyModeBilinear, true, image);
            }
    }
    // The padded image keeps the texels at their own scale and in their own format, and its extra
    // area lies outside the picture.
    padded = makeBuffer(m_TextureFormat);
    for (int image = 0; image < m_ImageCount; ++image)
        for (int level = 0; level < glMips; ++level)
        {
            const int w = m_GLWidth >> level > 0 ? m_GLWidth >> level : 1;
            const int h = m_GLHeight >> level > 0 ? m_GLHeight >> level : 1;
            if (compressed)
            {
                // Looks for the data level that suits the size of this one, but no further than
                // the last level the data has, because the padded chain can be longer.
                int source = MipLevelForSize(m_DataWidth, m_DataHeight, w, h);
                source = source < m_MipCount - 1 ? source : m_MipCount - 1;
                const int sw = m_DataWidth >> source > 0 ? m_DataWidth >> source : 1;
                const int sh = m_DataHeight >> source > 0 ? m_DataHeight >> source : 1;
                // Copies the blocks without decoding them, so the padded copy loses no quality and
                // stays compressed.
                CopyBlockRows(m_TextureFormat, m_TexData->GetData() + size_t(uint64_t(image) * m_ImageSize + m_TexData->GetMipOffset(source)),
                              sw, sh, padded->GetData() + size_t(uint64_t(image) * padded->GetImageSize() + padded->GetMipOffset(level)), w, h,
                              false);
                continue;
            }
            ImageView destination;
            if (padded->GetImageView(image, level, destination))
                ExtractTextureDataImage(*m_TexData, destination, kImageCopyModeCopy, true, image);
        }
    // The padded image becomes the main result. The second result is then the texture's own
    // buffer, which UploadToDevice does not upload in this mode; it is there so that the caller
    // can still release two references.
    if (m_UsageMode == kUsageModePaddedMain)
    {
        main = padded;
        m_TexData->AddRef();
        padded = m_TexData;
    }
}

// Sends the CPU data to the device under the main handle and, where padding changed the size, a
// second time under the padded one. Each texture is uploaded before its handle is registered and
// its sampler settings are sent. The CPU copy goes at the end if the texture is not readable, so a
// second call then finds no bytes.
void Texture2D::UploadToDevice()
{
    if (!HasCPUBytes())
    {
        // The data was given up on purpose through Apply, so its absence is no error.
        if (m_DataDiscarded)
            return;
        if ((m_CreationFlags & kFlagExternalTexture) != 0)
            WarningStringObject("You are trying to upload data for texture created with external texture pointer", GetInstanceID());
        else
            ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_DataWidth == 0 || m_DataHeight == 0)
        return;
    if (!IsGfxDevice())
    {
        // Without a device nothing is uploaded, so the data stays for the upload to come, unless a
        // script gave it up.
        if (m_DataDiscarded)
            ReleaseCPUData();
        return;
    }
    GfxDevice& device = GetGfxDevice();
    SharedTextureData* main = nullptr;
    SharedTextureData* padded = nullptr;
    PrepareUploadData(main, padded);

    int mipCount = main->GetMipCount();
    if (IsOpenGLESRenderer(device.GetRenderer()) && !GraphicsCaps::Instance().gles.hasTextureStorage)
        mipCount = HasMipMap() ? MipChainLength(main->GetWidth(), main->GetHeight()) : 1;
    const bool crunched = IsCompressedCrunchTextureFormat(m_TextureFormat) || (m_CreationFlags & kFlagCrunched) != 0;
    TextureUploadDesc desc;
    desc.textureID = m_TexID;
    desc.data = main->GetData();
    desc.dataSize = main->GetImageSize();
    desc.width = main->GetWidth();
    desc.height = main->GetHeight();
    desc.mipCount = mipCount;
    desc.format = main->GetFormat();
    desc.forcedFallbackFormat = m_ForcedFallbackFormat;
    desc.uploadFlags = 1u | (m_IsReadable ? 2u : 0u) | (crunched ? 4u : 0u) | ((m_CreationFlags & kFlagUploadBit3) != 0 ? 8u : 0u);
    desc.usageMode = m_UsageMode;
    desc.colorSpace = GetActiveTextureColorSpace();
    // With a single level there is nothing to leave out, so the global limit must not apply.
    desc.mipSkip = HasMipMap() ? GetMasterTextureLimit() : 0;
    desc.device = &device;
    // 1 when the data is narrower than the main buffer, or as wide but lower: 100 x 64 in a 128 x
    // 64 buffer gives 1, equal sizes give 0.
    desc.mipSkipReduction =
        m_UsageMode == kUsageModePaddedMain ? uint8_t(m_DataWidth < main->GetWidth() || (m_DataWidth == main->GetWidth() && m_DataHeight < main->GetHeight())) : 0;
    desc.downscaleFallback = m_DownscaleFallback;
    UploadTexture2DData(desc);
    // In this mode the padded buffer is what the device now has, so the device size and the texel
    // size are taken from it.
    if (m_UsageMode == kUsageModePaddedMain)
    {
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        m_TexelSizeX = 1.0f / float(m_GLWidth);
        m_TexelSizeY = 1.0f / float(m_GLHeight);
    }
    RegisterTextureID(m_TexID);
    // Size and mip count come from the buffer that was uploaded, not from the fields of this
    // object, because a converted buffer differs from the data in both.
    ApplyTextureSettings(device, m_TextureSettings, m_TexID, GetDimension(), main->GetMipCount() > 1, GetActiveTextureColorSpace(),
                         GetShadowSamplingMode(), !IsPowerOfTwo(main->GetWidth()) || !IsPowerOfTwo(main->GetHeight()));
    m_Uploaded = true;
    const bool sizeDiffers = m_DataWidth != m_GLWidth || m_DataHeight != m_GLHeight;
    // The uploads name the bytes by address: the device drops these references once it made them.
    SharedTextureDataRelease::ReleaseAfterDevice(device, main);
    // The copy needs a size that differs and a handle of its own, which is 0 for a texture created
    // without a device.
    if (m_UsageMode != kUsageModePaddedMain && sizeDiffers && m_PaddedTexID != 0)
    {
        m_HasPaddedCopy = true;
        // Starts from the main description, so format fallback, usage mode and colour space agree.
        // All that describes the buffer must then be replaced, because main has been handed over
        // for release by now.
        TextureUploadDesc copy = desc;
        copy.textureID = m_PaddedTexID;
        copy.data = padded->GetData();
        copy.dataSize = padded->GetImageSize();
        copy.width = padded->GetWidth();
        copy.height = padded->GetHeight();
        copy.mipCount = padded->GetMipCount();
        copy.format = padded->GetFormat();
        // The copy goes without the readable and crunched bits that the main upload may carry.
        copy.uploadFlags = 1u;
        copy.mipSkipReduction = uint8_t(m_DataWidth < padded->GetWidth() || (m_DataWidth == padded->GetWidth() && m_DataHeight < padded->GetHeight()));
        UploadTexture2DData(copy);
        RegisterTextureID(m_PaddedTexID);
        ApplyTextureSettings(device, m_TextureSettings, m_PaddedTexID, GetDimension(), padded->GetMipCount() > 1, GetActiveTextureColorSpace(),
                             GetShadowSamplingMode(), !m_PowerOfTwo);
    }
    // Released whether or not a copy was made, because PrepareUploadData gave out two references
    // in either case.
    SharedTextureDataRelease::ReleaseAfterDevice(device, padded);
    device.SetTextureName(TextureID(m_TexID), GetName());
    // Not readable, the texture keeps no CPU copy once uploaded.
    if (!m_IsReadable)
        ReleaseCPUData();
}

void Texture2D::ApplySamplerSettings()
{
    // What the device can filter is known only once there is one (the data tools have none).
    if (m_TextureFormat >= 0 && IsGfxDevice())
        ApplyTextureFormatFilterFallback(m_TextureSettings, m_TextureFormat);
    // Goes by the stored m_PowerOfTwo, which describes the data size, where the base class tests
    // the drawn size.
    ApplyTextureSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                         !m_PowerOfTwo);
    // The padded copy is a device texture with sampler settings of its own; without this call it
    // would keep the old filter and wrap modes.
    if (m_HasPaddedCopy)
        ApplyTextureSettings(m_TextureSettings, m_PaddedTexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                             !m_PowerOfTwo);
}

void Texture2D::UnloadFromDevice(bool force)
{
    // Without force, a texture that gave up its data keeps its device texture, the last place its
    // image exists. With force it is deleted too, and ReloadToDevice will not bring it back.
    if (m_DataDiscarded && !force)
        return;
    DeleteDeviceTextures();
}

void Texture2D::ReloadToDevice()
{
    if (m_DataDiscarded)
        return;
    // Without a buffer and not readable, the texture depends on its file. True ends the work here,
    // as there are no CPU bytes for the upload below; in the other cases the buffer in memory is
    // sent again.
    if (ReloadFromDisk(m_TexData, m_IsReadable))
        return;
    UploadToDevice();
}

void Texture2D::RegisterClass()
{
    RegisterObjectClassOf<Texture2D>("Texture2D", "", "Core", 28, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}

bool DecompressImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth, int dstHeight,
                     void* dst)
{
    return DecompressTextureImage(srcFormat, srcWidth, srcHeight, src, dstFormat, dstWidth, dstHeight, dst);
}
