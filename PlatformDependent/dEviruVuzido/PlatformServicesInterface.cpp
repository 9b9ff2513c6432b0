// The platform layer's services published as the engine's IPlatformServices table: each entry
// forwards to the service of this folder that does the work. Installed by the init pass, cleared
// by the clean-up pass; the table holds no state of its own.
#include <cstring>
#include "PlatformDependent/dEviruVuzido/ApplicationServices.h"
#include "PlatformDependent/dEviruVuzido/AssetCatalogFileSystem.h"
#include "PlatformDependent/dEviruVuzido/CrashReporter.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "PlatformDependent/dEviruVuzido/GameControllers.h"
#include "PlatformDependent/dEviruVuzido/Keyboard.h"
#include "PlatformDependent/dEviruVuzido/Notifications.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "PlatformDependent/dEviruVuzido/ScreenManagerIPhone.h"
#include "PlatformDependent/dEviruVuzido/TouchInput.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Interfaces/IPlatformServices.h"
#include "Runtime/Memory/MemoryManager.h"

// GetTouch copies sizeof(Touch) bytes into an untyped buffer, so a size mismatch would overrun the
// caller's record or leave its tail unwritten. The build stops here instead.
static_assert(sizeof(Touch) == kPlatformTouchRecordSize, "the published touch record is the platform's touch slot");

namespace
{
class PlatformServicesTable final : public IPlatformServices
{
public:
    void OpenURL(const core::string& url) override { ZelkoOpenURL(url); }
    int32_t GetScreenWidth() override { return ScreenManager::Instance().GetWidth(); }
    int32_t GetScreenHeight() override { return ScreenManager::Instance().GetHeight(); }
    void SetScreenSleepTimeout(int32_t timeout) override { ScreenManager::Instance().SetSleepTimeout(timeout); }
    void GetDisplayRenderingSize(const void* nativeDisplay, int32_t* width, int32_t* height) override
    {
        ZelkoGetDisplayRenderingSize(nativeDisplay, width, height);
    }
    // The leading :: is needed wherever an entry has the same name as the free function it
    // forwards to. Without it the name would find this member first, and the entry would call
    // itself without end.
    core::string GetPasteboardString() override { return ::GetPasteboardString(); }
    void SetPasteboardString(const core::string& text) override { ::SetPasteboardString(text); }

    void GetConnectedControllerNames(dynamic_array<core::string>& names) override { GetJoystickNames(names); }
    uint32_t GetTouchCount() override { return ::GetTouchCount(); }
    // The caller's buffer must hold kPlatformTouchRecordSize bytes. It is written only on success,
    // so after false it still has its old contents.
    bool GetTouch(uint32_t index, void* out) override
    {
        Touch touch;
        if (!::GetTouch(index, &touch))
            return false;
        // A byte copy, because out is untyped and may not be aligned for a Touch.
        std::memcpy(out, &touch, sizeof(touch));
        return true;
    }
    // The array parameter is really a pointer, so the caller has to provide room for three floats.
    void GetAcceleration(float out[3]) override { ::GetAcceleration(out); }

    void ShowKeyboard(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const core::string& text,
                      const core::string& placeholder, int32_t characterLimit) override
    {
        // The keyboard gets its settings first; only then is the show marked pending.
        ZelkoKeyboardShow(type, autocorrection, multiline, secure, alert, text, placeholder, characterLimit);
        ZelkoSetKeyboardShowPending();
    }
    core::string GetKeyboardText() override { return ZelkoKeyboardGetText(); }
    int32_t GetKeyboardStatus() override { return ZelkoKeyboardStatus(); }

    bool PlayerPrefsSetString(const core::string& key, const core::string& value) override { return ::PlayerPrefsSetString(key, value); }
    core::string PlayerPrefsGetString(const core::string& key, const core::string& defaultValue) override
    {
        return ::PlayerPrefsGetString(key, defaultValue);
    }
    void PlayerPrefsDeleteKey(const core::string& key) override { ::PlayerPrefsDeleteKey(key); }
    void PlayerPrefsDeleteAllKeys() override { ::PlayerPrefsDeleteAllKeys(); }
    bool SyncPlayerPrefs() override { return ::SyncPlayerPrefs(); }

    [[noreturn]] void AbortWithManagedException(ManagedObject* first, ManagedObject* second, ManagedObject* third) override
    {
        // The exceptions have to be recorded before the abort, since nothing after ZelkoAbort
        // runs. The entry is declared noreturn, so ZelkoAbort must never come back.
        RecordManagedExceptionForCrashReport(first, second, third);
        ZelkoAbort();
    }
    // Takes over the holder, which must have been allocated with kMemDefault; the caller's pointer
    // is dead afterwards.
    void DestroyLocalNotification(void* holder) override
    {
        LocalNotificationHolder* local = static_cast<LocalNotificationHolder*>(holder);
        // Release is a member call and needs a real holder, so a null one skips it.
        if (local != nullptr)
            local->Release();
        ZelkoDeleteObject(local, kMemDefault);
    }
    void DestroyRemoteNotification(void* notification) override
    {
        // The cast restores the type, so that the destructor runs and frees both strings; a void
        // pointer could not do that. The pointer must be exactly the RemoteNotification address
        // that was handed out as void.
        ZelkoDeleteObject(static_cast<RemoteNotification*>(notification), kMemDefault);
    }

    // Calls about the local user, friends and player lookups go to the one GcLocalUser instance.
    // Achievements, scores and the platform's own screens go through GameCenterBridge.
    void Authenticate() override { GameCenter::GcLocalUser::GetInstance().Authenticate(); }
    bool IsAuthenticated() override { return GameCenter::GcLocalUser::GetInstance().IsAuthenticated(); }
    core::string GetUserName() override { return GameCenter::GcLocalUser::GetInstance().GetUserName(); }
    core::string GetUserID() override { return GameCenter::GcLocalUser::GetInstance().GetUserID(); }
    bool IsUnderage() override { return GameCenter::GcLocalUser::GetInstance().IsUnderage(); }
    ManagedObject* GetUserImage() override { return GameCenter::GcLocalUser::GetInstance().GetUserImage(); }
    void LoadFriends(ManagedObject* callback) override { GameCenter::GcLocalUser::GetInstance().LoadFriends(callback); }
    void LoadUsers(const dynamic_array<core::string>& playerIDs, ManagedObject* callback) override
    {
        GameCenter::GcLocalUser::GetInstance().LoadUsers(playerIDs, callback);
    }
    void LoadAchievementDescriptions(ManagedObject* callback) override { GameCenterBridge::LoadAchievementDescriptions(callback); }
    void LoadAchievements(ManagedObject* callback) override { GameCenterBridge::LoadAchievements(callback); }
    void ReportProgress(const char* achievementID, double progress, ManagedObject* callback) override
    {
        GameCenterBridge::ReportProgress(achievementID, progress, callback);
    }
    void ReportScore(int64_t score, const char* leaderboardID, ManagedObject* callback) override
    {
        GameCenterBridge::ReportScore(score, leaderboardID, callback);
    }
    void LoadScores(const char* leaderboardID, ManagedObject* callback) override { GameCenterBridge::LoadScores(leaderboardID, callback); }
    void ShowAchievementsUI() override { GameCenterBridge::ShowAchievementsUI(); }
    void ShowLeaderboardUI() override { GameCenterBridge::ShowLeaderboardUI(); }
    void ShowSpecificLeaderboardUI(const char* leaderboardID, int32_t timeScope) override
    {
        GameCenterBridge::ShowSpecificLeaderboardUI(leaderboardID, timeScope);
    }
    void ResetAllAchievements() override { GameCenterBridge::ResetAllAchievements(); }
    void SetShowDefaultAchievementBanner(bool show) override { GameCenterBridge::SetShowDefaultAchievementBanner(show); }
    // Returns an untyped handle that the caller owns and must give back to DisposeLeaderboard. The
    // handle comes back whatever becomes of the request, so a non-null result does not mean that
    // scores have arrived; IsLeaderboardLoading tells whether the load is still running.
    void* LoadLeaderboardScores(ManagedObject* leaderboard, const dynamic_array<core::string>& playerIDs, const char* leaderboardID,
                                int32_t firstRank, int32_t count, int32_t playerScope, int32_t timeScope, ManagedObject* callback) override
    {
        GcLeaderboardHolder* holder = ZELKO_NEW(GcLeaderboardHolder, kMemManager)(leaderboard);
        holder->LoadScores(playerIDs, leaderboardID, firstRank, count, playerScope, timeScope, callback);
        return holder;
    }
    bool IsLeaderboardLoading(void* handle) override
    {
        // The null test comes first and guards the member call; a null handle counts as not
        // loading.
        return handle != nullptr && static_cast<GcLeaderboardHolder*>(handle)->Loading();
    }
    // Ends the life of a handle from LoadLeaderboardScores. A null handle is ignored, but passing
    // the same handle twice would touch freed memory.
    void DisposeLeaderboard(void* handle) override
    {
        if (handle == nullptr)
            return;
        GcLeaderboardHolder* leaderboard = static_cast<GcLeaderboardHolder*>(handle);
        // Release needs the live holder, so it comes before the delete. The delete names
        // kMemManager because the holder was allocated with that label.
        leaderboard->Release();
        ZELKO_DELETE(leaderboard, kMemManager);
    }
};

// Static storage keeps the table's address valid for as long as the engine holds the pointer to
// it.
PlatformServicesTable s_Table;

void InstallPlatformServices(void*) { SetIPlatformServices(&s_Table); }
void RemovePlatformServices(void*)
{
    // Clears the pointer only while it still names this table, so a table that someone else
    // installed in the meantime stays in force.
    if (GetIPlatformServices() == &s_Table)
        SetIPlatformServices(nullptr);
}
// Declared before the registration that takes it by reference: statics in one source file are
// initialised in the order they are written.
InitCleanupRegistry::Node s_Node;
RegisterInitCleanup s_Registration(s_Node, &InstallPlatformServices, &RemovePlatformServices, 0);
}
