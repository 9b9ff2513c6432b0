#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Misc/UnusedObjectCollector.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI MonoScript::s_TypeRecord;

void MonoScript::SetScriptClassName(const char* name, const char* classNamespace)
{
    m_ClassName.assign(name);
    m_Namespace.assign(classNamespace);
}

core::string MonoScript::GetScriptFullClassName() const
{
    if (m_Namespace.empty())
        return m_ClassName;
    core::string full(m_Namespace);
    full += ".";
    full += m_ClassName;
    return full;
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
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
    RegisterObjectClassOf<MonoScript>("MonoScript", "", "Core", 115, kClassFlagNone, ObjectClassCallbacks(), GetTrackedAssetAttribute(), 1);
}
