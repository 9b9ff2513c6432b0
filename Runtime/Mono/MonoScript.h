#pragma once
// The stored asset that names a script class by assembly, namespace and class name, and holds
// one reference to the class's shared script cache once loaded. Main thread, or the loading
// thread before the object is integrated.
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    ZELKO_DECLARE_OBJECT_CLASS(MonoScript, TextAsset)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnAfterLoadThreaded() override;
    bool IsScriptObject() const override { return true; }

    void Initialize(const core::string& scriptText, const core::string& className, const core::string& namespaze,
                    const core::string& assemblyName);
    void Rebuild();

    ScriptingClassPtr GetClass() const;
    int GetScriptKind() const;
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    core::string ScriptFullClassName() const;
    const core::string& GetScriptClassName() const { return m_ClassName; }
    const core::string& GetNameSpace() const { return m_Namespace; }
    const core::string& GetAssemblyName() const { return m_AssemblyName; }
    int32_t GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int32_t order) { m_ExecutionOrder = order; }
    const core::string& GetNameOfClass() const { return m_ClassName; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    core::string m_ClassName;
    core::string m_Namespace;
    core::string m_AssemblyName;
};

// Scripts of the script manager's list.
MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptForClassChecked(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClassName(const char* name);
// A script asset for a class that has none, registered with the script manager's list.
MonoScript* CreateRuntimeMonoScript(ScriptingClassPtr klass);
