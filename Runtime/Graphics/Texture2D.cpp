#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstring>
#include <type_traits>

RTTI Texture2D::s_TypeRecord;

namespace
{
constexpr int kMaxTextureSize = 16384;
constexpr int kCreateMipChain = 1;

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

// Bytes per pixel of the formats whose CPU images and device uploads this texture handles so far
// (Alpha8, RGB24, RGBA32, ARGB32); 0 for the others, which it refuses.
int CPUImageBytesPerPixel(int32_t format)
{
    const bool handled = format == kTexFormatAlpha8 || format == kTexFormatRGB24 || format == kTexFormatRGBA32 || format == kTexFormatARGB32;
    return handled ? GetTextureFormatBytesPerPixel(format) : 0;
}

int MipSize(int size, int mipLevel)
{
    const int shifted = size >> mipLevel;
    return shifted > 0 ? shifted : 1;
}

uint64_t MipChainBytes(int width, int height, int bytesPerPixel, int mipCount)
{
    uint64_t bytes = 0;
    for (int level = 0; level < mipCount; ++level)
        bytes += uint64_t(MipSize(width, level)) * uint64_t(MipSize(height, level)) * uint64_t(bytesPerPixel);
    return bytes;
}

// The sampler settings as they are stored, in the texture's own fields.
struct GLTextureSettings
{
    static const char* GetTypeString() { return "GLTextureSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(filterMode, "m_FilterMode");
        transfer.Transfer(aniso, "m_Aniso");
        transfer.Transfer(mipBias, "m_MipBias");
        transfer.Transfer(wrapU, "m_WrapU");
        transfer.Transfer(wrapV, "m_WrapV");
        transfer.Transfer(wrapW, "m_WrapW");
    }

    int32_t filterMode;
    int32_t aniso;
    float mipBias;
    int32_t wrapU;
    int32_t wrapV;
    int32_t wrapW;
};

template<class TransferFunction>
constexpr bool kReadsStoredData = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_IsReadable(true), m_IsRunTimeContent(false), m_Width(0), m_Height(0), m_TextureFormat(-1),
      m_ImageCount(0), m_MipCount(1), m_ImageSize(0), m_Uploaded(false), m_DataDiscarded(false), m_StreamingMipmaps(false),
      m_StreamingMipmapsPriority(0), m_TextureDimension(kTexDim2D), m_LightmapFormat(0), m_ColorSpace(0), m_HasCPUData(false),
      m_Image(kMemTexture)
{
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return; // a texture holds no references of its own
    else
    {
        transfer.SetVersion(2);
        int32_t width = m_HasCPUData ? m_Width : 0;
        int32_t height = m_HasCPUData ? m_Height : 0;
        int32_t imageSize = m_HasCPUData ? int32_t(m_ImageSize) : 0;
        int32_t format = m_HasCPUData ? m_TextureFormat : 0;
        int32_t mipCount = m_HasCPUData ? m_MipCount : 1;
        int32_t imageCount = m_HasCPUData ? m_ImageCount : 0;
        transfer.Transfer(width, "m_Width", 16);
        transfer.Transfer(height, "m_Height", 16);
        transfer.Transfer(imageSize, "m_CompleteImageSize", 16);
        transfer.Transfer(format, "m_TextureFormat", 1);
        transfer.Transfer(mipCount, "m_MipCount", 16);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_StreamingMipmaps, "m_StreamingMipmaps");
        transfer.Align();
        transfer.Transfer(m_StreamingMipmapsPriority, "m_StreamingMipmapsPriority");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 16);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
        GLTextureSettings settings{m_FilterMode, m_Aniso, m_MipBias, m_WrapU, m_WrapV, m_WrapW};
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        int32_t dataSize = m_HasCPUData ? int32_t(m_Image.size()) : 0;
        transfer.TransferTypelessSize(dataSize, "image data");
        if constexpr (kReadsStoredData<TransferFunction>)
        {
            m_FilterMode = settings.filterMode;
            m_Aniso = settings.aniso;
            m_MipBias = settings.mipBias;
            m_WrapU = settings.wrapU;
            m_WrapV = settings.wrapV;
            m_WrapW = settings.wrapW;
            m_Uploaded = false;
            m_HasCPUData = false;
            m_Image.clear_dealloc();
            // Only bytes that are exactly the images the sizes describe are kept: anything else
            // would let a damaged file make the device read past the data.
            const int bytesPerPixel = CPUImageBytesPerPixel(format);
            const bool sizesFit = width > 0 && height > 0 && uint32_t(width) <= uint32_t(kMaxTextureSize) && uint32_t(height) <= uint32_t(kMaxTextureSize) &&
                                  bytesPerPixel > 0 && imageCount >= 1 && mipCount >= 1 && mipCount <= MipChainLength(width, height);
            const uint64_t chainBytes = sizesFit ? MipChainBytes(width, height, bytesPerPixel, mipCount) : 0;
            if (sizesFit && chainBytes == uint64_t(uint32_t(imageSize)) && chainBytes * uint64_t(imageCount) == uint64_t(uint32_t(dataSize)) &&
                dataSize > 0)
            {
                m_Width = width;
                m_Height = height;
                m_TextureFormat = format;
                m_MipCount = mipCount;
                m_ImageCount = imageCount;
                m_ImageSize = size_t(chainBytes);
                m_Image.resize_uninitialized(size_t(dataSize));
                transfer.TransferTypelessBytes(dataSize, m_Image.data());
                m_HasCPUData = true;
            }
            else
            {
                if (dataSize != 0 || width != 0 || height != 0)
                    ErrorStringObject(Format("Texture '%s' was stored with image data that does not fit its size %d x %d, format %d, "
                                             "%d mips and %d images: it has no data",
                                             GetName(), int(width), int(height), int(format), int(mipCount), int(imageCount))
                                          .c_str(),
                                      GetInstanceID());
                transfer.TransferTypelessBytes(dataSize, nullptr);
            }
        }
        else
            transfer.TransferTypelessBytes(dataSize, m_Image.data());
        StreamingInfo streamData;
        transfer.TransferStreamingInfo(streamData);
    }
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(Texture2D)

void Texture2D::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    if (m_HasCPUData && !m_Uploaded)
        UploadToDevice();
}

bool Texture2D::ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount)
{
    // Compared unsigned, so negative sizes fail as well.
    if (uint32_t(width) > uint32_t(kMaxTextureSize) || uint32_t(height) > uint32_t(kMaxTextureSize))
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    const int bytesPerPixel = CPUImageBytesPerPixel(format);
    if (bytesPerPixel == 0)
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture2D", int(format)).c_str(), GetInstanceID());
        return false;
    }
    if (imageCount < 1)
        imageCount = 1;
    const int fullChain = MipChainLength(width, height);
    if (mipCount == -1)
        mipCount = (flags & kCreateMipChain) != 0 ? fullChain : 1;
    if (mipCount < 1 || mipCount > fullChain)
        mipCount = 1;
    const uint64_t imageBytes = MipChainBytes(width, height, bytesPerPixel, mipCount);
    const uint64_t bytes = imageBytes * uint64_t(imageCount);
    if (bytes > 0xFFFFFFFFull)
        return false;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_ImageCount = imageCount;
    m_MipCount = mipCount;
    m_ImageSize = size_t(imageBytes);
    m_Uploaded = false;
    m_HasCPUData = true;
    m_Image.clear_dealloc();
    m_Image.resize_initialized(size_t(bytes), uint8_t(0xCD));
    return true;
}

size_t Texture2D::GetLevelOffset(int mipLevel) const
{
    return size_t(MipChainBytes(m_Width, m_Height, CPUImageBytesPerPixel(m_TextureFormat), mipLevel));
}

bool Texture2D::GetWritableImage(ImageView& image, int imageIndex, int mipLevel)
{
    if (m_Image.empty() || imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= m_MipCount)
        return false;
    const int width = MipSize(m_Width, mipLevel);
    const int bytesPerPixel = CPUImageBytesPerPixel(m_TextureFormat);
    uint8_t* level = m_Image.data() + size_t(imageIndex) * m_ImageSize + GetLevelOffset(mipLevel);
    image.Init(width, MipSize(m_Height, mipLevel), width * bytesPerPixel, m_TextureFormat, level);
    return true;
}

bool Texture2D::GetWritableImageOrLog(ImageView& image, int imageIndex, int mipLevel)
{
    if (GetWritableImage(image, imageIndex, mipLevel))
        return true;
    ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
    return false;
}

bool Texture2D::GetWriteImageReference(ImageView& image)
{
    return GetWritableImage(image, 0, 0);
}

bool Texture2D::CheckAccessible() const
{
    if (m_HasCPUData && m_Width > 0 && m_Height > 0)
        return true;
    core::string message;
    if (m_HasCPUData)
        message = Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), m_Width, m_Height);
    else if (m_IsReadable)
        message = Format("Texture '%s' has no data", GetName());
    else
        message = Format("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                         "readable in the Texture Import Settings.",
                         GetName());
    LogMessageOnce(message, kError, GetInstanceID());
    return false;
}

void Texture2D::SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color)
{
    if (!CheckAccessible())
        return;
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str(),
                          GetInstanceID());
        return;
    }
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, 0))
        return;
    SetImagePixel(image, x, y, m_WrapU == kTexWrapClamp, m_WrapV == kTexWrapClamp, color);
}

void Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mipLevel, int imageIndex)
{
    if (width == 0 || height == 0 || !CheckAccessible())
        return;
    if (mipLevel < 0 || mipLevel >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", GetInstanceID());
        return;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1).c_str(),
                          GetInstanceID());
        return;
    }
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, mipLevel))
        return;
    SetImagePixels(image.GetData(), image.GetWidth(), image.GetHeight(), m_TextureFormat, x, y, width, height, colorCount, colors);
}

void Texture2D::ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags)
{
    if (destinationX < 0 || destinationY < 0 || destinationX >= m_Width || destinationY >= m_Height)
    {
        ErrorStringObject("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        ErrorStringObject("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (IsGfxDevice() && !GetGfxDevice().IsInsideFrame() && RenderTexture::GetActive() == nullptr)
        ErrorStringObject("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.",
                          GetInstanceID());
    if (imageIndex < 0 || imageIndex >= m_ImageCount)
    {
        ErrorStringObject(Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, m_ImageCount - 1).c_str(),
                          GetInstanceID());
        return;
    }
    if (m_TextureFormat != kTexFormatRGB24 && m_TextureFormat != kTexFormatRGBA32 && m_TextureFormat != kTexFormatARGB32)
    {
        ErrorStringObject("Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf",
                          GetInstanceID());
        return;
    }
    ImageView image;
    if (!GetWritableImageOrLog(image, imageIndex, 0))
        return;
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    if (destinationX + width > m_Width)
        width = m_Width - destinationX;
    if (destinationY + height > m_Height)
        height = m_Height - destinationY;
    if (width <= 0 || height <= 0 || !IsGfxDevice())
        return;
    GetGfxDevice().ReadPixels(&image, x, y, width, height, destinationX, destinationY);
    if ((flags & 0xFF) != 0)
    {
        // The written rows swap top for bottom within the rectangle.
        const int bytesPerPixel = CPUImageBytesPerPixel(m_TextureFormat);
        const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
        dynamic_array<uint8_t> row(kMemTempAlloc);
        row.resize_uninitialized(rowBytes);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        {
            uint8_t* a = image.GetRow(destinationY + top) + intptr_t(bytesPerPixel) * destinationX;
            uint8_t* b = image.GetRow(destinationY + bottom) + intptr_t(bytesPerPixel) * destinationX;
            std::memcpy(row.data(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, row.data(), rowBytes);
        }
    }
    if ((flags & 0xFF00) != 0 && HasMipMap())
        RebuildMipLevels();
}

void Texture2D::RebuildMipLevels()
{
    if (m_MipCount < 2 || m_Image.empty())
        return;
    for (int imageIndex = 0; imageIndex < m_ImageCount; ++imageIndex)
        BuildMipMaps(m_Image.data() + size_t(imageIndex) * m_ImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }
    if (updateMipmaps)
        RebuildMipLevels();
    UploadToDevice();
}

void Texture2D::UploadToDevice()
{
    if (!m_HasCPUData)
    {
        if (m_DataDiscarded)
            return;
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_Width == 0 || m_Height == 0)
        return;
    if (IsGfxDevice())
    {
        // Image 0 with its mip chain; the device keeps no second image of a 2D texture.
        GetGfxDevice().UploadTexture2D(TextureID(m_TexID), int(GetDimension()), m_TextureFormat, m_Image.data(), m_ImageSize, m_Width,
                                       m_Height, m_MipCount, 0);
        m_Uploaded = true;
    }
    // Made no longer readable by a script, the texture keeps no CPU copy once uploaded. Engine-made
    // textures that scripts cannot read keep theirs: the device may be re-created without a reload.
    if (m_DataDiscarded)
    {
        m_Image.clear_dealloc();
        m_HasCPUData = false;
    }
}

void Texture2D::RegisterClass()
{
    RegisterObjectClassOf<Texture2D>("Texture2D", "", "Core", 28, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
