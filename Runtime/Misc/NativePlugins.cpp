#include "Runtime/Misc/NativePlugins.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceAccess.h"
#include "Runtime/Scripting/PluginInterfaces.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/DynamicArray.h"

#include <atomic>

namespace
{
std::atomic<int32_t> s_RendererType{4};

typedef dynamic_array<NativePluginRecord> NativePluginList;
LazyStaticObject<NativePluginList> s_Plugins(kMemManager);

NativePluginList& Plugins()
{
    return s_Plugins.GetOrCreate();
}
}

void NotifyGfxDeviceEvent(void* deviceArgument, int32_t rendererType, int32_t eventType)
{
    if (eventType == kGfxDeviceEventInitialize)
        s_RendererType.store(rendererType, std::memory_order_relaxed);
    // Removals during the call only clear their entry; the array compacts afterwards.
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(eventType);
    // Read the list again after every call: a plug-in may change it.
    for (size_t i = 0; i < Plugins().size(); ++i)
        if (Plugins()[i].deviceEvent != nullptr)
            Plugins()[i].deviceEvent(deviceArgument, rendererType, eventType);
}

int32_t GetNativePluginRendererType()
{
    return s_RendererType.load(std::memory_order_relaxed);
}

namespace
{
// The plug-in interfaces answer the renderer type through this call, installed before main.
const RunBeforeMain s_PluginInterfaceHooksInstaller([] { GetPluginInterfaceHooks().getRendererType = &GetNativePluginRendererType; });
}

// The devices here have no plug-in event to open around the call.
void NotifyPluginRenderEvent(int32_t eventArgument)
{
    if (!IsGfxDevice())
        return;
    for (size_t i = 0; i < Plugins().size(); ++i)
        if (Plugins()[i].renderEvent != nullptr)
            Plugins()[i].renderEvent(eventArgument);
}

int32_t GetNativePluginCount()
{
    return static_cast<int32_t>(Plugins().size());
}

int32_t GetNativePluginEffectDefinitions(int32_t index, void** definitions)
{
    if (index < 0 || static_cast<size_t>(index) >= Plugins().size() || Plugins()[index].effectDefinitions == nullptr)
        return 0;
    return Plugins()[index].effectDefinitions(definitions);
}

void AddNativePluginForTests(const NativePluginRecord& record)
{
    Plugins().push_back(record);
}

void RemoveNativePluginsForTests()
{
    Plugins().clear_dealloc();
}
