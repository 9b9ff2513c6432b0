/*
 * Ends a handler with its last reference and swaps its managed wrapper.
 */
#include "Modules/ZelkoWebRequest/Public/WebRequestHandler.h"
#include "Runtime/Memory/MemoryManager.h"

WebRequestHandler::~WebRequestHandler()
{
    SetScriptingObject(SCRIPTING_NULL);
}

void WebRequestHandler::Release()
{
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        WebRequestHandler* self = this;
        ZELKO_DELETE(self, kMemWebRequest);
    }
}

void WebRequestHandler::SetScriptingObject(ScriptingObjectPtr wrapper)
{
    // Old before new: the release hook runs while the old binding still stands, the set hook once
    // the new one is held.
    if (m_ManagedBinding.HasTarget())
    {
        OnScriptingObjectReleased();
        m_ManagedBinding.Release();
    }
    if (wrapper != SCRIPTING_NULL)
    {
        m_ManagedBinding.AcquireWeak(wrapper);
        OnScriptingObjectSet();
    }
}
