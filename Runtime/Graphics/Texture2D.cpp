#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/UnusedObjectCollector.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI Texture2D::s_TypeRecord;

namespace
{
constexpr int kMaxTextureSize = 16384;
}

Texture2D::Texture2D(MemLabelId label, ObjectCreationMode mode)
    : Texture(label, mode), m_IsReadable(true), m_IsRunTimeContent(false), m_Width(0), m_Height(0),
      m_TextureFormat(-1), m_ImageCount(0), m_Uploaded(false), m_Image(kMemTexture)
{
}

bool Texture2D::ValidateAndAllocate(int width, int height, int32_t format, int, int imageCount, int)
{
    // Compared unsigned, so negative sizes fail as well.
    if (uint32_t(width) > uint32_t(kMaxTextureSize) || uint32_t(height) > uint32_t(kMaxTextureSize))
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    const int bytesPerPixel = GetBytesPerPixel(format);
    if (bytesPerPixel == 0)
    {
        ErrorStringObject(Format("Invalid texture format (%d) for Texture2D", int(format)).c_str(), GetInstanceID());
        return false;
    }
    if (imageCount < 1)
        imageCount = 1;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(bytesPerPixel) * uint64_t(imageCount);
    if (bytes > 0xFFFFFFFFull)
        return false;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_ImageCount = imageCount;
    m_Uploaded = false;
    m_Image.clear_dealloc();
    m_Image.resize_initialized(size_t(bytes), uint8_t(0xCD));
    return true;
}

bool Texture2D::GetWriteImageReference(ImageView& image)
{
    if (m_Image.empty())
        return false;
    image.Init(m_Width, m_Height, m_Width * GetBytesPerPixel(m_TextureFormat), m_TextureFormat, m_Image.data());
    return true;
}

void Texture2D::Apply()
{
    UploadToDevice();
}

void Texture2D::UploadToDevice()
{
    if (m_Image.empty() || !IsGfxDevice())
        return;
    // The whole CPU image is mip 0, uploaded with no flags.
    GetGfxDevice().UploadTexture2D(TextureID(m_TexID), int(GetDimension()), m_TextureFormat, m_Image.data(), m_Image.size(), m_Width, m_Height, 1, 0);
    m_Uploaded = true;
}

void Texture2D::RegisterClass()
{
    RegisterObjectClassOf<Texture2D>("Texture2D", "", "Core", 28, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
