#include "Runtime/Scripting/ScriptingClassProxy.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

#include <cstring>

namespace
{
void RegisterProxy(void* userData)
{
    ScriptingClassProxy* proxy = static_cast<ScriptingClassProxy*>(userData);
    RegisterScriptingClassProxy(proxy->registrationName, proxy->lookup, proxy->reset);
}
}

void ScriptingClassProxy::Lookup()
{
    klass = FindScriptingClass(assembly, namespaze, className);
    if (klass == nullptr)
        return;
    // A lookup without a reset in between (the classes set up twice) pins one array, not two.
    array.Release();
    array.AcquireStrong(NewScriptingArray(klass, GetScriptingArrayElementSizeOfClass(klass), 0));
    if (fieldName != nullptr)
    {
        field = FindScriptingFieldByName(klass, fieldName);
        if (field != nullptr)
            fieldOffset = GetScriptingFieldOffset(field);
    }
}

void ScriptingClassProxy::Reset()
{
    klass = nullptr;
    array.Release();
    field = nullptr;
    fieldOffset = -1;
}

ScriptingClassProxyModule::ScriptingClassProxyModule(ScriptingClassProxy* first, size_t count)
    : m_First(first), m_Count(count)
{
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingClassProxy& proxy = first[i];
        proxy.klass = nullptr;
        proxy.array = ScriptingGCHandle();
        proxy.field = nullptr;
        proxy.fieldOffset = -1;
        InitCleanupRegistry::Register(proxy.node, &RegisterProxy, nullptr, 0, &proxy);
    }
}

ScriptingClassProxyModule::~ScriptingClassProxyModule()
{
    for (size_t i = 0; i < m_Count; ++i)
        InitCleanupRegistry::Unregister(m_First[i].node);
}

const ScriptingClassProxy* FindScriptingClassProxy(const char* registrationName)
{
    for (size_t i = 0; i < GetScriptingClassProxyTableSize(); ++i)
        if (std::strcmp(GetScriptingClassProxy(i).registrationName, registrationName) == 0)
            return &GetScriptingClassProxy(i);
    return nullptr;
}
