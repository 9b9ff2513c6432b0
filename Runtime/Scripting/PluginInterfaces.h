#pragma once
// The interfaces the engine offers native plug-ins: a registry of C function tables keyed by
// 128-bit identifiers, with a graphics interface and a profiler-callbacks interface registered at
// engine start-up. No plug-in loader exists, so no plug-in is handed the registry; it stands ready
// with its interfaces. The registry is used on the main thread during start-up, without a lock;
// the profiler-callbacks functions may be called from any thread.
#include <cstddef>
#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

struct PluginInterfaceRegistry
{
    void* (*GetInterface)(PluginInterfaceGUID guid);
    // An identifier already present keeps its first interface.
    void (*RegisterInterface)(PluginInterfaceGUID guid, void* pluginInterface);
    void* (*GetInterfaceSplit)(uint64_t high, uint64_t low);
    void (*RegisterInterfaceSplit)(uint64_t high, uint64_t low, void* pluginInterface);
};

constexpr PluginInterfaceGUID kPluginGraphicsInterfaceGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
constexpr PluginInterfaceGUID kPluginProfilerCallbacksInterfaceGUID = {0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull};

typedef void (*PluginDeviceEventCallback)(int32_t eventType);

struct PluginGraphicsInterface
{
    // The renderer type of the last device initialize event; 4 before any device.
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(PluginDeviceEventCallback callback);
    // Adds count to the event-id counter (which starts at 9) and returns its new value.
    int32_t (*ReserveEventIDRange)(int32_t count);
};

struct PluginProfilerCategoryDesc
{
    uint16_t id;
    uint16_t flags;
    uint32_t color;
    const char* name;
};

class ProfilerMarker;
typedef void (*PluginCategoryCallback)(const PluginProfilerCategoryDesc* category, void* userData);
typedef void (*PluginMarkerCallback)(const ProfilerMarker* marker, void* userData);
typedef void (*PluginMarkerEventCallback)(const ProfilerMarker* marker, int32_t eventType, void* userData);
typedef void (*PluginFrameCallback)(void* userData);
typedef void (*PluginThreadCallback)(void* userData);

// Every function answers 0 for success and -1 for failure (among others: no profiler).
struct PluginProfilerCallbacksInterface
{
    // At most four; each is called at once for every existing category and later for new ones.
    int32_t (*RegisterCreateCategoryCallback)(PluginCategoryCallback callback, void* userData);
    int32_t (*UnregisterCreateCategoryCallback)(PluginCategoryCallback callback, void* userData);
    int32_t (*RegisterCreateMarkerCallback)(PluginMarkerCallback callback, void* userData);
    int32_t (*UnregisterCreateMarkerCallback)(PluginMarkerCallback callback, void* userData);
    int32_t (*RegisterMarkerEventCallback)(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData);
    // A null marker removes the matching callback from every marker.
    int32_t (*UnregisterMarkerEventCallback)(const ProfilerMarker* marker, PluginMarkerEventCallback callback, void* userData);
    int32_t (*RegisterFrameCallback)(PluginFrameCallback callback, void* userData);
    int32_t (*UnregisterFrameCallback)(PluginFrameCallback callback, void* userData);
    int32_t (*RegisterThreadCallback)(PluginThreadCallback callback, void* userData);
    int32_t (*UnregisterThreadCallback)(PluginThreadCallback callback, void* userData);
};

PluginInterfaceRegistry* GetPluginInterfaceRegistry();

// The marker-event callbacks chained on a marker, newest first (the profiler walks this chain).
struct PluginMarkerEventEntry
{
    PluginMarkerEventCallback callback;
    void* userData;
    PluginMarkerEventEntry* next;
};
const PluginMarkerEventEntry* GetPluginMarkerEventChain(const ProfilerMarker* marker);
// Unregistered marker-event entries not yet freed: an entry is freed at a later profiler frame,
// never while an unregistration runs.
size_t GetPendingPluginMarkerEventFrees();

class ZelkoShaderCompilerExtPluginConfigure;

// Shader-compiler extension queries. No extension registers in this program: each answers for an
// empty list, but the configuration object's reserved keywords (none unless reserved).
void FilterShaderCompilerExtensions(uint32_t& a, uint32_t& b);
// kind 0: no extension answers true; kind 1: any answers true; kind 2: asks every one, false.
bool QueryShaderCompilerExtensions(uint32_t value, int32_t kind);
bool IsShaderCompilerExtensionProgramTypeSupported(uint32_t bit);
bool ShaderKeywordSetUsesReservedKeywords(const uint64_t (&keywordSet)[4]);
// The one configuration object, emptied at the interfaces' clean-up.
ZelkoShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure();

// What the layers above tell the plug-in interfaces: the renderer type of the device that last
// reported its creation (while null the interfaces answer 4, the type before any device), and the
// shader keyword registry's index of a name, -1 for one it does not know (while null no keyword is
// known). Installed before main when those layers are linked; written before main, read afterwards.
struct PluginInterfaceHooks
{
    int32_t (*getRendererType)() = nullptr;
    int (*findShaderKeyword)(const char* name) = nullptr;
};
PluginInterfaceHooks& GetPluginInterfaceHooks();
