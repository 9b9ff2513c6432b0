#pragma once
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureBlock.h"
#include "Runtime/Serialization/SerializeTraits.h"

class ImageView;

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
class CubemapArray : public Texture
{
    ZELKO_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    CubemapArray(MemLabelId label, ObjectCreationMode mode);
    ~CubemapArray() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // Completes a pending streamed upload, or uploads the block (nothing for an empty load).
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    // Streamed data queues its asynchronous upload.
    void OnAfterLoadThreaded() override;
    // Re-reads the array from its file when its block is gone and it is not readable, else uploads.
    void ReloadToDevice() override;
    // The top level of the first face; false without a block.
    bool ExtractImage(const ImageView& destination, int copyMode) const;
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

    void CleanupBeforeDestroy() override;
    void Reset() override;

    // A new block of count cubes of width x width faces, every byte 0xFF; false, with the error
    // logged and the array unchanged, without device support, for sizes or counts past the
    // device's limits or totals of 2 GB. The height is only checked to lie in range.
    bool InitTexture(int width, int height, int cubemapCount, int32_t format, bool mipmapped);
    void Apply(bool rebuildMipmaps);
    void RebuildMipMap();
    void UploadToDevice();
    void UnloadFromDevice(bool force) override;

    int GetWidth() const override { return m_Width; }
    int GetHeight() const override { return m_Width; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    int GetCubemapCount() const { return m_CubemapCount; }
    int GetLayerCount() const { return m_CubemapCount * 6; }
    TextureDimension GetDimension() const override { return kTexDimCubeArray; }
    int32_t GetTextureFormat() const { return m_Format; }
    int32_t GetStoredFormatField() const override { return m_Format; }
    bool IsReadable() const override { return m_IsReadable; }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    uint8_t* GetData() { return m_Data.GetData(); }
    uint64_t GetDataSize() const { return m_DataSize; }
    uint64_t GetFaceSize() const { return m_FaceSize; }
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }

private:
    int32_t m_Width = 0;
    int32_t m_CubemapCount = 0;
    int32_t m_Format = 5;
    TextureBlock m_Data;
    uint64_t m_DataSize = 0;
    uint64_t m_FaceSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};
