#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
GfxDevice* s_GfxDevice = nullptr;
// The device InitializeGfxDevice made, which DestroyGfxDevice frees; a device installed by
// SetGfxDevice belongs to its installer.
GfxDevice* s_OwnedDevice = nullptr;
}

GfxDevice::GfxDevice()
{
    m_ProjectionMatrix.SetIdentity();
    m_ViewMatrix.SetIdentity();
    m_WorldMatrix.SetIdentity();
    for (Matrix4x4f& matrix : m_BuiltinMatrices)
        matrix.SetIdentity();
}

GfxDevice::~GfxDevice()
{
    ZELKO_DELETE(m_DynamicVBO, kMemGfxDevice);
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = ZELKO_NEW(DynamicVBO, kMemGfxDevice)(*this);
    return *m_DynamicVBO;
}

void GfxDevice::BindPassForDraw(const GfxBoundPass&) {}

void GfxDevice::UploadTexture2D(int32_t, int32_t, const uint8_t*, size_t, int, int) {}

void GfxDevice::DrawDynamicChunk(const DynamicVBOChunkHandle&, uint32_t) {}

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
