#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

class ImageView;
struct ColorRGBAf;
class Texture2D;

template<>
struct SerializeTraits<Texture2D>
{
    static const char* GetTypeString() { return "Texture2D"; }
};

// A 2D texture with CPU image data: imageCount images, each a chain of mipCount levels stored level
// after level, made by code or scripts with ValidateAndAllocate, written through the pixel
// setters or the writable image view and published to the device with Apply. Drawn size and data
// size are the same. Main thread.
class Texture2D : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);

    // The stored form: the sizes, format and sampler settings, then the CPU image bytes of every
    // image. A reader keeps the bytes only when they are exactly what the sizes and format need
    // (otherwise it logs and the texture stays without data); a loaded texture is uploaded once
    // it is integrated.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int32_t GetStoredFormatField() const override { return m_TextureFormat; }
    int GetUsageMode() const override { return m_LightmapFormat; }
    int GetStoredColorSpace() const override { return m_ColorSpace; }
    int32_t GetTextureFormat() const { return m_TextureFormat; }
    int GetMipCount() const { return m_MipCount; }
    int GetImageCount() const { return m_ImageCount; }
    bool IsReadable() const { return m_IsReadable; }

    // Re-creates the image storage; flags bit 0 asks for a mip chain, whose length a mipCount of -1
    // leaves to the size. False, with its error logged and the texture unchanged, for sizes above
    // 16384 or negative, or a format the CPU image cannot hold.
    bool ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount);
    // Mip 0 of image 0; false when the texture has no CPU data.
    bool GetWriteImageReference(ImageView& image);
    // The level of the image; false when there is no CPU data or no such image or level.
    bool GetWritableImage(ImageView& image, int imageIndex, int mipLevel);
    const uint8_t* GetImageData() const { return m_Image.empty() ? nullptr : m_Image.data(); }
    size_t GetImageDataSize() const { return m_Image.size(); }

    // True when scripts may touch the pixels; otherwise logs, once per texture and message, why not.
    bool CheckAccessible() const;
    // One pixel of mip 0; coordinates outside the texture follow its wrap modes.
    void SetPixel(int imageIndex, int x, int y, const ColorRGBAf& color);
    void SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mipLevel, int imageIndex);

    // Copies the (x, y, width, height) rectangle of the active render target into the image at
    // (destinationX, destinationY), cut to fit; flags byte 0 flips the written rows, byte 1 then
    // rebuilds the mip levels.
    void ReadPixels(int imageIndex, int x, int y, int width, int height, int destinationX, int destinationY, uint32_t flags);

    // Publishes the CPU image to the device, optionally rebuilding the mip levels from level 0 first;
    // made no longer readable, the texture drops its CPU copy once uploaded.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply() { Apply(false, false); }
    void RebuildMipLevels();
    void UploadToDevice();
    bool IsUploaded() const { return m_Uploaded; }

    bool m_IsReadable;
    // Content made at run time (fonts): never reloaded or streamed.
    bool m_IsRunTimeContent;

private:
    size_t GetLevelOffset(int mipLevel) const;
    bool GetWritableImageOrLog(ImageView& image, int imageIndex, int mipLevel);

    int m_Width;
    int m_Height;
    int32_t m_TextureFormat;
    int m_ImageCount;
    int m_MipCount;
    size_t m_ImageSize;
    bool m_Uploaded;
    bool m_DataDiscarded;
    bool m_StreamingMipmaps;
    int32_t m_StreamingMipmapsPriority;
    int32_t m_TextureDimension;
    int32_t m_LightmapFormat;
    int32_t m_ColorSpace;
    bool m_HasCPUData;
    dynamic_array<uint8_t> m_Image;
};
