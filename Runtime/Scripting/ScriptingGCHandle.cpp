#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingBackend.h"

void ScriptingGCHandle::Acquire(ScriptingObjectPtr object, ScriptingGCHandleWeakness weakness)
{
    m_Weakness = weakness;
    if (object == nullptr)
    {
        m_Handle = kInvalidHandle;
        m_Object = nullptr;
    }
    else if (weakness == kGCHandleWeak)
    {
        m_Handle = NewScriptingWeakGCHandle(object);
        m_Object = nullptr;
    }
    else
    {
        m_Handle = NewScriptingGCHandle(object, true);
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
        FreeScriptingGCHandle(static_cast<uint32_t>(m_Handle));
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
    return GetScriptingGCHandleTarget(handle);
}

namespace
{
constexpr size_t kCachedPtrOffset = 16;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, void* nativeObject)
{
    if (wrapper != nullptr)
        *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kCachedPtrOffset) = nativeObject;
}

void* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(wrapper) + kCachedPtrOffset);
}
