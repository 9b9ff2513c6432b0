#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/DynamicArray.h"

template<>
struct SerializeTraits<class Cubemap>
{
    static const char* GetTypeString() { return "Cubemap"; }
};

// The six-face texture: a 2D texture whose image storage always holds six square faces of equal
// size (in the device's face order +X, -X, +Y, -Y, +Z, -Z), uploaded as one cube texture that
// always clamps on all three axes. It also stores m_SourceTextures (six references by default,
// which nothing at run time reads). Everything else (readability, pixel access, Apply, the stored
// image data and its checks) is the 2D texture's. Main thread.
class Cubemap : public Texture2D
{
    ZELKO_DECLARE_OBJECT_CLASS(Cubemap, Texture2D)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);

    // The 2D texture's stored form, then "m_SourceTextures". A loaded cube map is always of the
    // cube dimension, whatever the file says.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Six faces of width x width; false, with the error logged and the texture unchanged, for
    // sides the device cannot take ("NPOT Cubemaps are not supported"), faces that are not square
    // or what the 2D storage refuses. The image count argument is ignored.
    bool ValidateAndAllocate(int width, int height, int32_t format, int flags, int imageCount, int mipCount);

    int GetLayerCount() const { return 6; }
    void RebuildMipLevels() override;
    // The six faces in one cube call (crunched data decoded first: "Decrunching failed." when it
    // cannot be); the wraps become Clamp.
    void UploadToDevice() override;
    // The cube part of an asynchronous upload: the six faces read as one image of the stored
    // format, each face's size, the data size, the mip flag; the wraps become Clamp.
    void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) override;

    const dynamic_array<PPtr<Texture2D> >& GetSourceTextures() const { return m_SourceTextures; }
    dynamic_array<PPtr<Texture2D> >& GetSourceTextures() { return m_SourceTextures; }

private:
    void ClampWraps();

    dynamic_array<PPtr<Texture2D> > m_SourceTextures;
};

// Uploads six faces (faceSize bytes each, with their mips) as one cube texture: with upload flag
// 4 the data is one crunch file, decoded first (false when it cannot be), and the device gets the
// decoded faces with flag 0 cleared. Shared by the cube map's upload and the asynchronous upload.
bool UploadCubeTextureData(uint32_t textureID, const uint8_t* data, uint64_t dataSize, uint64_t faceSize, int width, int height, int mipCount,
                           int32_t graphicsFormat, uint32_t uploadFlags, GfxDevice& device);
