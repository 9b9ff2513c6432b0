#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScript;

// The script component: a behaviour bound to a script asset. The script reference is an instance
// ID set when the behaviour is produced or read; the managed instance is created by the scripting
// bridge and is null while no managed runtime backs the script. Main thread, or the loading
// thread before the behaviour is integrated.
class MonoBehaviour : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(MonoBehaviour, Behaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MonoBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_ManagedInstance(nullptr) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    PPtr<MonoScript> GetScriptReference() const { return m_Script; }
    void SetScriptReference(int32_t scriptInstanceID) { m_Script.SetInstanceID(scriptInstanceID); }
    ScriptingObjectPtr GetManagedInstance() const { return m_ManagedInstance; }
    int32_t GetManagedInstanceSize() const { return 0; }
    // The script's execution order, 0 without a script in memory.
    int32_t GetScriptExecutionOrder() const;
    // The full class name of the script when its reference resolves among the objects in memory
    // (under the object lock) or among those the loading thread read; empty otherwise.
    core::string GetScriptFullClassNameForReport() const;

    // Binds the script; a managed instance is made only when the script has a managed class.
    static void SetScriptAndInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<MonoScript> m_Script;
    ScriptingObjectPtr m_ManagedInstance;
};
