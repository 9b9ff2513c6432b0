#include "Modules/IMGUI/GUIContent.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
struct TempContents
{
    GUIContent slots[4];
    // The units each slot's owned buffers can hold: a slot keeps its buffers from call to call.
    int32_t textCapacity[4] = {};
    int32_t tooltipCapacity[4] = {};
    int next = 0;
    // The field offsets of the last content class met ("m_Text", "m_Image", "m_Tooltip"; -1 for
    // a field it lacks), so a conversion looks no name up.
    ScriptingClassPtr fieldsOf = nullptr;
    int64_t offsets[3] = {-1, -1, -1};
};
LazyStaticObject<TempContents> s_TempContents(kMemEditorGui, "IMGUI", "TempGUIContents", false);

ScriptingObjectPtr ReadReferenceField(ScriptingObjectPtr object, int64_t offset)
{
    if (offset < 0)
        return nullptr;
    ScriptingObjectPtr value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(value));
    return value;
}

void CacheFieldOffsets(TempContents& contents, ScriptingClassPtr klass)
{
    if (contents.fieldsOf == klass)
        return;
    const char* names[3] = {"m_Text", "m_Image", "m_Tooltip"};
    for (int i = 0; i < 3; ++i)
    {
        ScriptingFieldPtr field = FindScriptingFieldByName(klass, names[i]);
        contents.offsets[i] = field != nullptr ? int64_t(GetScriptingFieldOffset(field)) : -1;
    }
    contents.fieldsOf = klass;
}

// Gives the slot's buffer room for `length` units; it grows only when the text does not fit.
// Hint measured by bench/GUIStyleBench.cpp (GUIStyleCalcSize).
__attribute__((noinline)) void ReserveSlotText(UTF16String& destination, int32_t& capacity, int32_t length)
{
    if (destination.owns && destination.data != nullptr)
        ZELKO_FREE(destination.label, destination.data);
    destination.data = length > 0 ? static_cast<uint16_t*>(ZELKO_MALLOC_ALIGNED(destination.label, size_t(length) * sizeof(uint16_t), 16))
                                  : nullptr;
    destination.owns = destination.data != nullptr;
    capacity = destination.owns ? length : 0;
}

// Copies the managed text into the slot's buffer. Inline, with the copy of a short text done in
// place: every measured or drawn control converts its content, and the text is a label of a few
// units, for which the library call costs more than the move itself.
inline void AssignManagedString(UTF16String& destination, int32_t& capacity, ScriptingStringPtr string)
{
    const int32_t length = string != nullptr ? GetScriptingStringLength(string) : 0;
    // Hint measured by bench/GUIStyleBench.cpp (GUIStyleCalcSize).
    if (length > capacity || !destination.owns) [[unlikely]]
        ReserveSlotText(destination, capacity, length);
    if (length > 0)
    {
        uint8_t* to = reinterpret_cast<uint8_t*>(destination.data);
        const uint8_t* from = reinterpret_cast<const uint8_t*>(GetScriptingStringChars(string));
        const size_t bytes = size_t(length) * sizeof(uint16_t);
        // Two overlapping moves of the largest power of two not above the size cover it exactly.
        if (bytes >= 16 && bytes <= 32)
        {
            std::memcpy(to, from, 16);
            std::memcpy(to + bytes - 16, from + bytes - 16, 16);
        }
        else if (bytes >= 8 && bytes < 16)
        {
            std::memcpy(to, from, 8);
            std::memcpy(to + bytes - 8, from + bytes - 8, 8);
        }
        else if (bytes >= 4 && bytes < 8)
        {
            std::memcpy(to, from, 4);
            std::memcpy(to + bytes - 4, from + bytes - 4, 4);
        }
        else
            std::memcpy(to, from, bytes);
    }
    destination.length = length;
}
}

GUIContent::GUIContent() : m_Text("", kMemUTF16String), m_Tooltip("", kMemUTF16String), m_Image(0)
{
}

GUIContent& MakeTempGUIContent(ScriptingObjectPtr managedContent)
{
    TempContents& contents = s_TempContents.GetOrCreate();
    const int index = contents.next;
    GUIContent& slot = contents.slots[index];
    contents.next = (contents.next + 1) & 3;
    if (managedContent == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        AssignManagedString(slot.m_Text, contents.textCapacity[index], nullptr);
        AssignManagedString(slot.m_Tooltip, contents.tooltipCapacity[index], nullptr);
        slot.m_Image = 0;
        return slot;
    }
    CacheFieldOffsets(contents, GetScriptingObjectClass(managedContent));
    AssignManagedString(slot.m_Text, contents.textCapacity[index], ReadReferenceField(managedContent, contents.offsets[0]));
    AssignManagedString(slot.m_Tooltip, contents.tooltipCapacity[index], ReadReferenceField(managedContent, contents.offsets[2]));
    ScriptingObjectPtr image = ReadReferenceField(managedContent, contents.offsets[1]);
    slot.m_Image = image != nullptr ? GetInstanceIDFromScriptingWrapper(image) : 0;
    return slot;
}
