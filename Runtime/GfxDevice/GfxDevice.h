#pragma once

// The graphics device every renderer calls. Only the asynchronous-upload step exists so far; the
// device is created and destroyed on the main thread, and its steps run there.
class GfxDevice
{
public:
    virtual ~GfxDevice() = default;
    // Lets the asynchronous texture uploads run for up to timeSliceMS with a buffer of bufferSizeMB.
    virtual void AsyncResourceUpload(int timeSliceMS, int bufferSizeMB);
};

bool IsGfxDevice();
// Only while IsGfxDevice() is true.
GfxDevice& GetGfxDevice();
// The shell installs the device it created (null when it destroys it).
void SetGfxDevice(GfxDevice* device);
