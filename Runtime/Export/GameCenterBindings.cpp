// Internal calls of the managed GameCenterPlatform and GcLeaderboard classes: authentication, the
// local player, friends and players, achievements, scores and the service's screens. All static,
// main thread only; each forwards to the platform bridge, and none raises. Requests that answer
// later take a managed callback object, which reaches managed code again through the bridge's
// per-frame delivery.
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
// A managed string as text for the bridge: a null string stays null.
class BridgeText
{
public:
    explicit BridgeText(ScriptingStringPtr string) : m_Null(string == nullptr)
    {
        if (!m_Null)
            m_Text = ScriptingStringToUtf8(string);
    }
    const char* Get() const { return m_Null ? nullptr : m_Text.c_str(); }

private:
    bool m_Null;
    core::string m_Text;
};

// Player ids in array order; a null element becomes "".
dynamic_array<core::string> PlayerIDs(ScriptingArrayPtr ids)
{
    dynamic_array<core::string> result(kMemTempAlloc);
    const int32_t count = GetScriptingArrayLength(ids);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr id = *static_cast<ScriptingStringPtr*>(GetScriptingArrayElementPtr(ids, i, sizeof(ScriptingStringPtr)));
        result.push_back(ScriptingStringToUtf8(id));
    }
    return result;
}

ScriptingStringPtr NewString(const core::string& text)
{
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

void GameCenterPlatform_Authenticate()
{
    GameCenter::GcLocalUser::GetInstance().Authenticate();
}

bool GameCenterPlatform_GetAuthenticated()
{
    return GameCenter::GcLocalUser::GetInstance().IsAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    return NewString(GameCenter::GcLocalUser::GetInstance().GetUserName());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    return NewString(GameCenter::GcLocalUser::GetInstance().GetUserID());
}

bool GameCenterPlatform_GetIsUnderage()
{
    return GameCenter::GcLocalUser::GetInstance().IsUnderage();
}

ScriptingObjectPtr GameCenterPlatform_GetUserImage()
{
    return GameCenter::GcLocalUser::GetInstance().GetUserImage();
}

void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    GameCenter::GcLocalUser::GetInstance().LoadFriends(callback);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    GameCenterBridge::LoadAchievementDescriptions(callback);
}

void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    GameCenterBridge::LoadAchievements(callback);
}

void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    GameCenterBridge::ReportProgress(BridgeText(id).Get(), progress, callback);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    GameCenterBridge::ReportScore(score, BridgeText(leaderboardID).Get(), callback);
}

void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    GameCenterBridge::LoadScores(BridgeText(leaderboardID).Get(), callback);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenterBridge::ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameCenterBridge::ShowLeaderboardUI();
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr playerIDs, ScriptingObjectPtr callback)
{
    GameCenter::GcLocalUser::GetInstance().LoadUsers(PlayerIDs(playerIDs), callback);
}

void GameCenterPlatform_ResetAllAchievements()
{
    GameCenterBridge::ResetAllAchievements();
}

void GameCenterPlatform_ShowDefaultAchievementBanner(bool show)
{
    GameCenterBridge::SetShowDefaultAchievementBanner(show);
}

void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    GameCenterBridge::ShowSpecificLeaderboardUI(BridgeText(leaderboardID).Get(), timeScope);
}

void* GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID,
                                             int32_t firstRank, int32_t count, ScriptingArrayPtr playerIDs,
                                             int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GcLeaderboardHolder* holder = ZELKO_NEW(GcLeaderboardHolder, kMemManager)(leaderboard);
    holder->LoadScores(PlayerIDs(playerIDs), BridgeText(leaderboardID).Get(), firstRank, count, playerScope, timeScope,
                       callback);
    return holder;
}

bool GcLeaderboard_GcLeaderboard_Loading(void* holder)
{
    return holder != nullptr && static_cast<GcLeaderboardHolder*>(holder)->Loading();
}

void GcLeaderboard_GcLeaderboard_Dispose(void* holder)
{
    if (holder == nullptr)
        return;
    GcLeaderboardHolder* leaderboard = static_cast<GcLeaderboardHolder*>(holder);
    leaderboard->Release();
    ZELKO_DELETE(leaderboard, kMemManager);
}
}

#define ZELKO_GAME_CENTER_CALL(CLASS, METHOD)                                                                         \
    void Register_##CLASS##_##METHOD()                                                                               \
    {                                                                                                                \
        RegisterInternalCall("ZelkoEngine.SocialPlatforms.GameCenter." #CLASS "::" #METHOD, &CLASS##_##METHOD);     \
    }
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Authenticate)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, GetAuthenticated)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Internal_UserName)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Internal_UserID)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, GetIsUnderage)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, GetUserImage)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, LoadFriends)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, InternalLoadAchievementDescriptions)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, InternalLoadAchievements)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, InternalReportProgress)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, InternalReportScore)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, InternalLoadScores)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowAchievementsUI)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Internal_ShowLeaderboardUI)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, Internal_LoadUsers)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, ResetAllAchievements)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, ShowDefaultAchievementBanner)
ZELKO_GAME_CENTER_CALL(GameCenterPlatform, ShowSpecificLeaderboardUI)
ZELKO_GAME_CENTER_CALL(GcLeaderboard, GcLeaderboard_LoadScores)
ZELKO_GAME_CENTER_CALL(GcLeaderboard, GcLeaderboard_Loading)
ZELKO_GAME_CENTER_CALL(GcLeaderboard, GcLeaderboard_Dispose)
#undef ZELKO_GAME_CENTER_CALL
