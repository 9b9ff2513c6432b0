#include "Modules/IMGUI/GUIContent.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
struct TempContents
{
    GUIContent slots[4];
    int next = 0;
};
LazyStaticObject<TempContents> s_TempContents(kMemEditorGui, "IMGUI", "TempGUIContents", false);

ScriptingObjectPtr ReadReferenceField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name)
{
    ScriptingFieldPtr field = FindScriptingFieldByName(klass, name);
    if (field == nullptr)
        return nullptr;
    ScriptingObjectPtr value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + GetScriptingFieldOffset(field), sizeof(value));
    return value;
}

void AssignManagedString(UTF16String& destination, ScriptingStringPtr string)
{
    UTF16String borrowed("", destination.label);
    if (string != nullptr)
    {
        borrowed.data = const_cast<uint16_t*>(GetScriptingStringChars(string));
        borrowed.length = GetScriptingStringLength(string);
    }
    destination.Assign(borrowed);
    // The borrowed units belong to the managed string.
    borrowed.data = nullptr;
    borrowed.length = 0;
}
}

GUIContent::GUIContent() : m_Text("", kMemUTF16String), m_Tooltip("", kMemUTF16String), m_Image(0)
{
}

GUIContent& MakeTempGUIContent(ScriptingObjectPtr managedContent)
{
    TempContents& contents = s_TempContents.GetOrCreate();
    GUIContent& slot = contents.slots[contents.next];
    contents.next = (contents.next + 1) % 4;
    if (managedContent == nullptr)
    {
        WarningString("GUIContent is null. Use GUIContent.none.");
        AssignManagedString(slot.m_Text, nullptr);
        AssignManagedString(slot.m_Tooltip, nullptr);
        slot.m_Image = 0;
        return slot;
    }
    ScriptingClassPtr klass = GetScriptingObjectClass(managedContent);
    AssignManagedString(slot.m_Text, ReadReferenceField(managedContent, klass, "m_Text"));
    AssignManagedString(slot.m_Tooltip, ReadReferenceField(managedContent, klass, "m_Tooltip"));
    slot.m_Image = GetInstanceIDFromScriptingWrapper(ReadReferenceField(managedContent, klass, "m_Image"));
    return slot;
}
