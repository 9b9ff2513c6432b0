#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include <cstdio>

// The type-tree kind: each command emits the nodes that describe its field; value nodes lie on
// the field's memory (offsets inside the instance), strings and wrapper forms on temporaries.
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace TypeTreeCommands
{
TypeTreeTransfer& Tree(ScriptFieldExecContext& context) { return context.Transfer<TypeTreeTransfer>(); }

template<class Native>
void ElementForm(TypeTreeTransfer& transfer)
{
    Native prototype{};
    transfer.Transfer(prototype, "data");
    if constexpr (std::is_same_v<Native, core::string>)
        transfer.Align();
}

template<class Native>
void ArrayForm(const ScriptFieldCommandData& command, TypeTreeTransfer& transfer)
{
    int32_t count = 0;
    transfer.BeginTransfer(command.fieldName, "vector", &count, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &count, 0);
    ElementForm<Native>(transfer);
    transfer.EndArrayTransfer();
    transfer.Align();
    transfer.EndTransfer();
    if constexpr (kScriptFieldAlignsAfter<Native>)
        transfer.Align();
}

template<class Native>
struct TypeTreeRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        TypeTreeTransfer& transfer = Tree(context);
        if constexpr (std::is_same_v<Native, core::string> || kScriptFieldWrapperForm<Native>)
        {
            Native temporary{};
            transfer.Transfer(temporary, command.fieldName, command.metaFlags);
        }
        else
        {
            Native scratch{};
            Native* address = context.instance.HasData() ? static_cast<Native*>(ScriptFieldAddress(command, context)) : &scratch;
            transfer.Transfer(*address, command.fieldName, command.metaFlags);
            if constexpr (kScriptFieldAlignsAfter<Native>)
                transfer.Align();
        }
    }
    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context) { ArrayForm<Native>(command, Tree(context)); }
    static void Fixed(const ScriptFieldCommandData& command, ScriptFieldExecContext& context) { ArrayForm<Native>(command, Tree(context)); }
};

void ReferenceNode(const ScriptFieldCommandData& command, TypeTreeTransfer& transfer, const char* name, uint32_t metaFlags)
{
    ScriptingClassPtr klass = command.valueClass;
    char className[128];
    std::snprintf(className, sizeof(className), "$%s", klass != nullptr ? GetScriptingClassName(klass) : "");
    int32_t id = 0;
    transfer.TransferObjectReference(name, className, &id, metaFlags);
}

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ReferenceNode(command, Tree(context), command.fieldName, command.metaFlags);
}

void ObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    TypeTreeTransfer& transfer = Tree(context);
    int32_t count = 0;
    transfer.BeginTransfer(command.fieldName, "vector", &count, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &count, 0);
    ReferenceNode(command, transfer, "data", 0);
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

void Nested(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    TypeTreeTransfer& transfer = Tree(context);
    ScriptingInstanceRef target = GetNestedScriptObjectTarget(command, context.instance);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    transfer.BeginTransfer(command.fieldName, command.fieldClassName, nullptr, command.metaFlags);
    ScriptFieldCommandList::Execute(sub, context.transfer, target);
    transfer.EndTransfer();
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    TypeTreeTransfer& transfer = Tree(context);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    const char* elementName = command.elementClassName != nullptr ? command.elementClassName : "Generic Mono";
    int32_t count = 0;
    transfer.BeginTransfer(command.fieldName, elementName, nullptr, command.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", &count, 0);
    transfer.BeginTransfer("data", elementName, nullptr, 0);
    ScriptingInstanceRef empty;
    empty.klass = command.valueClass;
    ScriptFieldCommandList::Execute(sub, context.transfer, empty);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

void ArrayOrList(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ScriptFieldArrayInfo info;
    ScriptFieldArraySlot slot;
    if (context.instance.HasData() && ScriptFieldArrayInfo::Init(info, context.instance, command.field))
        slot = ScriptFieldArrayInfo::GetArray(info);
    ScriptFieldExecContext elementContext = context;
    elementContext.slot = &slot;
    command.elementCallback(command, elementContext);
}

void SerializationCallback(const ScriptFieldCommandData&, ScriptFieldExecContext&) {}
}
}

void ScriptFieldTransferTable::FillTypeTree(ScriptFieldTransferTable& table)
{
    using namespace TypeTreeCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<TypeTreeRow>(rows);
    table.Fill(rows, &SerializationCallback, &ArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}
