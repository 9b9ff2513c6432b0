// The connect client's state machine, running-report clock, pending records and service switches,
// on a client double that notes its entry operations and has no handler (nothing is sent); its
// configuration cycle over the stand-in cloud service, with the worker held where the test needs
// to see which thread did what; the engine's client following the session tracker.
#include <gtest/gtest.h>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/BaseZelkoConnectClient.h"
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectClient.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoAnalytics.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Runtime/Utilities/Argv.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Platform/Shell/PreferencesStore.h"
#include "PlatformDependent/dEviruVuzido/PlayerPrefs.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/Utilities/PlayerPrefs.h"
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

// Waits at most 20 s for done() without running the main thread's jobs: the test decides when
// the main thread's share of the cycle runs.
bool WaitWithoutMainThread(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        sched_yield();
    }
    return true;
}

// A job on the handler's one worker that holds it until opened (bounded), so that the jobs queued
// behind it wait; ran tells when everything queued before it has finished.
struct WorkerGate
{
    std::atomic<bool> open{false};
    std::atomic<bool> ran{false};
    static void Hold(void* self)
    {
        WorkerGate& gate = *static_cast<WorkerGate*>(self);
        gate.ran = true;
        WaitWithoutMainThread([&] { return gate.open.load(); });
    }
};

// The cycle up to the moment the job thread has read the stored configuration and handed the
// request's building to the main thread; the worker is then held by the gate.
void ReachTheRequestsBuilding(BaseZelkoConnectClient& client, WorkerGate& gate)
{
    ASSERT_TRUE(client.RequestState(kConnectClientRunning));
    ASSERT_TRUE(WaitWithoutMainThread([&] {
        bool fromServer = false;
        int32_t responseCode = 0;
        bool requestSent = false;
        client.GetDownloadOutcome(fromServer, responseCode, requestSent);
        return requestSent;
    }));
    ASSERT_TRUE(client.GetHandler()->GetScheduler().ScheduleJob(&WorkerGate::Hold, &gate));
    ASSERT_TRUE(WaitWithoutMainThread([&] { return gate.ran.load(); }));
}

// The handler's download queue belongs to the main thread: the job thread only works out the
// request's address and headers, and the download is queued when the main thread runs its jobs.
TEST_F(ConnectClientLoopbackTest, TheJobThreadWorksOutTheRequestAndTheMainThreadQueuesItsDownload)
{
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    LoopbackClient* client = ZELKO_NEW(LoopbackClient, kMemCloudService)(server);
    client->Initialize(core::string("loopback-project"), core::string("0123"), 0);
    client->NewSession();
    WorkerGate gate;
    ReachTheRequestsBuilding(*client, gate);
    // Builds the request; its sending waits on the worker behind the gate, and so does the fence.
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    WorkerGate fence;
    fence.open = true;
    ASSERT_TRUE(client->GetHandler()->GetScheduler().ScheduleJob(&WorkerGate::Hold, &fence));
    gate.open = true;
    ASSERT_TRUE(WaitWithoutMainThread([&] { return fence.ran.load(); }));

    core::string url;
    CloudServiceHeaders headers;
    client->GetConfigRequest(url, headers);
    EXPECT_EQ(url, core::string(server.Url("/config").c_str()));
    const CloudServiceHeaders expected = {{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(client->GetHandler()->GetQueuedDownloadCount(), 0u);
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_EQ(client->GetHandler()->GetQueuedDownloadCount(), 1u);

    ASSERT_TRUE(Frames([&] { return client->GetState() == kConnectClientRunning; }));
    const std::vector<CloudRequest> requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].path, "/config");
    EXPECT_EQ(requests[0].Header("Accept"), "*/*");
    EXPECT_TRUE(client->Shutdown());
    client->Release();
}

// Keeps its values in the preferences, as a client without a persistent data folder does.
class PreferencesValuesClient : public LoopbackClient
{
public:
    using LoopbackClient::LoopbackClient;

protected:
    void OnEnterReady() override
    {
        LoopbackClient::OnEnterReady();
        m_FileStorage = false;
    }
};

// The preferences belong to the main thread: the stored values are read there when the request
// is built (after the job thread read the stored configuration), so a value a script wrote in
// between is the one loaded, and it is loaded before the request's callbacks run.
TEST_F(ConnectClientLoopbackTest, ValuesKeptInThePreferencesAreReadOnTheMainThreadAsTheRequestIsBuilt)
{
    const core::string key("zelko.analytics_values");
    PreferencesStore store(core::string(m_Home.Folder().PathOf("preferences.txt").c_str()));
    SetStandardPreferences(&store);
    PlayerPrefsSetString(key, core::string("{\"config_etag\":\"\\\"old\\\"\",\"app_installed\":false}"));
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    PreferencesValuesClient* client = ZELKO_NEW(PreferencesValuesClient, kMemCloudService)(server);
    struct Witness
    {
        PreferencesValuesClient* client;
        core::string etag;
        std::thread::id thread;
        static void BeforeFetch(const void* self)
        {
            Witness& witness = *const_cast<Witness*>(static_cast<const Witness*>(self));
            witness.etag = witness.client->values.m_ConfigEtag;
            witness.thread = std::this_thread::get_id();
        }
    } witness{client, core::string(), std::thread::id()};
    client->GetConfigurationHandler()->GetBeforeFetchCallbacks().Register(&Witness::BeforeFetch, &witness);
    client->Initialize(core::string("loopback-project"), core::string("0123"), 0);
    client->NewSession();
    WorkerGate gate;
    ReachTheRequestsBuilding(*client, gate);
    EXPECT_EQ(client->values.m_ConfigEtag, core::string());
    // A script writes the values while the job thread is done with the stored configuration.
    PlayerPrefsSetString(key, core::string("{\"config_etag\":\"\\\"new\\\"\",\"app_installed\":true}"));
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_EQ(witness.etag, core::string("\"new\""));
    EXPECT_EQ(witness.thread, std::this_thread::get_id());
    EXPECT_TRUE(client->values.m_AppInstalled);
    gate.open = true;

    ASSERT_TRUE(Frames([&] { return client->GetState() == kConnectClientRunning; }));
    // Saved back to the preferences on entering Running, with the tag of the configuration taken.
    const core::string saved = PlayerPrefsGetString(key, core::string());
    EXPECT_NE(saved.find("\"config_etag\":\"\\\"c1\\\"\""), core::string::npos) << saved.c_str();
    client->GetConfigurationHandler()->GetBeforeFetchCallbacks().Unregister(&Witness::BeforeFetch, &witness);
    EXPECT_TRUE(client->Shutdown());
    client->Release();
    SetStandardPreferences(nullptr);
}

// The engine's client with its entry into Started only noted (no configuration cycle: the test
// takes the configuration over when it wants) and the records it would send kept as texts.
class NotingConnectClient : public ZelkoConnectClient
{
public:
    std::vector<std::string> entered;
    std::vector<std::string> posted;

    void TakeOver() { ApplyConfiguration(); }
    void ListenToConnect() { m_ConnectConfig.Register(m_ConfigurationHandler); }
    bool PostRecord(ZelkoEngine::CloudWebService::DataRecord* record, bool) override
    {
        posted.push_back(record->text.c_str());
        record->Release();
        return true;
    }
    // The event types of the records posted from index on, in order.
    std::vector<std::string> TypesFrom(size_t index) const
    {
        std::vector<std::string> types;
        for (size_t i = index; i < posted.size(); ++i)
        {
            const size_t at = posted[i].find("\"type\":\"");
            types.push_back(at == std::string::npos ? posted[i] : posted[i].substr(at + 8, posted[i].find('"', at + 8) - at - 8));
        }
        return types;
    }

protected:
    void OnEnterReady() override
    {
        ZelkoConnectClient::OnEnterReady();
        entered.push_back("Ready");
    }
    void OnEnterStarted() override
    {
        StoreState(kConnectClientStarted);
        entered.push_back("Started");
    }
    void OnEnterRunning() override
    {
        ZelkoConnectClient::OnEnterRunning();
        entered.push_back("Running");
    }
    void OnEnterPaused() override
    {
        ZelkoConnectClient::OnEnterPaused();
        entered.push_back("Paused");
    }
    void OnEnterStopped() override
    {
        ZelkoConnectClient::OnEnterStopped();
        entered.push_back("Stopped");
    }
};

// The project's connect settings in test mode (the client may start outside an interactive
// session), enabled, in the manager table while the fixture lives; the session is not an
// interactive one, and the program's own analytics client, when the runtime made one, hears no
// session notification meanwhile (it would share the handler with the test's client).
class ConnectClientSessionTest : public ConnectClientLoopbackTest
{
protected:
    void SetUp() override
    {
        ConnectClientLoopbackTest::SetUp();
        m_EngineClient = GetZelkoAnalytics();
        if (m_EngineClient != nullptr)
            m_EngineClient->UnregisterCallbacks();
        m_WasBatchMode = IsBatchMode();
        SetBatchMode(true);
        m_Store = std::make_unique<PreferencesStore>(core::string(m_Home.Folder().PathOf("preferences.txt").c_str()));
        SetStandardPreferences(m_Store.get());
        m_PreviousSettings = GetManagerFromTable(kZelkoConnectSettingsSlot);
        m_Settings = CreateObject<ZelkoConnectSettings>();
        m_Settings->m_Enabled = true;
        m_Settings->m_TestMode = true;
        SetManagerInTable(kZelkoConnectSettingsSlot, m_Settings);
        // The client names its folder after the player settings' product.
        m_PreviousPlayer = GetManagerFromTable(kPlayerSettingsSlot);
        m_Player = CreateObject<PlayerSettings>();
        SetManagerInTable(kPlayerSettingsSlot, m_Player);
    }
    void TearDown() override
    {
        SetManagerInTable(kPlayerSettingsSlot, m_PreviousPlayer);
        DeleteObject(m_Player);
        SetManagerInTable(kZelkoConnectSettingsSlot, m_PreviousSettings);
        DeleteObject(m_Settings);
        SetStandardPreferences(nullptr);
        m_Store.reset();
        SetBatchMode(m_WasBatchMode);
        if (m_EngineClient != nullptr)
            m_EngineClient->RegisterCallbacks();
        ConnectClientLoopbackTest::TearDown();
    }
    std::unique_ptr<PreferencesStore> m_Store;
    GameManager* m_PreviousSettings = nullptr;
    ZelkoConnectSettings* m_Settings = nullptr;
    GameManager* m_PreviousPlayer = nullptr;
    PlayerSettings* m_Player = nullptr;
    ZelkoAnalytics* m_EngineClient = nullptr;
    bool m_WasBatchMode = false;
};

using Types = std::vector<std::string>;

// The tracker's notifications drive the client through the engine's session-state callbacks: a
// pause of exactly 30 minutes keeps the session (straight back to Running, no start event), a
// moment more opens a new one (a new cycle, then only the start event), a quit shuts the client
// down and a later start brings it up again.
TEST_F(ConnectClientSessionTest, FollowsTheTrackersSessionsWithTheThirtyMinuteRule)
{
    NotingConnectClient* client = ZELKO_NEW(NotingConnectClient, kMemCloudService)();
    client->RegisterCallbacks();
    ZelkoConnectService tracker;
    struct Step
    {
        const char* what;
        int state;          // announced by the tracker at nowMs; -1: the configuration is taken over
        uint64_t nowMs;
        ConnectClientState expected;
        Types entered;      // the entry operations it ran
        Types posted;       // the events it queued
    };
    const Step steps[] = {
        {"the first scene starts a session", 1, 1000, kConnectClientStarted, {"Ready", "Started"}, {}},
        {"the configuration is taken over", -1, 2000, kConnectClientRunning, {"Running"},
         {"analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1"}},
        {"deactivation pause", 2, 5000, kConnectClientPaused, {"Paused"}, {"analytics.appRunning.v1"}},
        {"resume after exactly 30 minutes", 3, 5000 + 1800000, kConnectClientRunning, {"Running"}, {}},
        {"a second pause", 2, 1810000, kConnectClientPaused, {"Paused"}, {"analytics.appRunning.v1"}},
        {"resume a moment past 30 minutes", 3, 1810000 + 1800001, kConnectClientStarted, {"Started"}, {}},
        {"the new session's configuration", -1, 3700000, kConnectClientRunning, {"Running"}, {"analytics.appStart.v1"}},
        {"quit", 0, 3800000, kConnectClientStopped, {"Stopped"}, {"analytics.appRunning.v1", "analytics.appStop.v1"}},
        {"a start after the stop", 1, 3900000, kConnectClientStarted, {"Ready", "Started"}, {}},
    };
    for (const Step& step : steps)
    {
        const size_t enteredBefore = client->entered.size();
        const size_t postedBefore = client->posted.size();
        if (step.state < 0)
            client->TakeOver();
        else
            tracker.SetSessionStateAt(uint32_t(step.state), step.nowMs);
        EXPECT_EQ(client->GetState(), step.expected) << step.what;
        EXPECT_EQ(Types(client->entered.begin() + enteredBefore, client->entered.end()), step.entered) << step.what;
        EXPECT_EQ(client->TypesFrom(postedBefore), step.posted) << step.what;
        EXPECT_EQ(client->GetHeader().m_SessionId, tracker.GetSessionId()) << step.what;
    }
    EXPECT_TRUE(client->Shutdown());
    client->UnregisterCallbacks();
    client->Release();
}

// Without the project's connect settings, or outside test mode in this non-interactive session,
// a start leaves the client in None; a later start with test mode brings it up.
TEST_F(ConnectClientSessionTest, AStartWithoutTestModeOrSettingsLeavesTheClientInNone)
{
    NotingConnectClient* client = ZELKO_NEW(NotingConnectClient, kMemCloudService)();
    m_Settings->m_TestMode = false;
    client->OnSessionStateChanged(ZelkoConnectService::kSessionStarted, 11, 0);
    EXPECT_EQ(client->GetState(), kConnectClientNone);
    SetManagerInTable(kZelkoConnectSettingsSlot, nullptr);
    client->OnSessionStateChanged(ZelkoConnectService::kSessionResumed, 12, 0);
    EXPECT_EQ(client->GetState(), kConnectClientNone);
    EXPECT_TRUE(client->entered.empty());
    SetManagerInTable(kZelkoConnectSettingsSlot, m_Settings);
    m_Settings->m_TestMode = true;
    client->OnSessionStateChanged(ZelkoConnectService::kSessionStarted, 13, 0);
    EXPECT_EQ(client->GetState(), kConnectClientStarted);
    EXPECT_EQ(client->GetHeader().m_SessionId, 13u);
    EXPECT_TRUE(client->Shutdown());
    client->Release();
}

// Under "limit_user_tracking" the header names no device; otherwise the device's identifier.
TEST_F(ConnectClientSessionTest, LimitedTrackingMakesTheHeadersDeviceUnknown)
{
    NotingConnectClient* client = ZELKO_NEW(NotingConnectClient, kMemCloudService)();
    client->ListenToConnect();
    client->Initialize(core::string(), core::string("0123"), 0);
    const core::string own = client->GetHeader().m_DeviceId;
    EXPECT_NE(own, core::string("unknown"));
    const char* vendor = GetVendorIdentifier();
    EXPECT_EQ(own, core::string(vendor != nullptr ? vendor : ""));
    EXPECT_TRUE(client->RequestState(kConnectClientStopped));
    EXPECT_TRUE(client->GetConfigurationHandler()->DispatchConfiguration(
        core::string("{\"connect\":{\"limit_user_tracking\":true}}"), true, true, 200));
    EXPECT_TRUE(client->RequestState(kConnectClientReady));
    EXPECT_EQ(client->GetHeader().m_DeviceId, core::string("unknown"));
    EXPECT_STREQ(client->GetDeviceIdText(), "unknown");
    EXPECT_TRUE(client->Shutdown());
    client->Release();
}

// An advertising identifier is reported only when it came without an error and is not empty.
TEST_F(ConnectClientSessionTest, AnAdvertisingAnswerIsReportedOnlyWithAnIdentifierAndNoError)
{
    struct Answer
    {
        const char* identifier;
        bool tracking;
        const char* error;
        bool reported;
    };
    const Answer kAnswers[] = {
        {"ad-7", true, "", true},
        {"ad-8", false, "", true},
        {"ad-9", true, "not available", false},
        {"", true, "", false},
    };
    NotingConnectClient* client = ZELKO_NEW(NotingConnectClient, kMemCloudService)();
    ASSERT_TRUE(client->IsServiceNamedEnabled(core::string("deviceStats")));
    for (const Answer& answer : kAnswers)
    {
        const size_t before = client->posted.size();
        client->OnAdsIdRetrieved(core::string(answer.identifier), answer.tracking, core::string(answer.error));
        ASSERT_EQ(client->posted.size(), before + (answer.reported ? 1 : 0)) << answer.identifier << " / " << answer.error;
        if (!answer.reported)
            continue;
        const std::string& text = client->posted.back();
        EXPECT_NE(text.find("\"type\":\"analytics.deviceInfo.v1\""), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\"adsid\":\"") + answer.identifier + "\""), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("\"ads_tracking\":") + (answer.tracking ? "true" : "false")), std::string::npos) << text;
    }
    client->Release();
}
}
