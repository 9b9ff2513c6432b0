/*
 * Wraps one reference to a texture's CPU data in an object handed to the device, whose destructor
 * gives the reference back.
 */
#include "Runtime/Graphics/SharedTextureDataRelease.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Memory/MemoryManager.h"

SharedTextureDataRelease::SharedTextureDataRelease(SharedTextureData* data) : m_Data(data)
{
    // The same label that ReleaseAfterDevice allocates the object under.
    memLabel = kMemTexture.identifier;
}

SharedTextureDataRelease::~SharedTextureDataRelease()
{
    if (m_Data != nullptr)
        m_Data->Release();
}

void SharedTextureDataRelease::ReleaseAfterDevice(GfxDevice& device, SharedTextureData* data)
{
    if (data == nullptr)
        return;
    device.ReleaseSharedTextureData(ZELKO_NEW(SharedTextureDataRelease, kMemTexture)(data));
}
