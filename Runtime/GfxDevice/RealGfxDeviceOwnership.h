#pragma once

class GfxDevice;

// While alive, the calling thread holds the real device, so that work on it outside the engine's
// device calls (the shell building its surfaces with the device's context) runs where the context
// is current. When the engine's device is a client whose worker holds the real device, the client
// hands it over for the scope (the worker idle meanwhile); on the thread that holds it already,
// and without a device, nothing happens. Not for the worker's own thread inside a command.
class RealGfxDeviceOwnership
{
public:
    RealGfxDeviceOwnership();
    ~RealGfxDeviceOwnership();
    RealGfxDeviceOwnership(const RealGfxDeviceOwnership&) = delete;
    RealGfxDeviceOwnership& operator=(const RealGfxDeviceOwnership&) = delete;

private:
    GfxDevice* m_Client = nullptr;
};
