#pragma once
// Finding managed classes and methods by assembly file name, namespace and name, once the
// assemblies are loaded. Main thread; the registries are filled during start-up and read
// afterwards without locks.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The script manager's list of loaded assemblies: index 0 is the catch-all entry; types with
// bit 1 or 2 (mask 6) mark the engine's assemblies searched when it misses.
struct ScriptingAssemblyTable
{
    dynamic_array<core::string> names;
    dynamic_array<ScriptingImagePtr> images;
    dynamic_array<int32_t> types;
};

// The script manager installs its table when its assemblies are loaded (null removes it). Without
// a table, assembly names resolve directly to the runtime's assemblies.
void SetScriptingAssemblyTable(const ScriptingAssemblyTable* table);
const ScriptingAssemblyTable* GetScriptingAssemblyTable();

enum ScriptingMethodSearchFlags
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodDontSearchBases = 8
};

ScriptingClassPtr FindScriptingClassInAssembly(const char* assembly, const char* namespaze, const char* name);
// A name with '/' designates a nested class, "Outer/Inner", to any depth.
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaze, const char* name);
ScriptingClassPtr GetScriptingClassOrLog(const char* assembly, const char* namespaze, const char* name);

ScriptingMethodPtr FindScriptingMethod(ScriptingClassPtr klass, const char* name, int parameterCount, int flags,
                                       const ScriptingTypePtr* parameterTypes);
ScriptingMethodPtr FindScriptingMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount);
ScriptingMethodPtr GetScriptingClassMethod(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr FindScriptingMethodInAssembly(const char* assembly, const char* namespaze, const char* className,
                                                 const char* methodName);
ScriptingMethodPtr FindScriptingMethodOfClassName(const char* assembly, const char* namespaze, const char* className,
                                                  const char* methodName);
ScriptingMethodPtr GetScriptingMethodOrLog(const char* assembly, const char* namespaze, const char* className,
                                           const char* methodName);
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
ScriptingMethodPtr FindScriptingMethodBelow(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr SkipGenericDefinitions(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

ScriptingClassPtr GetCorlibClass(const char* namespaze, const char* name);
ScriptingMethodPtr GetCorlibMethod(const char* namespaze, const char* className, const char* methodName);

// Class-library classes every part of the bridge shares; null where a lookup failed.
struct CommonScriptingClasses
{
    ScriptingImagePtr image;
    ScriptingClassPtr enumClass;
    ScriptingClassPtr ienumeratorClass;
    ScriptingClassPtr objectClass;
    ScriptingClassPtr typeClass;
    ScriptingClassPtr valueTypeClass;
    ScriptingClassPtr attributeClass;
    ScriptingClassPtr fixedBufferAttributeClass;
    ScriptingClassPtr intPtrClass;
    ScriptingClassPtr uint16Class, uint32Class, uint64Class;
    ScriptingClassPtr int16Class, int32Class, int64Class;
    ScriptingClassPtr booleanClass;
    ScriptingClassPtr multicastDelegateClass;
    ScriptingClassPtr attributeUsageAttributeClass;
    ScriptingClassPtr hashtableClass, arrayListClass;
    ScriptingClassPtr dateTimeClass;
    ScriptingClassPtr idictionaryClass, ilistClass;
    ScriptingClassPtr sbyteClass, byteClass, charClass;
    ScriptingClassPtr stringClass;
    ScriptingClassPtr singleClass;
    ScriptingClassPtr singleArrayClass;
    ScriptingClassPtr doubleClass;
    ScriptingMethodPtr moveNextMethod, getCurrentMethod;
    ScriptingMethodPtr disposeMethod;
};

// One report of the lookups that fail while it is open (on the main thread, in a scope): each
// missing class or method is listed once however often it is looked up, and the list is logged
// as one error when the outermost report closes (the failed lookups' own texts, one a line, in
// the order they failed). Outside a report each failed lookup logs its error at once.
class ScriptingLookupReport
{
public:
    ScriptingLookupReport();
    ~ScriptingLookupReport();
    ScriptingLookupReport(const ScriptingLookupReport&) = delete;
    ScriptingLookupReport& operator=(const ScriptingLookupReport&) = delete;

private:
    bool m_Outermost;
    core::string m_Lines;
    friend void ReportScriptingLookupMiss(const char* message);
};
void ReportScriptingLookupMiss(const char* message);

// Called by the script manager once the assemblies are loaded, and when it is destroyed.
void SetUpScriptingClasses(CommonScriptingClasses& record, ScriptingImagePtr coreModuleImage);
void CleanUpScriptingClasses(CommonScriptingClasses& record);

typedef void (*ScriptingClassProxyFunction)();
void RegisterScriptingClassProxy(const char* name, ScriptingClassProxyFunction lookup, ScriptingClassProxyFunction reset);
// The proxy registry's entries, in registration order; its storage starts at 128 entries and
// doubles when full.
size_t GetScriptingClassProxyCount();
size_t GetScriptingClassProxyCapacity();
const char* GetScriptingClassProxyName(size_t index);
typedef void (*ScriptingClassCacheFunction)();
void RegisterScriptingClassCacheCallbacks(ScriptingClassCacheFunction fill, ScriptingClassCacheFunction clear);
