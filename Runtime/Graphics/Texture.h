#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Serialization/StreamingInfo.h"

enum TextureFilterMode { kTexFilterNearest = 0, kTexFilterBilinear = 1, kTexFilterTrilinear = 2 };
enum TextureWrapMode { kTexWrapRepeat = 0, kTexWrapClamp = 1, kTexWrapMirror = 2, kTexWrapMirrorOnce = 3 };
enum TextureDimension { kTexDimUnknown = -1, kTexDimNone = 0, kTexDim2D = 2, kTexDim3D = 3, kTexDimCUBE = 4, kTexDim2DArray = 5, kTexDimCubeArray = 6 };

class GfxDevice;
class SharedTextureData;
class Texture;
struct TextureUploadInstruction;

// What a renderer binds a texture with: its handle (0 none), dimension, VR usage, whether it binds
// multisampled, the stored texel size, its size and the decode vector of its encoding.
struct TextureBindingInfo
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    int32_t vrUsage = 0;
    uint8_t bindMultisampled = 0;
    float texelSizeX = 0.0f, texelSizeY = 0.0f;
    float width = 0.0f, height = 0.0f;
    float decode[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
// Fills the record for the texture (only the handle, 0, for none); useMain takes the handle made
// at construction and the drawn size, otherwise the handle bound (a padded copy's) and the data size.
void FillTextureBindingInfo(TextureBindingInfo& info, const Texture* texture, bool useMain);

// The base of every texture: its size as drawn, the size of its stored data (larger for padded
// textures), its sampler settings, usage mode and colour space, and the device's handle for it,
// taken from the executing device at construction and given back at destruction. Textures that
// reach the device are found by that handle through the texture-ID map. The master texture
// limit (top mip levels every upload skips) is global. Main thread.
class Texture : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Texture, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    Texture(MemLabelId label, ObjectCreationMode mode);
    bool HasTrackedTypeAttribute() const override { return true; }
    // Leaves the ID map, clears the ID from the global shader properties (so no binding there
    // names a texture that is gone) and gives the ID back to the device.
    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    // Names the device texture too once it has a handle.
    void SetName(const char* name) override;

    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual int GetDataWidth() const { return GetWidth(); }
    virtual int GetDataHeight() const { return GetHeight(); }
    virtual TextureDimension GetDimension() const { return kTexDim2D; }
    // The size of the device texture (the drawn size unless a class keeps another on the device).
    virtual int GetGPUWidth() const { return GetWidth(); }
    virtual int GetGPUHeight() const { return GetHeight(); }
    // What a texture property binding asks: whether it must not be sampled now, whether it binds
    // as a multisampled texture (1) and the value it reports for binding; render textures answer
    // from their state, every other texture false, 0 and 0.
    virtual bool IsUnsampleable() const { return false; }
    virtual int IsMultisampledBinding() const { return 0; }
    virtual uint32_t GetBindingExtraValue() const { return 0; }
    // The encoding of the texels (0 plain; HDR lightmap encodings and normal maps otherwise; 6
    // uploads the padded copy as the main texture) and the stored colour space (1 sRGB data);
    // together they give the "_HDR" decode vector.
    int GetUsageMode() const { return m_UsageMode; }
    int GetStoredColorSpace() const { return m_ColorSpace; }
    virtual int GetMipCount() const { return m_MipCount; }
    bool HasMipMap() const { return GetMipCount() > 1; }
    // True where the texture's UVs must not be rescaled for padding.
    virtual bool IsNonScalable() const { return false; }
    virtual int32_t GetStoredFormatField() const { return 0; }
    virtual int GetShadowSamplingMode() const { return 2; }
    virtual bool IsReloadable() const { return true; }
    virtual bool IsReadable() const { return true; }
    // The size of one texel in UV units of the drawn size (the size asked once: a virtual call).
    float GetTexelSizeX() const { return TexelSizeOf(GetWidth()); }
    float GetTexelSizeY() const { return TexelSizeOf(GetHeight()); }
    static float TexelSizeOf(int size) { return size > 0 ? 1.0f / float(size) : 0.0f; }
    // The texel size kept for binding (1 / the device texture's size).
    float GetStoredTexelSizeX() const { return m_TexelSizeX; }
    float GetStoredTexelSizeY() const { return m_TexelSizeY; }

    // The handle textures bind with (a class with a second device texture may answer that one);
    // GetMainTextureID is always the handle taken at construction.
    virtual int32_t GetTextureID() const { return int32_t(m_TexID); }
    int32_t GetMainTextureID() const { return int32_t(m_TexID); }

    // The setters re-apply the sampler settings only when the value changes.
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    // Writes all three wraps; re-applies unless all three already equal the value.
    void SetWrapMode(int mode);
    void SetUsageMode(int mode);
    void SetColorSpace(int colorSpace);
    void SetStoredColorSpace(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipBias() const { return m_TextureSettings.m_MipBias; }
    int GetWrapModeU() const { return m_TextureSettings.m_WrapU; }
    int GetWrapModeV() const { return m_TextureSettings.m_WrapV; }
    int GetWrapModeW() const { return m_TextureSettings.m_WrapW; }
    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    // The colour space handed to the device: the stored one while the project renders in linear
    // space, else 0.
    int GetActiveTextureColorSpace() const;
    // The graphics format a texture format uploads as under that colour space: the sRGB entry
    // while rendering linear where the format has one, else the linear one.
    int32_t GetUploadGraphicsFormat(int32_t textureFormat) const;

    // Sends the sampler settings of the main device texture.
    virtual void ApplySamplerSettings();
    // Drops the device texture (force: also one whose CPU data was discarded) and makes it again.
    virtual void UnloadFromDevice(bool force) { (void)force; }
    virtual void ReloadToDevice() {}

    // The texture uploaded under this device handle, or null.
    static Texture* FindByTextureID(uint32_t textureID);
    // How many top mip levels every mipmapped upload leaves out. Setting another value with reload
    // unloads the reloadable mipmapped textures, waits until the device is done with them, uploads
    // them again and has every sprite rebuild its drawing data.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit, bool reload);
    // Every texture in instance-ID order: unloaded from the device (force: also those that gave
    // their CPU data up) and/or reloaded to it; then every sprite rebuilds its drawing data.
    static void ReloadAllTextures(bool unload, bool upload, bool force);
    // The texture of an instance ID: in memory, else loaded by the persistent manager; null when
    // there is none or it is no texture.
    static Texture* FromInstanceID(InstanceID instanceID);

    // Streamed image bytes: where they are when the object holds none of its own.
    bool HasStreamedData() const { return !m_StreamData.path.empty(); }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    // Queues the upload from the streamed data, leaving out mipOffset top levels; false, with
    // nothing queued, without streamed data.
    bool UploadAsync(int mipOffset);
    // UploadAsync with min(limit, mip count), at least 0.
    bool UploadAsyncClamped(int limit);
    bool IsAsyncUploadDone() const;
    const AsyncUploadHandle& GetAsyncUploadHandle() const { return m_AsyncUploadHandle; }
    // Writes what every texture's asynchronous upload carries (handle, name, fallback settings,
    // data size, mip bias, the packed settings word and the flag byte), then the class's part.
    void FillAsyncUploadRequest(TextureUploadInstruction& request, int mipOffset);
    virtual void FillAsyncUploadRequestData(TextureUploadInstruction& request, int mipOffset) { (void)request, (void)mipOffset; }
    // Brings back the device texture of streamed data (waiting for the pending upload); false,
    // with an error when it has no upload to wait for, and false quietly without streamed data.
    virtual bool ReuploadToDevice();
    // Whether the object can be read again from the file it was loaded from.
    bool CanReloadFromDisk() const;
    // Re-reads a texture that keeps no CPU data and is not readable from its file (when it has
    // one), keeping its sampler settings; false when it has data or is readable.
    bool ReloadFromDisk(const SharedTextureData* data, bool readable);
    // How many times writable access to the CPU image was handed out.
    int GetUpdateCount() const { return m_UpdateCount; }
    // A renderer of the texture wrote it anew (a reflection probe published a capture).
    void IncrementUpdateCount() { ++m_UpdateCount; }

    // The stored part every texture starts with: the name and the fallback settings.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // After the main device texture received its data: in the ID map, sampler settings sent,
    // named on the device.
    void PublishUploadedTexture(GfxDevice& device);
    // The streamed source of an asynchronous upload: format, absolute path, file offset and
    // image count.
    void FillStreamedSource(TextureUploadInstruction& request, int32_t format, int imageCount) const;
    // Adds or removes a device handle of this texture in the texture-ID map.
    void RegisterTextureID(uint32_t textureID);
    void UnregisterTextureID(uint32_t textureID);

    GLTextureSettings m_TextureSettings;
    uint32_t m_TexID;
    int32_t m_UsageMode;
    int32_t m_ColorSpace;
    int32_t m_ForcedFallbackFormat;
    bool m_DownscaleFallback;
    float m_TexelSizeX;
    float m_TexelSizeY;
    int m_MipCount;
    StreamingInfo m_StreamData;
    AsyncUploadHandle m_AsyncUploadHandle;
    int m_UpdateCount = 0;
};

// What the layers above the textures do once every texture was reloaded, each installed by its own
// layer before main when that layer is linked, and skipped while null. Written before main, read
// afterwards.
struct TextureHooks
{
    // Marks the render data of every sprite changed (the sprite module).
    void (*markAllSpriteRenderDataChanged)() = nullptr;
};
TextureHooks& GetTextureHooks();
