// The headless player run twice on the game's data with its connect settings in test mode, both
// addresses on a stand-in cloud service on the loopback (the player itself resolves and connects
// only there, by its boot option), and the user's folders under the test's folder: the first run
// fetches the configuration and posts its start events and keeps its quit events in the archive;
// the second sends those from the archive, then its own start only, as the same user in a new
// session.
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "Game/Tests/GameProcessSupport.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"

using namespace GameProcess;

namespace
{
// Paced at 30 frames a second: six seconds for the configuration and the posts, a thousand times
// what they take on the loopback.
constexpr int kFrames = 180;

// A loopback port held by a listening socket until Release: the two runs' servers stand in at
// the one address the data names, and no other program takes it while the data is built.
class ReservedLoopbackPort
{
public:
    ReservedLoopbackPort() : m_Socket(LoopbackPeer::ListenOnLoopback(false, &m_Port)) {}
    ~ReservedLoopbackPort() { Release(); }
    ReservedLoopbackPort(const ReservedLoopbackPort&) = delete;
    ReservedLoopbackPort& operator=(const ReservedLoopbackPort&) = delete;
    int Port() const { return m_Socket >= 0 ? m_Port : 0; }
    // Frees the port for the server that stands in at it.
    void Release()
    {
        if (m_Socket >= 0)
            close(m_Socket);
        m_Socket = -1;
    }

private:
    int m_Port = 0;
    int m_Socket = -1;
};

// The text of a member ("name":"text" or "name":number) in a JSON text, empty when absent.
std::string MemberText(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":";
    size_t at = json.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    if (json[at] == '"')
        return json.substr(at + 1, json.find('"', at + 1) - at - 1);
    return json.substr(at, json.find_first_of(",}", at) - at);
}

// One event as posted: its type and the session header it went under.
struct PostedEvent
{
    std::string type;
    std::string userId;
    std::string sessionId;
};

// The events of the server's posts in order: each post's first line is the header, each further
// line an event.
std::vector<PostedEvent> PostedEvents(const CloudTestServer& server)
{
    std::vector<PostedEvent> events;
    for (const CloudRequest& request : server.Requests())
    {
        if (request.path != "/events")
            continue;
        const std::string header = request.body.substr(0, request.body.find('\n'));
        for (size_t at = request.body.find("\n{\"type\":"); at != std::string::npos; at = request.body.find("\n{\"type\":", at + 1))
            events.push_back({MemberText(request.body.substr(at + 1), "type"), MemberText(header, "userid"), MemberText(header, "sessionid")});
    }
    return events;
}

std::string Described(const std::vector<PostedEvent>& events)
{
    std::string text;
    for (const PostedEvent& event : events)
        text += event.type + " (user " + event.userId + ", session " + event.sessionId + ")\n";
    return text;
}

// Every address in the settings is on the loopback.
bool OnlyLoopbackAddresses(const std::string& settings)
{
    for (size_t at = settings.find("://"); at != std::string::npos; at = settings.find("://", at + 3))
        if (settings.compare(at, 13, "://127.0.0.1:") != 0)
            return false;
    return true;
}
}

TEST(ConnectClientProcess, TwoRunsReportTheirSessionsThroughTheConfigurationAndTheArchive)
{
    ReservedLoopbackPort reserved;
    const int port = reserved.Port();
    ASSERT_NE(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    GameBundle bundle("connectruns");
    bundle.KeepScenes({"Information"});
    bundle.PaceFrames();
    bundle.Edit("boot.config", "wait-for-native-debugger=0", "web-loopback-only=1\nwait-for-native-debugger=0");
    bundle.Edit("Content/Managers.settings", "\"ZelkoConnectSettings\": {}",
                "\"CloudWebServicesManager\": {}, \"ZelkoAnalyticsManager\": {}, \"ZelkoConnectSettings\": {\"m_Enabled\": true, "
                "\"m_TestMode\": true, \"m_TestConfigUrl\": \"" + base + "/config\", \"m_TestEventUrl\": \"" + base +
                    "/events\", \"ZelkoAnalyticsSettings\": {\"m_Enabled\": true}}");
    const std::string settings = bundle.Source("Content/Managers.settings");
    ASSERT_TRUE(OnlyLoopbackAddresses(settings)) << "the connect settings name another host; the test does not run\n" << settings;
    // The data first: each server lives a bounded time from its start, which a build inside the
    // first run would spend.
    ASSERT_TRUE(bundle.Build(ZELKO_PLAYER_PATH));

    std::vector<PostedEvent> first;
    std::string firstConfigBody;
    {
        // The start and install reports leave at once; the device report's block is sent after a
        // second; the quit's two reports stay in the archive.
        reserved.Release();
        CloudTestServer server({}, 40, port);
        ASSERT_TRUE(server.Started());
        server.ServeConfiguration("\"r1\"", "{\"connect\":{\"session\":{\"grouping\":{\"max_timeout_in_sec\":1}}}}");
        const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, kFrames, "", "-nographics");
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        const std::vector<CloudRequest> requests = server.Requests();
        ASSERT_FALSE(requests.empty()) << run.output;
        EXPECT_EQ(requests[0].path, "/config");
        firstConfigBody = requests[0].body;
        first = PostedEvents(server);
    }
    EXPECT_EQ(firstConfigBody.rfind("{\"common\":{", 0), 0u) << firstConfigBody;
    ASSERT_EQ(first.size(), 3u) << Described(first);
    EXPECT_EQ(first[0].type, "analytics.appStart.v1");
    EXPECT_EQ(first[1].type, "analytics.appInstall.v1");
    EXPECT_EQ(first[2].type, "analytics.deviceInfo.v1");
    const std::string userId = first[0].userId;
    const std::string firstSession = first[0].sessionId;
    EXPECT_EQ(userId.size(), 32u) << Described(first);
    EXPECT_FALSE(firstSession.empty());
    for (const PostedEvent& event : first)
    {
        EXPECT_EQ(event.userId, userId);
        EXPECT_EQ(event.sessionId, firstSession);
    }

    std::vector<PostedEvent> second;
    {
        // A configuration of its own: the second run takes it over too.
        CloudTestServer server({}, 40, port);
        ASSERT_TRUE(server.Started());
        server.ServeConfiguration("\"r2\"", "{\"connect\":{\"session\":{\"grouping\":{\"max_timeout_in_sec\":2}}}}");
        const PlayerRun run = bundle.Run(ZELKO_PLAYER_PATH, kFrames, "", "-nographics");
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_EQ(StoredValue(run.store, "zelko.cloud_userid"), userId) << run.store;
        const std::vector<CloudRequest> requests = server.Requests();
        ASSERT_FALSE(requests.empty()) << run.output;
        EXPECT_EQ(requests[0].path, "/config");
        second = PostedEvents(server);
    }
    // The first run's quit from the archive, under that run's session; then the second run's own
    // start only (no install, no changed device), as the same user in a new session.
    ASSERT_GE(second.size(), 3u) << Described(second);
    EXPECT_EQ(second[0].type, "analytics.appRunning.v1");
    EXPECT_EQ(second[1].type, "analytics.appStop.v1");
    EXPECT_EQ(second[0].sessionId, firstSession);
    EXPECT_EQ(second[1].sessionId, firstSession);
    EXPECT_EQ(second[2].type, "analytics.appStart.v1");
    EXPECT_NE(second[2].sessionId, firstSession);
    EXPECT_FALSE(second[2].sessionId.empty());
    size_t starts = 0;
    for (const PostedEvent& event : second)
    {
        EXPECT_EQ(event.userId, userId) << event.type;
        EXPECT_NE(event.type, "analytics.appInstall.v1");
        EXPECT_NE(event.type, "analytics.deviceInfo.v1");
        starts += event.type == "analytics.appStart.v1" ? 1 : 0;
    }
    EXPECT_EQ(starts, 1u) << Described(second);
}
