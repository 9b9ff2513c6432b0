/*
 * Forwards session-state and remote-settings notifications from native to managed code. Each proxy
 * picks its method from the scripting class record, adds the arguments one by one and hands the
 * invocation, with the caller's exception slot, to one shared helper. The record has to be filled
 * before a proxy runs, because the method is taken from it at the call.
 */
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsScriptingClasses.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// Expands the entry list of the header, so a new managed method is added to that list and not
// here.
ZELKO_DEFINE_SCRIPTING_CLASS_RECORD(ZelkoAnalyticsScriptingClasses, "ZelkoEngine.ZelkoAnalyticsModule.dll", ZELKO_ANALYTICS_SCRIPTING_CLASSES)

ScriptingObjectPtr AnalyticsSessionInfoProxy::CallSessionStateChanged(int32_t sessionState, int64_t sessionId,
                                                                      int64_t sessionElapsedTime, bool sessionChanged,
                                                                      ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetZelkoAnalyticsScriptingClasses().analyticsSessionInfo_CallSessionStateChanged);
    // Arguments are positional: the Add calls follow the managed parameter order, and the id and
    // elapsed time go as 64-bit values.
    invocation.AddEnum(sessionState);
    invocation.AddInt64(sessionId);
    invocation.AddInt64(sessionElapsedTime);
    invocation.AddBoolean(sessionChanged);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetZelkoAnalyticsScriptingClasses().remoteSettings_RemoteSettingsBeforeFetchFromServer);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged,
                                                                      int32_t serverResponse, ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetZelkoAnalyticsScriptingClasses().remoteSettings_RemoteSettingsUpdateCompleted);
    invocation.AddBoolean(wasUpdatedFromServer);
    invocation.AddBoolean(settingsChanged);
    // Last of three arguments; swapping the two booleans before it would still compile.
    invocation.AddInt(serverResponse);
    return InvokeScriptingRecordMethod(invocation, exception);
}

ScriptingObjectPtr RemoteSettingsProxy::RemoteSettingsUpdated(ScriptingExceptionPtr* exception)
{
    ScriptingInvocation invocation(GetZelkoAnalyticsScriptingClasses().remoteSettings_RemoteSettingsUpdated);
    return InvokeScriptingRecordMethod(invocation, exception);
}
