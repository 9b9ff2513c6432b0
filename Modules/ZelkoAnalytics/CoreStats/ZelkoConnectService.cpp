#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsScriptingClasses.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "Runtime/Utilities/ZelkoGUID.h"

namespace
{
const char kCloudUserIdKey[] = "zelko.cloud_userid";
const char kPlayerSessionIdKey[] = "zelko.player_sessionid";
const char kZeroUserId[] = "00000000000000000000000000000000";
constexpr int64_t kSessionResumeLimitMs = 1800000;
constexpr int kLoadModeFirstScene = 2;
constexpr int kLoadModeOther = 4;

ZelkoConnectService* s_Instance = nullptr;

uint64_t NowMs()
{
    return uint64_t(GetTimeSinceStartup() * 1000.0);
}

// The session identifier is kept as unsigned decimal text; anything else reads as none.
uint64_t ParseSessionId(const core::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = strtoull(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && text[0] != '-' ? uint64_t(value) : 0;
}

uint64_t NewSessionId()
{
    ZelkoGUID guid;
    CreateGUID(guid);
    return CityHash64(guid.data, sizeof(guid.data)) & ~(uint64_t(1) << 63);
}
}

ZelkoConnectService* ZelkoConnectService::Create()
{
    if (s_Instance == nullptr)
    {
        s_Instance = ZELKO_NEW(ZelkoConnectService, kMemDefault)();
        s_Instance->RegisterCallbacks();
    }
    return s_Instance;
}

void ZelkoConnectService::Destroy()
{
    if (s_Instance == nullptr)
        return;
    s_Instance->UnregisterCallbacks();
    ZelkoDeleteObject(s_Instance, kMemDefault);
    s_Instance = nullptr;
}

ZelkoConnectService* ZelkoConnectService::Get()
{
    return s_Instance;
}

void ZelkoConnectService::RegisterCallbacks()
{
    if (m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = true;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseChanged.Register(&OnPlayerPause, this);
    callbacks.playerShutdown.Register(&OnPlayerQuit, this);
    callbacks.afterSceneIntegrate.Register(&OnSceneLoaded, this);
    PlayerPrefsDeleteAllCallbacks().Register(&OnDeleteAll, this);
}

void ZelkoConnectService::UnregisterCallbacks()
{
    if (!m_CallbacksRegistered)
        return;
    m_CallbacksRegistered = false;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.pauseChanged.Unregister(&OnPlayerPause, this);
    callbacks.playerShutdown.Unregister(&OnPlayerQuit, this);
    callbacks.afterSceneIntegrate.Unregister(&OnSceneLoaded, this);
    PlayerPrefsDeleteAllCallbacks().Unregister(&OnDeleteAll, this);
}

void ZelkoConnectService::SetSessionState(uint32_t state)
{
    SetSessionStateAt(state, NowMs());
}

void ZelkoConnectService::SetSessionStateAt(uint32_t state, uint64_t nowMs)
{
    if (state == m_SessionState || (m_SessionState == kSessionStopped && state != kSessionStarted))
        return;
    m_SessionState = state;
    bool changed = false;
    if (state == kSessionStarted || state == kSessionResumed)
    {
        m_LastResumeMs = nowMs;
        if (int64_t(nowMs - m_LastPauseMs) > kSessionResumeLimitMs || state == kSessionStarted || m_SessionId == 0)
        {
            m_ElapsedMs = 0;
            m_SessionId = NewSessionId();
            PlayerPrefsSetString(core::string(kPlayerSessionIdKey), Format("%" PRIu64, m_SessionId));
            changed = true;
        }
    }
    else
    {
        if (m_LastResumeMs != 0)
            m_ElapsedMs += nowMs - m_LastResumeMs;
        m_LastPauseMs = nowMs;
    }
    GetGlobalCallbacks().servicesEvent.Invoke(m_SessionState, m_SessionId, m_ElapsedMs);
    AnalyticsSessionInfoProxy::CallSessionStateChanged(int32_t(m_SessionState), int64_t(m_SessionId), int64_t(m_ElapsedMs),
                                                       changed);
}

uint64_t ZelkoConnectService::GetSessionElapsedMs() const
{
    return GetSessionElapsedMsAt(NowMs());
}

uint64_t ZelkoConnectService::GetSessionElapsedMsAt(uint64_t nowMs) const
{
    if ((m_SessionState == kSessionStarted || m_SessionState == kSessionResumed) && m_LastResumeMs != 0)
        return m_ElapsedMs + (nowMs - m_LastResumeMs);
    return m_ElapsedMs;
}

core::string ZelkoConnectService::GetCloudUserId()
{
    const core::string key(kCloudUserIdKey);
    core::string value = PlayerPrefsGetString(key, core::string());
    if (!value.empty() && value != core::string(kZeroUserId))
        return value;
    value = ReadCloudUserIdFromAnalyticsValues();
    if (!value.empty())
    {
        PlayerPrefsSetString(key, value);
        return value;
    }
    ZelkoGUID guid;
    CreateGUID(guid);
    value = GUIDToString(guid);
    PlayerPrefsSetString(key, value);
    SyncPlayerPrefs();
    return value;
}

void ZelkoConnectService::OnPlayerPrefsDeleteAll(bool after)
{
    if (!after)
    {
        m_KeptCloudUserId = PlayerPrefsGetString(core::string(kCloudUserIdKey), core::string());
        m_KeptSessionId = ParseSessionId(PlayerPrefsGetString(core::string(kPlayerSessionIdKey), core::string()));
        return;
    }
    if (!m_KeptCloudUserId.empty())
        PlayerPrefsSetString(core::string(kCloudUserIdKey), m_KeptCloudUserId);
    if (m_KeptSessionId != 0)
        PlayerPrefsSetString(core::string(kPlayerSessionIdKey), Format("%" PRIu64, m_KeptSessionId));
}

void ZelkoConnectService::OnPlayerPause(const void* self, bool deactivated)
{
    const_cast<ZelkoConnectService*>(static_cast<const ZelkoConnectService*>(self))
        ->SetSessionState(deactivated ? kSessionPaused : kSessionResumed);
}

void ZelkoConnectService::OnPlayerQuit(const void* self)
{
    const_cast<ZelkoConnectService*>(static_cast<const ZelkoConnectService*>(self))->SetSessionState(kSessionStopped);
}

void ZelkoConnectService::OnSceneLoaded(const void* self, int, ZelkoScene*, int loadMode)
{
    if (loadMode == kLoadModeFirstScene || loadMode == kLoadModeOther)
        const_cast<ZelkoConnectService*>(static_cast<const ZelkoConnectService*>(self))->SetSessionState(kSessionStarted);
}

void ZelkoConnectService::OnDeleteAll(const void* self, int phase)
{
    const_cast<ZelkoConnectService*>(static_cast<const ZelkoConnectService*>(self))->OnPlayerPrefsDeleteAll(phase != 0);
}
