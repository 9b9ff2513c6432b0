#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

RTTI Cubemap::s_TypeRecord;

namespace
{
constexpr int kCubeFaceCount = 6;

bool IsPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}
}

Cubemap::Cubemap(MemLabelId label, ObjectCreationMode mode) : Texture2D(label, mode) {}

bool Cubemap::ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount)
{
    (void)imageCount;
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
    {
        // A mip count of -1 counts as one level here: the size decides it later.
        const int level = GraphicsCaps::Instance().npotSupport;
        if (mipCount > 1 ? level != 2 : level < 1)
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (!Texture2D::ValidateAndAllocate(width, width, format, flags, kCubeFaceCount, mipCount))
        return false;
    SetTextureDimension(kTexDimCUBE);
    return true;
}

void Cubemap::RebuildMipLevels()
{
    if (!HasMipMap())
        return;
    const int32_t format = GetTextureFormat() == -1 ? 5 : GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (GetSharedTextureData() == nullptr || GetImageCount() != kCubeFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    Texture2D::RebuildMipLevels();
}

void Cubemap::UploadToDevice()
{
    const SharedTextureData* data = GetSharedTextureData();
    const bool complete = data != nullptr && data->GetData() != nullptr && data->GetImageCount() == kCubeFaceCount;
    if (GetGPUWidth() != GetGPUHeight() || !complete)
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    // No upload may read past the faces that are there.
    if (!complete || !IsGfxDevice())
        return;
    UnshareTextureData();
    data = GetSharedTextureData();
    GfxDevice& device = GetGfxDevice();
    const int32_t graphicsFormat = GetUploadGraphicsFormat(data->GetFormat());
    const uint64_t faceSize = data->GetImageSize();
    device.UploadTextureCube(TextureID(m_TexID), graphicsFormat, data->GetData(), size_t(faceSize * kCubeFaceCount), int(faceSize),
                             GetDataWidth(), data->GetMipCount(), 1u);
    // A cube map always clamps: the faces meet at their edges.
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    PublishUploadedTexture(device);
    SetUploaded(true);
    if (!m_IsReadable)
        ReleaseCPUData();
}

void Cubemap::RegisterClass()
{
    RegisterObjectClassOf<Cubemap>("Cubemap", "", "Core", 89, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
