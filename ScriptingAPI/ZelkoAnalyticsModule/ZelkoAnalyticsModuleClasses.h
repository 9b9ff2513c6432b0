#pragma once
// The analytics module of the managed API ("ZelkoEngine.ZelkoAnalyticsModule.dll"): the entry
// points through which the engine's analytics client tells scripts that a session changed state
// and that remote settings were fetched, and the managed owner of a native remote settings store.
// Each entry point only forwards to the handler a script set; without one it does nothing. The
// engine finds the classes and methods by name and calls them on the main thread.
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
namespace Analytics
{
    enum class AnalyticsSessionState : int32_t
    {
        kSessionStopped = 0,
        kSessionStarted = 1,
        kSessionPaused = 2,
        kSessionResumed = 3,
    };

    // A static class: the one session-state handler.
    struct AnalyticsSessionInfo : ManagedObject
    {
        // (state, session id, elapsed milliseconds, whether the session is new), no result.
        struct SessionStateChanged : System::MulticastDelegate
        {
            void Invoke(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged)
            {
                System::InvokeManagedDelegate<void>(this, state, sessionId, sessionElapsedTime, sessionChanged);
            }
            ZELKO_MANAGED_CLASS();
        };

        static SessionStateChanged* s_SessionStateChanged;

        static void CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                            bool sessionChanged);
        ZELKO_MANAGED_CLASS();
    };
}

    // A static class: the handlers of remote-settings updates and fetches.
    struct RemoteSettings : ManagedObject
    {
        // No arguments, no result.
        struct UpdatedEventHandler : System::MulticastDelegate
        {
            void Invoke() { System::InvokeManagedDelegate<void>(this); }
            ZELKO_MANAGED_CLASS();
        };
        // (from server, settings changed, server response), no result.
        struct UpdateCompletedHandler : System::MulticastDelegate
        {
            void Invoke(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
            {
                System::InvokeManagedDelegate<void>(this, wasUpdatedFromServer, settingsChanged, serverResponse);
            }
            ZELKO_MANAGED_CLASS();
        };

        static UpdatedEventHandler* s_Updated;
        static UpdatedEventHandler* s_BeforeFetchFromServer;
        static UpdateCompletedHandler* s_Completed;

        static void RemoteSettingsUpdated();
        static void RemoteSettingsBeforeFetchFromServer();
        static void RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse);
        ZELKO_MANAGED_CLASS();
    };

    // Owns a native remote settings store through its handle (0 once destroyed): Dispose destroys it
    // once and keeps the finalizer from running; the finalizer destroys it, then runs the base's.
    struct RemoteConfigSettings : ManagedObject
    {
        // (from server), no result.
        struct UpdatedHandler : System::MulticastDelegate
        {
            void Invoke(bool wasUpdatedFromServer) { System::InvokeManagedDelegate<void>(this, wasUpdatedFromServer); }
            ZELKO_MANAGED_CLASS();
        };

        void* m_Ptr;
        UpdatedHandler* m_Updated;

        // A null settings object raises NullReferenceException.
        static void RemoteConfigSettingsUpdated(RemoteConfigSettings* settings, bool wasUpdatedFromServer);
        void Dispose();
        void Destroy();
        void Finalize();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(RemoteConfigSettings, m_Ptr) == 16, "the native handle is the first field");
}

ZELKO_DECLARE_MANAGED_ENUM(ZelkoEngine::Analytics::AnalyticsSessionState);
