#pragma once
// A managed class of an engine module's assembly held on the native side: its class handle and a
// strong handle on an empty managed array of that class, which keeps the class's array type
// alive. A proxy is empty after program load and after a reset, and filled by a lookup that found
// its class; a missing class or assembly leaves it empty without a log entry, and nothing depends
// on any proxy being filled. The proxies are generated from ScriptingClassProxies.txt; each
// registers itself in the proxy registry of the class lookup layer at the first start-up pass,
// which then fills and empties all of them with the scripting classes. Main thread, no locks.
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include <cstddef>

struct ScriptingClassProxy
{
    typedef void (*Function)();

    const char* assembly;
    const char* namespaze;
    const char* className;
    // "::Scripting::" + namespace with "." as "::" + "::" + class + "Proxy".
    const char* registrationName;
    // A field whose offset the proxy resolves (the object wrapper's "m_CachedPtr"), or null.
    const char* fieldName;
    Function lookup; // this proxy's Lookup, as the registry calls it
    Function reset;

    ScriptingClassPtr klass;
    ScriptingGCHandle array;
    ScriptingFieldPtr field;
    int32_t fieldOffset; // -1 while the field is unresolved
    InitCleanupRegistry::Node node;

    void Lookup();
    void Reset();
};

// The proxies of one module assembly, in table order: constructed at program load (empties each
// proxy and links its start-up node, whose create function registers the proxy), destroyed at
// program exit (unlinks the nodes).
class ScriptingClassProxyModule
{
public:
    ScriptingClassProxyModule(ScriptingClassProxy* first, size_t count);
    ~ScriptingClassProxyModule();
    ScriptingClassProxyModule(const ScriptingClassProxyModule&) = delete;
    ScriptingClassProxyModule& operator=(const ScriptingClassProxyModule&) = delete;

private:
    ScriptingClassProxy* m_First;
    size_t m_Count;
};

// The generated proxies, every module's, in table order.
size_t GetScriptingClassProxyTableSize();
const ScriptingClassProxy& GetScriptingClassProxy(size_t index);
// The proxy registered under the name, or null.
const ScriptingClassProxy* FindScriptingClassProxy(const char* registrationName);
