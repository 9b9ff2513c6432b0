#include "Runtime/Scripting/ScriptingGCHandle.h"
#include <atomic>

namespace
{
std::atomic<int32_t> s_NextHandle{1};
}

// No managed runtime runs yet: handles are numbers without a collector behind them, weak targets
// are never collected, and wrappers keep no native pointer.
void ScriptingGCHandle::Acquire(ScriptingObjectPtr target, int32_t handleKind)
{
    Release();
    if (target == nullptr)
        return;
    handle = s_NextHandle.fetch_add(1);
    kind = handleKind == kScriptingGCHandleWeak ? kScriptingGCHandleWeak : kScriptingGCHandleStrongCached;
    object = target;
}

void ScriptingGCHandle::Release()
{
    handle = -1;
    kind = kScriptingGCHandleNone;
    object = nullptr;
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (handle == -1)
        return nullptr;
    return object;
}

ScriptingObjectPtr ScriptingGCHandle::ResolveTarget(int32_t)
{
    return nullptr;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr, void*)
{
}

void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr)
{
    return nullptr;
}
