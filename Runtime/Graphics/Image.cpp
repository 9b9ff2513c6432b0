#include "Runtime/Graphics/Image.h"
#include <cstring>
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/TextFormatting.h"

void ImageView::Init(int width, int height, int pitch, int32_t format, uint8_t* data)
{
    m_Width = width;
    m_Height = height;
    m_Pitch = pitch;
    m_Format = format;
    m_Data = data;
}

ImageView ImageView::GetSubView(int x, int y, int width, int height) const
{
    ImageView view;
    int x0 = x < 0 ? 0 : x;
    int y0 = y < 0 ? 0 : y;
    int x1 = x + width > m_Width ? m_Width : x + width;
    int y1 = y + height > m_Height ? m_Height : y + height;
    if (m_Data == nullptr || x1 <= x0 || y1 <= y0)
    {
        view.Init(0, 0, m_Pitch, m_Format, nullptr);
        return view;
    }
    view.Init(x1 - x0, y1 - y0, m_Pitch, m_Format, GetRow(y0) + intptr_t(x0) * GetBytesPerPixel(m_Format));
    return view;
}

namespace
{
void PackColor32ToPixel(uint8_t* pixel, int32_t format, const ColorRGBA32& bytes)
{
    switch (format)
    {
        case kTexFormatAlpha8: pixel[0] = bytes.a; break;
        case kTexFormatRGB24: pixel[0] = bytes.r; pixel[1] = bytes.g; pixel[2] = bytes.b; break;
        case kTexFormatRGBA32: pixel[0] = bytes.r; pixel[1] = bytes.g; pixel[2] = bytes.b; pixel[3] = bytes.a; break;
        case kTexFormatARGB32: pixel[0] = bytes.a; pixel[1] = bytes.r; pixel[2] = bytes.g; pixel[3] = bytes.b; break;
        default: break;
    }
}

// Channels a format lacks read as 255; the alpha-only format reads as white.
ColorRGBA32 UnpackPixelToColor32(const uint8_t* pixel, int32_t format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return ColorRGBA32(255, 255, 255, pixel[0]);
        case kTexFormatRGB24: return ColorRGBA32(pixel[0], pixel[1], pixel[2], 255);
        case kTexFormatRGBA32: return ColorRGBA32(pixel[0], pixel[1], pixel[2], pixel[3]);
        case kTexFormatARGB32: return ColorRGBA32(pixel[1], pixel[2], pixel[3], pixel[0]);
        default: return ColorRGBA32();
    }
}

void PackColorToPixel(uint8_t* pixel, int32_t format, const ColorRGBAf& color)
{
    PackColor32ToPixel(pixel, format, ConvertToColorRGBA(color));
}

int AddressPixel(int c, int n, bool clamp)
{
    if (c >= 0 && c < n)
        return c;
    if (n < 1)
        return 0;
    if (clamp)
        return c < 0 ? 0 : n - 1;
    const int r = c % n;
    return r < 0 ? r + n : r;
}
}

void SetImagePixel(const ImageView& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color)
{
    const int bpp = GetBytesPerPixel(image.GetFormat());
    if (image.GetData() == nullptr || bpp == 0 || image.GetWidth() < 1 || image.GetHeight() < 1)
        return;
    x = AddressPixel(x, image.GetWidth(), clampX);
    y = AddressPixel(y, image.GetHeight(), clampY);
    PackColorToPixel(image.GetRow(y) + intptr_t(x) * bpp, image.GetFormat(), color);
}

bool SetImagePixels(uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBAf* colors)
{
    static const char kUnsupported[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
    const int bpp = GetBytesPerPixel(format);
    if (IsCompressedTextureFormat(format) || bpp == 0)
    {
        ErrorString(kUnsupported);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    if (int64_t(colorCount) < int64_t(width) * int64_t(height) || colors == nullptr)
    {
        ErrorString("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + width > imageWidth || int64_t(y) + height > imageHeight)
    {
        ErrorString("Texture rectangle is out of bounds");
        return false;
    }
    for (int row = 0; row < height; ++row)
    {
        uint8_t* out = pixels + (intptr_t(y + row) * imageWidth + x) * bpp;
        for (int column = 0; column < width; ++column)
            PackColorToPixel(out + intptr_t(column) * bpp, format, colors[intptr_t(row) * width + column]);
    }
    return true;
}

void BuildMipMaps(uint8_t* data, int width, int height, int32_t format)
{
    if (width == 0 || height == 0)
    {
        ErrorString(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str());
        return;
    }
    const int bpp = GetBytesPerPixel(format);
    if (bpp == 0 || data == nullptr)
        return;
    uint8_t* level = data;
    while (width > 1 || height > 1)
    {
        const int nextWidth = width > 1 ? width / 2 : 1;
        const int nextHeight = height > 1 ? height / 2 : 1;
        uint8_t* next = level + intptr_t(width) * height * bpp;
        for (int y = 0; y < nextHeight; ++y)
        {
            const int y0 = y * 2, y1 = y * 2 + 1 < height ? y * 2 + 1 : y * 2;
            for (int x = 0; x < nextWidth; ++x)
            {
                const int x0 = x * 2, x1 = x * 2 + 1 < width ? x * 2 + 1 : x * 2;
                for (int c = 0; c < bpp; ++c)
                {
                    const int sum = level[(intptr_t(y0) * width + x0) * bpp + c] + level[(intptr_t(y0) * width + x1) * bpp + c] +
                                    level[(intptr_t(y1) * width + x0) * bpp + c] + level[(intptr_t(y1) * width + x1) * bpp + c];
                    next[(intptr_t(y) * nextWidth + x) * bpp + c] = uint8_t((sum + 2) / 4);
                }
            }
        }
        level = next;
        width = nextWidth;
        height = nextHeight;
    }
}

bool CopyImage(const ImageView& source, const ImageView& destination)
{
    const int sourceBpp = GetBytesPerPixel(source.GetFormat());
    const int destinationBpp = GetBytesPerPixel(destination.GetFormat());
    if (sourceBpp == 0 || destinationBpp == 0)
        return false;
    if (!source.IsValid() || !destination.IsValid())
        return true;
    const int width = source.GetWidth() < destination.GetWidth() ? source.GetWidth() : destination.GetWidth();
    const int height = source.GetHeight() < destination.GetHeight() ? source.GetHeight() : destination.GetHeight();
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* in = source.GetRow(y);
        uint8_t* out = destination.GetRow(y);
        if (source.GetFormat() == destination.GetFormat())
        {
            std::memmove(out, in, size_t(width) * size_t(sourceBpp));
            continue;
        }
        for (int x = 0; x < width; ++x)
            PackColor32ToPixel(out + intptr_t(x) * destinationBpp, destination.GetFormat(),
                               UnpackPixelToColor32(in + intptr_t(x) * sourceBpp, source.GetFormat()));
    }
    return true;
}
