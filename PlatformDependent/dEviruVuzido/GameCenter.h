#pragma once
// The engine's bridge to the platform's leaderboard and achievement service. The service is absent
// here (as on a device without it): the local player is not supported, authentication answers at
// once that the service is not supported, the local-player queries answer false, "" and no image,
// and requests that only the service could answer never answer.
//
// Answers reach managed code as calls of static methods of the managed GameCenterPlatform class,
// either immediately (InvokeGameCenterPlatformMethod, on the calling thread, attached to the
// scripting domain) or through the callback queue, which the player loop drains one message per
// frame on the main thread. The queue is the only shared state: any thread may append under its
// recursive mutex; the drain holds the mutex across the managed call, so the called method may
// queue further messages.
#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// One queued answer: the name of a static method of GameCenterPlatform (static text), the
// callback object held by a strong handle (or an empty handle), and the values that follow the
// callback in the call. The values are kept as native data and turned into managed arguments at
// delivery, so nothing managed waits unreferenced in native memory.
struct GcCallbackMessage
{
    const char* methodName = nullptr;
    // Whether the method takes a callback first; a script's null callback is passed as null.
    bool hasCallback = false;
    ScriptingGCHandle callback;
    bool hasResult = false;
    int32_t result = 0;
    bool hasText = false;
    bool textIsNull = true;
    core::string text;
};

// Calls the GameCenterPlatform method of that name (any parameter count) with the arguments, on
// the calling thread attached to the scripting domain. A managed exception is logged.
void InvokeGameCenterPlatformMethod(const char* methodName, const ScriptingArguments& arguments);

// Queued answers in the four shapes the bridge uses; the message takes over the callback handle
// and releases it after delivery.
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle callback);
void QueueGameCenterCallback(const char* methodName, ScriptingGCHandle callback, int32_t result);
void QueueGameCenterCallback(const char* methodName, int32_t result);
void QueueGameCenterCallback(const char* methodName, int32_t result, const char* text);
// Messages still waiting for delivery.
size_t GetQueuedGameCenterCallbackCount();

// Delivers the oldest queued message, if any: calls its method, releases its callback handle and
// removes it. At most one per call; the per-frame step of the leaderboard module.
void ExecuteQueuedGameCenterCallback();

// What the bridge needs of the leaderboard module, a layer above this one, which installs both
// when it starts. Main thread.
// The managed GameCenterPlatform class, whose static methods receive the answers; without a
// finder (or a class) no answer reaches managed code.
typedef ScriptingClassPtr (*GameCenterPlatformClassFinder)();
void SetGameCenterPlatformClassFinder(GameCenterPlatformClassFinder finder);
// Makes the placeholder photo: a new 76 x 76 texture without contents, as its managed wrapper
// (textures belong to the graphics module); without a maker there is no placeholder (null).
typedef ScriptingObjectPtr (*PlaceholderUserImageMaker)();
void SetPlaceholderUserImageMaker(PlaceholderUserImageMaker maker);

namespace GameCenter
{
// The single local-player record, created on first use and kept for the process.
class GcLocalUser
{
public:
    static GcLocalUser& GetInstance();

    bool IsSupported() const { return m_Supported; }
    // Answers through AuthenticateCallbackWrapper, at once when the service is missing.
    void Authenticate();
    bool IsAuthenticated() const;
    core::string GetUserName() const;
    core::string GetUserID() const;
    bool IsUnderage() const;
    // The local player's photo when the player is authenticated and the record holds one;
    // otherwise a new placeholder, which becomes the record's image.
    ScriptingObjectPtr GetUserImage();
    // Friends load: answers through TriggerFriendsCallbackWrapper once the service has answered.
    void LoadFriends(ScriptingObjectPtr callback);
    // Players load: an empty list answers at once through TriggerUsersCallbackWrapper.
    void LoadUsers(const dynamic_array<core::string>& playerIDs, ScriptingObjectPtr callback);

private:
    GcLocalUser();
    bool m_Supported;
    // The texture of the record's image, by instance ID (0: none); the texture's owner is the
    // object registry, not the record.
    int32_t m_ImageInstanceID;
};
}

// The rest of the service's requests. Without the service they start nothing and never answer.
namespace GameCenterBridge
{
void LoadAchievementDescriptions(ScriptingObjectPtr callback);
void LoadAchievements(ScriptingObjectPtr callback);
void ReportProgress(const char* achievementID, double progress, ScriptingObjectPtr callback);
void ReportScore(int64_t score, const char* leaderboardID, ScriptingObjectPtr callback);
void LoadScores(const char* leaderboardID, ScriptingObjectPtr callback);
void ShowAchievementsUI();
// Without a leaderboard id: time scope 2.
void ShowLeaderboardUI();
void ShowSpecificLeaderboardUI(const char* leaderboardID, int32_t timeScope);
void ResetAllAchievements();
void SetShowDefaultAchievementBanner(bool show);
bool GetShowDefaultAchievementBanner();
}

// The native side of one managed leaderboard's score request: the platform's leaderboard object
// (none without the service) and a weak reference to the managed leaderboard, which owns the
// holder until it disposes of it.
class GcLeaderboardHolder
{
public:
    explicit GcLeaderboardHolder(ScriptingObjectPtr managedLeaderboard);
    ~GcLeaderboardHolder();
    GcLeaderboardHolder(const GcLeaderboardHolder&) = delete;
    GcLeaderboardHolder& operator=(const GcLeaderboardHolder&) = delete;

    void LoadScores(const dynamic_array<core::string>& playerIDs, const char* leaderboardID, int32_t firstRank,
                    int32_t count, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
    bool Loading() const { return m_Loading; }
    // Lets go of the platform object.
    void Release();

private:
    void* m_PlatformLeaderboard;
    ScriptingGCHandle m_Leaderboard;
    bool m_Loading;
};
