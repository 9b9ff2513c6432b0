/*
 * The constructor takes thread ownership from a client device when the calling thread is not the
 * real device's; m_Client remembers it, so the destructor releases just what was taken.
 */
#include "Runtime/GfxDevice/RealGfxDeviceOwnership.h"
#include "Runtime/GfxDevice/GfxDevice.h"

RealGfxDeviceOwnership::RealGfxDeviceOwnership()
{
    if (!IsGfxDevice() || !IsRealGfxDevicePresent() || IsRealGfxDeviceThread())
        return;
    GfxDevice& device = GetGfxDevice();
    if (&device == &GetRealGfxDevice())
        return;
    m_Client = &device;
    m_Client->AcquireThreadOwnership();
}

RealGfxDeviceOwnership::~RealGfxDeviceOwnership()
{
    if (m_Client != nullptr)
        m_Client->ReleaseThreadOwnership();
}
