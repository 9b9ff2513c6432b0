#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/NativePlugins.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
    std::vector<int> s_Heard;
    void Listener(int eventType) { s_Heard.push_back(eventType); }
    // Leaves while the events are being told.
    void OneShotListener(int eventType)
    {
        s_Heard.push_back(100 + eventType);
        GetGlobalCallbacks().gfxDeviceEvent.Unregister(&OneShotListener);
    }
}

TEST(NativePlugins, DeviceEventsReachEveryListenerAndOnlyCreationSetsTheRenderer)
{
    // Another test of the program may have started a device and stored its renderer, so the
    // stored type is whatever it left: a shutdown must keep exactly that.
    const int32_t stored = GetNativePluginRendererType();
    s_Heard.clear();
    CallbackArray<int>& listeners = GetGlobalCallbacks().gfxDeviceEvent;
    listeners.Register(&OneShotListener);
    listeners.Register(&Listener);
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetNativePluginRendererType(), stored) << "a shutdown leaves the stored type";
    NotifyGfxDeviceEvent(nullptr, 16, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetNativePluginRendererType(), 16);
    NotifyGfxDeviceEvent(nullptr, 4, kGfxDeviceEventInitialize);
    listeners.Unregister(&Listener);
    EXPECT_EQ(GetNativePluginRendererType(), 4);
    EXPECT_EQ(s_Heard, (std::vector<int>{101, 1, 0, 0})) << "a listener that left during the call is not called again";
}

TEST(NativePlugins, NoPluginsAreLoaded)
{
    EXPECT_EQ(GetNativePluginCount(), 0);
    void* definitions = nullptr;
    EXPECT_EQ(GetNativePluginEffectDefinitions(0, &definitions), 0);
    EXPECT_EQ(GetNativePluginEffectDefinitions(-1, &definitions), 0);
    EXPECT_EQ(definitions, nullptr);
}
