#pragma once
#include "Runtime/Graphics/LayeredTextureBase.h"
#include "Runtime/Serialization/SerializeTraits.h"

template<>
struct SerializeTraits<class CubemapArray>
{
    static const char* GetTypeString() { return "CubemapArray"; }
};

// A number of equally sized cube maps in one device texture (cube array). The CPU data is one
// plain block: cube c's face k at (c x 6 + k) x face size, each face its mip chain from the
// largest level. Callers write the faces between InitTexture and Apply. Made by the engine (no
// script creates one); its stored form is read with the layered textures' rule (a block that is
// not every face's chain loads without data), its bytes inline or streamed. Not readable, it
// keeps no block once uploaded (the face size stays). Main thread.
class CubemapArray : public LayeredTextureBase
{
    ZELKO_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Completes a pending streamed upload, or uploads the block (nothing for an empty load).
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

    // A new block of count cubes of width x width faces, every byte 0xFF; false, with the error
    // logged and the array unchanged, without device support, for sizes or counts past the
    // device's limits or totals of 2 GB. The height is only checked to lie in range.
    bool InitTexture(int width, int height, int cubemapCount, int32_t format, bool mipmapped);
    void Apply(bool rebuildMipmaps);
    void RebuildMipMap();
    void UploadToDevice() override;

    int GetHeight() const override { return m_Width; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetCubemapCount() const { return m_CubemapCount; }
    int GetLayerCount() const { return m_CubemapCount * 6; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    uint64_t GetFaceSize() const { return m_LayerSize; }

private:
    int32_t m_CubemapCount = 0;
};
