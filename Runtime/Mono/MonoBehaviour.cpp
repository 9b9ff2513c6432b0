#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/TextFormatting.h"

RTTI MonoBehaviour::s_TypeRecord;

namespace
{
MonoScript* FindScriptForReport(int32_t id)
{
    if (id == 0)
        return nullptr;
    LockObjectRegistry();
    Object* object = Object::FindObjectInMemory(id);
    UnlockObjectRegistry();
    if (object == nullptr && IsPersistentManagerCreated())
        object = GetPersistentManager().FindObjectReadByLoadingThread(id);
    return dynamic_pptr_cast<MonoScript>(object);
}
}

int32_t MonoBehaviour::GetScriptExecutionOrder() const
{
    MonoScript* script = dynamic_pptr_cast<MonoScript>(Object::FindObjectInMemory(m_Script.GetInstanceID()));
    return script != nullptr ? script->GetExecutionOrder() : 0;
}

core::string MonoBehaviour::GetScriptFullClassNameForReport() const
{
    MonoScript* script = FindScriptForReport(m_Script.GetInstanceID());
    return script != nullptr ? script->GetScriptFullClassName() : core::string();
}

void MonoBehaviour::SetScriptAndInstance(MonoBehaviour& behaviour, ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script)
{
    behaviour.m_Script.SetInstanceID(script != nullptr ? script->GetInstanceID() : behaviour.m_Script.GetInstanceID());
    behaviour.m_ManagedInstance = instance;
    if (instance != nullptr || klass == nullptr)
        return;
    behaviour.m_ManagedInstance = NewScriptingObject(klass);
    if (behaviour.m_ManagedInstance == nullptr)
        ErrorStringObject(Format("The script behaviour '%s' could not be instantiated!", script != nullptr ? script->GetScriptClassName().c_str() : "").c_str(),
                          behaviour.GetInstanceID());
}

template<class TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(MonoBehaviour)

void MonoBehaviour::RegisterClass()
{
    RegisterObjectClassOf<MonoBehaviour>("MonoBehaviour", "", "Core", 114, kClassFlagSealed);
}
