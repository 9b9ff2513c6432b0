#pragma once
// The machine's audio device as a kit output: SDL2's playback devices are its drivers, each with
// an id derived from its name (the same in every run), its rate and speaker mode from the format
// the device states. While it runs, the mixer runs on SDL's audio thread, one block each time the
// device asks for one; SDL's device additions and removals mark the device list changed for the
// next update.
// SDL's audio subsystem is started on first use and stopped when the output goes. Every call
// except the device's pull comes from the kit's main thread.
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
struct SystemImpl;

class DeviceOutput
{
public:
    explicit DeviceOutput(SystemImpl* system);
    ~DeviceOutput();
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    // SDL's audio started (tried once); 0 drivers when it did not.
    int DriverCount();
    // FMOD_OK with the driver's facts (name and id may be null); the device's own rate and speaker mode,
    // the mixer's defaults where the device does not say.
    FMOD_RESULT DriverInfo(int id, char* name, int namelen, FMOD_GUID* guid, int* rate, FMOD_SPEAKERMODE* mode);
    // FMOD_ERR_OUTPUT_INIT when the driver's format is outside the kit's limits (1 to 8 channels,
    // 1000 to 192000 Hz).
    FMOD_RESULT CheckFormat(int id);
    // Opens the driver for the system's format and starts pulling blocks; a device already running
    // keeps running until the new one has opened, so a failure (FMOD_ERR_OUTPUT_INIT) leaves it as
    // it was.
    FMOD_RESULT Open(int id);
    // Stops pulling: when it returns, no block is being mixed for the device.
    void Close();
    bool Running() const { return m_Device != 0; }

    // SDL's audio thread: fills floats of the device's buffer with mixed blocks.
    void Pull(float* into, unsigned floats);
    // Any thread: SDL added or removed a playback device.
    void DeviceListChanged();

private:
    bool Start();

    SystemImpl* m_System;
    uint32_t m_Device = 0;
    bool m_Tried = false, m_Started = false;
    // What the last block left over when the device asks for less than a block (mix thread).
    float* m_Pending = nullptr;
    unsigned m_PendingFloats = 0, m_PendingAt = 0, m_BlockFloats = 0;
};
} // namespace audiokit
