#pragma once
// The commands the two by-name read kinds (the tolerant read and the JSON read) share: each reads
// the member named after its field, and a field whose member was not read keeps its value and
// gets nothing created for it. Access is the kind's reading policy:
//   typedef ... Transfer;
//   static Transfer& Reader(ScriptFieldExecContext&);
//   template<class T> static void Read(Transfer&, T&, const ScriptFieldCommandData&);
//   template<class T> static void ReadArray(Transfer&, dynamic_array<T>&, const ScriptFieldCommandData&);
//   static bool DidRead(Transfer&);   // whether the last read found its member
// Compile-time only; the commands run where the kind's transfer runs.
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"
#include <cstring>

template<class Access, class Native>
struct ScriptFieldReadRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        typename Access::Transfer& transfer = Access::Reader(context);
        if constexpr (std::is_same_v<Native, core::string>)
        {
            core::string text;
            Access::Read(transfer, text, command);
            if (Access::DidRead(transfer))
                *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) = CreateScriptingString(text.c_str());
        }
        else if constexpr (kScriptFieldWrapperForm<Native>)
        {
            Native value;
            Access::Read(transfer, value, command);
            if (Access::DidRead(transfer))
                CopyNativeToScriptWrapper(command.valueClass, value, static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)));
        }
        else
            Access::Read(transfer, *static_cast<Native*>(ScriptFieldAddress(command, context)), command);
    }

    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        typename Access::Transfer& transfer = Access::Reader(context);
        dynamic_array<Native> values(kMemTempAlloc);
        Access::ReadArray(transfer, values, command);
        if (!Access::DidRead(transfer))
            return;
        ScriptFieldArraySlot& slot = *context.slot;
        if constexpr (std::is_same_v<Native, core::string>)
            StringArrayToScriptArray(values, slot, command.valueClass);
        else if constexpr (kScriptFieldWrapperForm<Native>)
            NativeArrayToScriptArray(values, slot, command.valueClass);
        else if (ResizeScriptArraySlot(slot, command.valueClass, uint32_t(values.size())) && !values.empty())
            std::memcpy(GetScriptingArrayElementPtr(slot.array, 0, sizeof(Native)), values.data(), values.size() * sizeof(Native));
    }

    // A fixed buffer takes what fits of the stored elements and keeps the rest.
    static void Fixed(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        dynamic_array<Native> values(kMemTempAlloc);
        Access::ReadArray(Access::Reader(context), values, command);
        const size_t capacity = size_t(GetScriptingArrayElementSizeOfClass(command.fieldClass)) / sizeof(Native);
        const size_t copied = values.size() < capacity ? values.size() : capacity;
        if (copied > 0)
            std::memcpy(ScriptFieldAddress(command, context), values.data(), copied * sizeof(Native));
    }
};

template<class Access>
void ReadScriptFieldObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    typename Access::Transfer& transfer = Access::Reader(context);
    ScriptPPtr reference;
    Access::Read(transfer, reference, command);
    if (Access::DidRead(transfer))
        *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) =
            InstanceIDToScriptingObject(reference.GetInstanceID(), transfer.GetFlags());
}

template<class Access>
void ReadScriptFieldObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    typename Access::Transfer& transfer = Access::Reader(context);
    dynamic_array<ScriptPPtr> references(kMemTempAlloc);
    Access::ReadArray(transfer, references, command);
    if (!Access::DidRead(transfer))
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const ScriptPPtr& reference : references)
        ids.push_back(reference.GetInstanceID());
    InstanceIDArrayToScriptArray(ids.data(), ids.size(), *context.slot, command.valueClass, transfer.GetFlags());
}

// The after-read callback runs for every read but a clone's.
template<class Access>
void ReadScriptFieldSerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    if (command.isAfterDeserialize && (Access::Reader(context).GetFlags() & kTransferCloning) == 0)
        InvokeScriptFieldSerializationCallback(command, context);
}
