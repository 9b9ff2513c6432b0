// PNG and JPEG loading over any bytes. Input: a flags byte (bit 0: the texture starts with a mip
// chain; bit 1: compression asked), then the data handed to the loader. Whatever the data, the
// load ends, and a texture it answers true for holds an image of its own size and format.
#include <cstdint>
#include <cstdlib>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Texture2D* texture = CreateObject<Texture2D>();
    if (texture->ValidateAndAllocate(4, 4, kTexFormatRGBA32, (data[0] & 1) != 0 ? Texture2D::kFlagMipChain : 0, 1, -1) &&
        LoadImageIntoTexture(*texture, data + 1, size - 1, (data[0] & 2) != 0, false))
    {
        const int32_t format = texture->GetTextureFormat();
        if (format != kTexFormatRGB24 && format != kTexFormatARGB32)
            abort();
        if (texture->GetImageDataSize() <
            size_t(ComputeImageByteSize(texture->GetDataWidth(), texture->GetDataHeight(), format)))
            abort();
    }
    DeleteObject(texture);
    return 0;
}
