#include "Modules/XR/XRScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(XRScriptingClasses, "ZelkoEngine.XRModule.dll", XR_SCRIPTING_CLASSES)

ScriptingObjectPtr Internal_SubsystemDescriptorsProxy::Internal_ClearManagedDescriptors(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetXRScriptingClasses().internal_SubsystemDescriptors_Internal_ClearManagedDescriptors);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr Internal_SubsystemInstancesProxy::Internal_ClearManagedInstances(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetXRScriptingClasses().internal_SubsystemInstances_Internal_ClearManagedInstances);
    return InvokeScriptingRecordMethod(invocation, exception);
}
