/*
 * Fills the callback table with functions that move bytes from a BinaryReadTransfer into managed
 * fields. A callback gets the command that describes its field and a context with the transfer,
 * the instance and the command cursor. Array callbacks work on a slot: ReadScriptFieldArrayOrList
 * finds the array before the call and stores the slot back after it. The order of reads and Align
 * calls is the stored format, so it has to match the binary write callbacks step for step.
 */
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"

// The binary read kind: every command reads its field's bytes at the stream cursor and stores the
// value into the managed object. Arrays of the stored length are reused; stored counts that the
// bytes left cannot hold read as damaged data (an empty array, nothing allocated).
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace BinaryReadCommands
{
// The context holds the transfer as an untyped pointer, so this is right only for commands built
// from the binary read table.
BinaryReadTransfer& Reader(ScriptFieldExecContext& context) { return context.Transfer<BinaryReadTransfer>(); }

// Reads a stored count; false (stream marked damaged) when it is negative or can't fit.
bool ReadCount(BinaryReadTransfer& transfer, int32_t& count, uint64_t elementSize)
{
    transfer.GetCache().ReadValue(count);
    if (transfer.GetCache().CheckStoredCount(count, elementSize))
        return true;
    // Callers size their buffers from count without looking at the result, so a refused count,
    // such as a stored -1, has to become zero here.
    count = 0;
    return false;
}

template<class Native>
struct BinaryReadRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryReadTransfer& transfer = Reader(context);
        if constexpr (std::is_same_v<Native, core::string>)
        {
            core::string text;
            transfer.Transfer(text, command.fieldName);
            transfer.Align();
            *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) = CreateScriptingString(text.c_str());
        }
        else if constexpr (kScriptFieldWrapperForm<Native>)
        {
            Native value;
            transfer.Transfer(value, command.fieldName);
            CopyNativeToScriptWrapper(command.valueClass, value, static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)));
        }
        else
        {
            transfer.Transfer(*static_cast<Native*>(ScriptFieldAddress(command, context)), command.fieldName);
            if constexpr (kScriptFieldAlignsAfter<Native>)
                transfer.Align();
        }
    }

    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryReadTransfer& transfer = Reader(context);
        ScriptFieldArraySlot& slot = *context.slot;
        if constexpr (std::is_same_v<Native, core::string> || kScriptFieldWrapperForm<Native>)
        {
            dynamic_array<Native> values(kMemTempAlloc);
            transfer.Transfer(values, command.fieldName);
            transfer.Align();
            if constexpr (std::is_same_v<Native, core::string>)
                StringArrayToScriptArray(values, slot, command.valueClass);
            else
                NativeArrayToScriptArray(values, slot, command.valueClass);
        }
        else
        {
            int32_t count = 0;
            ReadCount(transfer, count, sizeof(Native));
            dynamic_array<Native> values(kMemTempAlloc);
            values.resize_uninitialized(size_t(count));
            transfer.ReadDirect(values.data(), uint64_t(count) * sizeof(Native));
            transfer.Align();
            // The stored bytes are already consumed at this point, so a failed resize leaves the
            // cursor right for the next field. The count test keeps element 0 of an empty array
            // from being addressed.
            if (ResizeScriptArraySlot(slot, command.valueClass, uint32_t(count)) && count > 0)
                std::memcpy(GetScriptingArrayElementPtr(slot.array, 0, sizeof(Native)), values.data(), size_t(count) * sizeof(Native));
        }
    }

    static void Fixed(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        BinaryReadTransfer& transfer = Reader(context);
        const uint32_t capacity = uint32_t(GetScriptingArrayElementSizeOfClass(command.fieldClass)) / sizeof(Native);
        int32_t count = 0;
        ReadCount(transfer, count, sizeof(Native));
        dynamic_array<Native> values(kMemTempAlloc);
        values.resize_uninitialized(size_t(count));
        transfer.ReadDirect(values.data(), uint64_t(count) * sizeof(Native));
        transfer.Align();
        // With room for 8 elements, 10 stored values copy 8 and drop two, while 5 stored values
        // replace the first five and leave the other three as they were. The stream has passed all
        // of them either way.
        const uint32_t copied = uint32_t(count) < capacity ? uint32_t(count) : capacity;
        std::memcpy(ScriptFieldAddress(command, context), values.data(), copied * sizeof(Native));
    }
};

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    int32_t id = 0;
    transfer.TransferObjectReference(id);
    *static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context)) = InstanceIDToScriptingObject(id, transfer.GetFlags());
}

void ObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    int32_t count = 0;
    // A reference counts as 12 bytes in this check, so with 24 bytes left a count of 3 is refused
    // before ids is sized from it.
    ReadCount(transfer, count, 12);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.resize_initialized(size_t(count), 0);
    for (int32_t& id : ids)
        transfer.TransferObjectReference(id);
    transfer.Align();
    InstanceIDArrayToScriptArray(ids.data(), ids.size(), *context.slot, command.valueClass, transfer.GetFlags());
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    // The sub-commands are taken before the early return below; left on the outer cursor, they
    // would run as fields of the enclosing object.
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    int32_t count = 0;
    // The stored size of an element is not known here, so the check assumes one byte and refuses
    // only counts above the bytes left.
    ReadCount(transfer, count, 1);
    if (!ResizeNestedScriptObjectArray(*context.slot, command.valueClass, uint32_t(count)))
        return;
    ScriptFieldArrayElementIterator elements;
    elements.Init(context.slot, command.valueClass, sub);
    // MoveTo rewinds the sub-cursor, so the same commands run from the first one for each element.
    for (uint32_t i = 0; i < context.slot->length; ++i)
        if (elements.MoveTo(i))
            ScriptFieldCommandList::Execute(elements.subCursor, context.transfer, elements.element);
}

void SerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    // Lists also hold before-serialize commands, which do nothing in a read. A cloning read runs
    // neither kind.
    if (command.isAfterDeserialize && (Reader(context).GetFlags() & kTransferCloning) == 0)
        InvokeScriptFieldSerializationCallback(command, context);
}
}
}

void ScriptFieldTransferTable::FillBinaryRead(ScriptFieldTransferTable& table)
{
    using namespace BinaryReadCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<BinaryReadRow>(rows);
    table.Fill(rows, &SerializationCallback, &ReadScriptFieldArrayOrList, {&RunNestedScriptFieldCommands, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}
