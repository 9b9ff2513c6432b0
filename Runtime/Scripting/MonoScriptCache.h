#pragma once
// The per-script cache record: the script's class, its execution order and the script-field
// command lists built for it on its first transfer. The lists pointer goes from null to a built
// cache once, by compare-and-swap, and is then only read: any thread.
#include "Runtime/Scripting/ScriptingTypes.h"
#include <atomic>

struct ScriptCommandListCache;

struct MonoScriptCache
{
    ScriptingClassPtr klass = nullptr;
    int32_t executionOrder = 0;
    std::atomic<ScriptCommandListCache*> commandListCache{nullptr};
};
