#pragma once
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/SharedObject.h"
#include <cstdint>

class ImageView;

// The CPU image data of one texture: imageCount images, each a chain of mipCount levels of
// imageSize bytes, back to back, in one texture format, plus the format's padding bytes at the
// end. Shared by reference between the texture, uploads and jobs (the count is atomic); the bytes
// do not change while shared: a writer first takes its own copy (Texture::UnshareTextureData).
class SharedTextureData : public SharedObject<SharedTextureData, true, SharedObjectDeleteReleaseOp<SharedTextureData>>
{
public:
    // Sizes without bytes; allocate grows the byte array to the layout (fill: every byte 0xCD).
    SharedTextureData(MemLabelId label, int width, int height, int32_t format, uint64_t imageSize, int imageCount, int mipCount,
                      bool fill, bool allocate);
    explicit SharedTextureData(MemLabelId label);
    // A new record (reference count 1) under the label, made with the constructor's arguments.
    static SharedTextureData* Create(MemLabelId label, int width, int height, int32_t format, uint64_t imageSize, int imageCount,
                                     int mipCount, bool fill, bool allocate);
    // An exclusive copy of the layout and bytes.
    static SharedTextureData* CreateCopy(const SharedTextureData& source, MemLabelId label);

    // The spare bytes after the images: one pixel of an uncompressed format, none of a compressed one.
    static int GetImagePaddingBytes(int32_t format);
    // Takes the bytes (the array is left empty) with the layout they hold.
    void AdoptData(dynamic_array<uint8_t>& bytes, int width, int height, int32_t format, uint64_t imageSize, int imageCount, int mipCount);
    static bool SameLayout(const SharedTextureData& a, const SharedTextureData& b);
    // The level of the image (false without bytes, for a compressed format or outside the layout).
    bool GetImageView(int imageIndex, int mipLevel, ImageView& image) const;
    // Bytes before the level within one image.
    uint64_t GetMipOffset(int mipLevel) const;

    uint8_t* GetData() { return m_Data.empty() ? nullptr : m_Data.data(); }
    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }
    // The bytes of the images (without the padding).
    uint64_t GetDataSize() const { return m_Data.empty() ? 0 : m_ImageSize * uint64_t(m_ImageCount); }
    bool HasData() const { return !m_Data.empty(); }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int32_t GetFormat() const { return m_Format; }
    uint64_t GetImageSize() const { return m_ImageSize; }
    int GetImageCount() const { return m_ImageCount; }
    int GetMipCount() const { return m_MipCount; }

private:
    dynamic_array<uint8_t> m_Data;
    int m_Width;
    int m_Height;
    int32_t m_Format;
    uint64_t m_ImageSize;
    int m_ImageCount;
    int m_MipCount;
};

// Fills destination from the data's image: copy mode 0 places the source level at the origin and
// replicates its last row and column into the rest; other modes go through CopyImage (scaled).
// With fitMip the source level is the one that best fits the destination's size, else level 0.
// False when the data has no view of that level (compressed data, no bytes).
bool ExtractTextureDataImage(const SharedTextureData& data, const ImageView& destination, int copyMode, bool fitMip, int imageIndex);
// Writes destination from one source level: copy mode 0 places it at the origin and replicates its
// last row and column into the rest; other modes go through CopyImage (scaled).
bool CopyLevelIntoImage(const ImageView& source, const ImageView& destination, int copyMode);
// The level of textures w x h that best fits tw x th: max(ceil(log2 w) - ceil(log2 tw), ceil(log2 h)
// - ceil(log2 th)), at least 0 (ceil(log2 0) counts as -1).
int MipLevelForSize(int width, int height, int targetWidth, int targetHeight);
