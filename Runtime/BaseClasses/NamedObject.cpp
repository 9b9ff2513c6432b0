/*
 * Gives assets a stored name and serializes it after the base class's data.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI NamedObject::s_TypeRecord;

void NamedObject::SetName(const char* name)
{
    // A null name is stored as an empty one, and an unchanged name is not assigned again.
    const char* text = name != nullptr ? name : "";
    if (strcmp(text, m_Name.c_str()) != 0)
        m_Name.assign(text);
}

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name");
    // The string's length varies, so alignment is restored for whatever a derived class transfers
    // next.
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(NamedObject)

void NamedObject::RegisterClass()
{
    RegisterObjectClassOf<NamedObject>("NamedObject", "", "Core", 130, kClassFlagAbstract);
}
