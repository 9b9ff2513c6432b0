#pragma once
#include "Runtime/Serialization/TransferFlags.h"

// Forward declarations of the transfer kinds, for the headers of stored classes.
class BinaryReadTransfer;
class BinaryWriteTransfer;
class SafeReadTransfer;
class TypeTreeTransfer;
class JsonReadTransfer;
class JsonWriteTransfer;
class BlobWriteTransfer;

// In a stored class: its stored type name, one template field list, and the per-kind entry points
// that forward to it. Define the template in the class's source file and instantiate it there
// with INSTANTIATE_SERIALIZE, so that no other unit compiles the field list.
#define DECLARE_SERIALIZE(TypeName)                                \
    static const char* GetTypeString() { return #TypeName; }        \
    template<class TransferFunction>                               \
    void Transfer(TransferFunction& transfer);                     \
    void TransferRead(BinaryReadTransfer& transfer);               \
    void TransferWrite(BinaryWriteTransfer& transfer);             \
    void TransferSafeRead(SafeReadTransfer& transfer);             \
    void TransferTypeTree(TypeTreeTransfer& transfer);

// In the class's source file, after the template's definition (the kinds' headers included).
#define INSTANTIATE_SERIALIZE(Class)                                                                  \
    void Class::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }                    \
    void Class::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }                  \
    void Class::TransferSafeRead(SafeReadTransfer& transfer) { Transfer(transfer); }                  \
    void Class::TransferTypeTree(TypeTreeTransfer& transfer) { Transfer(transfer); }                  \
    template void Class::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);                           \
    template void Class::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);                         \
    template void Class::Transfer<SafeReadTransfer>(SafeReadTransfer&);                               \
    template void Class::Transfer<TypeTreeTransfer>(TypeTreeTransfer&);

// For classes also used with the JSON kinds (their headers included).
#define INSTANTIATE_SERIALIZE_JSON(Class)                                                             \
    template void Class::Transfer<JsonReadTransfer>(JsonReadTransfer&);                               \
    template void Class::Transfer<JsonWriteTransfer>(JsonWriteTransfer&);
