/*
 * Computes where each image and mip level lies in a texture's CPU bytes and copies a chosen level
 * into a caller's image. The layout fields set by the constructor, AdoptData or CreateCopy are
 * what GetImageView turns into an address. ExtractTextureDataImage picks a level with
 * MipLevelForSize, takes its view and passes it to CopyLevelIntoImage. A view holds a bare pointer
 * into the bytes, so the record must outlive it.
 */
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include <algorithm>

SharedTextureData::SharedTextureData(MemLabelId label, int width, int height, int32_t format, uint64_t imageSize, int imageCount,
                                     int mipCount, bool fill, bool allocate)
    : SharedObject(label), m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // The layout is then known while HasData() stays false.
    if (!allocate)
        return;
    // A negative image count is taken as 0 before the unsigned product, where it would become
    // huge. Two images of 64 bytes at 4 bytes per pixel take 2 * 64 + 4 = 132 bytes.
    const size_t bytes = size_t(imageSize * uint64_t(imageCount > 0 ? imageCount : 0)) + size_t(GetImagePaddingBytes(format));
    if (fill)
        m_Data.resize_initialized(bytes, uint8_t(0xCD));
    else
        m_Data.resize_uninitialized(bytes);
}

SharedTextureData::SharedTextureData(MemLabelId label)
    : SharedObject(label), m_Data(label), m_Width(0), m_Height(0), m_Format(0), m_ImageSize(0), m_ImageCount(0), m_MipCount(0)
{
}

// The layout must describe the bytes handed over, since GetImageView computes its addresses from
// these fields alone.
void SharedTextureData::AdoptData(dynamic_array<uint8_t>& bytes, int width, int height, int32_t format, uint64_t imageSize, int imageCount,
                                  int mipCount)
{
    // Across labels the move copies; the source is emptied either way.
    m_Data = static_cast<dynamic_array<uint8_t>&&>(bytes);
    bytes.clear_dealloc();
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_ImageSize = imageSize;
    m_ImageCount = imageCount;
    m_MipCount = mipCount;
}

SharedTextureData* SharedTextureData::Create(MemLabelId label, int width, int height, int32_t format, uint64_t imageSize, int imageCount,
                                             int mipCount, bool fill, bool allocate)
{
    return ZELKO_NEW(SharedTextureData, label)(label, width, height, format, imageSize, imageCount, mipCount, fill, allocate);
}

SharedTextureData* SharedTextureData::CreateCopy(const SharedTextureData& source, MemLabelId label)
{
    SharedTextureData* copy = ZELKO_NEW(SharedTextureData, label)(label);
    // Assigns the whole array, so the padding bytes come along; the source is just read.
    copy->m_Data.assign(source.m_Data.begin(), source.m_Data.end());
    copy->m_Width = source.m_Width;
    copy->m_Height = source.m_Height;
    copy->m_Format = source.m_Format;
    copy->m_ImageSize = source.m_ImageSize;
    copy->m_ImageCount = source.m_ImageCount;
    copy->m_MipCount = source.m_MipCount;
    return copy;
}

int SharedTextureData::GetImagePaddingBytes(int32_t format)
{
    return IsCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
}

// Compares the layout fields and not the bytes, so a record without data can match one that has
// them.
bool SharedTextureData::SameLayout(const SharedTextureData& a, const SharedTextureData& b)
{
    return a.m_Width == b.m_Width && a.m_Height == b.m_Height && a.m_Format == b.m_Format && a.m_ImageSize == b.m_ImageSize &&
           a.m_ImageCount == b.m_ImageCount && a.m_MipCount == b.m_MipCount;
}

// A level begins where the levels before it end: at 4x4 and 4 bytes per pixel, level 2 begins at
// 64 + 16 = 80.
uint64_t SharedTextureData::GetMipOffset(int mipLevel) const
{
    return mipLevel > 0 ? ComputeMipChainByteSize(m_Width, m_Height, m_Format, mipLevel) : 0;
}

bool SharedTextureData::GetImageView(int imageIndex, int mipLevel, ImageView& image) const
{
    // Everything is refused before an address is formed, and the caller's view is left as it was.
    if (m_Data.empty() || IsCompressedTextureFormat(m_Format) || imageIndex < 0 || imageIndex >= m_ImageCount || mipLevel < 0 ||
        mipLevel >= m_MipCount)
        return false;
    // Each side halves per level and stops at 1: an 8x2 image at level 2 is 2x1.
    const int width = m_Width >> mipLevel > 0 ? m_Width >> mipLevel : 1;
    const int height = m_Height >> mipLevel > 0 ? m_Height >> mipLevel : 1;
    // Views of shared bytes are read through; writers hold their own copy.
    uint8_t* bytes = const_cast<uint8_t*>(m_Data.data()) + size_t(uint64_t(imageIndex) * m_ImageSize + GetMipOffset(mipLevel));
    image.Init(width, height, GetTextureFormatRowBytes(width, m_Format), m_Format, bytes);
    return true;
}

namespace
{
int CeilLog2(int value)
{
    if (value <= 0)
        return -1;
    int log = 0;
    // The shift is 64 bits wide because a value above 2^30 needs 1 << 31, which an int cannot
    // hold. For 5 the loop passes 1, 2 and 4 and stops at 8, giving 3.
    while ((int64_t(1) << log) < int64_t(value))
        ++log;
    return log;
}
}

int MipLevelForSize(int width, int height, int targetWidth, int targetHeight)
{
    const int x = CeilLog2(width) - CeilLog2(targetWidth);
    const int y = CeilLog2(height) - CeilLog2(targetHeight);
    // The side that must shrink more decides. From 1024x512 to 200x200 the differences are 10 - 8
    // = 2 and 9 - 8 = 1, so level 2 (256x128) is taken.
    const int level = x > y ? x : y;
    return level > 0 ? level : 0;
}

bool ExtractTextureDataImage(const SharedTextureData& data, const ImageView& destination, int copyMode, bool fitMip, int imageIndex)
{
    int level = fitMip ? MipLevelForSize(data.GetWidth(), data.GetHeight(), destination.GetWidth(), destination.GetHeight()) : 0;
    // A short chain gives its last level. With no levels this becomes -1, which GetImageView
    // refuses.
    if (level > data.GetMipCount() - 1)
        level = data.GetMipCount() - 1;
    ImageView source;
    if (!data.GetImageView(imageIndex, level, source))
        return false;
    return CopyLevelIntoImage(source, destination, copyMode);
}

bool CopyLevelIntoImage(const ImageView& source, const ImageView& destination, int copyMode)
{
    if (copyMode != kImageCopyModeCopy)
        return CopyImage(source, destination, copyMode);
    if (!CopyImageAt(destination, 0, 0, source))
        return false;
    // The smaller of each pair of sizes is the part the copy covered. A 100x50 source in a 128x128
    // destination leaves 28 columns and 78 rows to fill.
    PadImageEdges(destination, std::min(source.GetWidth(), destination.GetWidth()), std::min(source.GetHeight(), destination.GetHeight()));
    return true;
}
