#include "Runtime/GfxDevice/NullGfxDevice.h"

void NullGfxDevice::BeginFrame()
{
    GfxDevice::BeginFrame();
    ++m_FrameCount;
}

void NullGfxDevice::PresentFrame(int)
{
    ++m_PresentCount;
}
