/*
 * Computes the byte sizes of images and mip chains, describes pixel memory through views and owned
 * buffers, and copies, resizes, averages and pads those pixels. A view keeps a data pointer only
 * when its size and format are usable, so null data marks an unusable image, and the copy and
 * resize entry points test for it. CopyImageEx sends work to the blitter or to CopyResized, which
 * goes through temporary images because the resizer needs both ends in one of nine formats.
 * BuildMipMaps and CopyBlockRows work on raw, tightly packed memory that the caller must have
 * sized.
 */
#include "Runtime/Graphics/Image.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/ImageBlitter.h"
#include "Runtime/Graphics/ImageResampler.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// Divides rounding up, so a partly covered block counts in full: 5 pixels in blocks of 4 give (5 +
// 3) / 4 = 2. The sum is taken in 64 bits because a size near the 32-bit limit would overflow.
uint64_t Blocks(int size, int block)
{
    return uint64_t((int64_t(size) + block - 1) / block);
}

// Counts how often the value can be halved before it reaches 1: 1 gives 0 and 1000 gives 9. Zero
// and negative values give -1, which loses against any real side when callers take the maximum.
int FloorLog2(int value)
{
    if (value <= 0)
        return -1;
    int log = 0;
    while (value > 1)
    {
        value >>= 1;
        ++log;
    }
    return log;
}

int HalvedSize(int size, int level)
{
    // Shifting a 32-bit value by 32 or more is undefined, and a positive size is already 0 after
    // 31 shifts. Sizes of zero or less also come out as 1, so a caller that must refuse them has
    // to test first.
    const int shifted = level >= 31 ? 0 : size >> level;
    return shifted > 0 ? shifted : 1;
}

int MaxInt(int a, int b)
{
    return a > b ? a : b;
}
}

uint64_t ComputeImageByteSize(int w, int h, int32_t format)
{
    if (w < 1 || h < 1)
        return 0;
    switch (format)
    {
        // Blocks of 4 x 4 pixels with 8 bytes each here and 16 bytes in the next group: a 5 x 5
        // image covers 2 x 2 blocks and takes 32 or 64 bytes.
        case 10: case 26: case 34: case 41: case 42: case 45: case 46: case 60:
            return Blocks(w, 4) * Blocks(h, 4) * 8;
        case 11: case 12: case 24: case 25: case 27: case 43: case 44: case 47: case 61:
            return Blocks(w, 4) * Blocks(h, 4) * 16;
        // Blocks of 8 x 4 pixels and 8 bytes with a smallest image of 16 x 8, so a 4 x 4 level
        // still takes 2 x 8 x 2 = 32 bytes.
        case 30: case 31:
            return Blocks(MaxInt(w, 16), 8) * 8 * Blocks(MaxInt(h, 8), 4);
        // Blocks of 4 x 4 pixels with a smallest image of 8 x 8, so a 1 x 1 level also takes 2 x 2
        // x 8 = 32 bytes.
        case 32: case 33:
            return Blocks(MaxInt(w, 8), 4) * Blocks(MaxInt(h, 8), 4) * 8;
        case 21:
            return uint64_t(w) * uint64_t(h) * 2;
        default:
            break;
    }
    if (format >= 48 && format <= 59)
    {
        // The block side varies with the format while a block stays at 16 bytes: with a side of 6,
        // a 10 x 10 image takes 2 x 2 x 16 = 64 bytes.
        const int block = GetASTCBlockSide(format);
        return Blocks(w, block) * Blocks(h, block) * 16;
    }
    // Each factor is widened before multiplying, as a 65536 x 65536 image would overflow 32 bits
    // on its pixel count alone.
    return uint64_t(h) * uint64_t(w) * uint64_t(GetTextureFormatBytesPerPixel(format));
}

uint64_t ComputeMipChainByteSize(int width, int height, int32_t format, int mipCount)
{
    if (width <= 0 || height <= 0 || mipCount < 1)
        return 0;
    // At four bytes a pixel, 4 x 4 with three levels gives 64 + 16 + 4 = 84. Levels past 1 x 1
    // keep adding the size of a 1 x 1 image.
    uint64_t bytes = 0;
    for (int level = 0; level < mipCount; ++level)
        bytes += ComputeImageByteSize(HalvedSize(width, level), HalvedSize(height, level), format);
    return bytes;
}

uint64_t CalculateMipChainByteSize(int width, int height, int32_t format, int mipCount)
{
    return ComputeMipChainByteSize(width, height, format, mipCount);
}

uint64_t ComputeFullMipChainByteSize(int width, int height, int32_t format)
{
    // The longer side sets the count: 8 x 2 has log 3 and so four levels, 8 x 2, 4 x 1, 2 x 1 and
    // 1 x 1. Sides of zero or less still ask for one level, which the chain function answers with
    // 0.
    const int levels = FloorLog2(MaxInt(width, height));
    return ComputeMipChainByteSize(width, height, format, MaxInt(0, levels) + 1);
}

uint64_t ComputeMipLevelByteSize(int width, int height, int32_t format, int level)
{
    return ComputeImageByteSize(HalvedSize(width, level), HalvedSize(height, level), format);
}

int MipLevelCount3D(int width, int height, int depth)
{
    return MaxInt(MaxInt(FloorLog2(width), FloorLog2(height)), FloorLog2(depth)) + 1;
}

// Formats whose pixels can be addressed one by one. The block formats sized above are all left
// out, so views and owned images of them never hold data.
bool IsAddressableImageFormat(int32_t format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 23) || format == 62 || format == 63 || format == 1000 ||
           format == 1002;
}

// ---- Views and owned images ----

void ImageView::Init(int width, int height, int pitch, int32_t format, uint8_t* data)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Pitch = pitch;
    // Size, pitch and format are stored even when the image is unusable. Only the null data
    // pointer tells callers so.
    const bool usable = width > 0 && height > 0 && format > 0 && IsAddressableImageFormat(format);
    m_Data = usable ? data : nullptr;
}

ImageView ImageView::GetSubView(int x, int y, int width, int height) const
{
    ImageView view;
    if (m_Data == nullptr)
    {
        view.Init(0, 0, m_Pitch, m_Format, nullptr);
        return view;
    }
    // Sums in 64 bits: rectangles from scripts may run past 2^31.
    const int64_t x0 = x < 0 ? 0 : (x > m_Width ? m_Width : x);
    const int64_t y0 = y < 0 ? 0 : (y > m_Height ? m_Height : y);
    // A rectangle past the right or bottom edge is cut: x 90 with width 20 in a 100-pixel image
    // leaves 10. A negative x moves the start to 0 without shortening the width, so x -5 with
    // width 20 still covers 20.
    int64_t w = std::min<int64_t>(int64_t(width) + x0, m_Width) - x0;
    int64_t h = std::min<int64_t>(int64_t(height) + y0, m_Height) - y0;
    w = w < 0 ? 0 : w;
    h = h < 0 ? 0 : h;
    // The sub-view shares the parent's memory and keeps its pitch, so it must not outlive those
    // pixels. With y at the image's height the address lies past the last row, but the zero height
    // makes Init drop it.
    view.Init(int(w), int(h), m_Pitch, m_Format, GetRow(int(y0)) + x0 * GetTextureFormatBytesPerPixel(m_Format));
    return view;
}

void ImageView::Clear(const ColorRGBA32& color, uint32_t channelMask) const
{
    if (m_Data != nullptr)
        ClearImage(*this, color, channelMask);
}

void ImageView::FlipVertical() const
{
    if (m_Data != nullptr)
        FlipImageInPlace(*this);
}

OwnedImage::~OwnedImage()
{
    Release();
}

void OwnedImage::Release()
{
    if (m_Data != nullptr)
        ZELKO_FREE(kMemNewDelete, m_Data);
    // Only the pointer is reset, so a second release does nothing. The size and format stay as
    // they were.
    m_Data = nullptr;
}

void OwnedImage::Allocate()
{
    // Drops the old pointer without freeing it, so the callers release first.
    m_Data = nullptr;
    if (m_Width <= 0 || m_Height <= 0 || m_Format <= 0 || !IsAddressableImageFormat(m_Format))
        return;
    const size_t bytes = size_t(m_Pitch) * size_t(m_Height);
    m_Data = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemNewDelete, bytes + OwnedImagePaddingBytes, 16));
    // Only the padding behind the last row is zeroed. The pixels themselves hold undefined bytes
    // until something writes them.
    if (m_Data != nullptr)
        std::memset(m_Data + bytes, 0, OwnedImagePaddingBytes);
}

void OwnedImage::Init(int width, int height, int32_t format)
{
    Release();
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Pitch = GetTextureFormatRowBytes(width, format);
    Allocate();
}

void OwnedImage::Reformat(int width, int height, int32_t format, bool exactSize)
{
    // Taken from the current fields, so it has to come before they are overwritten. A measure is
    // the pixel bytes plus one pixel: pitch 256 with 64 rows of 4-byte pixels gives 16388. Since
    // no capacity is stored, an image that shrank inside its old block reallocates when it grows
    // again.
    const int64_t oldMeasure = int64_t(m_Height) * m_Pitch + GetTextureFormatBytesPerPixel(m_Format);
    const int newPitch = GetTextureFormatRowBytes(width, format);
    const int64_t newMeasure = int64_t(height) * newPitch + GetTextureFormatBytesPerPixel(format);
    const bool keep = m_Data != nullptr && (exactSize ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_Pitch = newPitch;
    // The kept block still holds the old bytes, which are not converted to the new format.
    if (keep && width > 0 && height > 0 && IsAddressableImageFormat(format))
        return;
    Release();
    Allocate();
}

void OwnedImage::CopyFrom(const ImageView& source, bool exactSize)
{
    // Reformat could free the very pixels to be copied. For the same reason the source must not be
    // a view into this image.
    if (&source == this)
        return;
    Reformat(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    if (m_Data != nullptr && source.GetData() != nullptr)
        BlitImage(source, *this, kImageCopyModeCopy);
}

// ---- Copies ----

namespace
{
// The order matters, because the search below takes the first entry that fits either end.
constexpr int32_t kResizableFormats[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};

int32_t ChooseResizeWorkingFormat(int32_t src, int32_t dst)
{
    for (int32_t entry : kResizableFormats)
    {
        if (entry == src)
            return entry;
        // The destination's format is taken only if no alpha is lost. From 4 to 3, entry 3 is
        // passed over because the source has alpha, and entry 4 then matches the source, so the
        // alpha is still there while resizing.
        if (entry == dst && (!HasAlphaTextureFormat(src) || HasAlphaTextureFormat(dst)))
            return entry;
    }
    if (src == 2 || dst == 2)
        return 5;
    if (src == 13 || dst == 13)
        return 4;
    if (src == 7 || dst == 7)
        return 3;
    return 0;
}

void CopyResized(const ImageView& dst, const ImageView& src, bool sRGB)
{
    const int32_t working = ChooseResizeWorkingFormat(src.GetFormat(), dst.GetFormat());
    // Equal sizes need only a format conversion, so no filter touches the pixels.
    if (src.GetWidth() == dst.GetWidth() && src.GetHeight() == dst.GetHeight())
    {
        BlitImage(src, dst, kImageCopyModeCopy);
        return;
    }
    // ResizeImage refuses two different formats, so each end that is not in the working format
    // gets its own conversion. From 2 to 13 the working format is 5: convert at the source size,
    // resize, then convert at the destination size.
    const bool fromSource = working == src.GetFormat(), intoDestination = working == dst.GetFormat();
    if (fromSource && intoDestination)
    {
        ResizeImage(src, dst, sRGB);
        return;
    }
    if (fromSource)
    {
        OwnedImage resized(dst.GetWidth(), dst.GetHeight(), working);
        ResizeImage(src, resized, sRGB);
        BlitImage(resized, dst, kImageCopyModeCopy);
        return;
    }
    if (intoDestination)
    {
        OwnedImage converted(src.GetWidth(), src.GetHeight(), working);
        BlitImage(src, converted, kImageCopyModeCopy);
        ResizeImage(converted, dst, sRGB);
        return;
    }
    OwnedImage converted(src.GetWidth(), src.GetHeight(), working);
    BlitImage(src, converted, kImageCopyModeCopy);
    OwnedImage resized(dst.GetWidth(), dst.GetHeight(), working);
    ResizeImage(converted, resized, sRGB);
    BlitImage(resized, dst, kImageCopyModeCopy);
}

// The library's layout of a resizable format: 8-bit or float channels, their count and the
// alpha channel (-1 for none); false for formats the resizer refuses.
bool ResizeLayout(int32_t format, bool& isFloat, int& channels, int& alpha)
{
    isFloat = false;
    // Has to accept every entry of kResizableFormats, or a working format chosen there would be
    // refused here.
    switch (format)
    {
        case 1: channels = 1; alpha = 0; return true;
        case 3: case 8: channels = 3; alpha = -1; return true;
        case 4: case 14: channels = 4; alpha = 3; return true;
        case 5: channels = 4; alpha = 0; return true;
        case 6: isFloat = true; channels = 4; alpha = 0; return true;
        case 20: isFloat = true; channels = 4; alpha = 3; return true;
        case 23: isFloat = true; channels = 3; alpha = -1; return true;
        default: return false;
    }
}

ResampleImage ResampleImageOf(const ImageView& view)
{
    return ResampleImage{view.GetData(), view.GetWidth(), view.GetHeight(), view.GetPitch()};
}
}

bool CopyImageEx(const ImageView& destination, int x, int y, const ImageView& source, bool sRGB, int mode, bool flip)
{
    if (destination.GetData() == nullptr || source.GetData() == nullptr || mode < 0 || mode > kImageCopyModeResize)
        return false;
    // An offset copy places the source at its own size. The mode and sRGB are not used on this
    // path, so even the resize mode does not scale.
    if (x != 0 || y != 0)
    {
        if (flip)
            BlitImageAtFlipped(source, destination, x, y);
        else
            BlitImageAt(source, destination, x, y);
        return true;
    }
    // Relies on the resize mode having the highest value: all lower modes go to the blitter, and
    // higher ones were refused above.
    if (mode < kImageCopyModeResize)
    {
        if (flip)
            BlitImageFlipped(source, destination, mode);
        else
            BlitImage(source, destination, mode);
        return true;
    }
    const bool equalSizes = source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight();
    CopyResized(destination, source, sRGB);
    if (flip && !equalSizes)
        destination.FlipVertical();
    return true;
}

bool CopyImage(const ImageView& source, const ImageView& destination, int mode)
{
    return CopyImageEx(destination, 0, 0, source, false, mode, false);
}

bool CopyImageAt(const ImageView& destination, int x, int y, const ImageView& source)
{
    return CopyImageEx(destination, x, y, source, false, kImageCopyModeCopy, false);
}

bool ResizeImage(const ImageView& src, const ImageView& dst, bool sRGB)
{
    // Each axis gets its own filter. From 400 x 100 to 200 x 200 the width shrinks with the
    // Mitchell or HDR filter while the height grows with the cubic B-spline. An unchanged side
    // counts as growing.
    const auto filterFor = [&src](int from, int to) {
        if (to >= from)
            return kImageResizeFilterCubicBSpline;
        return IsHDRTextureFormat(src.GetFormat()) ? kImageResizeFilterHDRShrink : kImageResizeFilterMitchell;
    };
    return ResizeImageWithFilters(src, dst, sRGB, filterFor(src.GetWidth(), dst.GetWidth()), filterFor(src.GetHeight(), dst.GetHeight()));
}

bool ResizeImageWithFilters(const ImageView& src, const ImageView& dst, bool sRGB, ImageResizeFilter horizontal, ImageResizeFilter vertical)
{
    bool isFloat;
    int channels, alpha;
    // ResizeLayout fills in the three locals as part of this test, and they are read only after it
    // has succeeded. Negative pitches are refused too.
    if (src.GetData() == nullptr || dst.GetData() == nullptr || src.GetFormat() != dst.GetFormat() ||
        !ResizeLayout(src.GetFormat(), isFloat, channels, alpha) || src.GetPitch() < 0 || dst.GetPitch() < 0)
        return false;
    // One HDR axis is enough to send both axes to the float resampler. Images with 8-bit channels
    // fail here, since that path takes only floats.
    if (horizontal == kImageResizeFilterHDRShrink || vertical == kImageResizeFilterHDRShrink)
        return isFloat && ResampleFloatSeparable(ResampleImageOf(src), ResampleImageOf(dst), channels, horizontal, vertical);
    return ResampleWithLibrary(ResampleImageOf(src), ResampleImageOf(dst), isFloat, channels, alpha, sRGB, horizontal, vertical);
}

// ---- Mip maps and edges ----

namespace
{
// Averages two slices element by element into out: halves and floats as numbers, all else bytes.
void AverageSlices(uint8_t* out, const uint8_t* other, size_t bytes, int32_t format)
{
    // Halves are decoded before averaging, because the mean of two bit patterns or of their
    // separate bytes is not the mean of the numbers.
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t a, b;
            std::memcpy(&a, out + i, 2);
            std::memcpy(&b, other + i, 2);
            const uint16_t mean = FloatToHalf((HalfToFloat(a) + HalfToFloat(b)) * 0.5f);
            std::memcpy(out + i, &mean, 2);
        }
        return;
    }
    if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float a, b;
            std::memcpy(&a, out + i, 4);
            std::memcpy(&b, other + i, 4);
            const float mean = (a + b) * 0.5f;
            std::memcpy(out + i, &mean, 4);
        }
        return;
    }
    // The sum is formed as an int, so 255 + 255 does not wrap and gives 255 again. Odd sums round
    // down: 1 and 2 give 1.
    for (size_t i = 0; i < bytes; ++i)
        out[i] = uint8_t((out[i] + other[i]) >> 1);
}
}

void BuildMipMaps(uint8_t* data, int w, int h, int d, int32_t format)
{
    ZELKO_FAIL_IF_VOID(w == 0 || h == 0, "Invalid width (%d) or height (%d) used for creating mipmaps.", w, h);
    // The number of levels below the base. The caller's memory has to hold them all back to back:
    // 4 x 4 x 4 at four bytes a pixel needs 256 + 32 + 4 = 292 bytes.
    const int count = MaxInt(MaxInt(FloorLog2(w), FloorLog2(h)), FloorLog2(d));
    if (count < 1 || data == nullptr)
        return;
    const int bpp = GetTextureFormatBytesPerPixel(format);
    uint8_t* temporary = nullptr;
    uint8_t* p = data;
    for (int level = 0; level < count; ++level)
    {
        const int w2 = MaxInt(1, w / 2), h2 = MaxInt(1, h / 2), d2 = MaxInt(1, d / 2);
        uint8_t* q = p + size_t(w) * size_t(h) * size_t(d) * size_t(bpp);
        const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
        const size_t nextSliceBytes = size_t(w2) * size_t(h2) * size_t(bpp);
        if (d < 2)
        {
            ImageView current, next;
            current.Init(w, h, w * bpp, format, p);
            next.Init(w2, h2, w2 * bpp, format, q);
            BlitImage(current, next, kImageCopyModeBilinear);
        }
        else
        {
            // Allocated once at the first level with depth. Later levels never have larger slices,
            // so the same block serves them all.
            if (temporary == nullptr)
                temporary = static_cast<uint8_t*>(ZELKO_MALLOC_ALIGNED(kMemTempAlloc, size_t(bpp) + nextSliceBytes, 1));
            for (int j = 0; j < d2; ++j)
            {
                // Output slice j is the mean of input slices 2j and 2j + 1, each halved in width
                // and height first. With an odd depth the last slice is not read: depth 5 gives 2
                // slices from slices 0-3.
                ImageView first, second, out, scratch;
                first.Init(w, h, w * bpp, format, p + size_t(2 * j) * sliceBytes);
                second.Init(w, h, w * bpp, format, p + size_t(2 * j + 1) * sliceBytes);
                out.Init(w2, h2, w2 * bpp, format, q + size_t(j) * nextSliceBytes);
                scratch.Init(w2, h2, w2 * bpp, format, temporary);
                BlitImage(first, out, kImageCopyModeBilinear);
                BlitImage(second, scratch, kImageCopyModeBilinear);
                if (out.GetData() != nullptr && scratch.GetData() != nullptr)
                    AverageSlices(out.GetData(), scratch.GetData(), nextSliceBytes, format);
            }
        }
        w = w2;
        h = h2;
        d = d2;
        // The next level is built from the one just written, so the levels must be made in this
        // order.
        p = q;
    }
    if (temporary != nullptr)
        ZELKO_FREE(kMemTempAlloc, temporary);
}

void CopyBlockRows(int32_t format, const uint8_t* src, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth, int dstHeight, bool zeroPad)
{
    const bool eightByteBlocks = format == 10 || format == 26 || format == 34 || format == 41 || format == 42 || format == 45 || format == 46;
    const int64_t blockBytes = eightByteBlocks ? 8 : 16;
    const int block = (format >= 48 && format <= 59) ? GetASTCBlockSide(format) : 4;
    const int64_t srcPitch = int64_t(Blocks(srcWidth, block)) * blockBytes;
    const int64_t dstPitch = int64_t(Blocks(dstWidth, block)) * blockBytes;
    const int64_t rows = int64_t(Blocks(srcHeight, block));
    const int64_t dstRows = int64_t(Blocks(dstHeight, block));
    // Sizes are compared in whole blocks before anything is written, so with 4 x 4 blocks a 5 x 5
    // source fits an 8 x 8 destination.
    ZELKO_FAIL_IF_VOID(srcWidth < 0 || srcHeight < 0 || dstPitch < srcPitch || dstRows < rows,
                       "Cannot copy %d x %d blocks of format %d into a smaller %d x %d image", srcWidth, srcHeight, int(format), dstWidth,
                       dstHeight);
    for (int64_t row = 0; row < rows; ++row)
    {
        std::memcpy(dst, src, size_t(srcPitch));
        // With 8-byte blocks, a source 4 blocks wide and a destination 6 wide copy 32 bytes and
        // clear 16 in each row. Without zeroPad the extra bytes keep their old contents.
        if (zeroPad)
            std::memset(dst + srcPitch, 0, size_t(dstPitch - srcPitch));
        src += srcPitch;
        dst += dstPitch;
    }
    // dst now points behind the last copied row, so this clears exactly the block rows the source
    // did not reach.
    if (zeroPad)
        std::memset(dst, 0, size_t((dstRows - rows) * dstPitch));
}

void PadImageEdges(const ImageView& image, int vw, int vh)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (image.GetData() == nullptr || vw < 1 || vh < 1)
        return;
    // The filled part is cut to the image. At least one filled row and column must exist, since
    // their last pixels are what gets repeated: with 3 of 5 columns filled, columns 3 and 4 copy
    // column 2.
    vw = vw > width ? width : vw;
    vh = vh > height ? height : vh;
    const size_t bpp = size_t(GetTextureFormatBytesPerPixel(image.GetFormat()));
    if (vw < width)
        for (int y = 0; y < vh; ++y)
        {
            uint8_t* row = image.GetRow(y);
            for (int x = vw; x < width; ++x)
                std::memcpy(row + size_t(x) * bpp, row + size_t(vw - 1) * bpp, bpp);
        }
    if (vh < height)
    {
        // The rows below repeat the last filled row, and right of the filled width they repeat its
        // last pixel, so the corner area takes one single value.
        const uint8_t* last = image.GetRow(vh - 1);
        for (int y = vh; y < height; ++y)
        {
            uint8_t* row = image.GetRow(y);
            std::memcpy(row, last, size_t(vw) * bpp);
            for (int x = vw; x < width; ++x)
                std::memcpy(row + size_t(x) * bpp, last + size_t(vw - 1) * bpp, bpp);
        }
    }
}
