#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
GfxDevice* s_GfxDevice = nullptr;
}

void GfxDevice::AsyncResourceUpload(int, int) {}

bool IsGfxDevice()
{
    return s_GfxDevice != nullptr;
}

GfxDevice& GetGfxDevice()
{
    return *s_GfxDevice;
}

void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice = device;
}
