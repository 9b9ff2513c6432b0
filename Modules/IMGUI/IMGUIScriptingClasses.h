#pragma once
// Managed classes and methods of the immediate-mode GUI module ("ZelkoEngine.IMGUIModule.dll"): the managed halves of event
// processing, windows, capture and styles.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define IMGUI_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(event_Internal_MakeMasterEventCurrent, MethodLogged, "ZelkoEngine", "Event", "Internal_MakeMasterEventCurrent") \
    ENTRY(gUI_CallWindowDelegate, MethodLogged, "ZelkoEngine", "GUI", "CallWindowDelegate") \
    ENTRY(gUISkin, ClassLogged, "ZelkoEngine", "GUISkin", nullptr) \
    ENTRY(gUIStyle, ClassLogged, "ZelkoEngine", "GUIStyle", nullptr) \
    ENTRY(gUITargetAttribute_GetGUITargetAttrValue, MethodLogged, "ZelkoEngine", "GUITargetAttribute", "GetGUITargetAttrValue") \
    ENTRY(gUIUtility_EndContainerGUIFromException, MethodLogged, "ZelkoEngine", "GUIUtility", "EndContainerGUIFromException") \
    ENTRY(gUIUtility_EndGUIFromException, MethodLogged, "ZelkoEngine", "GUIUtility", "EndGUIFromException") \
    ENTRY(gUIUtility_ProcessEvent, MethodLogged, "ZelkoEngine", "GUIUtility", "ProcessEvent") \
    ENTRY(gUIUtility_BeginGUI, MethodLogged, "ZelkoEngine", "GUIUtility", "BeginGUI") \
    ENTRY(gUIUtility_EndGUI, MethodLogged, "ZelkoEngine", "GUIUtility", "EndGUI") \
    ENTRY(gUIUtility_RemoveCapture, MethodLogged, "ZelkoEngine", "GUIUtility", "RemoveCapture") \
    ENTRY(gUIUtility_TakeCapture, MethodLogged, "ZelkoEngine", "GUIUtility", "TakeCapture") \
    ENTRY(stylePainter, ClassQuiet, "ZelkoEngine", "StylePainter", nullptr)

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(IMGUIScriptingClasses, IMGUI_SCRIPTING_CLASSES)

// Calls of the record's managed methods. With an exception slot a thrown exception is returned
// there only; without one it is logged.
namespace EventProxy
{
ScriptingObjectPtr Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIProxy
{
ScriptingObjectPtr CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID, ScriptingObjectPtr skin,
                                      int32_t forceRect, float width, float height, ScriptingObjectPtr style,
                                      ScriptingExceptionPtr* exception = nullptr);
}
namespace GUIUtilityProxy
{
bool EndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr TakeCapture(ScriptingExceptionPtr* exception = nullptr);
}

// The calls the native GUI makes into the managed GUI. A method the record lacks is skipped
// silently (the wrapper answers the neutral value given below); with exception non-null a thrown
// exception is handed back there instead of being logged. Main thread only.
namespace IMGUIScriptingProxy
{
void MakeMasterEventCurrent(int displayIndex, ScriptingExceptionPtr* exception = nullptr);
void BeginGUI(int skinMode, int32_t instanceID, int layoutMode, ScriptingExceptionPtr* exception = nullptr);
void EndGUI(int layoutMode, ScriptingExceptionPtr* exception = nullptr);
// False when the method is missing or throws itself.
bool EndGUIFromException(ScriptingExceptionPtr thrown);
// -1 when the method is missing or throws.
int32_t GetGUITargetAttrValue(ScriptingClassPtr scriptClass, const char* methodName);
void TakeCapture(ScriptingExceptionPtr* exception = nullptr);
void RemoveCapture(ScriptingExceptionPtr* exception = nullptr);
}
