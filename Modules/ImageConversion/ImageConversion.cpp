#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace
{
void AppendToOutput(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png));
    const size_t needed = output->size() + length;
    if (needed > output->capacity())
    {
        const size_t grown = output->capacity() + output->capacity() / 2;
        output->reserve(needed > grown ? needed : grown);
    }
    const size_t start = output->size();
    output->resize_uninitialized(needed);
    std::memcpy(output->data() + start, data, length);
}

void FlushNothing(png_structp) {}

// Kept apart from anything with a destructor: a library error returns here through longjmp.
bool WritePNG(const ImageView& image, int channels, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &output, &AppendToOutput, &FlushNothing);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRow(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
}

bool EncodeImageToPNG(const ImageView& image, dynamic_array<uint8_t>& output)
{
    if (!image.IsValid())
        return false;
    const int32_t format = image.GetFormat();
    const bool hasAlpha = format != kTexFormatRGB24;
    const int32_t fileFormat = hasAlpha ? kTexFormatRGBA32 : kTexFormatRGB24;
    dynamic_array<uint8_t> converted(kMemTempAlloc);
    ImageView source = image;
    if (format != fileFormat)
    {
        converted.resize_uninitialized(size_t(image.GetWidth()) * size_t(image.GetHeight()) * 4);
        source.Init(image.GetWidth(), image.GetHeight(), image.GetWidth() * 4, fileFormat, converted.data());
        // Through the pixel readers, which give alpha-only images white colour channels.
        const int bpp = GetTextureFormatBytesPerPixel(format);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
            {
                ColorRGBA32 color;
                UnpackPixelToColor32(image.GetRow(y) + intptr_t(x) * bpp, format, color);
                uint8_t* out = source.GetRow(y) + intptr_t(x) * 4;
                out[0] = color.r;
                out[1] = color.g;
                out[2] = color.b;
                out[3] = color.a;
            }
    }
    output.clear();
    output.reserve(4096);
    return WritePNG(source, hasAlpha ? 4 : 3, output) && !output.empty();
}

bool EncodeTexture(Texture2D& texture, dynamic_array<uint8_t>& output, ImageEncodingKind kind, int)
{
    const int32_t format = texture.GetTextureFormat();
    ZELKO_FAIL_IF_OBJECT(IsCompressedTextureFormat(format), false, texture.GetInstanceID(),
                         "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.");
    ImageView image;
    ZELKO_FAIL_IF_OBJECT(!texture.GetWritableImage(image, 0, 0), false, texture.GetInstanceID(), "Unable to retrieve image reference");
    static const char* const kKindNames[] = {"PNG", "JPG", "EXR"};
    // The JPEG and OpenEXR encoders are not part of this build: they fail as an encoder would.
    const bool encoded = kind == kImageEncodingPNG && EncodeImageToPNG(image, output);
    if (!encoded)
        ErrorStringObject(Format("Failed to encode to %s", kKindNames[kind]).c_str(), texture.GetInstanceID());
    return encoded;
}
