#pragma once
#include <cstdint>

struct ColorRGBA32;

// CPU images: byte sizes of every texture format and of mip chains, non-owning views of pixel
// rectangles and their owning form, copies with conversion and scaling, high-quality resizing,
// mip-map generation, block-row copies and edge padding. Everything here is re-entrant and keeps
// no state; callers own the buffers.

// Bytes of one width x height image of a texture format (0 for a size below 1 and for formats
// without a computable size: crunched data, values that name no format).
uint64_t ComputeImageByteSize(int width, int height, int32_t format);
// Bytes of mipCount levels from width x height down, each side halved and kept at least 1.
uint64_t ComputeMipChainByteSize(int width, int height, int32_t format, int mipCount);
uint64_t CalculateMipChainByteSize(int width, int height, int32_t format, int mipCount);
uint64_t ComputeFullMipChainByteSize(int width, int height, int32_t format);
uint64_t ComputeMipLevelByteSize(int width, int height, int32_t format, int level);
// Levels of a full 3D chain: 0 for 0 x 0 x 0, 1 for 1 x 1 x 1.
int MipLevelCount3D(int width, int height, int depth);
// The faces of a cube texture, one image each.
constexpr int kCubeFaceCount = 6;
// A side of a mip level: the top side halved per level, never below 1.
inline int MipSide(int side, int mip)
{
    const int halved = side >> mip;
    return halved > 0 ? halved : 1;
}

// Whether single pixels of a format are addressable by the image code: 1-8, 13-23, 62, 63, 1000
// and 1002 (not 9, not 1001, no block-compressed format).
bool IsAddressableImageFormat(int32_t format);

// A view of pixel rows in memory: it does not own the pixels. Pitch (row bytes) is the signed byte
// distance of two rows (negative for a flipped view, whose data pointer is its last row). The data
// pointer is null unless the size is positive and the format addressable; a null view is an empty
// image that every operation leaves alone. A plain value; the viewed memory's owner decides the
// threading.
class ImageView
{
public:
    ImageView() : m_Format(0), m_Width(0), m_Height(0), m_Pitch(0), m_Data(nullptr) {}
    void Init(int width, int height, int pitch, int32_t format, uint8_t* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetPitch() const { return m_Pitch; }
    int32_t GetFormat() const { return m_Format; }
    uint8_t* GetData() const { return m_Data; }
    uint8_t* GetRow(int y) const { return m_Data + intptr_t(y) * m_Pitch; }
    bool IsValid() const { return m_Data != nullptr && m_Width > 0 && m_Height > 0; }

    // The rectangle (x, y, width, height) of this view, clipped to it; a view with null pixels
    // (and its parent's format) when nothing is left.
    ImageView GetSubView(int x, int y, int width, int height) const;
    // Fills the pixels with color converted to the format; channelMask bit 0 selects
    // the colour channels, bit 1 alpha.
    void Clear(const ColorRGBA32& color, uint32_t channelMask) const;
    // Swaps the rows top to bottom in place.
    void FlipVertical() const;

protected:
    int32_t m_Format;
    int m_Width;
    int m_Height;
    int m_Pitch;
    uint8_t* m_Data;
};

// An image that owns its pixels: rowBytes x height bytes and 16 zeroed spare bytes after them,
// 16-byte aligned, allocated only for an addressable format and a positive size. Not copyable;
// one owner, any thread.
class OwnedImage : public ImageView
{
public:
    OwnedImage() = default;
    OwnedImage(int width, int height, int32_t format) { Init(width, height, format); }
    ~OwnedImage();
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    void Init(int width, int height, int32_t format);
    // Changes size and format; keeps the buffer when it is large enough (exactly as large with
    // exactSize). Pixel contents are not preserved.
    void Reformat(int width, int height, int32_t format, bool exactSize);
    // Takes the source's size and format and copies its pixels in.
    void CopyFrom(const ImageView& source, bool exactSize);

    const ImageView& View() const { return *this; }

private:
    void Allocate();
    void Release();
};

// Copy modes: overlapping top-left rectangle; scaled with nearest sampling; scaled bilinearly;
// resized with the high-quality resampler.
enum ImageCopyMode
{
    kImageCopyModeCopy = 0,
    kImageCopyModeNearest = 1,
    kImageCopyModeBilinear = 2,
    kImageCopyModeResize = 3,
};

// Copies source into destination, converting formats and, by mode, scaling. False when either
// view has no pixels or the mode is unknown (nothing is written then).
bool CopyImage(const ImageView& source, const ImageView& destination, int mode = kImageCopyModeCopy);
// Places source with its top-left corner at (x, y) of destination, converting, clipped.
bool CopyImageAt(const ImageView& destination, int x, int y, const ImageView& source);
// The routine behind both: an offset copy, the blitter's modes 0-2, or the resize of mode 3; the
// flipped variant reads the source bottom row first (mode 3: flips the destination afterwards).
bool CopyImageEx(const ImageView& destination, int x, int y, const ImageView& source, bool sRGB, int mode, bool flip);

// Resampling filters of the high-quality resize: the library's five kernels and the engine's
// high-dynamic-range shrinking kernel (Mitchell raised by 2/27 and scaled by 27/35).
enum ImageResizeFilter
{
    kImageResizeFilterBox = 1,
    kImageResizeFilterTriangle = 2,
    kImageResizeFilterCubicBSpline = 3,
    kImageResizeFilterCatmullRom = 4,
    kImageResizeFilterMitchell = 5,
    kImageResizeFilterHDRShrink = 6,
};
// High-quality resampling of src into dst of the same format (1, 3, 4, 5, 6, 8, 14, 20, 23; any
// other writes nothing and answers false): cubic B-spline on axes that grow, Mitchell on axes that
// shrink, the HDR kernel instead of Mitchell for high-dynamic-range formats.
bool ResizeImage(const ImageView& src, const ImageView& dst, bool sRGB);
// The same with the filter of each axis given.
bool ResizeImageWithFilters(const ImageView& src, const ImageView& dst, bool sRGB, ImageResizeFilter horizontal,
                            ImageResizeFilter vertical);

// Fills levels 1..n of a mip chain stored level after level from level 0 (depth 1 for 2D and
// cube faces): each 2D texel the mean of the 2 x 2 block above it; 3D slices average two slices.
void BuildMipMaps(uint8_t* data, int width, int height, int depth, int32_t format);
// Copies a block-compressed image into a destination with a larger pitch and height; with
// zeroPad the rest of each destination block row and the rows below are zeroed. A destination
// smaller than the source copies nothing.
void CopyBlockRows(int32_t format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool zeroPad);
// Replicates the last valid column and row (validWidth x validHeight at the top left) into the
// rest of the image.
void PadImageEdges(const ImageView& image, int validWidth, int validHeight);
