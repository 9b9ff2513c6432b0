// The connect client's state machine, running-report clock, pending records and service switches,
// on a client double that notes its entry operations and has no handler (nothing is sent).
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/BaseZelkoConnectClient.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectClient.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
const char* StateName(ConnectClientState state)
{
    static const char* const kNames[] = {"None", "Ready", "Started", "Running", "Paused", "Stopped"};
    return kNames[state];
}

// Notes the entry operations instead of running them, except that each stores its state.
class RecordingClient : public BaseZelkoConnectClient
{
public:
    std::vector<std::string> entered;
    int runningReports = 0;

    void Enter(ConnectClientState state) { StoreState(state); }
    void SetFlags(bool sessionChanged) { SetSessionChanged(sessionChanged); }
    void Apply() { ApplyConfiguration(); }
    void ListenToConnect() { m_ConnectConfig.Register(m_ConfigurationHandler); }

protected:
    void OnEnterReady() override { Note(kConnectClientReady); }
    void OnEnterStarted() override { Note(kConnectClientStarted); }
    void OnEnterRunning() override { Note(kConnectClientRunning); }
    void OnEnterPaused() override { Note(kConnectClientPaused); }
    void OnEnterStopped() override { Note(kConnectClientStopped); }
    void SendAppRunning() override { ++runningReports; }

private:
    void Note(ConnectClientState state)
    {
        entered.push_back(StateName(state));
        StoreState(state);
    }
};

struct Transition
{
    ConnectClientState current;
    ConnectClientState requested;
    bool connectEnabled;
    bool configurationReady;
    bool sessionChanged;
    bool allowed;
    ConnectClientState target;
};

TEST(ConnectClientStateTest, FollowsTheTransitionTable)
{
    const Transition kCases[] = {
        {kConnectClientNone, kConnectClientReady, true, false, false, true, kConnectClientReady},
        {kConnectClientNone, kConnectClientRunning, true, false, false, false, kConnectClientNone},
        {kConnectClientNone, kConnectClientStopped, true, false, false, false, kConnectClientNone},
        {kConnectClientStopped, kConnectClientReady, true, false, false, true, kConnectClientReady},
        {kConnectClientStopped, kConnectClientStarted, true, false, false, false, kConnectClientNone},
        {kConnectClientReady, kConnectClientReady, true, false, false, false, kConnectClientNone},
        {kConnectClientReady, kConnectClientPaused, true, false, false, false, kConnectClientNone},
        {kConnectClientReady, kConnectClientRunning, true, false, false, true, kConnectClientStarted},
        {kConnectClientReady, kConnectClientStarted, true, false, false, true, kConnectClientStarted},
        {kConnectClientReady, kConnectClientStopped, true, false, false, true, kConnectClientStopped},
        {kConnectClientStarted, kConnectClientRunning, true, false, false, true, kConnectClientRunning},
        {kConnectClientStarted, kConnectClientRunning, false, false, false, true, kConnectClientPaused},
        {kConnectClientStarted, kConnectClientPaused, true, false, false, true, kConnectClientPaused},
        {kConnectClientStarted, kConnectClientStopped, true, false, false, true, kConnectClientStopped},
        {kConnectClientStarted, kConnectClientReady, true, false, false, true, kConnectClientReady},
        {kConnectClientRunning, kConnectClientPaused, true, true, false, true, kConnectClientPaused},
        {kConnectClientRunning, kConnectClientStopped, true, true, false, true, kConnectClientStopped},
        {kConnectClientRunning, kConnectClientRunning, true, true, false, false, kConnectClientNone},
        {kConnectClientPaused, kConnectClientRunning, true, true, false, true, kConnectClientRunning},
        {kConnectClientPaused, kConnectClientRunning, true, true, true, true, kConnectClientStarted},
        {kConnectClientPaused, kConnectClientRunning, true, false, false, true, kConnectClientStarted},
        {kConnectClientPaused, kConnectClientStopped, true, true, false, true, kConnectClientStopped},
        {kConnectClientPaused, kConnectClientReady, true, true, false, true, kConnectClientReady},
    };
    for (const Transition& step : kCases)
    {
        ConnectClientState target = kConnectClientNone;
        const bool allowed = BaseZelkoConnectClient::CanTransition(step.current, step.requested, step.connectEnabled,
                                                                   step.configurationReady, step.sessionChanged, target);
        const std::string what = std::string(StateName(step.current)) + " -> " + StateName(step.requested);
        EXPECT_EQ(allowed, step.allowed) << what;
        if (allowed && step.allowed)
        {
            EXPECT_EQ(target, step.target) << what;
        }
    }
}

TEST(ConnectClientStateTest, RequestStateRunsTheTargetsEntryOnce)
{
    RecordingClient* client = ZELKO_NEW(RecordingClient, kMemCloudService)();
    EXPECT_FALSE(client->RequestState(kConnectClientRunning));
    EXPECT_TRUE(client->Initialize(core::string(), core::string("0123abcd"), 0));
    EXPECT_EQ(client->GetServiceFolderId(), core::string("local.0123abcd"));
    EXPECT_FALSE(client->RequestState(kConnectClientReady));
    EXPECT_TRUE(client->RequestState(kConnectClientRunning));
    EXPECT_EQ(client->GetState(), kConnectClientStarted);
    // The take-over of the configuration enters Running from Started.
    client->Apply();
    EXPECT_EQ(client->GetState(), kConnectClientRunning);
    EXPECT_TRUE(client->RequestState(kConnectClientPaused));
    // Same session, configuration ready: straight back to Running.
    EXPECT_TRUE(client->RequestState(kConnectClientRunning));
    const std::vector<std::string> expected = {"Ready", "Started", "Running", "Paused", "Running"};
    EXPECT_EQ(client->entered, expected);
    client->Release();
}

TEST(ConnectClientStateTest, ProjectIdentifierNamesTheFolder)
{
    RecordingClient* client = ZELKO_NEW(RecordingClient, kMemCloudService)();
    client->Initialize(core::string("project-7"), core::string("0123abcd"), 0);
    EXPECT_EQ(client->GetServiceFolderId(), core::string("project-7"));
    client->Release();
}

TEST(ConnectClientHeartbeatTest, ReportsAtTheConfiguredIntervalsAfterRecordingTheFirstTime)
{
    RecordingClient* client = ZELKO_NEW(RecordingClient, kMemCloudService)();
    client->Apply();
    EXPECT_EQ(client->GetHeartbeatInterval(), 60u);
    // The first call only records the time.
    uint32_t now = 100;
    client->UpdateHeartbeat(now);
    EXPECT_EQ(client->runningReports, 0);
    std::vector<uint32_t> gaps;
    const uint32_t kExpectedGaps[] = {60, 120, 120, 300, 600, 900, 900, 900};
    uint32_t last = now;
    for (uint32_t step = 0; gaps.size() < std::size(kExpectedGaps); ++step)
    {
        ++now;
        const int before = client->runningReports;
        client->UpdateHeartbeat(now);
        if (client->runningReports != before)
        {
            gaps.push_back(now - last);
            last = now;
        }
        ASSERT_LT(step, 100000u);
    }
    EXPECT_EQ(gaps, std::vector<uint32_t>(std::begin(kExpectedGaps), std::end(kExpectedGaps)));
    client->Release();
}

TEST(ConnectClientPendingTest, WaitsForRunningAndIsDroppedWhenTheSectionIsDisabled)
{
    RecordingClient* client = ZELKO_NEW(RecordingClient, kMemCloudService)();
    ZelkoEngine::Analytics::AppStartEvent start;
    EXPECT_TRUE(client->QueueEvent(start, true));
    ZelkoEngine::Analytics::AppStopEvent stop;
    EXPECT_TRUE(client->QueueEvent(stop, false));
    // Without a handler even an immediate event waits.
    EXPECT_EQ(client->GetPendingCount(), 2u);

    client->ListenToConnect();
    EXPECT_TRUE(client->GetConfigurationHandler()->DispatchConfiguration(
        core::string("{\"connect\":{\"enabled\":false,\"protocol_version\":3}}"), true, true, 200));
    client->Apply();
    EXPECT_EQ(client->GetPendingCount(), 0u);
    EXPECT_EQ(client->GetEventsVersion(), 3u);
    EXPECT_TRUE(client->IsConfigurationReady());
    client->Release();
}

// A client of the real cycle: the manager's handler, its own values, both URLs on the stand-in
// service, every event let through.
class LoopbackClient : public BaseZelkoConnectClient
{
public:
    explicit LoopbackClient(const CloudTestServer& server)
    {
        m_PersistentValues = &values;
        m_TestConfigUrl = server.Url("/config").c_str();
        m_TestEventUrl = server.Url("/events").c_str();
        m_TestSecondEventUrl = m_TestEventUrl;
    }
    void NewSession() { SetSessionChanged(true); }
    ZelkoEngine::Analytics::PersistentValues values;

protected:
    CloudServiceHandler* CreateServiceHandler() override { return GetCloudWebServicesManager()->GetServiceHandler(kCloudServiceAnalytics); }
    bool IsServiceEnabled() const override { return true; }
};

class ConnectClientLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkoInstallWebConnectionFunctions();
        m_Previous = GetManagerFromTable(kCloudWebServicesManagerSlot);
        m_Manager = CreateObject<CloudWebServicesManager>();
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        m_Manager->ShutdownAll();
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Previous);
        DeleteObject(m_Manager);
        SetWebConnectionFunctions(nullptr);
    }
    bool Frames(const std::function<bool()>& done)
    {
        return WaitForCloud([&] {
            m_Manager->Update();
            return done();
        });
    }
    static size_t CountPaths(const std::vector<CloudRequest>& requests, const std::string& path)
    {
        size_t count = 0;
        for (const CloudRequest& request : requests)
            count += request.path == path ? 1 : 0;
        return count;
    }

    ScopedCloudDataHome m_Home;
    GameManager* m_Previous = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
};

TEST_F(ConnectClientLoopbackTest, FetchesTheConfigurationThenRunsAndPostsTheStartEvents)
{
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    LoopbackClient* client = ZELKO_NEW(LoopbackClient, kMemCloudService)(server);
    client->Initialize(core::string("loopback-project"), core::string("0123"), 0);
    ASSERT_EQ(client->GetState(), kConnectClientReady);
    client->NewSession();
    EXPECT_TRUE(client->RequestState(kConnectClientRunning));
    EXPECT_EQ(client->GetState(), kConnectClientStarted);

    ASSERT_TRUE(Frames([&] { return client->GetState() == kConnectClientRunning; }));
    bool fromServer = false;
    int32_t responseCode = 0;
    bool requestSent = false;
    client->GetDownloadOutcome(fromServer, responseCode, requestSent);
    EXPECT_TRUE(fromServer);
    EXPECT_EQ(responseCode, 200);
    EXPECT_TRUE(requestSent);
    EXPECT_EQ(client->values.m_ConfigEtag, core::string("\"c1\""));
    EXPECT_TRUE(client->values.m_AppInstalled);

    // The running state flushes what it queued: the dispatcher posts the start events.
    client->GetHandler()->FlushAll();
    ASSERT_TRUE(Frames([&] {
        for (const CloudRequest& request : server.Requests())
            if (request.path == "/events" && request.body.find("analytics.deviceInfo.v1") != std::string::npos)
                return true;
        return false;
    }));
    const std::vector<CloudRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, "/config");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].body.rfind("{\"common\":{", 0), 0u) << requests[0].body;
    EXPECT_EQ(CountPaths(requests, "/config"), 1u);
    std::string events;
    for (const CloudRequest& request : requests)
        if (request.path == "/events")
            events += request.body;
    const size_t start = events.find("analytics.appStart.v1");
    const size_t install = events.find("analytics.appInstall.v1");
    const size_t device = events.find("analytics.deviceInfo.v1");
    ASSERT_NE(start, std::string::npos) << events;
    ASSERT_NE(install, std::string::npos) << events;
    EXPECT_LT(start, install);
    EXPECT_LT(install, device);

    EXPECT_TRUE(client->Shutdown());
    EXPECT_EQ(client->GetState(), kConnectClientStopped);
    EXPECT_EQ(client->GetHandler(), nullptr);
    client->Release();
}
}
