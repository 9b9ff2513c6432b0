#pragma once
#include "Runtime/Graphics/LayeredTextureBase.h"
#include "Runtime/Serialization/SerializeTraits.h"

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
class Texture2DArray : public LayeredTextureBase
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    // The stored form: sizes, format, mip count, sampler settings and the block (or where it is
    // streamed). A reader keeps the block only when its bytes are exactly what the sizes need.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    // A new block of the sizes, every byte 0xFF; false, with the error logged and the texture
    // unchanged, without device support, for sizes past the device's limits or totals of 2 GB.
    bool InitializeData(int width, int height, int depth, int32_t format, bool mipmapped);
    void Apply(bool updateMipmaps);
    void RebuildMipLevels();
    void UploadToDevice() override;

    int GetHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    int GetImageCount() const { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim2DArray; }
    bool IsReloadable() const override { return !m_Data.IsEmpty() || CanReloadFromDisk(); }
    uint64_t GetSliceSize() const { return m_LayerSize; }
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

private:
    int32_t m_Height = 0, m_Depth = 0;
};
