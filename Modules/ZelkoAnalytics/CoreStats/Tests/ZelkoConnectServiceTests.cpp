// The session tracker on a clock the tests give it, over a preferences store of their own; the
// managed side is seen through a script's handler on the managed AnalyticsSessionInfo.
#include <gtest/gtest.h>
#include <cinttypes>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/Shell/PreferencesStore.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Utilities/PlayerPrefs.h"
#include "Runtime/Utilities/TextFormatting.h"
#include "ScriptingAPI/ZelkoAnalyticsModule/ZelkoAnalyticsModuleClasses.h"

namespace AnalyticsSessionTests
{
using ZelkoEngine::Analytics::AnalyticsSessionState;

// A script's session-state handler: notes each announcement.
struct Handlers : ManagedObject
{
    static std::vector<std::string> s_Heard;
    static void OnSession(AnalyticsSessionState state, int64_t sessionId, int64_t elapsedMs, bool changed)
    {
        s_Heard.push_back(Format("%d %" PRId64 " %" PRId64 " %s", int(state), sessionId, elapsedMs, changed ? "changed" : "same").c_str());
    }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Handlers::s_Heard;
}

ZELKO_BEGIN_MANAGED_CLASS(AnalyticsSessionTests::Handlers, "Assembly-CSharp.dll", "AnalyticsSessionTests", "Handlers", ManagedObject)
    ZELKO_METHOD(OnSession, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using AnalyticsSessionTests::Handlers;
using ZelkoEngine::Analytics::AnalyticsSessionInfo;

class ZelkoConnectServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test environment's engine start made the module's instance; each test begins
        // without one, whichever test ran before.
        ZelkoConnectService::Destroy();
        m_Store = std::make_unique<PreferencesStore>(core::string(m_Home.Folder().PathOf("preferences.txt").c_str()));
        SetStandardPreferences(m_Store.get());
        Handlers::s_Heard.clear();
        AnalyticsSessionInfo::s_SessionStateChanged = static_cast<AnalyticsSessionInfo::SessionStateChanged*>(
            System::CreateManagedDelegateByName(&AnalyticsSessionInfo::SessionStateChanged::s_ManagedClass, nullptr,
                                                             &Handlers::s_ManagedClass, "OnSession"));
        s_Engine.clear();
        GetGlobalCallbacks().servicesEvent.Register(&HearEngine);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().servicesEvent.Unregister(&HearEngine);
        ZelkoConnectService::Destroy();
        AnalyticsSessionInfo::s_SessionStateChanged = nullptr;
        SetStandardPreferences(nullptr);
        m_Store.reset();
    }
    static void HearEngine(uint32_t state, uint64_t sessionId, uint64_t elapsedMs)
    {
        s_Engine.push_back(Format("%u %" PRIu64 " %" PRIu64, state, sessionId, elapsedMs).c_str());
    }
    static std::string StoredSessionId() { return PlayerPrefsGetString(core::string("zelko.player_sessionid"), core::string()).c_str(); }

    static std::vector<std::string> s_Engine;
    ScopedCloudDataHome m_Home;
    std::unique_ptr<PreferencesStore> m_Store;
};
std::vector<std::string> ZelkoConnectServiceTest::s_Engine;
}

TEST_F(ZelkoConnectServiceTest, FollowsTheSessionStatesWithTheThirtyMinuteRule)
{
    ZelkoConnectService service;
    struct Step
    {
        const char* what;
        uint32_t state;
        uint64_t nowMs;
        uint32_t expectedState;
        bool newSession;      // a new identifier
        bool announced;       // the listeners heard it
        uint64_t elapsedMs;   // the elapsed time at that moment
    };
    const Step steps[] = {
        {"a resume before any start", 3, 500, 0, false, false, 0},
        {"a pause before any start", 2, 600, 0, false, false, 0},
        {"start", 1, 1000, 1, true, true, 0},
        {"start again", 1, 1200, 1, false, false, 200},
        {"deactivation pause", 2, 5000, 2, false, true, 4000},
        {"a second pause", 2, 6000, 2, false, false, 4000},
        {"resume after exactly 30 minutes", 3, 5000 + 1800000, 3, false, true, 4000},
        {"pause", 2, 1810000, 2, false, true, 9000},
        {"resume a moment past 30 minutes", 3, 1810000 + 1800001, 3, true, true, 0},
        {"quit", 0, 3700000, 0, false, true, 89999},
        {"a resume after the stop", 3, 3800000, 0, false, false, 89999},
        {"a start after the stop", 1, 3900000, 1, true, true, 0},
    };
    uint64_t previousId = 0;
    for (const Step& step : steps)
    {
        const size_t heardBefore = s_Engine.size();
        service.SetSessionStateAt(step.state, step.nowMs);
        EXPECT_EQ(service.GetSessionState(), step.expectedState) << step.what;
        EXPECT_EQ(service.GetSessionId() != previousId, step.newSession) << step.what;
        EXPECT_EQ(service.GetSessionElapsedMsAt(step.nowMs), step.elapsedMs) << step.what;
        EXPECT_EQ(s_Engine.size(), heardBefore + (step.announced ? 1 : 0)) << step.what;
        ASSERT_EQ(Handlers::s_Heard.size(), s_Engine.size()) << step.what;
        if (step.announced)
        {
            const std::string expected = Format("%u %" PRIu64 " %" PRIu64, step.expectedState, service.GetSessionId(), step.elapsedMs).c_str();
            EXPECT_EQ(s_Engine.back(), expected) << step.what;
            EXPECT_EQ(Handlers::s_Heard.back(), expected + (step.newSession ? " changed" : " same")) << step.what;
        }
        if (service.GetSessionId() != 0)
        {
            // 63 bits, stored as unsigned decimal text.
            EXPECT_EQ(service.GetSessionId() >> 63, 0u);
            EXPECT_EQ(StoredSessionId(), std::to_string(service.GetSessionId())) << step.what;
        }
        previousId = service.GetSessionId();
    }

    // While a session runs its elapsed time grows with the clock.
    EXPECT_EQ(service.GetSessionElapsedMsAt(3900000 + 2500), 2500u);
}

TEST_F(ZelkoConnectServiceTest, ThePlayersNotificationsDriveTheOneInstance)
{
    EXPECT_EQ(ZelkoConnectService::Get(), nullptr);
    ZelkoConnectService* service = ZelkoConnectService::Create();
    EXPECT_EQ(ZelkoConnectService::Create(), service);
    EXPECT_EQ(ZelkoConnectService::Get(), service);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();

    struct Step
    {
        const char* what;
        std::function<void()> notify;
        uint32_t expectedState;
    };
    const Step steps[] = {
        {"a single-mode scene load", [&] { callbacks.afterSceneIntegrate.Invoke(1, nullptr, 0); }, 0},
        {"the first scene", [&] { callbacks.afterSceneIntegrate.Invoke(1, nullptr, 2); }, 1},
        {"deactivation", [&] { callbacks.pauseChanged.Invoke(true); }, 2},
        {"running again", [&] { callbacks.pauseChanged.Invoke(false); }, 3},
        {"quit accepted", [&] { callbacks.playerShutdown.Invoke(); }, 0},
        {"a load of mode 4", [&] { callbacks.afterSceneIntegrate.Invoke(1, nullptr, 4); }, 1},
    };
    for (const Step& step : steps)
    {
        step.notify();
        EXPECT_EQ(service->GetSessionState(), step.expectedState) << step.what;
    }

    ZelkoConnectService::Destroy();
    EXPECT_EQ(ZelkoConnectService::Get(), nullptr);
    const size_t heard = s_Engine.size();
    callbacks.playerShutdown.Invoke();
    EXPECT_EQ(s_Engine.size(), heard) << "the callbacks went with the instance";
}

TEST_F(ZelkoConnectServiceTest, BothIdentifiersOutliveADeletionOfAllPreferences)
{
    ZelkoConnectService* service = ZelkoConnectService::Create();
    service->SetSessionStateAt(1, 1000);
    const std::string userId = ZelkoConnectService::GetCloudUserId().c_str();
    PlayerPrefsSetString(core::string("other"), core::string("x"));

    PlayerPrefsDeleteAllCallbacks().Invoke(0);
    PlayerPrefsDeleteAllKeys();
    PlayerPrefsDeleteAllCallbacks().Invoke(1);
    EXPECT_EQ(std::string(PlayerPrefsGetString(core::string("zelko.cloud_userid"), core::string()).c_str()), userId);
    EXPECT_EQ(StoredSessionId(), std::to_string(service->GetSessionId()));
    EXPECT_EQ(PlayerPrefsGetString(core::string("other"), core::string("gone")), core::string("gone"));

    // Nothing stored: nothing to put back.
    PlayerPrefsDeleteAllCallbacks().Invoke(0);
    PlayerPrefsDeleteAllKeys();
    PlayerPrefsDeleteAllKeys();
    PlayerPrefsDeleteAllCallbacks().Invoke(0);
    PlayerPrefsDeleteAllCallbacks().Invoke(1);
    EXPECT_EQ(PlayerPrefsGetString(core::string("zelko.cloud_userid"), core::string("none")), core::string("none"));
    EXPECT_EQ(StoredSessionId(), "");
}

TEST_F(ZelkoConnectServiceTest, TheCloudUserIdIsTheStoredOneTheOlderFilesOrANewOne)
{
    const core::string key("zelko.cloud_userid");
    PlayerPrefsSetString(key, core::string("c0ffee"));
    EXPECT_EQ(ZelkoConnectService::GetCloudUserId(), core::string("c0ffee"));

    // All zeros counts as none; without an older values file a new identifier is made and kept.
    PlayerPrefsSetString(key, core::string("00000000000000000000000000000000"));
    const core::string made = ZelkoConnectService::GetCloudUserId();
    EXPECT_EQ(made.size(), 32u);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), core::string::npos) << made.c_str();
    EXPECT_NE(made, core::string("00000000000000000000000000000000"));
    EXPECT_EQ(PlayerPrefsGetString(key, core::string()), made);
    EXPECT_EQ(ZelkoConnectService::GetCloudUserId(), made);

    // An older values file gives its identifier.
    const core::string folder = GetAnalyticsFolderPath();
    std::filesystem::create_directories(folder.c_str());
    std::ofstream(std::string(folder.c_str()) + "/values") << R"({"userid":"olderuser","sessionid":1})";
    PlayerPrefsDeleteKey(key);
    EXPECT_EQ(ZelkoConnectService::GetCloudUserId(), core::string("olderuser"));
    EXPECT_EQ(PlayerPrefsGetString(key, core::string()), core::string("olderuser"));
}
