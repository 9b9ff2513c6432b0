#pragma once
#include <cstdint>

class GfxDevice;

// The current device (the client when one exists) and the real device (the one that executes).
// Only while IsGfxDevice() is true.
bool IsGfxDevice();
bool IsGfxDevicePresent();
GfxDevice& GetGfxDevice();
GfxDevice& GetGfxDeviceAlias();
GfxDevice& GetRealGfxDevice();
GfxDevice& GetRealGfxDeviceAlias();
bool IsRealGfxDevicePresent();
void SetRealGfxDevice(GfxDevice* device);
void SetCurrentGfxDevice(GfxDevice* device);
// Installs a device created elsewhere as current and real device (tests); null removes it
// without destroying it.
void SetGfxDevice(GfxDevice* device);
void SetRenderThread(uint64_t thread);
bool IsRenderThread();
// Hands the real device to the thread that executes its calls from now on (the render worker,
// or the main thread while it holds ownership) and tells the device through SetOwningThread.
void SetRealGfxDeviceThreadOwnership(uint64_t thread);
// Whether the calling thread executes the real device's calls now: the thread ownership was
// handed to, or the render thread while it never was; false while no real device exists.
bool IsRealGfxDeviceThread();
uint64_t GetCurrentGfxThreadID();
void SyncGfxDeviceAsyncJobs();
// Destroys and frees the current device with its label, then drops what the device-wide modules
// made for it (resource-id pages, the render-texture registry, the GPU-fence pool).
void DestroyGfxDevice();
void DestroyRealGfxDevice();
// The renderer (GfxDeviceRenderer) of the current device; kGfxRendererNull while there is none.
int GetGfxDeviceRenderer();
