#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
GfxDevice* s_GfxDevice = nullptr;
// The device InitializeGfxDevice made, which DestroyGfxDevice frees; a device installed by
// SetGfxDevice belongs to its installer.
GfxDevice* s_OwnedDevice = nullptr;
}

void GfxDevice::AsyncResourceUpload(int, int) {}

void GfxDevice::SetDisplayTarget(int, const GfxDisplayRect&) {}

bool IsGfxDevice()
{
    return s_GfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *s_GfxDevice;
}

GfxDevice& GetRealGfxDevice()
{
    return *s_GfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}

bool InitializeGfxDevice()
{
    if (s_OwnedDevice != nullptr)
        return true;
    s_OwnedDevice = ZELKO_NEW(NullGfxDevice, kMemGfxDevice)();
    s_GfxDevice = s_OwnedDevice;
    return s_GfxDevice != nullptr;
}

void DestroyGfxDevice()
{
    if (s_GfxDevice == s_OwnedDevice)
        s_GfxDevice = nullptr;
    ZELKO_DELETE(s_OwnedDevice, kMemGfxDevice);
    s_OwnedDevice = nullptr;
}
