#pragma once
#include <cstdint>

typedef void* ScriptingObjectPtr;

enum ScriptingGCHandleKind
{
    kScriptingGCHandleNone = 0,
    kScriptingGCHandleWeak = 1,
    kScriptingGCHandleStrongCached = 2
};

// The hold of native code on a managed object: a handle (-1 for none), its kind and, for a strong
// handle, the object pointer cached beside it. Owned by one native object; main thread only.
struct ScriptingGCHandle
{
    int32_t handle = -1;
    int32_t kind = kScriptingGCHandleNone;
    ScriptingObjectPtr object = nullptr;

    bool HasTarget() const { return handle != -1; }
    void Acquire(ScriptingObjectPtr target, int32_t handleKind);
    void AcquireStrong(ScriptingObjectPtr target) { Acquire(target, kScriptingGCHandleStrongCached); }
    void Release();
    // The held object: the cached pointer of a strong handle, else the handle's target.
    ScriptingObjectPtr Resolve() const;
    static ScriptingObjectPtr ResolveTarget(int32_t handle);
};

// The native pointer a managed wrapper caches; null detaches it.
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject);
void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
