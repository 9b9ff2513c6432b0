#include "Runtime/Graphics/Image.h"
#include <cstring>
#include "Runtime/Graphics/TextureFormat.h"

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

bool CopyImage(const ImageView& source, const ImageView& destination)
{
    const int sourceBpp = GetBytesPerPixel(source.GetFormat());
    const int destinationBpp = GetBytesPerPixel(destination.GetFormat());
    const bool supported = [](int32_t f) { return f == kTexFormatAlpha8 || f == kTexFormatRGBA32; }(source.GetFormat()) &&
                           (destination.GetFormat() == kTexFormatAlpha8 || destination.GetFormat() == kTexFormatRGBA32);
    if (!supported || sourceBpp == 0 || destinationBpp == 0)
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
        {
            if (destination.GetFormat() == kTexFormatAlpha8)
                out[x] = in[x * 4 + 3];
            else
            {
                out[x * 4 + 0] = 255;
                out[x * 4 + 1] = 255;
                out[x * 4 + 2] = 255;
                out[x * 4 + 3] = in[x];
            }
        }
    }
    return true;
}
