#pragma once
// The platform's services as the engine's internal calls and the input's device names reach them
// (published through SetIPlatformServices by the platform layer's start-up, cleared by its
// clean-up): the URL opener, the screen and displays, the clipboard, controllers, touches and
// acceleration, the on-screen keyboard, the preferences store, the crash report, the local
// notifications and the leaderboard service. Their callers sit in layers other than the
// platform's (the device names below it), so they call it through this table instead of its
// headers; every caller tests the slot for null (a program without the platform layer). Main
// thread only, like the services behind it.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The managed runtime's object handle (ScriptingObjectPtr of the scripting bridge), passed through
// untouched.
struct ManagedObject;

// A touch as the platform publishes it: the record the managed Touch value copies byte for byte.
constexpr size_t kPlatformTouchRecordSize = 68;

class IPlatformServices
{
public:
    // ---- Application, screen and displays ----
    // Hands the URL to the system (headless: logged, never opened).
    virtual void OpenURL(const core::string& url) = 0;
    virtual int32_t GetScreenWidth() = 0;
    virtual int32_t GetScreenHeight() = 0;
    virtual void SetScreenSleepTimeout(int32_t timeout) = 0;
    // The rendering size of the display with that native handle (the main screen for null).
    virtual void GetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height) = 0;
    virtual core::string GetPasteboardString() = 0;
    virtual void SetPasteboardString(const core::string& text) = 0;

    // ---- Controllers, touches and acceleration ----
    // The names of the connected game controllers, in their order.
    virtual void GetConnectedControllerNames(dynamic_array<core::string>& names) = 0;
    virtual uint32_t GetTouchCount() = 0;
    // Copies the frame's touch at index (kPlatformTouchRecordSize bytes) into out; false, copying
    // nothing, for an index not below the count.
    virtual bool GetTouch(uint32_t index, void* out) = 0;
    // The newest acceleration sample, (0, 0, 0) before the first.
    virtual void GetAcceleration(float out[3]) = 0;

    // ---- On-screen keyboard ----
    // Opens the keyboard's text session; the shell shows it when it next handles the engine's
    // requests.
    virtual void ShowKeyboard(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert,
                              const core::string& text, const core::string& placeholder, int32_t characterLimit) = 0;
    virtual core::string GetKeyboardText() = 0;
    virtual int32_t GetKeyboardStatus() = 0;

    // ---- Preferences ----
    // False, with a logged error, when the store cannot keep the value.
    virtual bool PlayerPrefsSetString(const core::string& key, const core::string& value) = 0;
    virtual core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue) = 0;
    virtual void PlayerPrefsDeleteKey(const core::string& key) = 0;
    virtual void PlayerPrefsDeleteAllKeys() = 0;
    virtual bool SyncPlayerPrefs() = 0;

    // ---- Crash report and notifications ----
    // Records the managed exception's three texts for the crash report, then ends the process.
    [[noreturn]] virtual void AbortWithManagedException(ManagedObject* first, ManagedObject* second, ManagedObject* third) = 0;
    // Free the native records behind managed notifications (null frees nothing).
    virtual void DestroyLocalNotification(void* holder) = 0;
    virtual void DestroyRemoteNotification(void* notification) = 0;

    // ---- Leaderboard service: the local player ----
    virtual void Authenticate() = 0;
    virtual bool IsAuthenticated() = 0;
    virtual core::string GetUserName() = 0;
    virtual core::string GetUserID() = 0;
    virtual bool IsUnderage() = 0;
    // The managed texture of the player's photo, or a new placeholder.
    virtual ManagedObject* GetUserImage() = 0;
    virtual void LoadFriends(ManagedObject* callback) = 0;
    virtual void LoadUsers(const dynamic_array<core::string>& playerIDs, ManagedObject* callback) = 0;
    // ---- Leaderboard service: achievements, scores and screens (null texts stay null) ----
    virtual void LoadAchievementDescriptions(ManagedObject* callback) = 0;
    virtual void LoadAchievements(ManagedObject* callback) = 0;
    virtual void ReportProgress(const char* achievementID, double progress, ManagedObject* callback) = 0;
    virtual void ReportScore(int64_t score, const char* leaderboardID, ManagedObject* callback) = 0;
    virtual void LoadScores(const char* leaderboardID, ManagedObject* callback) = 0;
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowSpecificLeaderboardUI(const char* leaderboardID, int32_t timeScope) = 0;
    virtual void ResetAllAchievements() = 0;
    virtual void SetShowDefaultAchievementBanner(bool show) = 0;
    // A managed leaderboard's score load: the returned handle is the leaderboard's until it is
    // disposed of (a null handle loads nothing and disposes of nothing).
    virtual void* LoadLeaderboardScores(ManagedObject* leaderboard, const dynamic_array<core::string>& playerIDs,
                                        const char* leaderboardID, int32_t firstRank, int32_t count, int32_t playerScope,
                                        int32_t timeScope, ManagedObject* callback) = 0;
    virtual bool IsLeaderboardLoading(void* handle) = 0;
    virtual void DisposeLeaderboard(void* handle) = 0;

protected:
    ~IPlatformServices() = default;
};

IPlatformServices* GetIPlatformServices();
void SetIPlatformServices(IPlatformServices* value);
