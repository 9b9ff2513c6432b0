#include "Modules/JSON/ScriptFieldJsonRead.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"

// Every command reads one member of the transfer's current node, named after its field; a field
// whose member is absent keeps its value and nothing is created for it, except the target object
// of a nested class field.
namespace
{

JsonReadTransfer& Reader(ScriptFieldExecContext& context) { return context.Transfer<JsonReadTransfer>(); }

template<class Native>
struct JsonReadRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        JsonReadTransfer& transfer = Reader(context);
        if constexpr (std::is_same_v<Native, core::string>)
        {
            core::string text;
            transfer.Transfer(text, command.fieldName, command.metaFlags);
            if (transfer.DidReadLastProperty())
                *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) = CreateScriptingString(text.c_str());
        }
        else if constexpr (kScriptFieldWrapperForm<Native>)
        {
            Native value;
            transfer.Transfer(value, command.fieldName, command.metaFlags);
            if (transfer.DidReadLastProperty())
                CopyNativeToScriptWrapper(command.valueClass, value, static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)));
        }
        else
            transfer.Transfer(*static_cast<Native*>(ScriptFieldAddress(command, context)), command.fieldName, command.metaFlags);
    }

    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        JsonReadTransfer& transfer = Reader(context);
        dynamic_array<Native> values(kMemTempAlloc);
        transfer.TransferArray(values, command.fieldName, command.metaFlags);
        if (!transfer.DidReadLastProperty())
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
        Reader(context).TransferArray(values, command.fieldName, command.metaFlags);
        const size_t capacity = size_t(GetScriptingArrayElementSizeOfClass(command.fieldClass)) / sizeof(Native);
        const size_t copied = values.size() < capacity ? values.size() : capacity;
        if (copied > 0)
            std::memcpy(ScriptFieldAddress(command, context), values.data(), copied * sizeof(Native));
    }
};

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    JsonReadTransfer& transfer = Reader(context);
    ScriptPPtr reference;
    transfer.Transfer(reference, command.fieldName, command.metaFlags);
    if (transfer.DidReadLastProperty())
        *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) =
            InstanceIDToScriptingObject(reference.GetInstanceID(), transfer.GetFlags());
}

void ObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    JsonReadTransfer& transfer = Reader(context);
    dynamic_array<ScriptPPtr> references(kMemTempAlloc);
    transfer.TransferArray(references, command.fieldName, command.metaFlags);
    if (!transfer.DidReadLastProperty())
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (const ScriptPPtr& reference : references)
        ids.push_back(reference.GetInstanceID());
    InstanceIDArrayToScriptArray(ids.data(), ids.size(), *context.slot, command.valueClass, transfer.GetFlags());
}

void Nested(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    JsonReadTransfer& transfer = Reader(context);
    ScriptingInstanceRef target = GetNestedScriptObjectTarget(command, context.instance);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    const char* typeName = target.klass != nullptr ? GetScriptingClassName(target.klass) : "Generic Mono";
    if (!transfer.BeginField(command.fieldName, command.metaFlags, typeName))
        return;
    if (target.HasData())
        ScriptFieldCommandList::Execute(sub, context.transfer, target);
    transfer.EndField();
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    JsonReadTransfer& transfer = Reader(context);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    if (!transfer.BeginField(command.fieldName, command.metaFlags, "Array"))
        return;
    const int64_t count = transfer.BeginArray();
    if (count >= 0 && ResizeNestedScriptObjectArray(*context.slot, command.valueClass, uint32_t(count)))
    {
        const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
        ScriptFieldArrayElementIterator elements;
        elements.Init(context.slot, command.valueClass, sub);
        for (int64_t k = 0; k < count; ++k)
        {
            transfer.EnterElement(k, elementName);
            if (elements.MoveTo(uint32_t(k)))
                ScriptFieldCommandList::Execute(elements.subCursor, context.transfer, elements.element);
            transfer.LeaveElement();
        }
    }
    transfer.EndField();
}

void SerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    if (command.isAfterDeserialize && (Reader(context).GetFlags() & kTransferCloning) == 0)
        InvokeScriptFieldSerializationCallback(command, context);
}

void BuildJsonReadList(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t& depthErrorFlag)
{
    AddKindToCommandListCache(kTransferKindJsonRead, klass, cache, depthErrorFlag);
}
}

void ScriptFieldTransferTable::FillJsonRead(ScriptFieldTransferTable& table)
{
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<JsonReadRow>(rows);
    table.Fill(rows, &SerializationCallback, &ReadScriptFieldArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}

void RegisterJSONScriptFieldTables()
{
    ScriptFieldTransferTable* table = ZELKO_NEW(ScriptFieldTransferTable, kMemSerialization)();
    ScriptFieldTransferTable::FillJsonRead(*table);
    RegisterScriptFieldTransferTable(kTransferKindJsonRead, table);
    RegisterScriptCommandListBuilder(&BuildJsonReadList);
}

void UnregisterJSONScriptFieldTables()
{
    UnregisterScriptCommandListBuilder(&BuildJsonReadList);
}
