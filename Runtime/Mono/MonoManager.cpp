/*
 * Loads the game's managed assemblies and ties their classes to the engine's types. OnAfterLoad
 * drives the work: it opens the assemblies named in the stored data, sets up the shared class
 * records, builds the maps between engine types and managed classes, fills the script-field tables
 * and then announces that scripting is ready. Later steps use the results of earlier ones, so the
 * order matters. The manager is found through its slot in the manager table and also keeps the
 * script caches by key. The backend itself is started and stopped by the functions at the end.
 */
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Modules/JSON/ScriptFieldJsonRead.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Utilities/RunBeforeMain.h"
#include "Runtime/Utilities/StringHashMap.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

RTTI MonoManager::s_TypeRecord;

namespace
{
// FindModuleClass tries these from first to last and takes the first match, so the order decides
// when a module has the same class name in two namespaces.
const char* const kEngineNamespaces[] = {
    "ZelkoEngine", "ZelkoEngine.Audio", "ZelkoEngine.Playables", "ZelkoEngine.Playables.Audio", "ZelkoEngine.U2D",
    "ZelkoEngine.AI", "ZelkoEngine.Profiling", "ZelkoEngine.XR", "ZelkoEngine.Rendering", "ZelkoEngine.Animations",
    "ZelkoEngine.Tilemaps", "ZelkoEngine.Experimental.U2D", "ZelkoEngine.Video"};

// Every opened assembly by its stored name and by its last path component.
StringHashMap<int32_t>* s_AssemblyIndexByName = nullptr;
}

// ---- ScriptingManager ----------------------------------------------------------------------

ScriptingManager::ScriptingManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Scripts(label), m_ClassByEngineType(label), m_EngineTypeByClass(label)
{
    // The class records stay null until OnAfterLoad sets them up.
    std::memset(&m_CommonClasses, 0, sizeof(m_CommonClasses));
    m_Assemblies.types.set_memory_label(kMemDynamicArray);
    // Entering the slot here is what lets GetMonoManager find the manager.
    SetManagerInTable(kMonoManagerSlot, this);
}

ScriptingManager::~ScriptingManager()
{
    // Another manager may have taken the slot since, and its entry must stay.
    if (GetManagerFromTable(kMonoManagerSlot) == this)
        SetManagerInTable(kMonoManagerSlot, nullptr);
}

// Names, order and alignment are the stored layout, so a change here changes how existing data is
// read. The opened images are not stored; LoadAssemblies fills them from the names.
template<class TransferFunction>
void ScriptingManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Scripts, "m_Scripts");
    transfer.Transfer(m_Assemblies.names, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_Assemblies.types, "m_AssemblyTypes");
    transfer.Align();
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(ScriptingManager)

ScriptingClassPtr ScriptingManager::GetClassForEngineType(const RTTI* type) const
{
    // The table is sized when BuildTypeTables runs, so a type with an index beyond it answers null
    // instead of reading past the end.
    if (type == nullptr || type->typeIndex >= m_ClassByEngineType.size())
        return nullptr;
    return m_ClassByEngineType[type->typeIndex];
}

const RTTI* ScriptingManager::GetEngineTypeForClass(ScriptingClassPtr klass) const
{
    const RTTI* const* found = m_EngineTypeByClass.FindValue(klass);
    return found != nullptr ? *found : nullptr;
}

int ScriptingManager::GetAssemblyIndexOfImage(ScriptingImagePtr image) const
{
    for (size_t i = 0; i < m_Assemblies.images.size(); ++i)
        if (m_Assemblies.images[i] == image)
            return int(i);
    return -1;
}

core::string ScriptingManager::GetAssemblyName(int index) const
{
    // The image is tested as well as the range: an assembly that is listed but could not be opened
    // answers an empty name.
    if (index >= 0 && size_t(index) < m_Assemblies.images.size() && m_Assemblies.images[index] != nullptr)
        return m_Assemblies.names[index];
    return core::string();
}

// Null stands both for an unknown key and for a key stored with a null cache.
MonoScriptCache* ScriptingManager::FindScriptCache(uint64_t key) const
{
    ScriptCacheMap::const_iterator it = m_ScriptCaches.find(key);
    return it != m_ScriptCaches.end() ? it->second : nullptr;
}

// The first non-null cache of a key stays; a later one is ignored, and only a null entry is filled
// in. No reference is added here, yet the manager releases one for each entry it drops, so the
// caller hands one over with the cache.
void ScriptingManager::InsertScriptCache(uint64_t key, MonoScriptCache* cache)
{
    ScriptCacheMap::iterator it = m_ScriptCaches.find(key);
    if (it == m_ScriptCaches.end())
        m_ScriptCaches.insert(std::make_pair(key, cache));
    else if (it->second == nullptr)
        it->second = cache;
}

void ScriptingManager::ReleaseScriptCache(uint64_t key)
{
    ScriptCacheMap::iterator it = m_ScriptCaches.find(key);
    // A count above 1 means that someone besides the map still uses the cache, so the entry stays.
    // With a count of 1 only the map's own reference is left, and the cache goes.
    if (it == m_ScriptCaches.end() || it->second == nullptr || it->second->GetRefCount() > 1)
        return;
    MonoScriptCache* cache = it->second;
    // Erased before the release, so the map never holds a pointer to a cache that the release may
    // have deleted.
    m_ScriptCaches.erase(it);
    cache->Release();
}

// ---- MonoManager ---------------------------------------------------------------------------

MonoManager::~MonoManager()
{
    // Has to run while the class map is still filled, because it walks that map to find the
    // classes to clear.
    DetachEngineTypesFromClasses();
    SetScriptingStackTraceCallback(nullptr);
    CleanUpScriptingClasses(m_CommonClasses);
    // The published table is a member of this object and would dangle after the destructor. A
    // table that another manager has published is left in place.
    if (GetScriptingAssemblyTable() == &m_Assemblies)
        SetScriptingAssemblyTable(nullptr);
    ZELKO_DELETE(s_AssemblyIndexByName, kMemHashMap);
    s_AssemblyIndexByName = nullptr;
    // The map's references go with the manager; taken out first, so that releases which come
    // back to the map find it empty.
    ScriptCacheMap caches;
    caches.swap(m_ScriptCaches);
    for (ScriptCacheMap::value_type& entry : caches)
        if (entry.second != nullptr)
            entry.second->Release();
}

// Opens each named assembly and keeps its image at the name's own index. Names, types and images
// are parallel arrays, so an assembly that fails leaves a null image instead of moving the ones
// behind it.
void MonoManager::LoadAssemblies()
{
    // Clearing first makes the resize set every entry to null, so a second load keeps no image of
    // the previous one.
    m_Assemblies.images.clear();
    m_Assemblies.images.resize_initialized(m_Assemblies.names.size(), nullptr);
    // Stored data with fewer types than names is padded with 0, so that each name's index is valid
    // in both arrays.
    if (m_Assemblies.types.size() < m_Assemblies.names.size())
        m_Assemblies.types.resize_initialized(m_Assemblies.names.size(), 0);
    if (s_AssemblyIndexByName == nullptr)
        s_AssemblyIndexByName = ZELKO_NEW(StringHashMap<int32_t>, kMemHashMap)(kMemHashMap);
    for (size_t i = 0; i < m_Assemblies.names.size(); ++i)
    {
        const core::string& name = m_Assemblies.names[i];
        if (name.empty())
            continue;
        GetScriptingDomain();
        ScriptingAssemblyPtr assembly = OpenScriptingAssembly(name.c_str());
        ScriptingImagePtr image = assembly != nullptr ? GetScriptingAssemblyImage(assembly) : nullptr;
        m_Assemblies.images[i] = image;
        if (image == nullptr)
            continue;
        (*s_AssemblyIndexByName)[name] = int32_t(i);
        // An assembly stored as "Managed/Game.dll" can also be found as "Game.dll". When two names
        // end in the same component, the later one takes the short entry.
        size_t slash = name.rfind('/');
        if (slash != core::string::npos)
            (*s_AssemblyIndexByName)[core::string(name.c_str() + slash + 1)] = int32_t(i);
    }
    // Published after the loop, so that a reader of the table does not meet a half-filled image
    // list.
    SetScriptingAssemblyTable(&m_Assemblies);

    ZelkoSynchronizationContextProxy::InitializeSynchronizationContext();
    RegisterFormerScriptFieldNames();
    // From here on console output of scripts and of the class library goes to the engine's log.
    ScriptingInvocation classLibrary("ZelkoEngine.dll", "ZelkoEngine", "ClassLibraryInitializer", "Init");
    // A class library without this method is accepted and the step is skipped. An exception from
    // the call does not stop the load either.
    if (classLibrary.method != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        classLibrary.Invoke(&exception);
    }
    ScriptingInvocation catcher("ZelkoEngine.dll", "ZelkoEngine", "UnhandledExceptionHandler", "RegisterUECatcher");
    if (catcher.method != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        catcher.Invoke(&exception);
    }
}

void RegisterFormerScriptFieldNames()
{
    ForEachScriptingFieldAttributeText(
        FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine.Serialization", "FormerlySerializedAsAttribute"),
        [](const char* className, const char* fieldName, const char* formerName, void*) {
            // The attribute sits on the field under its present name and carries the former one,
            // while the registry takes the former name first, hence the changed order.
            RegisterAllowedFieldRename(className, formerName, fieldName);
        },
        nullptr);
}

// Each class's engine type is also attached to the class itself, where the typed component
// queries read it without a look-up. Only words that still hold this manager's type are cleared:
// another manager may have attached its own since.
void MonoManager::AttachEngineTypesToClasses()
{
    for (const auto& entry : m_EngineTypeByClass)
        SetScriptingClassEngineType(entry.first, entry.second);
}

void MonoManager::DetachEngineTypesFromClasses()
{
    for (const auto& entry : m_EngineTypeByClass)
        if (GetScriptingClassEngineData(entry.first) == entry.second)
            SetScriptingClassEngineType(entry.first, nullptr);
}

// Builds both directions of the type mapping. Each engine type gets the managed class of itself or
// its nearest base that has one, but a class maps back only to the type it was found for directly.
// If B has a class and its derived type C has none, C answers B's class, and that class answers B.
void MonoManager::BuildTypeTables()
{
    // Comes before the map is cleared: the old entries are needed to find the classes that still
    // carry an engine type.
    DetachEngineTypesFromClasses();
    dynamic_array<const RTTI*> types(kMemTempAlloc);
    FindAllDerivedTypes(*Object::GetTypeStatic(), types, kFindDerivedTypesAll);
    m_ClassByEngineType.clear();
    m_ClassByEngineType.resize_initialized(size_t(GetRuntimeTypeTable().count), nullptr);
    m_EngineTypeByClass.Clear();

    ScriptingClassPtr managedObject = FindScriptingClassInAssembly("ZelkoEngine.dll", "ZelkoEngine", "Object");
    for (const RTTI* type : types)
    {
        ScriptingClassPtr found = nullptr;
        for (const RTTI* t = type; t != nullptr && found == nullptr; t = t->base)
        {
            ScriptingClassPtr klass = FindModuleClass(t->className, t->module);
            // A class that merely shares the name but does not derive from the managed Object is
            // passed over, and the walk goes on with the base type. If the managed Object is
            // missing, no class qualifies and the types in this loop map to null.
            if (klass != nullptr && managedObject != nullptr &&
                (klass == managedObject || ScriptingClassIsSubclassOf(klass, managedObject)))
            {
                found = klass;
                // Only the type's own class is entered in the reverse map; otherwise a derived
                // type without a class would claim its base's class.
                if (t == type)
                    m_EngineTypeByClass.Insert(klass, type);
            }
            if (t == Object::GetTypeStatic())
                break;
        }
        if (type->typeIndex < m_ClassByEngineType.size())
            m_ClassByEngineType[type->typeIndex] = found;
    }

    struct ExtraPair
    {
        const char* className;
        const char* module;
        const char* typeName;
    };
    // These pairs, and the System ones below, are added by hand and only to the class-to-type map.
    // They skip the test for the managed Object, and the engine's name may differ from the managed
    // one, as with "Int32" and "int".
    const ExtraPair extras[] = {{"Collision", "Physics", "Collision"}, {"Collision2D", "Physics2D", "Collision2D"}};
    for (const ExtraPair& extra : extras)
        if (ScriptingClassPtr klass = FindModuleClass(extra.className, extra.module))
            m_EngineTypeByClass.Insert(klass, FindTypeByName(extra.typeName));
    const ExtraPair corlib[] = {{"Boolean", nullptr, "bool"}, {"Int32", nullptr, "int"}, {"Single", nullptr, "float"}};
    for (const ExtraPair& extra : corlib)
        if (ScriptingClassPtr klass = GetCorlibClass("System", extra.className))
            m_EngineTypeByClass.Insert(klass, FindTypeByName(extra.typeName));
    // Last, so that the pairs added by hand are attached to their classes too.
    AttachEngineTypesToClasses();
}

void MonoManager::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // What the engine looks up and the assemblies lack (the records' lookups, here and in the
    // start's requests below) is listed once, in one error, as this function returns.
    ScriptingLookupReport report;
    LoadAssemblies();
    ScriptingClassPtr coreObject = GetCoreScriptingClasses().object;
    // The common classes are looked up in the image that holds the core object class; without that
    // class a null image is passed.
    SetUpScriptingClasses(m_CommonClasses, coreObject != nullptr ? GetScriptingClassImage(coreObject) : nullptr);
    CoreScriptingClasses& core = GetCoreScriptingClasses();
    SetScriptingStackTraceMethods(ScriptingStackTraceMethods{core.stackTraceUtility_ExtractStringFromExceptionInternal,
                                                             core.stackTraceUtility_PostprocessStacktrace});
    if (core.stackTraceUtility_SetProjectFolder != nullptr)
    {
        // Zero-filled and offered to getcwd one byte short, so the text is terminated in any case.
        // A folder "/data" is sent as "/data/", and if getcwd fails the script side receives an
        // empty string.
        char folder[4096] = {};
        core::string projectFolder;
        if (getcwd(folder, sizeof(folder) - 1) != nullptr && folder[0] != 0)
        {
            projectFolder = folder;
            projectFolder += "/";
        }
        ScriptingInvocation invocation(core.stackTraceUtility_SetProjectFolder);
        invocation.AddString(projectFolder.c_str());
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
    }

    BuildTypeTables();
    // The script-field tables take their value classes from the records set up above; filling
    // them again replaces the previous tables, so a second load leaves one set.
    RegisterScriptFieldTransferTables();
    RegisterJSONScriptFieldTables();
    // Installed after the stack trace methods were set above, so that the callback does not run
    // ahead of them.
    SetScriptingStackTraceCallback(&ExtractScriptingStackTraceForLog);
    // Set before the callbacks run, so that their listeners find the manager already marked as
    // loaded.
    m_Loaded = true;
    GetGlobalCallbacks().scriptingInitialized.Invoke();
}

// The cast is checked because the base class also enters itself in this slot: a manager there that
// is not a MonoManager answers null.
MonoManager* GetMonoManager()
{
    return dynamic_pptr_cast<MonoManager>(GetManagerFromTable(kMonoManagerSlot));
}

namespace
{
// The managed rect transform reapplies the properties that layout components drive.
void ReapplyDrivenProperties(UI::RectTransform& rect)
{
    if (GetMonoManager() == nullptr)
        return;
    // Without a managed wrapper there is no script object to notify, so the call is left out.
    ScriptingObjectPtr wrapper = rect.GetScriptingHolder().Resolve();
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation("ZelkoEngine.CoreModule.dll", "ZelkoEngine", "RectTransform", "SendReapplyDrivenProperties");
    invocation.AddObject(wrapper);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// What the layers below ask of the script manager and the managed side, installed before main:
// objects ask the manager table whether a script manager is loaded, rect transforms reach their
// managed callbacks.
const RunBeforeMain s_ScriptManagerHooksInstaller([] {
    // The query looks the manager up each time it is asked, so it can be installed before any
    // manager exists.
    SetScriptManagerQuery([] { return GetMonoManager() != nullptr; });
    UI::GetRectTransformHooks().reapplyDrivenProperties = &ReapplyDrivenProperties;
});
}

// For callers that know a manager is loaded; the pointer is not tested here.
MonoManager& GetMonoManagerRef()
{
    return *GetMonoManager();
}

// Builds the assembly's name from the module: "Physics" is looked up in
// "ZelkoEngine.PhysicsModule.dll". A null module is treated as an empty name, and null comes back
// when no listed namespace has the class.
ScriptingClassPtr FindModuleClass(const char* className, const char* moduleName)
{
    char assembly[256];
    snprintf(assembly, sizeof(assembly), "ZelkoEngine.%sModule.dll", moduleName != nullptr ? moduleName : "");
    for (const char* namespaze : kEngineNamespaces)
        if (ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly, namespaze, className))
            return klass;
    return nullptr;
}

void MonoManager::RegisterClass()
{
    RegisterObjectClassOf<MonoManager>("MonoManager", "", "Core", 116, kClassFlagNone);
}

// ---- the runtime ---------------------------------------------------------------------------

namespace
{
bool s_ScriptingRuntimeStarted = false;
}

bool StartScriptingRuntime(const char* dataFolder, const char* configurationFolder, int argc, const char** argv)
{
    // Registered before the backend starts, so that the calls are in place before managed code can
    // need them.
    RegisterAllInternalCalls();
    s_ScriptingRuntimeStarted = StartScriptingBackend(argc, argv, dataFolder, configurationFolder, "", "KELTO Root Domain",
                                                      "unused_application_configuration");
    return s_ScriptingRuntimeStarted;
}

bool IsScriptingRuntimeStarted()
{
    return s_ScriptingRuntimeStarted;
}

void StopScriptingRuntime()
{
    // The tables and the stack trace callback depend on managed classes and methods, so they are
    // taken down while the backend still runs; stopping it comes last.
    s_ScriptingRuntimeStarted = false;
    UnregisterJSONScriptFieldTables();
    DestroyScriptFieldTransferTables();
    SetScriptingStackTraceCallback(nullptr);
    StopScriptingBackend();
}
