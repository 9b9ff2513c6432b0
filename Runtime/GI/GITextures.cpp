/*
 * Turns a texture kind into a cleared, uploaded texture in two stages: a table row is chosen for
 * the kind, and its values are then applied to a new object. The rows are constant except the
 * irradiance one, which depends on what the device supports and so can differ between machines. A
 * failure up to the allocation of the pixels ends in null with no object left behind; after that
 * the steps run through to the upload.
 */
#include "Runtime/GI/GITextures.h"

#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
constexpr uint32_t kGITextureHideFlags = 61;
constexpr int32_t kSharedExponentGraphicsFormat = 73;
constexpr int kLabelCreationFlag = 16;

struct GITextureLayout
{
    const char* suffix;
    int32_t format;
    int colorSpace;
    int lightmapFormat;
    int creationFlags;
    bool pointFilter;
};

GITextureLayout LayoutOf(int kind)
{
    switch (kind)
    {
        case kGITextureCharting: return {" Charting", kTexFormatRGBA32, 1, 0, 0, true};
        case kGITextureAlbedo: return {" Albedo", kTexFormatRGBA32, 1, 0, 0, true};
        case kGITextureEmissive: return {" Emissive fp16", kTexFormatRGBAHalf, 0, 0, 0, true};
        case kGITextureIrradiance:
            // Asked on each call, so the graphics capabilities have to be known before an
            // irradiance texture is built. The two rows differ in suffix, format and lightmap
            // format (0 against 9), not in colour space or filter.
            if (IsSharedExponentGITextureSupported())
                return {" Irradiance RGB9e5", kTexFormatRGB9e5Float, 0, 0, 0, false};
            return {" Irradiance RGBM", kTexFormatRGBA32, 0, 9, 0, false};
        case kGITextureDirectionality: return {" Realtime Directionality", kTexFormatRGBA32, 0, 0, 0, false};
        case kGITextureBaked: return {" Baked", kTexFormatRGBA32, 1, 2, 32, false};
        case kGITextureBakedDirectional: return {" Baked Dir", kTexFormatRGBA32, 1, 0, 32, false};
        case kGITextureInputWorkspace: return {" Input Workspace", kTexFormatRGBA32, 1, 0, 0, true};
        case kGITextureBakedAlbedo: return {" Baked Albedo", kTexFormatARGB32, 1, 0, 0, true};
        case kGITextureBakedEmissive: return {" Baked Emissive fp16", kTexFormatRGBAHalf, 0, 0, 0, true};
        case kGITextureBakedCharting: return {" Baked Charting", kTexFormatRGBA32, 1, 0, 0, true};
        case kGITextureBakedTexelValidity: return {" Baked Texel Validity", kTexFormatRGBA32, 1, 0, 0, true};
        case kGITextureBakedUVOverlap: return {" Baked UV Overlap", kTexFormatRGBA32, 1, 0, 0, true};
        default:
            ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
            return {"", kTexFormatRGBA32, 1, 0, 0, true};
    }
}
} // namespace

bool IsSharedExponentGITextureSupported()
{
    return GraphicsCaps::Instance().IsFormatSupported(kSharedExponentGraphicsFormat, 0);
}

Texture2D* BuildSystemTexture(int width, int height, int kind, const MemLabelId* label)
{
    const GITextureLayout layout = LayoutOf(kind);
    const core::string name = Format("Zelko GI (%dx%d)%s", width, height, layout.suffix);
    Texture2D* texture = CreateObject<Texture2D>(label != nullptr ? *label : kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    // The row's flags and the label's are combined: the baked kind gives 32 | 16 = 48 with a label
    // and 32 without one, the charting kind 16 or 0.
    const int flags = layout.creationFlags | (label != nullptr ? kLabelCreationFlag : 0);
    // Allocation comes first because the image size and the pixel pointer used below depend on it.
    // On failure the new object is deleted here, as the caller gets only null and could not do it.
    if (!texture->ValidateAndAllocate(width, height, layout.format, flags, 1, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    texture->SetName(name.c_str());
    texture->SetUsageMode(layout.lightmapFormat);
    texture->SetWrapMode(kTexWrapClamp);
    texture->SetStoredColorSpace(layout.colorSpace);
    if (layout.pointFilter)
        texture->SetFilterMode(kTexFilterNearest);
    if (label != nullptr)
    {
        SharedTextureData* data = SharedTextureData::Create(*label, width, height, layout.format, texture->GetImageSize(), 1, 1, false, true);
        if (data != nullptr)
        {
            texture->SetSharedTextureData(data);
            data->Release();
        }
    }
    texture->UnshareTextureData();
    uint8_t* pixels = const_cast<uint8_t*>(texture->GetImageData());
    // Without a pixel pointer the clearing is skipped, but the texture is still applied and
    // returned.
    if (pixels != nullptr)
        std::memset(pixels, 0, texture->GetImageDataSize());
    texture->Apply();
    return texture;
}
