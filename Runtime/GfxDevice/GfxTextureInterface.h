#pragma once
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The record a plug-in's texture update gets with events 7 (update begins: the device has filled in
// the texture's format, size and bytes per pixel; the plug-in may point textureData at the new
// pixels of level 0) and 8 (update ends). Shared with native plug-ins: fixed-size fields in this
// order.
struct PluginTextureUpdateParams
{
    uint64_t textureData;
    void* userData;
    uint32_t textureID;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    uint32_t bytesPerPixel;
};
constexpr int kPluginTextureUpdateBegin = 7;
constexpr int kPluginTextureUpdateEnd = 8;

// Textures on a device: their ids, uploads of every dimension, copies, sparse tiles, binding
// and sampling parameters, native handles, and the asynchronous upload slices. A texture id
// comes from CreateTextureID and goes back through FreeTextureID; called on the thread that
// owns the device. Ids, array uploads, copies and upload slices get their shared body from GfxDevice.
class GfxTextureInterface
{
public:
    // ---- Texture bindings ----
    virtual void SetTextures(ShaderType stage, int count, const TextureBinding* bindings) = 0;
    // count resource objects bound from slot first on; nothing on a device that binds textures
    // only through SetTextures (every device here). The caller's array lives for the call.
    virtual void SetResourceList(int first, int count, void* const* items) { (void)first, (void)count, (void)items; }
    virtual void SetSamplerBindings(ShaderType, int, const uint64_t*) {}
    virtual void SetTextureParams(TextureID texture, const GfxTextureParams& params) = 0;

    // ---- Shared texture data ----
    virtual void ReleaseSharedTextureData(GfxThreadSharedObject* data) = 0;

    // ---- Texture ids and texture data ----
    virtual TextureID CreateTextureID() = 0;
    virtual void EnsureSurfaceTextureID(RenderSurfaceBase* surface) { (void)surface; }
    virtual void FreeTextureID(TextureID texture) = 0;
    virtual void RegisterNativeTexture(TextureID texture, void* nativeTexture) = 0;
    virtual void UnregisterNativeTexture(TextureID texture) = 0;
    virtual void UploadTexture2D(TextureID texture, int dimension, GraphicsFormat format, const void* data, size_t dataSize, int width, int height,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int mipLevel, int x, int y,
                                        int width, int height) = 0;
    virtual void UploadTextureCube(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int faceDataSize, int size,
                                   int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTexture3D(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int width, int height, int depth,
                                      int mipCount, uint32_t uploadFlags) = 0;
    virtual void UploadTextureCubeArray(TextureID texture, GraphicsFormat format, const void* data, size_t dataSize, int size, int count,
                                        int mipCount, uint32_t uploadFlags) = 0;
    virtual void GenerateMips(TextureID texture) { (void)texture; }
    virtual void CopyTexture(TextureID source, TextureID destination) { (void)source, (void)destination; }
    virtual void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                    int destinationMip) = 0;
    virtual void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width, int height,
                                   TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) = 0;
    virtual void CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int& tileWidth, int& tileHeight) = 0;
    virtual void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const void* data, size_t dataSize, int stride) = 0;

    // ---- Debug names, native handles and plug-ins ----
    virtual void SetTextureName(TextureID texture, const char* name) { (void)texture, (void)name; }
    virtual void* GetNativeTexturePointer(TextureID texture) { (void)texture; return nullptr; }
    // data is null or the plug-in's 32-byte parameter record (GfxPluginTextureEvent's size),
    // which lives for the call only: a device that runs the update later keeps a copy.
    virtual void UpdateTextureByPluginCallback(TextureID texture, void* callback, int eventID, void* data) { (void)texture, (void)callback, (void)eventID, (void)data; }
    // A plug-in's event on a native texture with its parameter record; nothing on a device
    // without native texture plug-ins (every device here).
    virtual void InvokePluginTextureEvent(void* texture, const GfxPluginTextureEvent& event) { (void)texture, (void)event; }

    // ---- Asynchronous uploads ----
    // One slice of the asynchronous upload manager, run with this device.
    virtual void ProcessAsyncTextureUploads(int timeSliceMs, int arg) = 0;
    // Runs slices (and waits on the oldest read) while *request still equals progressValue.
    virtual void WaitForAsyncTextureUpload(const volatile int* request, int progressValue, int arg) = 0;

protected:
    // Devices are destroyed as GfxDevice, never through one of its interfaces.
    ~GfxTextureInterface() = default;
};

// The current device's texture operations (GetGfxDevice() seen through this interface).
GfxTextureInterface& GetGfxTextureInterface();
