#include "Runtime/Scripting/ScriptingGCHandle.h"

ScriptingGCHandleHooks& GetScriptingGCHandleHooks()
{
    static ScriptingGCHandleHooks hooks;
    return hooks;
}

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness)
{
    const ScriptingGCHandleHooks& hooks = GetScriptingGCHandleHooks();
    m_Weakness = weakness;
    if (object == nullptr || hooks.newHandle == nullptr)
    {
        m_Handle = kInvalidHandle;
        m_Object = nullptr;
    }
    else if (weakness == kGCHandleWeak)
    {
        m_Handle = hooks.newWeakHandle(object);
        m_Object = nullptr;
    }
    else
    {
        m_Handle = hooks.newHandle(object, true);
        m_Object = object;
    }
}

void ScriptingGCHandle::Release()
{
    FreeHandleOnly();
    m_Handle = kInvalidHandle;
    m_Weakness = kGCHandleNone;
    m_Object = nullptr;
}

void ScriptingGCHandle::FreeHandleOnly()
{
    if (m_Handle != kInvalidHandle)
        GetScriptingGCHandleHooks().freeHandle(static_cast<uint32_t>(m_Handle));
}

ScriptingObjectPtr ScriptingGCHandle::Resolve() const
{
    if (m_Weakness == kGCHandleStrong)
        return m_Object;
    if (m_Handle == kInvalidHandle)
        return nullptr;
    return ResolveTarget(static_cast<uint32_t>(m_Handle));
}

ScriptingObjectPtr ScriptingGCHandle::ResolveTarget(uint32_t handle)
{
    const ScriptingGCHandleHooks& hooks = GetScriptingGCHandleHooks();
    return hooks.getTarget != nullptr ? hooks.getTarget(handle) : nullptr;
}
