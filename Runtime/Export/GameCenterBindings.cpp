// Internal calls of the managed GameCenterPlatform and GcLeaderboard classes: authentication, the
// local player, friends and players, achievements, scores and the service's screens. All static,
// main thread only; each forwards to the platform bridge, and none raises. Requests that answer
// later take a managed callback object, which reaches managed code again through the bridge's
// per-frame delivery. The bridge is reached through the platform's services table; without one,
// the queries answer false, "" or null and the requests start nothing.
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"

namespace
{
// A managed string as text for the bridge: a null string stays null.
class BridgeText
{
public:
    // The flag is set first because the body depends on it: the conversion runs only for a string
    // that exists. A null string and an empty one stay distinct, the first giving a null pointer
    // and the second a pointer to "".
    explicit BridgeText(ScriptingStringPtr string) : m_Null(string == nullptr)
    {
        if (!m_Null)
            m_Text = ScriptingStringToUtf8(string);
    }
    // The pointer refers to this object's own text and is valid only while the object lives. The
    // calls below build a BridgeText inside the argument list, where the temporary lasts until the
    // whole call has returned. Storing the pointer in a variable and using it in a later statement
    // would leave it dangling.
    const char* Get() const { return m_Null ? nullptr : m_Text.c_str(); }

private:
    // Kept apart from the text because an empty m_Text alone could not tell a null string from "".
    bool m_Null;
    core::string m_Text;
};

// Player ids in array order; a null element becomes "".
dynamic_array<core::string> PlayerIDs(ScriptingArrayPtr ids)
{
    // The list comes from the temporary allocation label, so it is meant for the length of a call
    // and not for keeping.
    dynamic_array<core::string> result(kMemTempAlloc);
    const int32_t count = GetScriptingArrayLength(ids);
    for (int32_t i = 0; i < count; ++i)
    {
        // The array hands out the address of the element's slot, and the slot holds a string
        // reference. That is why the pointer is cast to a pointer to a reference and then read
        // once more; the element size must be that of a reference.
        ScriptingStringPtr id = *static_cast<ScriptingStringPtr*>(GetScriptingArrayElementPtr(ids, i, sizeof(ScriptingStringPtr)));
        // No element is skipped, so result index i always matches array index i: {"a", null, "b"}
        // gives three entries, "a", "" and "b".
        result.push_back(ScriptingStringToUtf8(id));
    }
    return result;
}

// Turns the bridge's text into a managed string. The length is passed along, so it is taken from
// the string itself and not from a search for the terminator.
ScriptingStringPtr NewString(const core::string& text)
{
    return CreateScriptingStringWithLength(text.c_str(), text.size());
}

void GameCenterPlatform_Authenticate()
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->Authenticate();
}

bool GameCenterPlatform_GetAuthenticated()
{
    IPlatformServices* platform = GetIPlatformServices();
    // The null test comes first, so the service is asked only when it exists. False therefore
    // means either not signed in or no platform services, and the caller cannot tell which.
    return platform != nullptr && platform->IsAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    IPlatformServices* platform = GetIPlatformServices();
    // Without services an empty string is converted, so the script gets "" and not null. The user
    // id below follows the same path.
    return NewString(platform != nullptr ? platform->GetUserName() : core::string());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    IPlatformServices* platform = GetIPlatformServices();
    return NewString(platform != nullptr ? platform->GetUserID() : core::string());
}

bool GameCenterPlatform_GetIsUnderage()
{
    IPlatformServices* platform = GetIPlatformServices();
    // False is also the answer when there is no platform to ask, so it does not prove that the
    // player is of age.
    return platform != nullptr && platform->IsUnderage();
}

ScriptingObjectPtr GameCenterPlatform_GetUserImage()
{
    IPlatformServices* platform = GetIPlatformServices();
    // The image is already a managed object when the bridge returns it, so it is passed through
    // without a wrapper lookup.
    return platform != nullptr ? platform->GetUserImage() : nullptr;
}

void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    // Without platform services the callback is dropped here and not called. The same holds for
    // the other requests below that take one.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->LoadFriends(callback);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->LoadAchievementDescriptions(callback);
}

void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->LoadAchievements(callback);
}

void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    // The progress value goes through as given, with no scaling or clamping here. The id's text
    // lives until ReportProgress returns.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ReportProgress(BridgeText(id).Get(), progress, callback);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    // The score stays a 64-bit integer all the way, so large values are not rounded or cut.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ReportScore(score, BridgeText(leaderboardID).Get(), callback);
}

void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr leaderboardID, ScriptingObjectPtr callback)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->LoadScores(BridgeText(leaderboardID).Get(), callback);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ShowLeaderboardUI();
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr playerIDs, ScriptingObjectPtr callback)
{
    // The ids are converted inside the test, so the array is not read at all when there is no
    // platform.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->LoadUsers(PlayerIDs(playerIDs), callback);
}

void GameCenterPlatform_ResetAllAchievements()
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ResetAllAchievements();
}

void GameCenterPlatform_ShowDefaultAchievementBanner(bool show)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->SetShowDefaultAchievementBanner(show);
}

void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    // The time scope is passed on as a plain integer without a range check here.
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->ShowSpecificLeaderboardUI(BridgeText(leaderboardID).Get(), timeScope);
}

// Starts loading a leaderboard's scores and returns an opaque pointer, the holder. Managed code
// keeps it and hands it back to the two calls below, which pass it to the bridge without looking
// inside.
void* GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr leaderboard, ScriptingStringPtr leaderboardID,
                                             int32_t firstRank, int32_t count, ScriptingArrayPtr playerIDs,
                                             int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    IPlatformServices* platform = GetIPlatformServices();
    // Leaves before the ids and the leaderboard name are converted. The managed side then holds a
    // null holder.
    if (platform == nullptr)
        return nullptr;
    // The bridge takes the player ids before the leaderboard id, the reverse of the managed order.
    // The first rank, the count and both scopes are all 32-bit integers, so swapping two of them
    // would still compile.
    return platform->LoadLeaderboardScores(leaderboard, PlayerIDs(playerIDs), BridgeText(leaderboardID).Get(), firstRank, count,
                                           playerScope, timeScope, callback);
}

// Asks the bridge about a holder from LoadScores. Without a platform the answer is false and the
// holder is not touched, so a script that polls until loading ends does not wait forever.
bool GcLeaderboard_GcLeaderboard_Loading(void* holder)
{
    IPlatformServices* platform = GetIPlatformServices();
    return platform != nullptr && platform->IsLeaderboardLoading(holder);
}

// Gives the holder back to the bridge, which made it; nothing is freed on this side.
void GcLeaderboard_GcLeaderboard_Dispose(void* holder)
{
    if (IPlatformServices* platform = GetIPlatformServices())
        platform->DisposeLeaderboard(holder);
}
}

// The managed methods of GcLeaderboard already carry the class name, so joining class and method
// gives the doubled names above, such as GcLeaderboard_GcLeaderboard_Loading. The namespace is
// part of the managed name only and does not appear in the function names.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Authenticate)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, GetAuthenticated)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Internal_UserName)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Internal_UserID)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, GetIsUnderage)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, GetUserImage)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, LoadFriends)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, InternalLoadAchievementDescriptions)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, InternalLoadAchievements)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, InternalReportProgress)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, InternalReportScore)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, InternalLoadScores)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Internal_ShowAchievementsUI)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Internal_ShowLeaderboardUI)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, Internal_LoadUsers)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, ResetAllAchievements)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, ShowDefaultAchievementBanner)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GameCenterPlatform, ShowSpecificLeaderboardUI)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GcLeaderboard, GcLeaderboard_LoadScores)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GcLeaderboard, GcLeaderboard_Loading)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine.SocialPlatforms.GameCenter", GcLeaderboard, GcLeaderboard_Dispose)
