/*
 * Builds and shares one record per managed class, holding its kind, its execution order and a
 * table of the methods that receive engine messages. GetOrCreateMonoScriptCache looks in the
 * script manager's map first and otherwise classifies the class, collects its instance methods and
 * fills the table, checking signatures on the way. Records are reference counted through Retain
 * and Release, which also keep the manager's map informed. Separate from the records are a lookup
 * cache for methods by name and the functions that report the execution order of objects.
 */
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace
{
const char* const kCacheFile = "Runtime/Mono/MonoScriptCache";
constexpr int kFixedSlotCount = 27;
constexpr int kScriptCompileErrorMode = kScriptCompileError | kLog;

// Indexed by slot. The 20 names here fill slots 0 to 19; slots 20 to 26 start null and are skipped
// until RegisterScriptMessageSlot names them. Start and Main appear twice so that a coroutine
// version has a slot of its own.
const char* s_SlotNames[kFixedSlotCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main", "OnRenderObject",
    "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI",
    "OnValidate", "OnDestroy", "OnAudioFilterRead", "OnDidApplyAnimationProperties"};

// Declared ahead of their bodies because the validator table below takes their addresses.
ScriptingMethodPtr ValidateRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, MonoScript* script);
ScriptingMethodPtr ValidateAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, MonoScript* script);

// Parallel to s_SlotNames: entry 13 checks OnRenderImage and entry 18 OnAudioFilterRead. A null
// entry means the default rule, which is no parameters and a coroutine only where one is allowed.
ScriptMethodValidator s_SlotValidators[kFixedSlotCount] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, &ValidateRenderImage, nullptr, nullptr, nullptr, nullptr, &ValidateAudioFilterRead, nullptr};

int ContextOf(MonoScript* script)
{
    return script != nullptr ? script->GetInstanceID() : 0;
}

void LogScriptCompileError(const core::string& text, MonoScript* script)
{
    DebugStringToFile(text.c_str(), kCacheFile, 0, kScriptCompileErrorMode, ContextOf(script));
}

ScriptingClassPtr ParameterClass(ScriptingMethodPtr method, int index)
{
    return GetScriptingClassFromType(GetScriptingMethodParamType(method, index));
}

// A validator returns the method to store, or null to leave the slot empty; CheckMethodParameters
// has then logged the reason.
ScriptingMethodPtr ValidateRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, MonoScript* script)
{
    ScriptingClassPtr renderTexture = GetCoreScriptingClasses().renderTexture;
    const ScriptingClassPtr expected[2] = {renderTexture, renderTexture};
    return CheckMethodParameters(method, klass, expected, 2, script) ? method : nullptr;
}

ScriptingMethodPtr ValidateAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, MonoScript* script)
{
    // Expects a one-dimensional float array followed by an int.
    const ScriptingClassPtr expected[2] = {GetScriptingArrayClass(GetCorlibClass("System", "Single"), 1),
                                           GetCorlibClass("System", "Int32")};
    return CheckMethodParameters(method, klass, expected, 2, script) ? method : nullptr;
}

// The instance methods of a class and its bases, most derived first; the first of a name wins.
struct CollectedMethods
{
    dynamic_array<ScriptingMethodPtr> methods{kMemTempAlloc};

    ScriptingMethodPtr Find(const char* name) const
    {
        // The list runs from the derived class to its bases, so an override is found before the
        // method it replaces. Only the name is compared: with overloads the first one is taken,
        // whatever its parameters.
        for (ScriptingMethodPtr method : methods)
            if (std::strcmp(GetScriptingMethodName(method), name) == 0)
                return method;
        return nullptr;
    }
};

bool IsEnumeratorReturn(ScriptingMethodPtr method)
{
    // An exact comparison: a method declared to return the generic IEnumerator<T> or a class
    // implementing IEnumerator does not count as a coroutine.
    return GetScriptingClassFromType(GetScriptingMethodReturnType(method)) == GetCorlibClass("System.Collections", "IEnumerator");
}

const char* TypeDisplayName(const RTTI* type)
{
    return type != nullptr ? type->className : "";
}

// The reason a message method cannot take the message, or null when it can.
const char* CheckMessageMethod(ScriptingMethodPtr method, const MessageDefinition& message, core::string& reason)
{
    const int count = GetScriptingMethodParamCount(method);
    if (count > 1)
        return "The message must have 0 or 1 parameters.\n";
    // A method may leave the parameter out even when the message carries one.
    if (count == 0)
        return nullptr;
    const RTTI* expected = message.parameterType;
    if (expected == nullptr)
        return "The message may not have any parameters.\n";
    ScriptingClassPtr parameter = ParameterClass(method, 0);
    if (message.scriptingParameterTypeName != nullptr)
    {
        // When the message names a managed type, only exactly that class passes; not even
        // System.Object is accepted here.
        if (parameter == FindScriptingClassInAssembly("ZelkoEngine.dll", "ZelkoEngine", message.scriptingParameterTypeName))
            return nullptr;
    }
    else
    {
        if (parameter == GetCorlibClass("System", "Object"))
            return nullptr;
        // Plain values need the one managed class paired with their engine type. Object types also
        // accept a parameter whose engine type derives from the expected one.
        const bool objectType = RTTI::IsDerivedFrom(*expected, *Object::GetTypeStatic());
        if (!objectType)
        {
            if (expected == &GetSimpleTypeRecord(kSimpleTypeMonoObject))
                return nullptr;
            if (MonoManager* manager = GetMonoManager())
                if (manager->GetEngineTypeForClass(parameter) == expected)
                    return nullptr;
        }
        else if (const RTTI* engineType = GetEngineTypeForScriptClass(parameter))
        {
            if (RTTI::IsDerivedFrom(*engineType, *expected))
                return nullptr;
        }
    }
    // The text is kept in the caller's string, so the returned pointer is valid only as long as
    // that string lives unchanged.
    reason = Format("This message parameter has to be of type: %s\n", TypeDisplayName(expected));
    return reason.c_str();
}

// The method-lookup cache: class and name, the name's hash only speeding up the search.
struct MethodKey
{
    ScriptingClassPtr klass;
    uint32_t hash;
    core::string name;
    bool operator==(const MethodKey& other) const
    {
        return klass == other.klass && hash == other.hash && name == other.name;
    }
};
struct MethodKeyHash
{
    // The low four bits of the pointer are dropped because alignment leaves them with little
    // variation. Colliding names are still told apart, since equality compares the full name.
    size_t operator()(const MethodKey& key) const { return (reinterpret_cast<uintptr_t>(key.klass) >> 4) * 31u ^ key.hash; }
};
typedef std::unordered_map<MethodKey, ScriptingMethodPtr, MethodKeyHash, std::equal_to<MethodKey>,
                           StlAllocator<std::pair<const MethodKey, ScriptingMethodPtr>, kMemLazyScriptCacheId> >
    MethodCache;
// Created by the first lookup and deleted by ClearScriptMethodCache, after which the next lookup
// creates it again.
MethodCache* s_MethodCache = nullptr;
}

// Gives an empty string for the kinds that have no problem to report. A null or empty class name
// is shown as "Unknown".
core::string ScriptStatusMessage(int kind, const char* className)
{
    const char* name = className != nullptr && className[0] != 0 ? className : "Unknown";
    switch (kind)
    {
        case kScriptNotDerived: return Format("The class named '%s' is not derived from MonoBehaviour or ScriptableObject!", name);
        case kScriptAbstract: return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
        case kScriptGeneric: return Format("The class named '%s' is generic. Generic MonoBehaviours are not supported!", name);
        case kScriptMissing: return Format("The referenced script (%s) on this Behaviour is missing!", name);
        default: return core::string();
    }
}

// Logs a compile error and returns false at the first mismatch, so a method with two wrong
// parameters is reported once. The message lists the full expected signature. The script may be
// null and serves only as the log context.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected,
                           int count, MonoScript* script)
{
    const char* className = klass != nullptr ? GetScriptingClassName(klass) : "";
    const char* methodName = GetScriptingMethodName(method);
    if (GetScriptingMethodParamCount(method) != count)
    {
        LogScriptCompileError(Format("Script error (%s): %s.\nThe function must have exactly %i parameters.\nThe function will be ignored.",
                                     className, methodName, count),
                              script);
        return false;
    }
    ScriptingClassPtr systemObject = GetCorlibClass("System", "Object");
    for (int i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ParameterClass(method, i);
        // A parameter may be wider than the expected type, never narrower: System.Array accepts an
        // expected float array because the array class derives from it. A null expected class
        // matches only System.Object.
        if (parameter == systemObject || (expected[i] != nullptr && (expected[i] == parameter || ScriptingClassIsSubclassOf(expected[i], parameter))))
            continue;
        core::string list;
        for (int j = 0; j < count; ++j)
        {
            if (j != 0)
                list += " and ";
            list += expected[j] != nullptr ? GetScriptingClassName(expected[j]) : "";
        }
        LogScriptCompileError(Format("Script error(%s): %s.\nThe function parameters have to be of type: %s.\nThe function will be ignored.",
                                     className, methodName, list.c_str()),
                              script);
        return false;
    }
    return true;
}

// Affects only records created afterwards, since a record resolves its methods once, at creation.
// The name pointer is stored without a copy and must stay valid; a null name switches the slot
// off.
void RegisterScriptMessageSlot(int slot, ScriptMethodValidator validator, const char* name)
{
    ZELKO_FAIL_IF_VOID(slot < 0 || slot >= kFixedSlotCount, "Script message slot out of range");
    s_SlotNames[slot] = name;
    s_SlotValidators[slot] = validator;
}

// Each call also hands the record to the manager's map, so a record that was just created becomes
// findable with its first Retain.
void MonoScriptCache::Retain()
{
    refCount.fetch_add(1);
    if (MonoManager* manager = GetMonoManager())
        manager->InsertScriptCache(key, this);
}

void MonoScriptCache::Release()
{
    // fetch_sub returns the old count, so exactly one caller sees the result 0 and frees the
    // record.
    const int32_t remaining = refCount.fetch_sub(1) - 1;
    if (remaining == 0)
    {
        // The command list goes first, while the record still exists. The record was built by
        // placement new in a raw allocation, so the destructor is called by hand before the memory
        // is returned.
        DestroyScriptCommandListCache(commandListCache.exchange(nullptr));
        this->~MonoScriptCache();
        ZELKO_FREE(kMemScriptManager, this);
        return;
    }
    // References remain, and the map may own one of them, so the manager is told about each
    // release that is not the last.
    if (MonoManager* manager = GetMonoManager())
        manager->ReleaseScriptCache(key);
}

CallbackArray<MonoScriptCache&>& GetScriptClassCallbacks()
{
    // Zeroed at load and holding only function pointers: nothing to create or free.
    static CallbackArray<MonoScriptCache&> s_Callbacks;
    return s_Callbacks;
}

// Returns a record for any class, null included; an unusable one comes back early with its kind
// set and an empty method table. The count starts at 1, and GetOrCreateMonoScriptCache settles who
// owns that reference.
MonoScriptCache* CreateMonoScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder)
{
    void* memory = ZELKO_MALLOC_ALIGNED(kMemScriptManager, sizeof(MonoScriptCache), alignof(MonoScriptCache));
    MonoScriptCache* cache = new (memory) MonoScriptCache{};
    cache->refCount.store(1);
    cache->klass = klass;
    cache->methods.set_memory_label(kMemDynamicArray);
    cache->scriptKind = kScriptNotComputed;
    // The key is the bitwise complement of the class pointer, and GetOrCreateMonoScriptCache must
    // compute it the same way. A null class gives the key with all bits set, so the scripts with a
    // missing class share one record.
    cache->key = ~uint64_t(reinterpret_cast<uintptr_t>(klass));
    cache->executionOrder = executionOrder;

    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The order decides the kind: an abstract class derived from MonoBehaviour is reported as
    // abstract, and a generic one as generic, before the base class is looked at.
    if (klass == nullptr)
        cache->scriptKind = kScriptMissing;
    else if (IsScriptingClassAbstract(klass) || IsScriptingClassInterface(klass))
        cache->scriptKind = kScriptAbstract;
    else if (IsScriptingClassGenericDefinition(klass) || IsScriptingClassGenericInstance(klass))
        cache->scriptKind = kScriptGeneric;
    else if (core.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, core.monoBehaviour))
        cache->scriptKind = kScriptBehaviour;
    else if (core.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, core.scriptableObject))
        cache->scriptKind = kScriptScriptableObject;
    else
        cache->scriptKind = kScriptNotDerived;
    // Runs before the usability test, so these callbacks also see abstract, generic and underived
    // classes. The scriptClassCreated callback at the end sees usable ones only.
    if (klass != nullptr)
        GetScriptClassCallbacks().Invoke(*cache);
    if (!cache->IsUsable())
        return cache;

    const MessageList& messages = GetMessageList();
    // The table holds the 27 fixed slots followed by one entry per message, all null at first. A
    // message with id 3 is stored at index 30.
    cache->methods.resize_initialized(kFixedSlotCount + messages.size(), nullptr);

    CollectedMethods collected;
    dynamic_array<ScriptingMethodPtr> classMethods(kMemTempAlloc);
    for (ScriptingClassPtr c = klass; c != nullptr; c = GetScriptingClassParent(c))
    {
        classMethods.clear();
        GetScriptingClassMethods(c, classMethods);
        for (ScriptingMethodPtr method : classMethods)
            if (IsScriptingMethodInstance(method))
                collected.methods.push_back(method);
        // Checked after the methods were added, so the engine's base object class still
        // contributes its own and the classes above it do not.
        if (c == core.object)
            break;
    }

    const char* className = GetScriptingClassName(klass);
    for (int slot = 0; slot < kFixedSlotCount; ++slot)
    {
        if (s_SlotNames[slot] == nullptr)
            continue;
        ScriptingMethodPtr method = collected.Find(s_SlotNames[slot]);
        if (method == nullptr)
            continue;
        if (s_SlotValidators[slot] != nullptr)
            cache->methods[slot] = s_SlotValidators[slot](method, klass, script);
        else if (GetScriptingMethodParamCount(method) != 0)
            LogScriptCompileError(Format("Script error (%s): %s() can not take parameters.", className, s_SlotNames[slot]), script);
        else if (IsEnumeratorReturn(method))
        {
            // A coroutine Start goes into the coroutine slot only; in the plain slot it is passed
            // over without an error, because its other slot takes it. Any other name returning an
            // IEnumerator is an error. A plain Start reaches the else branch below for both of its
            // slots.
            if (slot == kSlotCoroutineStart || slot == kSlotCoroutineMain)
                cache->methods[slot] = method;
            else if (slot != kSlotStart && slot != kSlotMain)
                LogScriptCompileError(Format("Script error (%s): %s() can not be a coroutine.", className, s_SlotNames[slot]), script);
        }
        else
            cache->methods[slot] = method;
    }

    for (const MessageDefinition* message : messages)
    {
        // A negative id has no place in the table, as the id is the offset past the fixed slots.
        if ((message->options & kMessageSendToScripts) == 0 || message->id < 0)
            continue;
        ScriptingMethodPtr method = collected.Find(message->name);
        if (method == nullptr)
            continue;
        if (std::strcmp(message->name, "OnLevelWasLoaded") == 0)
        {
            core::string text = Format("%s was found on %s\n%s", message->name, className,
                                       "This message has been deprecated and will be removed in a later version of Zelko.\n"
                                       "Add a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed");
            // Only a warning: the method goes on to the parameter check and is stored if it
            // passes.
            DebugStringToFile(text.c_str(), kCacheFile, 0, kScriptingWarning, ContextOf(script));
        }
        core::string reason;
        if (const char* failure = CheckMessageMethod(method, *message, reason))
        {
            LogScriptCompileError(Format("Script error: %s\n%sThe message will be ignored.", message->name, failure), script);
            continue;
        }
        cache->methods[kFixedSlotCount + message->id] = method;
    }

    // An order of 0 counts as not set, so the class's own default is asked for. A script
    // explicitly set to 0 therefore still takes that default, while any other stored value wins
    // over it.
    if (cache->executionOrder == 0 && core.attributeHelperEngine_GetDefaultExecutionOrderFor != nullptr)
    {
        ScriptingInvocation invocation(core.attributeHelperEngine_GetDefaultExecutionOrderFor);
        invocation.AddObject(GetScriptingSystemTypeOfClass(klass));
        ScriptingExceptionPtr exception = nullptr;
        cache->executionOrder = invocation.InvokeInt(&exception);
    }
    GetGlobalCallbacks().scriptClassCreated.Invoke(cache);
    return cache;
}

// The caller must Retain the result, because no reference is counted for it here.
MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, MonoScript* script, int executionOrder)
{
    MonoManager* manager = GetMonoManager();
    if (manager != nullptr)
        if (MonoScriptCache* found = manager->FindScriptCache(~uint64_t(reinterpret_cast<uintptr_t>(klass))))
        {
            // The order belongs to the shared record, so a nonzero value replaces it for everyone
            // using the class, and the latest caller wins. Zero leaves the existing order alone.
            if (executionOrder != 0)
                found->executionOrder = executionOrder;
            return found;
        }
    MonoScriptCache* cache = CreateMonoScriptCache(klass, script, executionOrder);
    // The first reference is the manager's map's, taken by the caller's Retain. Without a manager
    // (the data builder, tools) no map takes it, and the callers' own references are all there
    // is: the last Release frees the record.
    if (manager == nullptr)
        cache->refCount.fetch_sub(1);
    return cache;
}

ScriptingMethodPtr FindScriptMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    if (s_MethodCache == nullptr)
        s_MethodCache = ZELKO_NEW(MethodCache, kMemLazyScriptCache)();
    MethodKey key{klass, HashStringXXH32(name, std::strlen(name)), core::string(name)};
    MethodCache::iterator it = s_MethodCache->find(key);
    if (it != s_MethodCache->end())
        return it->second;
    ScriptingMethodPtr method = FindScriptingMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
    // A null result is stored too, so a name the class lacks is searched for through the hierarchy
    // only once.
    s_MethodCache->emplace(std::move(key), method);
    return method;
}

// The keys hold raw class pointers, so the entries must not outlive the classes they were made
// for.
void ClearScriptMethodCache()
{
    ZELKO_DELETE(s_MethodCache, kMemLazyScriptCache);
    s_MethodCache = nullptr;
}

namespace
{
struct ExecutionOrderEntry
{
    int32_t awakeQueueOverride;
    int32_t executionOrder;
};
const ExecutionOrderEntry kDefaultExecutionOrder{18, 0};
}

// Gives 0 for an ID without an object, for a behaviour without a record and for objects that are
// not behaviours, which places them between negative and positive script orders.
int ExecutionOrderOf(InstanceID id)
{
    Object* object = Object::IDToPointer(id);
    if (object == nullptr)
        return 0;
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object))
        return behaviour->GetScriptCache() != nullptr ? behaviour->GetScriptCache()->executionOrder : 0;
    return kDefaultExecutionOrder.executionOrder;
}

// The type argument is ignored; the result comes from the object behind the ID.
int ExecutionOrderOfType(InstanceID id, const RTTI*)
{
    if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id)))
        return behaviour->GetScriptCache() != nullptr ? behaviour->GetScriptCache()->executionOrder : 0;
    return kDefaultExecutionOrder.executionOrder;
}

// A strict comparison, as sorting needs: with orders -5 and 0 the first goes before, while two
// equal orders give false both ways.
bool IsExecutedBefore(InstanceID a, InstanceID b)
{
    return ExecutionOrderOf(a) < ExecutionOrderOf(b);
}

// The same value for every type, since the argument is not looked at.
int AwakeQueueOverrideOf(const RTTI*)
{
    return kDefaultExecutionOrder.awakeQueueOverride;
}
