#pragma once
#include <type_traits>
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureBlock.h"
#include "Runtime/Graphics/TextureBlockTransfer.h"

class BinaryReadTransfer;
class ImageView;
class SafeReadTransfer;

// Whether the transfer reads a stored texture (and so rebuilds its block and device texture).
template<class TransferFunction>
constexpr bool kTransferReadsStoredData = std::is_same_v<TransferFunction, BinaryReadTransfer> || std::is_same_v<TransferFunction, SafeReadTransfer>;

// What the 2D array, the volume and the cube array keep alike: one plain CPU block of images of
// one layer size (a slice, a face; 0 for the single volume), its format and readability, the one
// device texture it is uploaded to, and the rule their stored blocks are read by. Not a registered
// class: each of the three names Texture as its registered base (its Super), so class IDs, type
// trees and stored fields are the classes' own, and this base stores no field. Not readable, a
// texture keeps no block once uploaded. Main thread.
class LayeredTextureBase : public Texture
{
public:
    ~LayeredTextureBase() override;

    void CleanupBeforeDestroy() override;
    void Reset() override;
    void OnAfterLoadThreaded() override;
    // Re-reads the texture from its file when its block is gone and it is not readable, else uploads.
    void ReloadToDevice() override;
    void UnloadFromDevice(bool force) override;
    virtual void UploadToDevice() = 0;
    // Level 0 of the first image copied into destination; false without a block.
    bool ExtractImage(const ImageView& destination, int copyMode) const;

    int GetWidth() const override { return m_Width; }
    int32_t GetTextureFormat() const { return m_Format; }
    int32_t GetStoredFormatField() const override { return m_Format; }
    bool IsReadable() const override { return m_IsReadable; }
    void SetReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    uint64_t GetDataSize() const { return m_DataSize; }
    int64_t GetRuntimeMemorySize() const override { return int64_t(m_DataSize); }
    uint8_t* GetData() { return m_Data.GetData(); }
    const uint8_t* GetData() const { return m_Data.GetData(); }

protected:
    // What a reader made of a stored block: whether its bytes fit the layout, whether the texture
    // keeps its sizes (the bytes fit, or a range streams them), and whether it must say the
    // stored form is damaged (nothing fits and the stored form was not simply empty).
    struct StoredLayers
    {
        bool bytesFit = false;
        bool keep = false;
        bool damaged = false;
    };

    static constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;
    // The largest side any device takes; stored sizes past it are damage.
    static constexpr int kMaxStoredSide = 16384;
    // The format a texture without a usable stored format falls back to.
    static constexpr int32_t kFallbackFormat = 5;

    LayeredTextureBase(MemLabelId label, ObjectCreationMode mode);

    // The creation checks the 2D array and the cube array share, each refusal logged under the
    // texture's name for its kind (kindName) and instance ID: device support, a valid format,
    // and width and height within the device's largest size.
    bool CheckLayerCreation(const char* kindName, bool supported, int32_t format, int width, int height) const;
    // The new block replaces the old one and the device texture goes; the sizes are the caller's.
    void AdoptBlock(TextureBlock&& block, int32_t format, int mipCount, uint64_t dataSize, uint64_t layerSize);
    // AdoptBlock of a new block of layerCount layers of layerSize bytes, every byte 0xFF; false,
    // with the texture unchanged, for totals of 2 GB (logged under kindName) or a failed allocation.
    bool AdoptNewLayers(const char* kindName, int32_t format, int mipCount, uint64_t layerSize, uint64_t layerCount);
    // Rebuilds the chains of imageCount images (layerSize apart, depth deep) from their top level;
    // a compressed format logs compressedMessage and keeps the block.
    void RebuildLayerMips(const char* compressedMessage, int imageCount, int depth);
    // After a device upload: published, uploaded, and the block dropped when not readable.
    void FinishUpload(GfxDevice& device);
    // Uploads on waking for any reason but creation by code, or when there is a block (or, with
    // streamedCounts, a streamed range) to upload; a pending streamed upload completes first.
    void UploadAfterLoad(AwakeFromLoadMode mode, bool streamedCounts);
    // The upload request's last steps: the mips flag, and the texture counts as uploaded.
    void FinishUploadRequest(TextureUploadInstruction& request);
    // Texel sizes of the current width and height (1 for a side of 0).
    void UpdateTexelSize();

    // The stored block read by the layered textures' rule, expected bytes (with spareBytes more
    // allocated behind them) for the stored sizes; storedEmpty: the stored sizes are all 0.
    template<class TransferFunction>
    StoredLayers ReadStoredLayers(TransferFunction& transfer, int32_t dataSize, uint32_t dataSizeField, uint64_t expected, uint64_t spareBytes,
                                  bool storedEmpty)
    {
        m_Data.Release();
        DeleteDeviceTexture();
        const StoredTextureBlock stored = ReadStoredTextureBlock(transfer, dataSize, dataSizeField, expected, spareBytes, m_Data, m_StreamData);
        StoredLayers layers;
        layers.bytesFit = stored.bytesFit;
        layers.keep = stored.bytesFit || !m_StreamData.path.empty();
        const bool empty = storedEmpty && dataSize == 0 && !stored.namedRange;
        layers.damaged = !stored.bytesFit && m_StreamData.path.empty() && !empty;
        return layers;
    }
    // Keeps what ReadStoredLayers found: the format, mip count, byte count and layer size.
    void KeepStoredLayers(const StoredLayers& layers, int32_t format, int mipCount, uint64_t expected, uint64_t layerSize);
    // The block's bytes and where it streams from, as a writer stores them.
    template<class TransferFunction>
    void WriteStoredLayers(TransferFunction& transfer, int32_t dataSize)
    {
        transfer.TransferTypelessBytes(dataSize, m_Data.GetData());
        transfer.TransferStreamingInfo(m_StreamData);
    }

    void DeleteDeviceTexture();

    int32_t m_Width = 0;
    int32_t m_Format = kFallbackFormat;
    TextureBlock m_Data;
    uint64_t m_DataSize = 0;
    // The bytes of one image's chain (a slice, a face); 0 where the block is one image.
    uint64_t m_LayerSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
};
