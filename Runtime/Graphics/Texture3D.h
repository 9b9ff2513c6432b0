#pragma once
#include "Runtime/Graphics/LayeredTextureBase.h"
#include "Runtime/Serialization/SerializeTraits.h"

class Texture3D;

template<>
struct SerializeTraits<Texture3D>
{
    static const char* GetTypeString() { return "Texture3D"; }
};

// A volume texture: width x height x depth texels with an optional mip chain over all three
// sides, kept on the CPU as one plain block (every level after the one above it, one spare pixel
// at the end), made by code or scripts with InitializeData and published with Apply in one device
// call, always in linear colour space. Not readable, it keeps no block once uploaded. Main thread.
class Texture3D : public LayeredTextureBase
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    static constexpr int kMaxSize = 2048;

    Texture3D(MemLabelId label, ObjectCreationMode mode);

    // The stored form: sizes, format, mip count, sampler settings and the block (or where it is
    // streamed). A reader keeps the block only when its bytes are exactly what the sizes need.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void OnAfterLoad(AwakeFromLoadMode mode) override;

    // A new block of the sizes, every byte 0xCD; false, with the error logged and the texture
    // unchanged, for sizes, formats or totals a volume cannot have.
    bool InitializeData(int width, int height, int depth, int32_t format, bool mipmapped);
    void Apply(bool updateMipmaps);
    void RebuildMipLevels();
    void UploadToDevice() override;

    int GetHeight() const override { return m_Height; }
    int GetDepth() const { return m_Depth; }
    int GetImageCount() const { return m_Depth; }
    TextureDimension GetDimension() const override { return kTexDim3D; }
    bool IsReloadable() const override { return !m_Data.IsEmpty() || CanReloadFromDisk(); }
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

    // The bytes of the volume's first mipCount levels (without the spare pixel), 64-bit.
    static uint64_t ComputeVolumeByteSize(int width, int height, int depth, int32_t format, int mipCount);

private:
    int32_t m_Height = 0, m_Depth = 0;
};
