#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
ManagedAttributeManager* s_Manager = nullptr;

// One call of an AttributeHelperEngine method with the class's System.Type; exceptions are
// logged by the invocation and give null.
ScriptingObjectPtr InvokeWithSystemType(ScriptingMethodPtr method, ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (method == nullptr || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(GetScriptingSystemTypeOfClass(klass));
    return invocation.Invoke(exception);
}

// ---- the script side of the component rules ----

MonoScript* AsScript(Object* script)
{
    return dynamic_pptr_cast<MonoScript>(script);
}

MonoBehaviour* AsBehaviour(const Zelko::Component& component)
{
    return dynamic_pptr_cast<MonoBehaviour>(const_cast<Zelko::Component*>(&component));
}

Object* FindScriptForClass(ScriptingClassPtr klass)
{
    return FindMonoScriptForClass(klass);
}

Object* FindScriptByClassName(const char* name)
{
    return FindMonoScriptByClassName(name);
}

ScriptingClassPtr ScriptClass(Object* script)
{
    MonoScript* s = AsScript(script);
    return s != nullptr ? s->GetClass() : nullptr;
}

int ScriptKind(Object* script)
{
    MonoScript* s = AsScript(script);
    return s != nullptr ? s->GetScriptKind() : kScriptNotComputed;
}

const char* ScriptName(Object* script)
{
    return script != nullptr ? script->GetName() : "";
}

const char* ScriptClassName(Object* script)
{
    MonoScript* s = AsScript(script);
    return s != nullptr ? s->GetScriptClassName().c_str() : "";
}

const char* ClassName(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingClassName(klass) : "";
}

const char* ClassNamespace(ScriptingClassPtr klass)
{
    return klass != nullptr ? GetScriptingClassNamespace(klass) : "";
}

ScriptingClassPtr BehaviourClass(const Zelko::Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetClass() : nullptr;
}

ScriptingClassPtr ParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    return s_Manager != nullptr ? s_Manager->GetParentTypeDisallowingMultipleInclusion(klass) : nullptr;
}

void RequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    ScriptingArrayPtr types = s_Manager != nullptr ? s_Manager->GetRequiredComponents(klass) : nullptr;
    for (int32_t i = 0; i < GetScriptingArrayLength(types); ++i)
    {
        ScriptingObjectPtr type = *GetScriptingArrayObjectElementPtr(types, i);
        out.push_back(type != nullptr ? GetScriptingClassFromSystemType(type) : nullptr);
    }
}

ScriptingClassPtr EngineTypeClass(const RTTI& type)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetClassForEngineType(&type) : nullptr;
}

void AssignScript(Zelko::Component& component, Object* script, ScriptingClassPtr klass)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    if (behaviour == nullptr)
        return;
    if (script != nullptr)
        behaviour->SetScript(PPtr<MonoScript>(script->GetInstanceID()));
    else
        behaviour->SetScriptClass(klass);
}

core::string ScriptFullClassName(const Zelko::Component& component)
{
    MonoBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->ScriptFullClassName() : core::string();
}

bool IsBehaviourDestroying(const Zelko::Component& component)
{
    return component.IsDestroyingComponent();
}

bool IsClassOrSubclass(ScriptingClassPtr klass, ScriptingClassPtr parent)
{
    return ScriptingClassIsSubclassOf(klass, parent);
}

const ScriptComponentServices kScriptComponentServices = {
    &FindScriptForClass, &FindScriptByClassName, &ScriptClass, &ScriptKind, &ScriptName, &ScriptClassName,
    &ClassName, &ClassNamespace, &BehaviourClass, &ParentTypeDisallowingMultipleInclusion, &RequiredComponents,
    &EngineTypeClass, &AssignScript, &ScriptFullClassName, &IsBehaviourDestroying, &IsClassOrSubclass,
};
}

ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass) const
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr type = InvokeWithSystemType(
        GetCoreScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass, &exception);
    return type != nullptr && exception == nullptr ? GetScriptingClassFromSystemType(type) : nullptr;
}

ScriptingArrayPtr ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass) const
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr types = InvokeWithSystemType(GetCoreScriptingClasses().attributeHelperEngine_GetRequiredComponents, klass, &exception);
    return exception == nullptr ? types : nullptr;
}

int32_t ManagedAttributeManager::GetDefaultExecutionOrderFor(ScriptingClassPtr klass) const
{
    ScriptingExceptionPtr exception;
    ScriptingObjectPtr order = InvokeWithSystemType(GetCoreScriptingClasses().attributeHelperEngine_GetDefaultExecutionOrderFor, klass, &exception);
    return order != nullptr && exception == nullptr ? *static_cast<const int32_t*>(UnboxScriptingObject(order)) : 0;
}

void CreateManagedAttributeManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = ZELKO_NEW(ManagedAttributeManager, kMemManagedAttributeManager)();
    SetScriptComponentServices(&kScriptComponentServices);
}

void DestroyManagedAttributeManager()
{
    if (s_Manager == nullptr)
        return;
    if (GetScriptComponentServices() == &kScriptComponentServices)
        SetScriptComponentServices(nullptr);
    ZELKO_DELETE(s_Manager, kMemManagedAttributeManager);
}

ManagedAttributeManager* GetManagedAttributeManager()
{
    return s_Manager;
}
