#pragma once
// What the download and upload handlers of a request share: an atomic reference count (the
// creator holds the first reference, each request that uses the handler one more; the last
// Release destroys it, so it must be made with ZELKO_NEW under the WebRequest label) and an
// optional weak binding to the managed wrapper, changed on the main thread. Its virtual operations
// come first in each handler's table.
#include <atomic>
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"

class WebRequestHandler
{
public:
    WebRequestHandler() = default;
    WebRequestHandler(const WebRequestHandler&) = delete;
    WebRequestHandler& operator=(const WebRequestHandler&) = delete;

    // Unbinds the wrapper (the derived part is gone by then, so only the base reaction runs).
    virtual ~WebRequestHandler();
    virtual void OnScriptingObjectReleased() {}
    virtual void OnScriptingObjectSet() {}

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount.load(std::memory_order_relaxed); }

    // Unbinds the present wrapper (OnScriptingObjectReleased), then binds wrapper when it is not
    // null (OnScriptingObjectSet).
    void SetScriptingObject(ScriptingObjectPtr wrapper);
    ScriptingObjectPtr GetScriptingObject() const { return m_ManagedBinding.Resolve(); }

private:
    std::atomic<int32_t> m_ReferenceCount{1};
    ScriptingGCHandle m_ManagedBinding;
};
