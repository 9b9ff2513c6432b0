#pragma once
// The client as the engine's current device over its real one, for one test: the engine's calls
// and the client's own reach of its real device go where a player's would; going, the engine has
// no device again.
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

class ClientDeviceScope
{
public:
    explicit ClientDeviceScope(GfxDeviceClient& client)
    {
        SetRealGfxDevice(&client.GetRealDevice());
        SetCurrentGfxDevice(&client);
    }
    ~ClientDeviceScope() { SetGfxDevice(nullptr); }
    ClientDeviceScope(const ClientDeviceScope&) = delete;
    ClientDeviceScope& operator=(const ClientDeviceScope&) = delete;
};
