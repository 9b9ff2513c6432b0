#pragma once
// Graphics-device life-cycle events for engine listeners and loaded native plug-ins, and the list
// of loaded native plug-ins (which no code of this program fills, so it stays empty). The device
// notifies on the thread that creates or destroys it; render events arrive on the render thread.
// The list is not locked.
#include <cstdint>

enum GfxDeviceEventType
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1
};

// One loaded native plug-in, as far as the device, the plug-in interfaces and the audio mixer
// call it; every function may be null.
struct NativePluginRecord
{
    void (*deviceEvent)(void* deviceArgument, int32_t rendererType, int32_t eventType);
    int32_t (*renderEvent)(int32_t eventArgument);
    int32_t (*effectDefinitions)(void** definitions);
};

// Remembers the renderer type on a device's creation (event 0), tells the gfxDeviceEvent
// callbacks and then every plug-in.
void NotifyGfxDeviceEvent(void* deviceArgument, int32_t rendererType, int32_t eventType);
// Renderer type of the device that last reported its creation; 4 before any device.
int32_t GetNativePluginRendererType();
// With a graphics device, hands the event to every plug-in's render-event function inside a
// plug-in event of the device.
void NotifyPluginRenderEvent(int32_t eventArgument);

int32_t GetNativePluginCount();
// The count the plug-in's effect-definitions function stores at *definitions; 0 for an index out
// of range or a plug-in without that function.
int32_t GetNativePluginEffectDefinitions(int32_t index, void** definitions);

// Tests stand in for loaded plug-ins: a record appended to the list, and the list emptied again.
void AddNativePluginForTests(const NativePluginRecord& record);
void RemoveNativePluginsForTests();
