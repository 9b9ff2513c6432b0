/*
 * Resolves a stored assembly, namespace and class name to a managed class and holds a counted
 * reference to the record shared by that class's scripts. Loading ends in Rebuild, either in the
 * threaded step or in OnAfterLoad, and the class and kind getters then answer from that record
 * alone. The free functions scan the script manager's list for a script by class or by name, or
 * add a new script to it.
 */
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeHash128.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <algorithm>

RTTI MonoScript::s_TypeRecord;

MonoScript::MonoScript(MemLabelId label, ObjectCreationMode mode)
    : TextAsset(label, mode), m_ExecutionOrder(0), m_ScriptCache(nullptr), m_ClassName(kMemString),
      m_Namespace(kMemString), m_AssemblyName(kMemString)
{
}

MonoScript::~MonoScript()
{
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
}

void MonoScript::CleanupBeforeDestroy()
{
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    // Nulling the pointer keeps the destructor from releasing the same reference a second time.
    m_ScriptCache = nullptr;
    Super::CleanupBeforeDestroy();
}

void MonoScript::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    // The threaded step has rebuilt it already.
    if ((mode & kThreadedAwakeFromLoad) == 0)
        Rebuild();
}

void MonoScript::OnAfterLoadThreaded()
{
    Rebuild();
}

// Stores the names without looking the class up: GetClass keeps answering from the record held so
// far until Rebuild runs.
void MonoScript::Initialize(const core::string& scriptText, const core::string& className, const core::string& namespaze,
                            const core::string& assemblyName)
{
    SetScript(scriptText);
    m_ClassName = className;
    m_Namespace = namespaze;
    m_AssemblyName = assemblyName;
    m_PropertiesHash = Hash128();
}

// With no manager, or before it has assembly names, this returns early and keeps whatever record
// is held, possibly none.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr || manager->GetAssemblyNames().empty())
        return;
    // The stored name has no extension; the runtime knows assemblies by file name.
    core::string assembly = m_AssemblyName;
    // "Game" becomes "Game.dll" and "Game.dll" stays as it is. The size test comes first because
    // size() - 4 would wrap around for a shorter name.
    if (assembly.size() < 4 || assembly.substr(assembly.size() - 4) != ".dll")
        assembly += ".dll";
    ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    // A null class still yields a record, one of kind kScriptMissing, so the pointer can be used
    // at once. The call counts no reference for its caller, so Retain has to follow.
    m_ScriptCache = GetOrCreateMonoScriptCache(klass, this, m_ExecutionOrder);
    m_ScriptCache->Retain();
}

ScriptingClassPtr MonoScript::GetClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

// kScriptNotComputed means no record is held yet, which differs from kScriptMissing, where the
// lookup ran and found no class.
int MonoScript::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptNotComputed;
}

core::string MonoScript::ScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    return m_Namespace + "." + m_ClassName;
}

// Every kind carries all five fields, so a write read back (a clone in memory) keeps the
// assembly name.
template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout. Each string has a variable length, so an
    // Align follows it before the next field. The record pointer is not stored; Rebuild finds it
    // again after a load.
    Super::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_Namespace, "m_Namespace");
    transfer.Align();
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(MonoScript)

void MonoScript::RegisterClass()
{
    RegisterObjectClassOf<MonoScript>("MonoScript", "", "Core", 115, kClassFlagNone, ObjectClassCallbacks(),
                                      GetTrackedAssetAttribute(), 1);
}

namespace
{
// Returns the first match in list order and skips references that do not lead to a MonoScript.
template<class Predicate>
MonoScript* FirstScriptWhere(Predicate predicate)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    for (const PPtr<MonoScript>& reference : manager->GetScripts())
    {
        MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::IDToPointer(reference.GetInstanceID()));
        if (script != nullptr && predicate(*script))
            return script;
    }
    return nullptr;
}
}

// A null klass would match the first script without a resolved class, so callers rule null out
// beforehand, as the checked variant does.
MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass)
{
    return FirstScriptWhere([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindMonoScriptForClassChecked(ScriptingClassPtr klass)
{
    ZELKO_FAIL_IF(klass == nullptr, nullptr, "Instance couldn't be created because type was null.");
    MonoScript* script = FindMonoScriptForClass(klass);
    if (script == nullptr)
        return nullptr;
    const int kind = script->GetScriptKind();
    // Only these two kinds can be instantiated. A class with no script in the list returned null
    // above without a message; the other kinds log an error.
    if (kind == kScriptBehaviour || kind == kScriptScriptableObject)
        return script;
    if (kind == kScriptAbstract)
        ErrorString(Format("Can not create instance of abstract class '%s'.", GetScriptingClassName(klass)).c_str());
    else
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                           GetScriptingClassName(klass)).c_str());
    return nullptr;
}

MonoScript* FindMonoScriptByClassName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    core::string full(name);
    // Splits at the last dot: "Game.UI.Panel" gives namespace "Game.UI" and class "Panel". A name
    // without a dot matches that class name in any namespace, and the first in the list wins.
    size_t dot = full.rfind('.');
    if (dot == core::string::npos)
        return FirstScriptWhere([&full](MonoScript& script) { return script.GetScriptClassName() == full; });
    core::string namespaze = full.substr(0, dot);
    core::string className = full.substr(dot + 1);
    return FirstScriptWhere([&](MonoScript& script) {
        return script.GetScriptClassName() == className && script.GetNameSpace() == namespaze;
    });
}

// Does not look for an existing script, so a second call for the same class adds a second one;
// search the list first.
MonoScript* CreateRuntimeMonoScript(ScriptingClassPtr klass)
{
    MonoManager* manager = GetMonoManager();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(ProduceObject<MonoScript>(kMemBaseObject, kCreateObjectDefault));
    Object::AllocateInstanceIDAndRegister(script);
    script->Reset();

    // Builds the name from the inside out: C declared in B declared in A gives "A/B/C". The
    // namespace is taken from the outermost class, since a nested class carries none of its own.
    core::string nestedName = GetScriptingClassName(klass);
    ScriptingClassPtr outermost = klass;
    for (ScriptingClassPtr outer = GetScriptingClassDeclaringClass(klass); outer != nullptr;
         outer = GetScriptingClassDeclaringClass(outer))
    {
        nestedName = core::string(GetScriptingClassName(outer)) + "/" + nestedName;
        outermost = outer;
    }
    script->Initialize(core::string(), nestedName, GetScriptingClassNamespace(outermost),
                       GetScriptingClassAssemblyName(klass));

    dynamic_array<PPtr<MonoScript> >& scripts = manager->GetScripts();
    PPtr<MonoScript> reference(script->GetInstanceID());
    // Inserts at the sorted position by instance ID, which relies on the list already being in
    // that order. The ID was assigned above, before the reference was built from it.
    PPtr<MonoScript>* position = std::lower_bound(scripts.begin(), scripts.end(), reference,
        [](const PPtr<MonoScript>& a, const PPtr<MonoScript>& b) { return a.GetInstanceID() < b.GetInstanceID(); });
    if (position == scripts.end() || *position != reference)
        scripts.insert(position, reference);
    // This mode lacks the threaded flag, so OnAfterLoad runs Rebuild and the script is returned
    // with its record.
    script->OnAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}
