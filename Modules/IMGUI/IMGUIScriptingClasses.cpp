/*
 * Calls the managed GUI methods from native code, through method handles kept in one shared
 * record. Each wrapper builds an invocation from its record entry, adds the arguments in order and
 * runs it. The EventProxy, GUIProxy and GUIUtilityProxy wrappers hand the run to the common record
 * invokers and pass the managed result back. The IMGUIScriptingProxy wrappers test the entry for
 * null themselves, and the void ones share one helper that decides between logging an exception
 * and returning it.
 */
#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// Takes the same entry list that declares the record in the header, so adding a method to
// IMGUI_SCRIPTING_CLASSES needs no second list here.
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
    // Arguments are matched by position only. Swapping two of the same type, such as id and
    // instanceID, still compiles and hands the managed method wrong values, so the order of the
    // Add calls must follow the managed signature.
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
    // The managed answer is a bool, so this uses the Bool form of the invoker instead of the one
    // that returns an object.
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

namespace
{
// The caller's exception pointer decides both things at once: null means log, non-null means stay
// quiet and fill the caller's slot. logExceptions has to be set before Invoke, which is the call
// it governs.
void InvokeLoggingUnlessCaught(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    // Gives Invoke a slot to write to when the caller passed none; what lands here is dropped,
    // since logging already covers that case.
    ScriptingExceptionPtr local = nullptr;
    invocation.logExceptions = exception == nullptr;
    invocation.Invoke(exception != nullptr ? exception : &local);
}
}

void IMGUIScriptingProxy::MakeMasterEventCurrent(int displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().event_Internal_MakeMasterEventCurrent;
    // The test comes before the invocation is built, so a missing method costs no argument work
    // and raises nothing.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(displayIndex);
    InvokeLoggingUnlessCaught(invocation, exception);
}

void IMGUIScriptingProxy::BeginGUI(int skinMode, int32_t instanceID, int layoutMode, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUIUtility_BeginGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(layoutMode);
    InvokeLoggingUnlessCaught(invocation, exception);
}

void IMGUIScriptingProxy::EndGUI(int layoutMode, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUIUtility_EndGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(layoutMode);
    InvokeLoggingUnlessCaught(invocation, exception);
}

// True needs two things: the managed method answered true and threw nothing itself. A new
// exception raised while handling the old one is neither logged nor passed on; the caller just
// sees false.
bool IMGUIScriptingProxy::EndGUIFromException(ScriptingExceptionPtr thrown)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUIUtility_EndGUIFromException;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddObject(thrown);
    invocation.logExceptions = false;
    ScriptingExceptionPtr exception = nullptr;
    const bool handled = invocation.InvokeBool(&exception);
    return exception == nullptr && handled;
}

int32_t IMGUIScriptingProxy::GetGUITargetAttrValue(ScriptingClassPtr scriptClass, const char* methodName)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUITargetAttribute_GetGUITargetAttrValue;
    // A null class is answered here as well, so the type lookup below is not reached with one.
    if (method == nullptr || scriptClass == nullptr)
        return -1;
    ScriptingInvocation invocation(method);
    invocation.AddObject(GetScriptingSystemTypeOfClass(scriptClass));
    invocation.AddString(methodName);
    invocation.logExceptions = false;
    ScriptingExceptionPtr exception = nullptr;
    const int32_t value = invocation.InvokeInt(&exception);
    // After a throw the returned number means nothing and is replaced by -1. A caller therefore
    // can't tell a throw from a missing method, a null class or a managed answer of -1.
    return exception != nullptr ? -1 : value;
}

void IMGUIScriptingProxy::TakeCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUIUtility_TakeCapture;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    InvokeLoggingUnlessCaught(invocation, exception);
}

void IMGUIScriptingProxy::RemoveCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().gUIUtility_RemoveCapture;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    InvokeLoggingUnlessCaught(invocation, exception);
}
