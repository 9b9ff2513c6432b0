/*
 * Fills the callback table with functions that copy managed fields into native values and write
 * them through a BinaryWriteTransfer. ArrayOrList looks up the array, turns a missing one into an
 * empty slot and hands the slot to the array callback; unlike the read path it stores no slot back
 * afterwards. Nested arrays take their sub-commands from the shared cursor and run them once per
 * element. A change to the order of writes or Align calls needs the same change in the binary read
 * callbacks.
 */
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"

// The binary write kind: the exact counterpart of the binary read kind. Null arrays, lists and
// wrapper fields are written as empty or default values and stay null.
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace BinaryWriteCommands
{
BinaryWriteTransfer& Writer(ScriptFieldExecContext& context) { return context.Transfer<BinaryWriteTransfer>(); }

template<class Native>
struct BinaryWriteRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryWriteTransfer& transfer = Writer(context);
        if constexpr (std::is_same_v<Native, core::string>)
        {
            core::string text;
            ScriptStringToString(*static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)), text);
            transfer.Transfer(text, command.fieldName);
            transfer.Align();
        }
        else if constexpr (kScriptFieldWrapperForm<Native>)
        {
            Native value;
            ScriptingObjectPtr wrapper = *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context));
            CopyScriptWrapperToNative(command.valueClass, &wrapper, value);
            transfer.Transfer(value, command.fieldName);
        }
        else
        {
            Native value;
            // The copy is bitwise, so Native has to match the managed field in size and layout.
            std::memcpy(&value, ScriptFieldAddress(command, context), sizeof(Native));
            transfer.Transfer(value, command.fieldName);
            if constexpr (kScriptFieldAlignsAfter<Native>)
                transfer.Align();
        }
    }

    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryWriteTransfer& transfer = Writer(context);
        const ScriptFieldArraySlot& slot = *context.slot;
        dynamic_array<Native> values(kMemTempAlloc);
        if constexpr (std::is_same_v<Native, core::string>)
            ScriptArrayToStringArray(slot, values);
        else if constexpr (kScriptFieldWrapperForm<Native>)
            ScriptArrayToNativeArray(slot, values, command.valueClass);
        else
        {
            values.resize_uninitialized(ScriptSlotCount(slot));
            if (!values.empty())
                std::memcpy(values.data(), GetScriptingArrayElementPtr(slot.array, 0, sizeof(Native)), values.size() * sizeof(Native));
        }
        transfer.Transfer(values, command.fieldName);
        transfer.Align();
    }

    static void Fixed(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryWriteTransfer& transfer = Writer(context);
        // The whole buffer is written behind its element count: a 32-byte buffer of 4-byte values
        // gives a count of 8.
        const int32_t count = GetScriptingArrayElementSizeOfClass(command.fieldClass) / int32_t(sizeof(Native));
        transfer.GetCache().WriteValue(count);
        transfer.GetCache().WriteBlocks(ScriptFieldAddress(command, context), uint64_t(count) * sizeof(Native));
        transfer.Align();
    }
};

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    Writer(context).TransferObjectReference(
        GetInstanceIDFromScriptingWrapper(*static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context))));
}

void ObjectReferenceArray(const ScriptFieldCommandData&, ScriptFieldExecContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ScriptArrayToInstanceIDArray(*context.slot, ids);
    // The count goes out as a 32-bit value ahead of the references, where the read callback
    // expects it.
    transfer.GetCache().WriteValue(int32_t(ids.size()));
    for (int32_t id : ids)
        transfer.TransferObjectReference(id);
    transfer.Align();
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    // Taken even when the array is empty, since the outer cursor has to move past these commands
    // to reach the next field.
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    const uint32_t count = ScriptSlotCount(*context.slot);
    Writer(context).GetCache().WriteValue(int32_t(count));
    ScriptFieldArrayElementIterator elements;
    elements.Init(context.slot, command.valueClass, sub);
    // MoveTo puts a newly constructed object in place of a null element, so such an element is
    // written with the values its constructor gave it and is no longer null afterwards.
    for (uint32_t i = 0; i < count; ++i)
        if (elements.MoveTo(i))
            ScriptFieldCommandList::Execute(elements.subCursor, context.transfer, elements.element);
}

void ArrayOrList(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ScriptFieldArrayInfo info;
    ScriptFieldArraySlot slot;
    if (context.instance.HasData() && ScriptFieldArrayInfo::Init(info, context.instance, command.field))
        slot = ScriptFieldArrayInfo::GetArray(info);
    // With no array found, the length becomes 0 and an ordinary empty array is written, so the
    // reader still finds a count for this field.
    if (slot.length == kScriptFieldNoArray)
        slot = ScriptFieldArraySlot{nullptr, 0};
    // The copy carries the slot without changing the outer context, but it points at the same
    // cursor, so sub-commands taken by the callback also move the outer loop on.
    ScriptFieldExecContext elementContext = context;
    elementContext.slot = &slot;
    command.elementCallback(command, elementContext);
}

void SerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    // After-deserialize commands in the same list are passed over here, and a cloning write calls
    // nothing.
    if (command.isBeforeSerialize && (Writer(context).GetFlags() & kTransferCloning) == 0)
        InvokeScriptFieldSerializationCallback(command, context);
}
}
}

void ScriptFieldTransferTable::FillBinaryWrite(ScriptFieldTransferTable& table)
{
    using namespace BinaryWriteCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<BinaryWriteRow>(rows);
    table.Fill(rows, &SerializationCallback, &ArrayOrList, {&RunNestedScriptFieldCommands, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}
