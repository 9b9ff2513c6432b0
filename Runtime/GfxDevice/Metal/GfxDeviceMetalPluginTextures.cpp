// A native plug-in's texture update on the Metal device: the plug-in learns the texture's format
// and size, may hand over new pixels for its first level, and hears when the update has ended.
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/GfxFrameInterface.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalFormats.h"
#include "Runtime/GfxDevice/Metal/MetalTextureRecord.h"
#include "Runtime/Graphics/TextureFormat.h"

using namespace metalsw;

void GfxDeviceMetal::UpdateTextureByPluginCallback(TextureID texture, void* callback, int, void* data)
{
    // The map logs an id out of its range.
    MetalTextureRecord* record = GetMetalTextureRecord(texture);
    if (record == nullptr || record->texture == nullptr || callback == nullptr)
        return;
    MTLTexture* target = record->texture;
    const uint64_t pixelFormat = target->pixelFormat();
    const int format = PixelFormatImageFormat(pixelFormat);
    PluginTextureUpdateParams params = {};
    params.userData = data;
    params.textureID = uint32_t(texture);
    params.format = uint32_t(format);
    params.width = uint32_t(target->width());
    params.height = uint32_t(target->height());
    params.bytesPerPixel = format != 0 ? uint32_t(GetTextureFormatRowBytes(1, format)) : PixelFormatBytesPerPixel(pixelFormat);
    GfxPluginCallback plugin = reinterpret_cast<GfxPluginCallback>(callback);
    plugin(kPluginTextureUpdateBegin, &params);
    // The plug-in's pixels cover the whole first level, its rows tightly packed in the texture's
    // own layout.
    if (params.textureData != 0)
        target->replaceRegion(MTLRegionMake2D(0, 0, target->width(), target->height()), 0,
                              reinterpret_cast<const void*>(uintptr_t(params.textureData)), NSUInteger(target->levelRowBytes(0)));
    plugin(kPluginTextureUpdateEnd, &params);
}
