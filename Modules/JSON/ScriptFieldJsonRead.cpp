/*
 * Fills the fields of managed script objects from JSON by running lists of field commands against
 * a JsonReadTransfer. Registration installs the table of commands for this kind and a builder that
 * adds the matching list to a class's cache. Commands for classes and arrays of classes open their
 * member, run their sub-commands on the inner object and close the member again, so all depths
 * share one transfer and its current node.
 */
#include "Modules/JSON/ScriptFieldJsonRead.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Runtime/Serialization/ScriptFieldReadRows.h"

// Every command reads one member of the transfer's current node, named after its field; a field
// whose member is absent keeps its value and nothing is created for it, except the target object
// of a nested class field.
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace JsonReadCommands
{

// The JSON reader takes members by name with their meta flags, arrays through its array read.
struct JsonReadAccess
{
    typedef JsonReadTransfer Transfer;
    static JsonReadTransfer& Reader(ScriptFieldExecContext& context) { return context.Transfer<JsonReadTransfer>(); }
    template<class T>
    static void Read(JsonReadTransfer& transfer, T& value, const ScriptFieldCommandData& command)
    {
        transfer.Transfer(value, command.fieldName, command.metaFlags);
    }
    template<class T>
    static void ReadArray(JsonReadTransfer& transfer, dynamic_array<T>& values, const ScriptFieldCommandData& command)
    {
        transfer.TransferArray(values, command.fieldName, command.metaFlags);
    }
    // Answers for the latest field only, so it has to be asked before another one is read.
    static bool DidRead(JsonReadTransfer& transfer) { return transfer.DidReadLastProperty(); }
};
JsonReadTransfer& Reader(ScriptFieldExecContext& context) { return JsonReadAccess::Reader(context); }

// Fixes the access and leaves the native type open, so MakeScriptFieldRows can use it as a
// template.
template<class Native>
using JsonReadRow = ScriptFieldReadRow<JsonReadAccess, Native>;

void Nested(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    JsonReadTransfer& transfer = Reader(context);
    ScriptingInstanceRef target = GetNestedScriptObjectTarget(command, context.instance);
    // Taken before the early return below, so that an absent member still uses up its sub-commands
    // and they are not left for the outer object.
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    const char* typeName = target.klass != nullptr ? GetScriptingClassName(target.klass) : "Generic Mono";
    if (!transfer.BeginField(command.fieldName, command.metaFlags, typeName))
        return;
    // Without data the member is still opened and closed, but nothing is read from it.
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
    // A JSON null gives count 0 and empties the array; a node such as a number gives -1 and leaves
    // the array as it was. Either way, and when resizing fails, EndField still runs.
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
            // Pairs with EnterElement whatever that or MoveTo returned, as in TransferArray;
            // otherwise the next element would be looked up in this one.
            transfer.LeaveElement();
        }
    }
    transfer.EndField();
}

void BuildJsonReadList(ScriptingClassPtr klass, ScriptCommandListCache& cache, uint8_t& depthErrorFlag)
{
    AddKindToCommandListCache(kTransferKindJsonRead, klass, cache, depthErrorFlag);
}
}
}

void ScriptFieldTransferTable::FillJsonRead(ScriptFieldTransferTable& table)
{
    using namespace JsonReadCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<JsonReadRow>(rows);
    // The braced entries go by position; the null ones give the third place of each group no JSON
    // command.
    table.Fill(rows, &ReadScriptFieldSerializationCallback<JsonReadAccess>, &ReadScriptFieldArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ReadScriptFieldObjectReference<JsonReadAccess>, &ReadScriptFieldObjectReferenceArray<JsonReadAccess>, nullptr});
}

void RegisterJSONScriptFieldTables()
{
    ScriptFieldTransferTable* table = ZELKO_NEW(ScriptFieldTransferTable, kMemSerialization)();
    ScriptFieldTransferTable::FillJsonRead(*table);
    // The table goes in before the builder, so the kind has its commands by the time lists are
    // built for it.
    RegisterScriptFieldTransferTable(kTransferKindJsonRead, table);
    RegisterScriptCommandListBuilder(&JsonReadCommands::BuildJsonReadList);
}

void UnregisterJSONScriptFieldTables()
{
    // Removal names the same function that was registered.
    UnregisterScriptCommandListBuilder(&JsonReadCommands::BuildJsonReadList);
}
