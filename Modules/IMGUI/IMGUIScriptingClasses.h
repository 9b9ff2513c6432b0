#pragma once
// The managed IMGUI methods the native GUI calls back ("ZelkoEngine.IMGUIModule.dll", namespace
// "ZelkoEngine"), looked up once without logging and again whenever the managed classes are
// reloaded. A method that is not there is null; its wrapper then does nothing (and answers the
// neutral value given below). Main thread only.
#include "Runtime/Scripting/ScriptingTypes.h"

struct IMGUIScriptingClasses
{
    ScriptingClassPtr guiStyle;
    ScriptingMethodPtr event_Internal_MakeMasterEventCurrent;
    ScriptingMethodPtr gui_CallWindowDelegate;
    ScriptingMethodPtr guiTargetAttribute_GetGUITargetAttrValue;
    ScriptingMethodPtr guiUtility_EndGUIFromException;
    ScriptingMethodPtr guiUtility_BeginGUI;
    ScriptingMethodPtr guiUtility_EndGUI;
    ScriptingMethodPtr guiUtility_RemoveCapture;
    ScriptingMethodPtr guiUtility_TakeCapture;
};

IMGUIScriptingClasses& GetIMGUIScriptingClasses();

// Each wrapper invokes its method; with exception non-null the exception is handed back there
// instead of being logged.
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
