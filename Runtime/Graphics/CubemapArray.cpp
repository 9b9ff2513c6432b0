#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI CubemapArray::s_TypeRecord;

namespace
{
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
constexpr int kCubeFaceCount = 6;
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

void CubemapArray::RegisterClass()
{
    RegisterObjectClassOf<CubemapArray>("CubemapArray", "", "Core", 188, kClassFlagNone);
}
