#pragma once
#include <cstdint>

struct ColorRGBAf;

// A view of pixel rows in memory: it does not own the pixels. Pitch is the byte distance of two
// rows. A plain value; the viewed memory's owner decides the threading.
class ImageView
{
public:
    ImageView() : m_Width(0), m_Height(0), m_Pitch(0), m_Format(0), m_Data(nullptr) {}
    void Init(int width, int height, int pitch, int32_t format, uint8_t* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetPitch() const { return m_Pitch; }
    int32_t GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* GetRow(int y) const { return m_Data + intptr_t(y) * m_Pitch; }
    bool IsValid() const { return m_Data != nullptr && m_Width > 0 && m_Height > 0; }

    // The part (x, y, width, height) of this view, clipped to it; an empty view when nothing is left.
    ImageView GetSubView(int x, int y, int width, int height) const;

private:
    int m_Width;
    int m_Height;
    int m_Pitch;
    int32_t m_Format;
    uint8_t* m_Data;
};

// Copies the overlapping top-left part of source into destination, converting between Alpha8,
// RGB24, RGBA32 and ARGB32 (channels a format lacks read as 255, colour from Alpha8 is white).
// False for other formats.
bool CopyImage(const ImageView& source, const ImageView& destination);

// Writes one pixel of an Alpha8, RGB24, RGBA32 or ARGB32 view (other formats are left alone). A coordinate
// outside the view is clamped to its edge or wrapped around it, per axis.
void SetImagePixel(const ImageView& image, int x, int y, bool clampX, bool clampY, const ColorRGBAf& color);
// Writes the width x height block at (x, y) of a tightly packed image from colorCount colours, row
// by row. False, with its error logged and nothing written, for a block-compressed or unwritable
// format, an empty block, too few colours or a block outside the image.
bool SetImagePixels(uint8_t* pixels, int imageWidth, int imageHeight, int32_t format, int x, int y, int width, int height,
                    int colorCount, const ColorRGBAf* colors);
// Fills levels 1..n of a 2D mip chain stored level after level from level 0: each texel the mean
// of the 2 x 2 block (clipped to the level) above it.
void BuildMipMaps(uint8_t* data, int width, int height, int32_t format);
