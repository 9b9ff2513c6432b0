/*
 * Passes the analytics client's events on to script delegates, releases native remote settings
 * stores, and registers the classes with the managed runtime. Session and remote settings events
 * read their delegate from a static field, while a config update reads it from the settings object
 * it is given; a null delegate drops the event. A store's handle sits in m_Ptr, which Destroy,
 * Dispose and Finalize share, and null there means already released. The tables at the end tie the
 * C++ members to managed names, so a member renamed or added here needs its entry there too.
 */
#include "ScriptingAPI/ZelkoAnalyticsModule/ZelkoAnalyticsModuleClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/HandleOwningClass.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

// The enum and the top-level classes are registered under this name; the nested delegates give
// their enclosing class instead.
#define ANALYTICS_MODULE "ZelkoEngine.ZelkoAnalyticsModule.dll"

namespace ZelkoEngine
{
namespace
{
    // Used in two ways: Destroy calls it directly, and Finalize passes it as a template argument,
    // which needs an object with static storage.
    ManagedInternalCall<void(void*)> s_DestroyRemoteConfig("ZelkoEngine.RemoteConfigSettings::Internal_Destroy(System.IntPtr)");
}

namespace Analytics
{
    AnalyticsSessionInfo::SessionStateChanged* AnalyticsSessionInfo::s_SessionStateChanged = nullptr;

    void AnalyticsSessionInfo::CallSessionStateChanged(AnalyticsSessionState state, int64_t sessionId, int64_t sessionElapsedTime,
                                                       bool sessionChanged)
    {
        // One read into a local serves both the test and the call, so a handler that clears or
        // replaces the static while it runs does not affect this call.
        if (SessionStateChanged* handler = s_SessionStateChanged)
            handler->Invoke(state, sessionId, sessionElapsedTime, sessionChanged);
    }
}

    RemoteSettings::UpdatedEventHandler* RemoteSettings::s_Updated = nullptr;
    RemoteSettings::UpdatedEventHandler* RemoteSettings::s_BeforeFetchFromServer = nullptr;
    RemoteSettings::UpdateCompletedHandler* RemoteSettings::s_Completed = nullptr;

    void RemoteSettings::RemoteSettingsUpdated()
    {
        if (UpdatedEventHandler* handler = s_Updated)
            handler->Invoke();
    }

    void RemoteSettings::RemoteSettingsBeforeFetchFromServer()
    {
        if (UpdatedEventHandler* handler = s_BeforeFetchFromServer)
            handler->Invoke();
    }

    void RemoteSettings::RemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse)
    {
        if (UpdateCompletedHandler* handler = s_Completed)
            handler->Invoke(wasUpdatedFromServer, settingsChanged, serverResponse);
    }

    void RemoteConfigSettings::RemoteConfigSettingsUpdated(RemoteConfigSettings* settings, bool wasUpdatedFromServer)
    {
        // The settings object is dereferenced next, so this check has to come first; an object
        // without a handler is no error and just drops the update.
        if (settings == nullptr)
            RaiseManagedNullReference();
        if (UpdatedHandler* handler = settings->m_Updated)
            handler->Invoke(wasUpdatedFromServer);
    }

    void RemoteConfigSettings::Destroy()
    {
        if (m_Ptr != nullptr)
        {
            s_DestroyRemoteConfig(m_Ptr);
            // Null marks the handle as released, so a second Destroy or Dispose makes no native
            // call.
            m_Ptr = nullptr;
        }
    }

    void RemoteConfigSettings::Dispose()
    {
        // Destroying comes first: should it raise, the finalizer has not been suppressed and m_Ptr
        // still holds the handle.
        Destroy();
        SuppressFinalizerOf(this);
    }

    // The store may be attached to the client's configuration, which the main thread owns.
    void RemoteConfigSettings::Finalize()
    {
        // Destroy would make the native call on whatever thread runs the finalizer, so the helper
        // is given the call, the handle and the thread to release on.
        FinalizeNativeHandle<s_DestroyRemoteConfig>(this, &RemoteConfigSettings::s_ManagedClass, m_Ptr, kReleaseOnMainThread);
    }
}

using namespace ZelkoEngine;
using namespace ZelkoEngine::Analytics;

// The values repeat those of the enum in the header, from 0 for stopped to 3 for resumed, and both
// lists have to change together.
ZELKO_BEGIN_MANAGED_ENUM(AnalyticsSessionState, ANALYTICS_MODULE, "ZelkoEngine.Analytics", "AnalyticsSessionState")
    ZELKO_ENUM_VALUE("kSessionStopped", 0)
    ZELKO_ENUM_VALUE("kSessionStarted", 1)
    ZELKO_ENUM_VALUE("kSessionPaused", 2)
    ZELKO_ENUM_VALUE("kSessionResumed", 3)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(AnalyticsSessionInfo::SessionStateChanged, AnalyticsSessionInfo, "SessionStateChanged", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AnalyticsSessionInfo, ANALYTICS_MODULE, "ZelkoEngine.Analytics", "AnalyticsSessionInfo", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_STATIC_FIELD(AnalyticsSessionInfo::s_SessionStateChanged, "sessionStateChanged", kManagedFieldPrivate)
    ZELKO_METHOD(CallSessionStateChanged, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(RemoteSettings::UpdatedEventHandler, RemoteSettings, "UpdatedEventHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(RemoteSettings::UpdateCompletedHandler, RemoteSettings, "UpdateCompletedHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RemoteSettings, ANALYTICS_MODULE, "ZelkoEngine", "RemoteSettings", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract | kManagedTypeAttrSealed)
    ZELKO_STATIC_FIELD(RemoteSettings::s_Updated, "Updated", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(RemoteSettings::s_BeforeFetchFromServer, "BeforeFetchFromServer", kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(RemoteSettings::s_Completed, "Completed", kManagedFieldPrivate)
    ZELKO_METHOD(RemoteSettingsUpdated, kManagedMethodPrivate)
    ZELKO_METHOD(RemoteSettingsBeforeFetchFromServer, kManagedMethodPrivate)
    ZELKO_METHOD(RemoteSettingsUpdateCompleted, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(RemoteConfigSettings::UpdatedHandler, RemoteConfigSettings, "UpdatedHandler", System::MulticastDelegate)
    ZELKO_METHOD(Invoke, kManagedMethodPublic | kManagedMethodVirtual)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RemoteConfigSettings, ANALYTICS_MODULE, "ZelkoEngine", "RemoteConfigSettings", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Ptr, kManagedFieldPrivate)
    ZELKO_FIELD(m_Updated, kManagedFieldPrivate)
    ZELKO_METHOD(RemoteConfigSettingsUpdated, kManagedMethodPrivate)
    ZELKO_METHOD(Dispose, kManagedMethodPublic)
    ZELKO_METHOD(Destroy, kManagedMethodPrivate)
    ZELKO_VIRTUAL_METHOD(Finalize, kManagedMethodFamily)
ZELKO_END_MANAGED_CLASS()
