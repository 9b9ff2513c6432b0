#pragma once
// Managed classes and methods of the analytics module ("ZelkoEngine.ZelkoAnalyticsModule.dll"): the session-state and
// remote-settings notifications.
// Looked up by name once per scripting start (see ScriptingClassRecord.h); entries in this order,
// a null entry is a failed lookup.
#include "Runtime/Scripting/ScriptingClassRecord.h"

#define ZELKO_ANALYTICS_SCRIPTING_CLASSES(ENTRY) \
    ENTRY(analyticsSessionInfo, ClassLogged, "ZelkoEngine.Analytics", "AnalyticsSessionInfo", nullptr) \
    ENTRY(analyticsSessionInfo_CallSessionStateChanged, MethodLogged, "ZelkoEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged") \
    ENTRY(analyticsSessionState, ClassLogged, "ZelkoEngine.Analytics", "AnalyticsSessionState", nullptr) \
    ENTRY(remoteConfigSettings_RemoteConfigSettingsUpdated, MethodLogged, "ZelkoEngine", "RemoteConfigSettings", "RemoteConfigSettingsUpdated") \
    ENTRY(remoteSettings_RemoteSettingsBeforeFetchFromServer, MethodLogged, "ZelkoEngine", "RemoteSettings", "RemoteSettingsBeforeFetchFromServer") \
    ENTRY(remoteSettings_RemoteSettingsUpdateCompleted, MethodLogged, "ZelkoEngine", "RemoteSettings", "RemoteSettingsUpdateCompleted") \
    ENTRY(remoteSettings_RemoteSettingsUpdated, MethodLogged, "ZelkoEngine", "RemoteSettings", "RemoteSettingsUpdated")

ZELKO_DECLARE_SCRIPTING_CLASS_RECORD(ZelkoAnalyticsScriptingClasses, ZELKO_ANALYTICS_SCRIPTING_CLASSES)

// Calls of the record's managed methods. With an exception slot a thrown exception is returned
// there only; without one it is logged.
namespace AnalyticsSessionInfoProxy
{
ScriptingObjectPtr CallSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime,
                                           bool sessionChanged, ScriptingExceptionPtr* exception = nullptr);
}
namespace RemoteSettingsProxy
{
ScriptingObjectPtr RemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse,
                                                 ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr RemoteSettingsUpdated(ScriptingExceptionPtr* exception = nullptr);
}
