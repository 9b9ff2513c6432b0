#pragma once
// The script manager: owner of the managed runtime's assemblies, the class lookups and the two
// tables between engine types and managed classes, and the map of shared script caches. One
// instance, in manager-table slot 5, loaded with the global managers. Main thread only.
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Utilities/OpenHashMap.h"

class MonoScript;
struct MonoScriptCache;

// The stored part of the script manager; not a class of its own in the type registry.
class ScriptingManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef GlobalGameManager Super;

    typedef std::map<uint64_t, MonoScriptCache*, std::less<uint64_t>,
                     StlAllocator<std::pair<const uint64_t, MonoScriptCache*>, kMemScriptManagerId> > ScriptCacheMap;

    ScriptingManager(MemLabelId label, ObjectCreationMode mode);
    ~ScriptingManager() override;
    virtual bool IsScriptingManagerQuery() const { return false; }

    ScriptingClassPtr GetClassForEngineType(const RTTI* type) const;
    const RTTI* GetEngineTypeForClass(ScriptingClassPtr klass) const;
    int GetAssemblyIndexOfImage(ScriptingImagePtr image) const;
    core::string GetAssemblyName(int index) const;
    CommonScriptingClasses& GetCommonClasses() { return m_CommonClasses; }

    // The script caches shared by class (see MonoScriptCache).
    MonoScriptCache* FindScriptCache(uint64_t key) const;
    void InsertScriptCache(uint64_t key, MonoScriptCache* cache);
    void ReleaseScriptCache(uint64_t key);

    dynamic_array<PPtr<MonoScript> >& GetScripts() { return m_Scripts; }
    dynamic_array<core::string>& GetAssemblyNames() { return m_Assemblies.names; }
    dynamic_array<int32_t>& GetAssemblyTypes() { return m_Assemblies.types; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    dynamic_array<PPtr<MonoScript> > m_Scripts;
    CommonScriptingClasses m_CommonClasses;
    dynamic_array<ScriptingClassPtr> m_ClassByEngineType;
    ScriptCacheMap m_ScriptCaches;
    // Hashed: the typed component query asks it on every call.
    OpenHashMap<ScriptingClassPtr, const RTTI*> m_EngineTypeByClass;
    ScriptingAssemblyTable m_Assemblies;
};

class MonoManager : public ScriptingManager
{
    ZELKO_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager)
public:
    MonoManager(MemLabelId label, ObjectCreationMode mode) : ScriptingManager(label, mode) {}
    ~MonoManager() override;
    // After the stored fields are read: opens the assemblies, runs the managed start-up hooks
    // and builds the class lookups and type tables.
    void OnAfterLoad(AwakeFromLoadMode mode) override;

private:
    void LoadAssemblies();
    void BuildTypeTables();
    void AttachEngineTypesToClasses();
    void DetachEngineTypesFromClasses();
    bool m_Loaded = false;
};

MonoManager* GetMonoManager();
MonoManager& GetMonoManagerRef();

// The managed class of an engine class in its module's assembly, searching the engine's
// namespaces in order; null when none.
ScriptingClassPtr FindModuleClass(const char* className, const char* moduleName);

// Launch and shutdown of the managed runtime, around the engine's own start and cleanup.
// False when the runtime could not start.
bool StartScriptingRuntime(const char* dataFolder, const char* configurationFolder, int argc, const char** argv);
bool IsScriptingRuntimeStarted();
void StopScriptingRuntime();

// Lets the tolerant read find script fields under the former names that their
// FormerlySerializedAs attributes carry. Main thread, at start-up, after the runtime started.
void RegisterFormerScriptFieldNames();
