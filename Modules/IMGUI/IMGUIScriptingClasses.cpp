#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(IMGUIScriptingClasses, "ZelkoEngine.IMGUIModule.dll", IMGUI_SCRIPTING_CLASSES)

ScriptingObjectPtr EventProxy::Internal_MakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().event_Internal_MakeMasterEventCurrent);
    invocation.AddInt(displayIndex);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr GUIProxy::CallWindowDelegate(ScriptingObjectPtr callback, int32_t id, int32_t instanceID,
                                                ScriptingObjectPtr skin, int32_t forceRect, float width, float height,
                                                ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUI_CallWindowDelegate);
    invocation.AddObject(callback);
    invocation.AddInt(id);
    invocation.AddInt(instanceID);
    invocation.AddObject(skin);
    invocation.AddInt(forceRect);
    invocation.AddFloat(width);
    invocation.AddFloat(height);
    invocation.AddObject(style);
    return InvokeScriptingRecordMethod(invocation, exception);
}

bool GUIUtilityProxy::EndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUIUtility_EndGUIFromException);
    invocation.AddObject(thrown);
    return InvokeScriptingRecordMethodBool(invocation, exception);
}

ScriptingObjectPtr GUIUtilityProxy::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout,
                                             ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUIUtility_BeginGUI);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(useGUILayout);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr GUIUtilityProxy::EndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUIUtility_EndGUI);
    invocation.AddInt(layoutType);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr GUIUtilityProxy::RemoveCapture(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUIUtility_RemoveCapture);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr GUIUtilityProxy::TakeCapture(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetIMGUIScriptingClasses().gUIUtility_TakeCapture);
    return InvokeScriptingRecordMethod(invocation, exception);
}
