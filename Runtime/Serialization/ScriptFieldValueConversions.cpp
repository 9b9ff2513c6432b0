/*
 * Copies strings and engine-object references between native arrays and the managed arrays held in
 * field slots. Towards managed code, ResizeScriptArraySlot first makes the slot fit, and elements
 * are written only when it succeeds. Towards native code, the output is cleared and resized to the
 * slot's count before each element is converted.
 */
#include "Runtime/Serialization/ScriptFieldValueConversions.h"
#include <cstring>

bool ResizeScriptArraySlot(ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass, uint32_t count)
{
    // The null test matters for a count of 0: a slot with length 0 but no array still gets a real
    // zero-length array.
    if (slot.length == count && slot.array != nullptr)
        return true;
    ScriptingArrayPtr array = NewScriptingArray(elementClass, 0, int32_t(count));
    if (array == nullptr)
        return false;
    slot.array = array;
    slot.length = count;
    return true;
}

void ScriptStringToString(ScriptingStringPtr string, core::string& out)
{
    core::string text = ScriptingStringToUtf8(string);
    // The length is taken up to the first NUL, so a managed string holding "a", NUL, "b" arrives
    // as "a".
    const size_t length = std::strlen(text.c_str());
    if (length == 0)
        out = core::string();
    else
        out.assign(text.c_str());
}

void StringArrayToScriptArray(const dynamic_array<core::string>& strings, ScriptFieldArraySlot& slot, ScriptingClassPtr stringClass)
{
    if (!ResizeScriptArraySlot(slot, stringClass, uint32_t(strings.size())))
        return;
    for (size_t i = 0; i < strings.size(); ++i)
        SetScriptingArrayObjectElement(slot.array, int32_t(i), CreateScriptingString(strings[i].c_str()));
}

void ScriptArrayToStringArray(const ScriptFieldArraySlot& slot, dynamic_array<core::string>& strings)
{
    const uint32_t count = ScriptSlotCount(slot);
    // Clearing first makes the resize initialise every entry, not only those beyond the old size.
    strings.clear();
    strings.resize_initialized(count, core::string());
    for (uint32_t i = 0; i < count; ++i)
        ScriptStringToString(*GetScriptingArrayObjectElementPtr(slot.array, int32_t(i)), strings[i]);
}

void InstanceIDArrayToScriptArray(const int32_t* ids, size_t count, ScriptFieldArraySlot& slot, ScriptingClassPtr elementClass,
                                  uint32_t transferFlags)
{
    if (!ResizeScriptArraySlot(slot, elementClass, uint32_t(count)))
        return;
    for (size_t i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(slot.array, int32_t(i), InstanceIDToScriptingObject(ids[i], transferFlags));
}

void ScriptArrayToInstanceIDArray(const ScriptFieldArraySlot& slot, dynamic_array<int32_t>& ids)
{
    const uint32_t count = ScriptSlotCount(slot);
    ids.clear();
    ids.resize_initialized(count, 0);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = GetInstanceIDFromScriptingWrapper(*GetScriptingArrayObjectElementPtr(slot.array, int32_t(i)));
}
