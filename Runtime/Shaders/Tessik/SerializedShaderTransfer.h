#pragma once
// What the transfers of the parsed shader form share: enumerations and narrow numbers moved
// through a temporary of the stored width, and the one instantiation of a record's transfer for
// the four kinds of the parsed form. Included only by the parsed form's source files.
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"

// The stored value starts as the member's value, so a field the tolerant reader does not find
// leaves the member as it was.
template<class Stored, class TransferFunction, class Member>
inline void TransferAs(TransferFunction& transfer, Member& member, const char* name)
{
    Stored stored = static_cast<Stored>(member);
    transfer.Transfer(stored, name);
    if constexpr (TransferFunction::kIsReading)
        member = static_cast<Member>(stored);
}

#define INSTANTIATE_SHADER_FORM_TRANSFER(Class)                                     \
    template void Class::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);         \
    template void Class::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);       \
    template void Class::Transfer<SafeReadTransfer>(SafeReadTransfer&);             \
    template void Class::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

// A property name as its string, per kind.
template<class TransferFunction>
inline void TransferPropertyName(TransferFunction& transfer, FastPropertyName& value, const char* name)
{
    if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryRead)
        value.TransferRead(transfer, name);
    else if constexpr (TransferFunction::kTransferKind == kTransferKindBinaryWrite)
        value.TransferWrite(transfer, name);
    else if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        value.TransferSafeRead(transfer, name);
    else
        value.TransferTypeTree(transfer, name);
}
