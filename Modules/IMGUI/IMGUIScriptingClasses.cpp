#include "Modules/IMGUI/IMGUIScriptingClasses.h"
#include <cstring>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
const char* const kAssembly = "ZelkoEngine.IMGUIModule.dll";
const char* const kNamespace = "ZelkoEngine";

struct IMGUIScriptingRecord
{
    IMGUIScriptingClasses classes;
    bool built = false;
    bool cacheCallbacksRegistered = false;
    IMGUIScriptingRecord() { std::memset(static_cast<void*>(&classes), 0, sizeof(classes)); }
};
LazyStaticObject<IMGUIScriptingRecord> s_Record(kMemEditorGui, "IMGUI", "IMGUIScriptingClasses", false);

ScriptingMethodPtr Find(const char* className, const char* methodName)
{
    return FindScriptingMethodOfClassName(kAssembly, kNamespace, className, methodName);
}

void Build()
{
    IMGUIScriptingRecord& record = s_Record.GetOrCreate();
    IMGUIScriptingClasses& c = record.classes;
    c.guiStyle = FindScriptingClass(kAssembly, kNamespace, "GUIStyle");
    c.event_Internal_MakeMasterEventCurrent = Find("Event", "Internal_MakeMasterEventCurrent");
    c.gui_CallWindowDelegate = Find("GUI", "CallWindowDelegate");
    c.guiTargetAttribute_GetGUITargetAttrValue = Find("GUITargetAttribute", "GetGUITargetAttrValue");
    c.guiUtility_EndGUIFromException = Find("GUIUtility", "EndGUIFromException");
    c.guiUtility_BeginGUI = Find("GUIUtility", "BeginGUI");
    c.guiUtility_EndGUI = Find("GUIUtility", "EndGUI");
    c.guiUtility_RemoveCapture = Find("GUIUtility", "RemoveCapture");
    c.guiUtility_TakeCapture = Find("GUIUtility", "TakeCapture");
    record.built = true;
}

void Clear()
{
    if (IMGUIScriptingRecord* record = s_Record.Get())
    {
        std::memset(static_cast<void*>(&record->classes), 0, sizeof(record->classes));
        record->built = false;
    }
}

void InvokeStatic(ScriptingInvocation& invocation, ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    invocation.logExceptions = exception == nullptr;
    invocation.Invoke(exception != nullptr ? exception : &local);
}
}

IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    IMGUIScriptingRecord& record = s_Record.GetOrCreate();
    if (!record.built)
        Build();
    if (!record.cacheCallbacksRegistered)
    {
        RegisterScriptingClassCacheCallbacks(&Build, &Clear);
        record.cacheCallbacksRegistered = true;
    }
    return record.classes;
}

void IMGUIScriptingProxy::MakeMasterEventCurrent(int displayIndex, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().event_Internal_MakeMasterEventCurrent;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(displayIndex);
    InvokeStatic(invocation, exception);
}

void IMGUIScriptingProxy::BeginGUI(int skinMode, int32_t instanceID, int layoutMode, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiUtility_BeginGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(layoutMode);
    InvokeStatic(invocation, exception);
}

void IMGUIScriptingProxy::EndGUI(int layoutMode, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiUtility_EndGUI;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(layoutMode);
    InvokeStatic(invocation, exception);
}

bool IMGUIScriptingProxy::EndGUIFromException(ScriptingExceptionPtr thrown)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiUtility_EndGUIFromException;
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
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiTargetAttribute_GetGUITargetAttrValue;
    if (method == nullptr || scriptClass == nullptr)
        return -1;
    ScriptingInvocation invocation(method);
    invocation.AddObject(GetScriptingSystemTypeOfClass(scriptClass));
    invocation.AddString(methodName);
    invocation.logExceptions = false;
    ScriptingExceptionPtr exception = nullptr;
    const int32_t value = invocation.InvokeInt(&exception);
    return exception != nullptr ? -1 : value;
}

void IMGUIScriptingProxy::TakeCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiUtility_TakeCapture;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    InvokeStatic(invocation, exception);
}

void IMGUIScriptingProxy::RemoveCapture(ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetIMGUIScriptingClasses().guiUtility_RemoveCapture;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    InvokeStatic(invocation, exception);
}
