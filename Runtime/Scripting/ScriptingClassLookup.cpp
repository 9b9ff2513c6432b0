#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/BaseClasses/CallbackArray.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cstdio>
#include <cstring>

namespace
{
    const ScriptingAssemblyTable* s_AssemblyTable = nullptr;

    struct ClassProxyEntry
    {
        const char* name;
        ScriptingClassProxyFunction lookup;
        ScriptingClassProxyFunction reset;
    };
    dynamic_array<ClassProxyEntry>* s_ClassProxies = nullptr;

    CallbackArray<> s_ClassCacheFill;
    CallbackArray<> s_ClassCacheClear;

    void CreateProxyRegistry(void*)
    {
        if (s_ClassProxies != nullptr)
            return;
        s_ClassProxies = ZELKO_NEW(dynamic_array<ClassProxyEntry>, kMemScriptingNativeRuntime)(kMemDynamicArray);
        s_ClassProxies->reserve(128);
    }

    void DestroyProxyRegistry(void*)
    {
        ZELKO_DELETE(s_ClassProxies, kMemScriptingNativeRuntime);
    }

    InitCleanupRegistry::Node s_ProxyRegistryNode;
    // Before the proxies' own registrations (order 0).
    RegisterInitCleanup s_ProxyRegistryRegistration(s_ProxyRegistryNode, &CreateProxyRegistry, &DestroyProxyRegistry, -1);

    // The open lookup report, the outermost (null: none).
    ScriptingLookupReport* s_OpenReport = nullptr;

    void ForgetOpenReport(void*)
    {
        s_OpenReport = nullptr;
    }

    InitCleanupRegistry::Node s_OpenReportNode;
    RegisterInitCleanup s_OpenReportRegistration(s_OpenReportNode, nullptr, &ForgetOpenReport, 0);

    // Errors of failed lookups carry no file name.
    void LogLookupError(const char* message)
    {
        ReportScriptingLookupMiss(message);
    }

    const char* LastPathComponent(const char* path)
    {
        const char* slash = std::strrchr(path, '/');
        return slash != nullptr ? slash + 1 : path;
    }

    int FindAssemblyIndex(const ScriptingAssemblyTable& table, const char* assembly)
    {
        for (size_t i = 0; i < table.names.size(); ++i)
        {
            const char* stored = table.names[i].c_str();
            if (std::strcmp(stored, assembly) == 0 || std::strcmp(LastPathComponent(stored), assembly) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    bool MethodQualifies(ScriptingMethodPtr method, const char* name, int parameterCount, int flags,
                         const ScriptingTypePtr* parameterTypes)
    {
        if (std::strcmp(GetScriptingMethodName(method), name) != 0)
            return false;
        int count = GetScriptingMethodParamCount(method);
        if (parameterCount != -1)
        {
            if (count != parameterCount)
                return false;
            if (parameterTypes != nullptr)
                for (int i = 0; i < parameterCount; ++i)
                    if (!ScriptingTypeEquals(GetScriptingMethodParamType(method, i), parameterTypes[i]))
                        return false;
        }
        if (IsScriptingMethodGeneric(method) && !IsScriptingMethodInflated(method))
            return false;
        if ((flags & kScriptingMethodStaticOnly) && IsScriptingMethodInstance(method))
            return false;
        if ((flags & kScriptingMethodInstanceOnly) && !IsScriptingMethodInstance(method))
            return false;
        if ((flags & kScriptingMethodNoParameters) && count != 0)
            return false;
        return true;
    }
}

ScriptingLookupReport::ScriptingLookupReport()
    : m_Outermost(s_OpenReport == nullptr)
    , m_Lines(kMemTempAlloc)
{
    // A report opened inside another leaves the listing to the outer one.
    if (m_Outermost)
        s_OpenReport = this;
}

ScriptingLookupReport::~ScriptingLookupReport()
{
    if (!m_Outermost)
        return;
    s_OpenReport = nullptr;
    if (!m_Lines.empty())
        DebugStringToFile(m_Lines.c_str(), "", 0, kError);
}

void ReportScriptingLookupMiss(const char* message)
{
    ScriptingLookupReport* report = s_OpenReport;
    if (report == nullptr)
    {
        DebugStringToFile(message, "", 0, kError);
        return;
    }
    // Once each: a name already listed (a record rebuilt within the report) is not listed again.
    const size_t length = std::strlen(message);
    for (size_t at = report->m_Lines.find(message); at != core::string::npos; at = report->m_Lines.find(message, at + 1))
        if ((at == 0 || report->m_Lines[at - 1] == '\n') &&
            (at + length == report->m_Lines.size() || report->m_Lines[at + length] == '\n'))
            return;
    if (!report->m_Lines.empty())
        report->m_Lines += "\n";
    report->m_Lines += message;
}

void SetScriptingAssemblyTable(const ScriptingAssemblyTable* table) { s_AssemblyTable = table; }
const ScriptingAssemblyTable* GetScriptingAssemblyTable() { return s_AssemblyTable; }

ScriptingClassPtr FindScriptingClassInAssembly(const char* assembly, const char* namespaze, const char* name)
{
    if (assembly == nullptr || name == nullptr)
        return nullptr;
    if (std::strcmp(assembly, "mscorlib.dll") == 0)
        return GetScriptingClassFromImage(GetScriptingCorlibImage(), namespaze, name);
    const ScriptingAssemblyTable* table = s_AssemblyTable;
    if (table == nullptr)
        return GetScriptingClassFromImage(GetScriptingAssemblyImage(OpenScriptingAssembly(assembly)), namespaze, name);
    int index = FindAssemblyIndex(*table, assembly);
    if (index < 0)
        return nullptr;
    ScriptingClassPtr klass = GetScriptingClassFromImage(table->images[index], namespaze, name);
    if (klass != nullptr || index != 0)
        return klass;
    for (size_t i = 1; i < table->images.size(); ++i)
    {
        if (table->images[i] == nullptr || (table->types[i] & 6) == 0)
            continue;
        if (ScriptingClassPtr found = GetScriptingClassFromImage(table->images[i], namespaze, name))
            return found;
    }
    return nullptr;
}

ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaze, const char* name)
{
    if (name == nullptr || std::strchr(name, '/') == nullptr)
        return FindScriptingClassInAssembly(assembly, namespaze, name);
    char buffer[1024];
    snprintf(buffer, sizeof(buffer), "%s", name);
    char* segment = buffer;
    char* slash = std::strchr(segment, '/');
    *slash = '\0';
    ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly, namespaze, segment);
    while (klass != nullptr && slash != nullptr)
    {
        segment = slash + 1;
        slash = std::strchr(segment, '/');
        if (slash != nullptr)
            *slash = '\0';
        dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
        GetScriptingClassNestedClasses(klass, nested);
        ScriptingClassPtr match = nullptr;
        for (ScriptingClassPtr candidate : nested)
            if (std::strcmp(GetScriptingClassName(candidate), segment) == 0)
            {
                match = candidate;
                break;
            }
        klass = match;
    }
    return klass;
}

ScriptingClassPtr GetScriptingClassOrLog(const char* assembly, const char* namespaze, const char* name)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, namespaze, name);
    if (klass == nullptr)
        LogLookupError(Format("Unable to find type [%s]%s.%s", assembly, namespaze, name).c_str());
    return klass;
}

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount, int flags,
                                       const ScriptingTypePtr* parameterTypes)
{
    for (; klass != nullptr; klass = GetScriptingClassParent(klass))
    {
        dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
        GetScriptingClassMethods(klass, methods);
        for (ScriptingMethodPtr method : methods)
            if (MethodQualifies(method, name, parameterCount, flags, parameterTypes))
                return method;
        if (flags & kScriptingMethodDontSearchBases)
            return nullptr;
        parameterTypes = nullptr; // base classes compare names and counts only
    }
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return FindScriptingMethod(klass, name, parameterCount, 0, nullptr);
}

ScriptingMethodPtr GetScriptingClassMethod(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? FindScriptingMethodByName(klass, name, -1) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodInAssembly(const char* assembly, const char* namespaze, const char* className,
                                                 const char* methodName)
{
    return GetScriptingClassMethod(FindScriptingClassInAssembly(assembly, namespaze, className), methodName);
}

ScriptingMethodPtr FindScriptingMethodOfClassName(const char* assembly, const char* namespaze, const char* className,
                                                  const char* methodName)
{
    return GetScriptingClassMethod(FindScriptingClass(assembly, namespaze, className), methodName);
}

ScriptingMethodPtr GetScriptingMethodOrLog(const char* assembly, const char* namespaze, const char* className,
                                           const char* methodName)
{
    ScriptingMethodPtr method = FindScriptingMethodOfClassName(assembly, namespaze, className, methodName);
    if (method == nullptr)
        LogLookupError(Format("Unable to find method %s in [%s]%s.%s", methodName, assembly, namespaze, className).c_str());
    return method;
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    for (; klass != nullptr; klass = GetScriptingClassParent(klass))
    {
        if (ScriptingMethodPtr method = FindScriptingMethod(klass, name, -1, flags | kScriptingMethodDontSearchBases, nullptr))
            return method;
        if (flags & kScriptingMethodDontSearchBases)
            return nullptr;
    }
    return nullptr;
}

ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (; klass != nullptr && klass != stopClass; klass = GetScriptingClassParent(klass))
        if (ScriptingMethodPtr method = FindScriptingMethod(klass, name, -1, kScriptingMethodDontSearchBases, nullptr))
            return method;
    return nullptr;
}

ScriptingClassPtr SkipGenericDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass != nullptr && klass != stopClass && IsScriptingClassGenericDefinition(klass))
        klass = GetScriptingClassParent(klass);
    return klass;
}

ScriptingClassPtr GetCorlibClass(const char* namespaze, const char* name)
{
    ScriptingClassPtr klass = GetScriptingClassFromImage(GetScriptingCorlibImage(), namespaze, name);
    if (klass == nullptr)
        LogLookupError(Format("Unable to find corlib type %s.%s", namespaze, name).c_str());
    return klass;
}

ScriptingMethodPtr GetCorlibMethod(const char* namespaze, const char* className, const char* methodName)
{
    ScriptingMethodPtr method =
        GetScriptingClassMethod(GetScriptingClassFromImage(GetScriptingCorlibImage(), namespaze, className), methodName);
    if (method == nullptr)
        LogLookupError(Format("Unable to find method %s in corlib %s.%s", methodName, namespaze, className).c_str());
    return method;
}

void SetUpScriptingClasses(CommonScriptingClasses& record, ScriptingImagePtr coreModuleImage)
{
    s_ClassCacheFill.Invoke();
    record.image = coreModuleImage;
    record.ienumeratorClass = GetCorlibClass("System.Collections", "IEnumerator");
    record.objectClass = GetCorlibClass("System", "Object");
    record.typeClass = GetCorlibClass("System", "Type");
    record.valueTypeClass = GetCorlibClass("System", "ValueType");
    record.attributeClass = GetCorlibClass("System", "Attribute");
    record.stringClass = GetCorlibClass("System", "String");
    record.int32Class = GetCorlibClass("System", "Int32");
    record.singleClass = GetCorlibClass("System", "Single");
    record.doubleClass = GetCorlibClass("System", "Double");
    record.sbyteClass = GetCorlibClass("System", "SByte");
    record.byteClass = GetCorlibClass("System", "Byte");
    record.charClass = GetCorlibClass("System", "Char");
    record.intPtrClass = GetCorlibClass("System", "IntPtr");
    record.uint16Class = GetCorlibClass("System", "UInt16");
    record.uint32Class = GetCorlibClass("System", "UInt32");
    record.uint64Class = GetCorlibClass("System", "UInt64");
    record.int16Class = GetCorlibClass("System", "Int16");
    record.int64Class = GetCorlibClass("System", "Int64");
    record.booleanClass = GetCorlibClass("System", "Boolean");
    record.multicastDelegateClass = GetCorlibClass("System", "MulticastDelegate");
    record.attributeUsageAttributeClass = GetCorlibClass("System", "AttributeUsageAttribute");
    record.hashtableClass = GetCorlibClass("System.Collections", "Hashtable");
    record.arrayListClass = GetCorlibClass("System.Collections", "ArrayList");
    record.ilistClass = GetCorlibClass("System.Collections", "IList");
    record.idictionaryClass = GetCorlibClass("System.Collections", "IDictionary");
    record.dateTimeClass = GetCorlibClass("System", "DateTime");
    record.fixedBufferAttributeClass = GetCorlibClass("System.Runtime.CompilerServices", "FixedBufferAttribute");
    record.moveNextMethod = GetCorlibMethod("System.Collections", "IEnumerator", "MoveNext");
    record.getCurrentMethod = GetCorlibMethod("System.Collections", "IEnumerator", "get_Current");
    record.disposeMethod = GetCorlibMethod("System", "IDisposable", "Dispose");
    record.enumClass = GetCorlibClass("System", "Enum");
    record.singleArrayClass = record.singleClass != nullptr ? GetScriptingArrayClass(record.singleClass, 1) : nullptr;
    if (s_ClassProxies != nullptr)
        for (const ClassProxyEntry& proxy : *s_ClassProxies)
            if (proxy.lookup != nullptr)
                proxy.lookup();
}

void CleanUpScriptingClasses(CommonScriptingClasses& record)
{
    if (s_ClassProxies != nullptr)
        for (const ClassProxyEntry& proxy : *s_ClassProxies)
            if (proxy.reset != nullptr)
                proxy.reset();
    s_ClassCacheClear.Invoke();
    std::memset(&record, 0, sizeof(record));
}

void RegisterScriptingClassProxy(const char* name, ScriptingClassProxyFunction lookup, ScriptingClassProxyFunction reset)
{
    CreateProxyRegistry(nullptr);
    s_ClassProxies->push_back(ClassProxyEntry{name, lookup, reset});
}

size_t GetScriptingClassProxyCount()
{
    return s_ClassProxies != nullptr ? s_ClassProxies->size() : 0;
}

size_t GetScriptingClassProxyCapacity()
{
    return s_ClassProxies != nullptr ? s_ClassProxies->capacity() : 0;
}

const char* GetScriptingClassProxyName(size_t index)
{
    return index < GetScriptingClassProxyCount() ? (*s_ClassProxies)[index].name : nullptr;
}

void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheFunction fill, ScriptingClassCacheFunction clear)
{
    if (!s_ClassCacheFill.IsRegistered(fill))
        s_ClassCacheFill.Register(fill);
    if (!s_ClassCacheClear.IsRegistered(clear))
        s_ClassCacheClear.Register(clear);
}
