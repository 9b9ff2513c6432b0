#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldReadRows.h"

// The tolerant read kind: every command looks its field up by name in the stored tree, so fields
// that were renamed away keep their values, retyped primitives are converted, structured values
// are read member by member, and arrays take the stored length (bounded by the bytes left).
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace SafeReadCommands
{

// The tolerant reader looks every member and array up by name in the stored tree.
struct SafeReadAccess
{
    typedef SafeReadTransfer Transfer;
    static SafeReadTransfer& Reader(ScriptFieldExecContext& context) { return context.Transfer<SafeReadTransfer>(); }
    template<class T>
    static void Read(SafeReadTransfer& transfer, T& value, const ScriptFieldCommandData& command)
    {
        transfer.Transfer(value, command.fieldName);
    }
    template<class T>
    static void ReadArray(SafeReadTransfer& transfer, dynamic_array<T>& values, const ScriptFieldCommandData& command)
    {
        transfer.Transfer(values, command.fieldName);
    }
    static bool DidRead(SafeReadTransfer& transfer) { return transfer.DidReadLastField(); }
};
SafeReadTransfer& Reader(ScriptFieldExecContext& context) { return SafeReadAccess::Reader(context); }

template<class Native>
using SafeReadRow = ScriptFieldReadRow<SafeReadAccess, Native>;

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

}
}

void ScriptFieldTransferTable::FillSafeRead(ScriptFieldTransferTable& table)
{
    using namespace SafeReadCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<SafeReadRow>(rows);
    table.Fill(rows, &ReadScriptFieldSerializationCallback<SafeReadAccess>, &ReadScriptFieldArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ReadScriptFieldObjectReference<SafeReadAccess>, &ReadScriptFieldObjectReferenceArray<SafeReadAccess>, nullptr});
}
