#include "Runtime/Shaders/Tessik/SerializedTagMap.h"
#include "Runtime/Shaders/Tessik/SerializedShaderTransfer.h"
#include "Runtime/Utilities/CoreString.h"

template<class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    std::map<core::string, core::string> stored;
    if constexpr (TransferFunction::kIsWriting)
    {
        // Ascending key ids: of two ids with the same name the later one's value replaces.
        for (const auto& entry : tags)
            stored[GetShaderTagName(entry.first)] = GetShaderTagName(entry.second);
    }
    transfer.Transfer(stored, "tags");
    if constexpr (TransferFunction::kIsReading)
    {
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            if (!transfer.DidReadLastField())
                return;
        }
        // Damaged pairs are not interned: the tag table grows for the whole run.
        if (transfer.GetCache().HasError())
            return;
        for (const auto& entry : stored)
            tags[GetShaderTagID(entry.first.c_str())] = GetShaderTagID(entry.second.c_str());
    }
}
INSTANTIATE_SHADER_FORM_TRANSFER(SerializedTagMap)
