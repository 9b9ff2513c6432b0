#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureBlock.h"
#include "Runtime/Serialization/SerializeTraits.h"

class ImageView;
class Texture2DArray;

template<>
struct SerializeTraits<Texture2DArray>
{
    static const char* GetTypeString() { return "Texture2DArray"; }
};

// A stack of depth equally sized 2D slices, each with the same mip chain, kept on the CPU as one
// plain block (slice after slice), made by code or scripts with InitializeData and published with
// Apply in one device call, in the stored colour space while rendering linear. Not readable, it
// keeps no block once uploaded (its slice size stays). Main thread.
class Texture2DArray : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);
    ~Texture2DArray() override;

    // The stored form: sizes, format, mip count, sampler settings and the block (or where it is
    // streamed). A reader keeps the block only when its bytes are exactly what the sizes need.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnAfterLoadThreaded() override;
    void CleanupBeforeDestroy() override;
    void Reset() override;

    // A new block of the sizes, every byte 0xFF; false, with the error logged and the texture
    // unchanged, without device support, for sizes past the device's limits or totals of 2 GB.
    bool InitializeData(int width, int height, int depth, int32_t format, bool mipmapped);
    void Apply(bool updateMipmaps);
    void RebuildMipLevels();
    void UploadToDevice();
    // Level 0 of the first slice copied into destination; false without a block.
    bool ExtractImage(const ImageView& destination, int copyMode) const;

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    int GetImageCount() const { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    int32_t GetTextureFormat() const { return m_Format; }
    int32_t GetStoredFormatField() const override { return m_Format; }
    bool IsReadable() const override { return m_IsReadable; }
    bool IsReloadable() const override { return !m_Data.IsEmpty() || CanReloadFromDisk(); }
    bool IsUploaded() const { return m_Uploaded; }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint64_t GetSliceSize() const { return m_SliceSize; }
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    uint8_t* GetData() { return m_Data.GetData(); }
    const uint8_t* GetData() const { return m_Data.GetData(); }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    void UnloadFromDevice(bool force) override;
    void ReloadToDevice() override;
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

private:
    void DeleteDeviceTexture();

    int32_t m_Width = 0, m_Height = 0, m_Depth = 0;
    int32_t m_Format = 5;
    TextureBlock m_Data;
    uint64_t m_DataSize = 0;
    uint64_t m_SliceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};
