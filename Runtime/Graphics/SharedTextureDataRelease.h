#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class SharedTextureData;

// One reference to a texture's CPU data handed to the device, which drops it once every device
// command before it has run: an upload that named the bytes by address (upload flag bit 0) still
// finds them when a render worker makes it later. Holds its reference until the device's last
// release destroys it (on whichever thread that is).
class SharedTextureDataRelease : public GfxThreadSharedObject
{
public:
    // Takes over one reference the caller holds.
    explicit SharedTextureDataRelease(SharedTextureData* data);
    ~SharedTextureDataRelease() override;
    SharedTextureDataRelease(const SharedTextureDataRelease&) = delete;
    SharedTextureDataRelease& operator=(const SharedTextureDataRelease&) = delete;

    // Drops the caller's reference to the data after the device's commands so far (at once on a
    // device that runs its calls as they come). Null does nothing.
    static void ReleaseAfterDevice(GfxDevice& device, SharedTextureData* data);

private:
    SharedTextureData* m_Data;
};
