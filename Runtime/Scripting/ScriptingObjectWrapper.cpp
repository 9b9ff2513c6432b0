#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include <atomic>

namespace
{
std::atomic<ScriptingWrapperResolver> s_Resolver{nullptr};

struct WrapperLayout
{
    void* header[2];
    void* cachedPtr;
    int32_t instanceID;
};
}

void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? reinterpret_cast<const WrapperLayout*>(wrapper)->cachedPtr : nullptr;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject)
{
    if (wrapper != nullptr)
        reinterpret_cast<WrapperLayout*>(wrapper)->cachedPtr = nativeObject;
}

int32_t GetInstanceIDFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || reinterpret_cast<const WrapperLayout*>(wrapper)->cachedPtr == nullptr)
        return 0;
    return reinterpret_cast<const WrapperLayout*>(wrapper)->instanceID;
}

void SetScriptingWrapperResolver(ScriptingWrapperResolver resolver) { s_Resolver.store(resolver); }

ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID, bool resolveFromMemory)
{
    ScriptingWrapperResolver resolver = s_Resolver.load();
    if (instanceID == 0 || resolver == nullptr)
        return nullptr;
    return resolver(instanceID, resolveFromMemory);
}
