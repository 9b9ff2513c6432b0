#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"

// The tolerant read kind: every command looks its field up by name in the stored tree, so fields
// that were renamed away keep their values, retyped primitives are converted, structured values
// are read member by member, and arrays take the stored length (bounded by the bytes left).
namespace
{

SafeReadTransfer& Reader(ScriptFieldExecContext& context) { return context.Transfer<SafeReadTransfer>(); }

template<class Native>
struct SafeReadRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        SafeReadTransfer& transfer = Reader(context);
        if constexpr (std::is_same_v<Native, core::string>)
        {
            core::string text;
            transfer.Transfer(text, command.fieldName);
            if (transfer.DidReadLastField())
                *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) = CreateScriptingString(text.c_str());
        }
        else if constexpr (kScriptFieldWrapperForm<Native>)
        {
            Native value;
            transfer.Transfer(value, command.fieldName);
            if (transfer.DidReadLastField())
                CopyNativeToScriptWrapper(command.valueClass, value, static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)));
        }
        else
            transfer.Transfer(*static_cast<Native*>(ScriptFieldAddress(command, context)), command.fieldName);
    }

    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        SafeReadTransfer& transfer = Reader(context);
        dynamic_array<Native> values(kMemTempAlloc);
        transfer.Transfer(values, command.fieldName);
        if (!transfer.DidReadLastField())
            return;
        ScriptFieldArraySlot& slot = *context.slot;
        if constexpr (std::is_same_v<Native, core::string>)
            StringArrayToScriptArray(values, slot, command.valueClass);
        else if constexpr (kScriptFieldWrapperForm<Native>)
            NativeArrayToScriptArray(values, slot, command.valueClass);
        else if (ResizeScriptArraySlot(slot, command.valueClass, uint32_t(values.size())) && !values.empty())
            std::memcpy(GetScriptingArrayElementPtr(slot.array, 0, sizeof(Native)), values.data(), values.size() * sizeof(Native));
    }

    static void Fixed(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        dynamic_array<Native> values(kMemTempAlloc);
        Reader(context).Transfer(values, command.fieldName);
        const size_t capacity = size_t(GetScriptingArrayElementSizeOfClass(command.fieldClass)) / sizeof(Native);
        const size_t copied = values.size() < capacity ? values.size() : capacity;
        if (copied > 0)
            std::memcpy(ScriptFieldAddress(command, context), values.data(), copied * sizeof(Native));
    }
};

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    SafeReadTransfer& transfer = Reader(context);
    ScriptPPtr reference;
    transfer.Transfer(reference, command.fieldName);
    if (transfer.DidReadLastField())
        *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) =
            InstanceIDToScriptingObject(reference.GetInstanceID(), transfer.GetFlags());
}

void ObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    SafeReadTransfer& transfer = Reader(context);
    dynamic_array<ScriptPPtr> references(kMemTempAlloc);
    transfer.Transfer(references, command.fieldName);
    if (!transfer.DidReadLastField())
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const ScriptPPtr& reference : references)
        ids.push_back(reference.GetInstanceID());
    InstanceIDArrayToScriptArray(ids.data(), ids.size(), *context.slot, command.valueClass, transfer.GetFlags());
}

void Nested(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    SafeReadTransfer& transfer = Reader(context);
    ScriptingInstanceRef target = GetNestedScriptObjectTarget(command, context.instance);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    SafeReadConverter converter = nullptr;
    const SafeReadFieldResult r = transfer.BeginTransfer(command.fieldName, command.fieldClassName, &converter, kMatchAnyType);
    if (r >= kSafeReadMatch && target.HasData())
        ScriptFieldCommandList::Execute(sub, context.transfer, target);
    if (r != kSafeReadNotStored)
        transfer.EndTransfer();
}

// Reads an array of nested objects into the slot, element by element by name.
void TransferManagedObjectArray(SafeReadTransfer& transfer, ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass,
                                const ScriptFieldCommandCursor& elementRun, const char* elementTypeName)
{
    int32_t size = int32_t(ScriptSlotCount(slot));
    if (!transfer.BeginArrayTransfer("Array", "Array", size))
        return;
    if (!transfer.GetCache().CheckStoredCount(size, 1))
        size = 0;
    if (ResizeNestedScriptObjectArray(slot, elementClass, uint32_t(size)))
    {
        ScriptFieldArrayElementIterator elements;
        elements.Init(&slot, elementClass, elementRun);
        for (int32_t i = 0; i < size; ++i)
        {
            if (!elements.MoveTo(uint32_t(i)))
                continue;
            SafeReadConverter converter = nullptr;
            const SafeReadFieldResult r = transfer.BeginTransfer("data", elementTypeName, &converter, kMatchAnyType);
            if (r >= kSafeReadMatch)
                ScriptFieldCommandList::Execute(elements.subCursor, &transfer, elements.element);
            if (r != kSafeReadNotStored)
                transfer.EndTransfer();
        }
    }
    transfer.EndArrayTransfer();
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    SafeReadTransfer& transfer = Reader(context);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
    SafeReadConverter converter = nullptr;
    const SafeReadFieldResult r = transfer.BeginTransfer(command.fieldName, elementName, &converter, kMatchAnyType);
    if (r >= kSafeReadMatch)
        TransferManagedObjectArray(transfer, *context.slot, command.valueClass, sub, elementName);
    if (r != kSafeReadNotStored)
        transfer.EndTransfer();
}

void SerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    if (command.isAfterDeserialize && (Reader(context).GetFlags() & kTransferCloning) == 0)
        InvokeScriptFieldSerializationCallback(command, context);
}
}

void ScriptFieldTransferTable::FillSafeRead(ScriptFieldTransferTable& table)
{
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<SafeReadRow>(rows);
    table.Fill(rows, &SerializationCallback, &ReadScriptFieldArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}
