/*
 * Transfers a text asset as its base's fields followed by the counted script bytes, and registers
 * the class.
 */
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

RTTI TextAsset::s_TypeRecord;

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", 0x4000001);
    // The string can end at any byte; padding it keeps later fields on a 4-byte boundary.
    transfer.Align();
}
ZELKO_IMPLEMENT_OBJECT_TRANSFER(TextAsset)

void TextAsset::RegisterClass()
{
    RegisterObjectClassOf<TextAsset>("TextAsset", "", "Core", 49, kClassFlagNone);
}
