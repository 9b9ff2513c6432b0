#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/ScriptFieldRowForms.h"
#include "Runtime/Serialization/ScriptFieldValueConversions.h"

// The reference-remap kind: its lists hold only the commands that can reach an object reference;
// each reference met is handed to the transfer's functor and, under write-back, replaced.
// The commands of this transfer, named apart from the other transfers' commands of the same
// shape.
namespace
{
namespace RemapPPtrsCommands
{
PPtrRemapTransfer& Remap(ScriptFieldExecContext& context) { return context.Transfer<PPtrRemapTransfer>(); }

template<class Native>
struct RemapPPtrsRow
{
    static void Value(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        if constexpr (kScriptFieldWrapperForm<Native>)
        {
            // Converted out and back, as every remap of a wrapper.
            ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context));
            Native value;
            ScriptingObjectPtr wrapper = *field;
            CopyScriptWrapperToNative(command.valueClass, &wrapper, value);
            // A style refers to its background textures and its font.
            if constexpr (std::is_same_v<Native, GUIStyle>)
                Remap(context).Transfer(value, command.fieldName, command.metaFlags);
            if constexpr (std::is_same_v<Native, RectOffset>)
                if (command.metaFlags != 0)
                {
                    Remap(context).PushMetaFlag(command.metaFlags);
                    Remap(context).PopMetaFlag();
                }
            if (CopyNativeToScriptWrapper(command.valueClass, value, &wrapper))
                *field = wrapper;
        }
        else
            (void)command, (void)context;
    }
    static void Array(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
    {
        // Styles are remapped in place; a null element stays null.
        if constexpr (std::is_same_v<Native, GUIStyle>)
        {
            const uint32_t count = ScriptSlotCount(*context.slot);
            for (uint32_t i = 0; i < count; ++i)
            {
                ScriptingObjectPtr element = *GetScriptingArrayObjectElementPtr(context.slot->array, int32_t(i));
                if (GUIStyle* style = element != nullptr ? static_cast<GUIStyle*>(GetCachedPtrFromScriptingWrapper(element)) : nullptr)
                    Remap(context).Transfer(*style, command.fieldName, command.metaFlags);
            }
        }
        else
            (void)command, (void)context;
    }
    static void Fixed(const ScriptFieldCommandData&, ScriptFieldExecContext&) {}
};

void ObjectReference(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    PPtrRemapTransfer& transfer = Remap(context);
    ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(ScriptFieldAddress(command, context));
    int32_t id = GetInstanceIDFromScriptingWrapper(*field);
    transfer.TransferObjectReference(id, command.metaFlags);
    *field = InstanceIDToScriptingObject(id, transfer.GetFlags());
}

void ObjectReferenceArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    PPtrRemapTransfer& transfer = Remap(context);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ScriptArrayToInstanceIDArray(*context.slot, ids);
    if (command.metaFlags != 0)
        transfer.PushMetaFlag(command.metaFlags);
    for (int32_t& id : ids)
        transfer.TransferObjectReference(id, 0);
    if (command.metaFlags != 0)
        transfer.PopMetaFlag();
    InstanceIDArrayToScriptArray(ids.data(), ids.size(), *context.slot, command.valueClass, transfer.GetFlags());
}

void Nested(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    PPtrRemapTransfer& transfer = Remap(context);
    if (command.metaFlags != 0)
        transfer.PushMetaFlag(command.metaFlags);
    RunNestedScriptFieldCommands(command, context);
    if (command.metaFlags != 0)
        transfer.PopMetaFlag();
}

void NestedArray(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    PPtrRemapTransfer& transfer = Remap(context);
    ScriptFieldCommandCursor sub = context.cursor->TakeSubCommands(command.subCommandCount);
    if (command.metaFlags != 0)
        transfer.PushMetaFlag(command.metaFlags);
    ScriptFieldArrayElementIterator elements;
    elements.Init(context.slot, command.valueClass, sub);
    for (uint32_t i = 0; i < ScriptSlotCount(*context.slot); ++i)
        if (elements.MoveTo(i))
            ScriptFieldCommandList::Execute(elements.subCursor, context.transfer, elements.element);
    if (command.metaFlags != 0)
        transfer.PopMetaFlag();
}

void ArrayOrList(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    ScriptFieldArrayInfo info;
    ScriptFieldArraySlot slot;
    const bool resolved = context.instance.HasData() && ScriptFieldArrayInfo::Init(info, context.instance, command.field);
    if (resolved)
        slot = ScriptFieldArrayInfo::GetArray(info);
    if (slot.length == kScriptFieldNoArray)
    {
        slot.array = NewScriptingArray(info.elementClass != nullptr ? info.elementClass : command.valueClass, 0, 0);
        slot.length = slot.array != nullptr ? 0 : kScriptFieldNoArray;
    }
    if (slot.length == kScriptFieldNoArray)
        return;
    ScriptFieldExecContext elementContext = context;
    elementContext.slot = &slot;
    command.elementCallback(command, elementContext);
    if (resolved && Remap(context).IsWriteBack())
        ScriptFieldArrayInfo::SetArray(info, slot);
}

void SerializationCallback(const ScriptFieldCommandData& command, ScriptFieldExecContext& context)
{
    PPtrRemapTransfer& transfer = Remap(context);
    if (command.isAfterDeserialize && !transfer.IsWriteBack())
        return;
    if (command.isBeforeSerialize && (transfer.GetFlags() & kTransferCloning) != 0)
        return;
    InvokeScriptFieldSerializationCallback(command, context);
}
}
}

void ScriptFieldTransferTable::FillRemapPPtrs(ScriptFieldTransferTable& table)
{
    using namespace RemapPPtrsCommands;
    ScriptFieldRowCallbacks rows[kScriptFieldRowCount];
    MakeScriptFieldRows<RemapPPtrsRow>(rows);
    table.Fill(rows, &SerializationCallback, &ArrayOrList, {&Nested, &NestedArray, nullptr},
               {&ObjectReference, &ObjectReferenceArray, nullptr});
}
