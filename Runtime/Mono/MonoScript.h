#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The script asset: names a managed behaviour class and carries its execution order. Its managed
// class is resolved by the scripting manager; until then GetClass is null. Main thread, or the
// loading thread before the script is integrated.
class MonoScript : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(MonoScript, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode), m_ExecutionOrder(0), m_ClassName(label), m_Namespace(label), m_AssemblyName(label), m_Class(nullptr) {}

    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    void SetScriptClassName(const char* name, const char* classNamespace);
    // Namespace + "." + class name, or the class name alone.
    core::string GetScriptFullClassName() const;
    ScriptingClassPtr GetClass() const { return m_Class; }
    void SetClass(ScriptingClassPtr klass) { m_Class = klass; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_ExecutionOrder;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
    ScriptingClassPtr m_Class;
};
