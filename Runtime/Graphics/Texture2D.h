#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Utilities/DynamicArray.h"

class ImageView;
class Texture2D;

template<>
struct SerializeTraits<Texture2D>
{
    static const char* GetTypeString() { return "Texture2D"; }
};

// A 2D texture with CPU image data (mip 0 only): made by code with ValidateAndAllocate, written
// through the writable image view and published to the device with Apply. Drawn size and data
// size are the same. Main thread.
class Texture2D : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
public:
    Texture2D(MemLabelId label, ObjectCreationMode mode);

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int32_t GetStoredFormatField() const override { return m_TextureFormat; }
    int32_t GetTextureFormat() const { return m_TextureFormat; }

    // Re-creates the image storage; flags bit 0 asks for mip maps (this image keeps level 0 only).
    // False, with its error logged, for sizes outside 1-16384 or a format the CPU image cannot hold.
    bool ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount);
    // False when the texture has no CPU data.
    bool GetWriteImageReference(ImageView& image);
    const uint8_t* GetImageData() const { return m_Image.empty() ? nullptr : m_Image.data(); }
    size_t GetImageDataSize() const { return m_Image.size(); }
    // Publishes the CPU image to the device.
    void Apply();
    void UploadToDevice();
    bool IsUploaded() const { return m_Uploaded; }

    bool m_IsReadable;
    // Content made at run time (fonts): never reloaded or streamed.
    bool m_IsRunTimeContent;

private:
    int m_Width;
    int m_Height;
    int32_t m_TextureFormat;
    int m_ImageCount;
    bool m_Uploaded;
    dynamic_array<uint8_t> m_Image;
};
