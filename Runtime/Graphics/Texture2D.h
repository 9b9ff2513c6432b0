#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialization/SerializeTraits.h"

class ImageView;
class SharedTextureData;
struct ColorRGBAf;
struct ColorRGBA32;
class Texture2D;

template<>
struct SerializeTraits<Texture2D>
{
    static const char* GetTypeString() { return "Texture2D"; }
};

// A 2D texture with CPU image data: imageCount images, each a chain of mipCount levels stored level
// after level in one shared, copy-on-write record, made by code or scripts with
// ValidateAndAllocate, written through the pixel setters or the writable image view and published
// to the device with Apply. The device texture has the GL size: the data size, rounded up to powers
// of two where the device cannot take other sizes; such a texture uploads a rescaled main texture
// and a padded copy (the data at the top left, edges replicated) under a second handle, which it
// then binds with. Not readable, it keeps no CPU copy once uploaded. Main thread.
class Texture2D : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    // Creation flags.
    enum
    {
        kFlagMipChain = 1 << 0,
        kFlagNoFill = 1 << 2,
        kFlagKeepDeviceTexture = 1 << 3,
        kFlagExternalTexture = 1 << 4,
        kFlagUploadBit3 = 1 << 5,
        kFlagCrunched = 1 << 6,
    };

    Texture2D(MemLabelId label, ObjectCreationMode mode);

    // The stored form: the sizes, format and sampler settings, then the CPU image bytes of every
    // image (or where they are streamed). A reader keeps the bytes only when they are exactly what
    // the sizes and format need (otherwise it logs and the texture stays without data); a loaded
    // texture is uploaded once it is integrated.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Unless mode bit 0x20 is set: the device texture comes back from streamed data, or else
    // the CPU data is uploaded.
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // A texture with streamed data queues its asynchronous upload.
    void OnAfterLoadThreaded() override;
    void CleanupBeforeDestroy() override;
    void Reset() override;

    int GetWidth() const override { return m_GLWidth; }
    int GetHeight() const override { return m_GLHeight; }
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    TextureDimension GetDimension() const override { return TextureDimension(m_TextureDimension); }
    int GetMipCount() const override { return m_MipCount; }
    int32_t GetStoredFormatField() const override { return m_TextureFormat; }
    int32_t GetTextureID() const override { return m_HasPaddedCopy ? int32_t(m_PaddedTexID) : int32_t(m_TexID); }
    bool IsReadable() const override { return m_IsReadable; }
    bool IsReloadable() const override;
    // While the padded copy is bound, one texel of the data size; else the stored texel size.
    float GetPaddedTexelSizeX() const;
    float GetPaddedTexelSizeY() const;
    int32_t GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    // Bytes of one image with its mips (0 for crunched data).
    uint64_t GetImageSize() const { return m_ImageSize; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    bool HasPaddedCopy() const { return m_HasPaddedCopy; }
    int GetStreamingIndex() const { return m_StreamingIndex; }
    // The streaming manager's record of the slot it keeps the texture in.
    void SetStreamingIndex(int slot) { m_StreamingIndex = slot; }
    // Mip streaming keeps the texture at the levels its cameras need: it asks for it, has more than
    // one level and streamed bytes to reload levels from.
    bool IsMipStreamed() const { return m_StreamingMipmaps && GetMipCount() > 1 && HasStreamedData(); }
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    void SetStreamingMipmaps(bool on) { m_StreamingMipmaps = on; }
    int GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    uint32_t GetPaddedTextureID() const { return m_PaddedTexID; }
    const SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    // Holds the given data (one more reference) in place of the held one; false, with nothing
    // changed, when the texture holds data of another layout.
    bool SetSharedTextureData(SharedTextureData* data);
    // Makes the held data this texture's alone (copying it while others hold it).
    void UnshareTextureData();

    // Re-creates the image storage; flags bit 0 asks for a mip chain, whose length a mipCount of -1
    // leaves to the size. False, with its error logged and the texture unchanged, for sizes above
    // 16384 or negative, a format outside the 2D formats or one the device cannot sample. Given a
    // native texture (of nativeDimension), the device binds that under this texture's handle and
    // the texture keeps no CPU image of its own (creation flag 4).
    bool ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount, void* nativeTexture = nullptr,
                             int nativeDimension = kTexDim2D);
    // Mip 0 of image 0; false when the texture has no CPU data.
    bool GetWriteImageReference(ImageView& image);
    // The level of the image, made exclusive first; false when there is no CPU data, no such image
    // or level, or the format is compressed.
    bool GetWritableImage(ImageView& image, int imageIndex, int mipLevel);
    const uint8_t* GetImageData() const;
    size_t GetImageDataSize() const;

    // True when scripts may touch the pixels; otherwise logs, once per texture and message, why not.
    bool CheckAccessible() const;
    // Fills destination from an image of the CPU data (copy mode 0 pads, others scale; fitMip
    // takes the best-fitting level); false, with "Texture is not accessible.", without data.
    bool ExtractImage(const ImageView& destination, int copyMode, bool fitMip, int imageIndex) const;
    // The width x height block at (x, y) of a level of an image, row y first; true at once for an
    // empty block, false with its error for a level, image or block outside the texture.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, int imageIndex, ColorRGBAf* colors) const;
    bool GetPixels(int x, int y, int width, int height, int mipLevel, int imageIndex, ColorRGBA32* colors) const;
    // The whole level of image 0 as four-byte pixels into capacity pixels (a compressed level
    // decoded, its size raised to the format's smallest decode); false, with its error, when the
    // texture has no data or the buffer is too small.
    bool GetPixels32(int mipLevel, ColorRGBA32* colors, int capacity) const;
    // Writes the whole level of image 0 from count four-byte pixels, converting into the format;
    // only 8-bit formats with four channels or fewer (1, 3, 4, 5, 8) take them.
    void SetPixels32(int mipLevel, const ColorRGBA32* colors, int count);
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
    // Virtual: a cube map rebuilds and uploads its six faces its own way.
    virtual void RebuildMipLevels();
    virtual void UploadToDevice();
    bool IsUploaded() const { return m_Uploaded; }
    void ApplySamplerSettings() override;
    void UnloadFromDevice(bool force) override;
    void ReloadToDevice() override;
    // Streamed data: the device texture comes back through the pending upload, and the layout-only
    // CPU record goes.
    bool ReuploadToDevice() override;
    // The 2D part of an asynchronous upload: format, file range, sizes after the mip offset, and
    // the conversion and padded copy where the device cannot take the size.
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

    bool m_IsReadable;
    // Content made at run time (fonts): never reloaded or streamed.
    bool m_IsRunTimeContent;

protected:
    // For classes over the 2D image storage (six faces of a cube map): the device dimension the
    // storage uploads as, the uploaded mark, and dropping the CPU copy.
    void SetTextureDimension(TextureDimension dimension) { m_TextureDimension = dimension; }
    void SetUploaded(bool uploaded) { m_Uploaded = uploaded; }
    void ReleaseCPUData();

private:
    void InitializeImage(int width, int height, int32_t format, uint64_t imageSize, uint32_t flags, int imageCount, int mipCount);
    void DeleteDeviceTextures();
    bool CanUseNPOT() const;
    bool GetWritableImageOrLog(ImageView& image, int imageIndex, int mipLevel);
    // CPU data with its bytes (a streamed texture's record holds the layout only).
    bool HasCPUBytes() const;
    // The level checks GetPixels shares; false once an error is logged.
    bool CheckPixelsRequest(int mipLevel, int imageIndex) const;
    // The main and padded buffers an upload hands the device (each with one reference held).
    void PrepareUploadData(SharedTextureData*& main, SharedTextureData*& padded);

    SharedTextureData* m_TexData;
    int32_t m_TextureDimension;
    int m_DataWidth;
    int m_DataHeight;
    int32_t m_TextureFormat;
    uint64_t m_ImageSize;
    int m_ImageCount;
    int m_GLWidth;
    int m_GLHeight;
    uint32_t m_CreationFlags;
    bool m_PowerOfTwo;
    bool m_Uploaded;
    bool m_HasPaddedCopy;
    bool m_DataDiscarded;
    bool m_StreamingMipmaps;
    int32_t m_StreamingMipmapsPriority;
    uint32_t m_PaddedTexID;
    // The slot in the texture streaming manager, -1 while not registered.
    int m_StreamingIndex;
};

// The size of the device texture along one axis: the size rounded up to the format's block, then
// to a power of two where the device's NPOT support does not take it.
int GetGLSize(int size, bool mipmapped, int32_t format);
// Whether the device samples non-power-of-two textures (level 2 with mips, above 0 without).
bool HasNPOTSupport(bool mipmapped);
// The asynchronous upload's decoder of compressed levels: the software decompressor itself, its
// arguments and answer unchanged. Any thread.
bool DecompressImage(int32_t srcFormat, int srcWidth, int srcHeight, const void* src, int32_t dstFormat, int dstWidth, int dstHeight,
                     void* dst);
