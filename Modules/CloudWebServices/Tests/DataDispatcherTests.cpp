/*
 * Checks how stored blocks reach the service: a job walks the archive in the order of the block
 * ids, posts each block's records and removes the folder once they are delivered. Tests write
 * block folders by hand, start the dispatcher against a loopback server, and judge it by the
 * requests recorded and the folders left. Backoff runs on a clock that the tests move through
 * Tick, so nobody sleeps through a wait, while block ages use the real time. Since sending happens
 * on a worker, each check first waits for the state it needs.
 */
#include <gtest/gtest.h>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/CloudWebServices/CloudJobScheduler.h"
#include "Modules/CloudWebServices/DataBlock.h"
#include "Modules/CloudWebServices/DataDispatcher.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Modules/CloudWebServices/WebRequestRestClient.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyHash.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// Hashes the exact body with both seeds zero, as the data_block_id header is expected to do; one
// changed byte in a body gives another id.
std::string BlockId(const std::string& body)
{
    uint64_t a = 0;
    uint64_t b = 0;
    SpookyHash128(body.data(), body.size(), &a, &b);
    return Hash128ToString(Hash128(a, b)).c_str();
}

// A dispatcher over its own archive folder, worker, client and stand-in service.
class DataDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkoInstallWebConnectionFunctions();
        // The clock is shared by all tests of the process, so each one starts it from the same
        // second.
        CloudTestClock::s_Now = 1000;
        std::filesystem::create_directories(Archive());
        ASSERT_TRUE(m_Scheduler.Start());
        m_Dispatcher.SetTimeSource(&CloudTestClock::Now);
        // The dispatcher works with the fixture's buffer and scheduler, so both must last until it
        // has been shut down.
        ASSERT_TRUE(m_Dispatcher.Init(core::string(Archive().c_str()), m_Buffer, sizeof(m_Buffer), &m_Scheduler));
    }
    void TearDown() override
    {
        // The dispatcher ends before its worker, the worker before the client is aborted, and the
        // connection functions go last, so no step takes away something that an earlier part still
        // uses.
        m_Dispatcher.Shutdown();
        m_Scheduler.Stop();
        m_Client.Abort();
        SetWebConnectionFunctions(nullptr);
    }

    // Starts the service with the given answers and the dispatcher with the configuration.
    void StartDispatching(const std::vector<std::string>& statuses, int maxRequests = 40)
    {
        m_Server = std::make_unique<CloudTestServer>(statuses, maxRequests);
        ASSERT_TRUE(m_Server->Started());
        const std::string url = m_Server->Url("/events");
        // Every endpoint of these tests is on the loopback.
        ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u);
        // Both formats get the same address, so a test changes the body format alone and keeps its
        // endpoint.
        m_Config.objectFormatUrl = url.c_str();
        m_Config.lineFormatUrl = url.c_str();
        ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    }

    std::string Archive() const { return m_Folder.PathOf("ArchivedEvents"); }

    // A block folder as an earlier run left it; its name.
    std::string StoreBlock(uint64_t id, const std::string& header, const std::string& events, const std::string& group = std::string())
    {
        // Built by the same function that names saved blocks, so the header hash in the name is
        // right for the header written below.
        const std::string name = MakeBlockFolderName(id, core::string(header.c_str())).c_str();
        m_Folder.Write("ArchivedEvents/" + name + "/s", header);
        m_Folder.Write("ArchivedEvents/" + name + "/e", events);
        // Without a group there is no "g" file at all, rather than an empty one.
        if (!group.empty())
            m_Folder.Write("ArchivedEvents/" + name + "/g", group);
        return name;
    }
    static uint64_t IdNow(uint16_t sequence, uint32_t ageSeconds = 0)
    {
        // Widened to 64 bits before the multiplication, which would overflow 32 bits. At second
        // 1700000000, sequence 2 gives 170000000000002, and a greater age gives a smaller id, so
        // that block is sent earlier.
        return uint64_t(uint32_t(time(nullptr)) - ageSeconds) * 100000 + sequence;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Archive() + "/" + name); }
    size_t RequestCount() const { return m_Server->Requests().size(); }
    // Waits until the dispatcher has gone idle after the service saw count requests.
    bool WaitForRequests(size_t count)
    {
        // Returns as soon as the requests are recorded, when their answers may still be on the
        // way. Tests therefore wait separately for the folder to go or the backoff to start, and
        // check the exact number themselves.
        return WaitForCloud([&] { return RequestCount() >= count; });
    }
    bool WaitForBackoff(uint32_t seconds)
    {
        return WaitForCloud([&] { return m_Dispatcher.GetBackoffSeconds() == seconds; });
    }
    // Moves the clock on and runs one frame's tick.
    void Tick(uint32_t seconds)
    {
        // The clock moves first, so the tick already sees the new time and can end a wait that is
        // due.
        CloudTestClock::s_Now += seconds;
        m_Dispatcher.Tick();
    }

    TemporaryFolder m_Folder{"dispatcher"};
    CloudJobScheduler m_Scheduler;
    WebRequestRestClient m_Client;
    // Declared after the client it points to, so it is destroyed before it.
    DataDispatcher m_Dispatcher{&m_Client};
    DataDispatcherConfig m_Config;
    std::unique_ptr<CloudTestServer> m_Server;
    char m_Buffer[2048];
};
}

TEST_F(DataDispatcherTest, ABlockGoesOutOneRecordARequestWithItsHeaders)
{
    const std::string name = StoreBlock(IdNow(1), "{\"h\":1}", "{\"r\":1}\n(2){\"r\":2}\n{\"r\":3}\n");
    StartDispatching({});
    ASSERT_TRUE(WaitForRequests(3));
    // The folder goes after the last record is delivered, so its absence shows that the block is
    // finished.
    ASSERT_TRUE(WaitForCloud([&] { return !Exists(name); }));
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CloudRequest& r = requests[i];
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/events");
        // The "(2)" in front of the second stored record is its flags and does not appear in the
        // body.
        EXPECT_EQ(r.body, "{\"header\":{\"h\":1},\"events\":[{\"r\":" + std::to_string(i + 1) + "}]}");
        EXPECT_EQ(r.Header("event_count"), "1");
        EXPECT_EQ(r.Header("Accept"), "*/*");
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("data_block_id"), BlockId(r.body));
        // Counts the attempts at the same body, so a first attempt carries 1, while
        // continuous_request climbs from 1 to 3 across the block.
        EXPECT_EQ(r.Header("data_retry_count"), "1");
        EXPECT_EQ(r.Header("continuous_request"), std::to_string(i + 1));
        EXPECT_EQ(r.Header("expired_session_dropped"), "0");
    }
}

TEST_F(DataDispatcherTest, LineBodiesCarryTheHeaderAsTheirCommonLine)
{
    m_Config.format = 2;
    // Zero sets no limit on the records in a request, so each block's two records travel together.
    m_Config.maxEventsPerRequest = 0;
    StoreBlock(IdNow(1), "", "{\"a\":1}\n{\"b\":2}\n");
    StoreBlock(IdNow(2), "{\"h\":2}", "{\"c\":3}\n{\"d\":4}\n");
    StartDispatching({});
    ASSERT_TRUE(WaitForRequests(2));
    const std::vector<CloudRequest> requests = m_Server->Requests();
    // This block has no header, so its body starts straight with the records and has no common
    // line.
    EXPECT_EQ(requests[0].body, "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(requests[0].Header("event_count"), "2");
    EXPECT_EQ(requests[1].body, "{\"common\":{\"h\":2}}\n{\"c\":3}\n{\"d\":4}\n");
}

TEST_F(DataDispatcherTest, RecordsWithTheirOwnUrlGoAloneThereAndInvalidOnesAreDropped)
{
    StartDispatching({}, 40);
    // The group below holds the server's address, which is known once the server runs. So the
    // dispatcher is started, stopped, given its blocks and started again.
    m_Dispatcher.Stop();
    const std::string own = m_Server->Url("/events/own");
    // A group of kind-3 records: each record alone, unchecked, to the URL after "|".
    StoreBlock(IdNow(1), "{\"h\":1}", "{\"x\":1}\nnot braced\n", "3|" + own);
    // Records that are not braced objects go without a request.
    const std::string mixed = StoreBlock(IdNow(2), "", "nope\n{\"ok\":1}\nalso bad\n");
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    // Two requests come from the first block and one from the second, whose two bad lines are
    // dropped.
    ASSERT_TRUE(WaitForRequests(3));
    ASSERT_TRUE(WaitForCloud([&] { return !Exists(mixed); }));
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/events/own");
    EXPECT_EQ(requests[0].body, "{\"x\":1}");
    EXPECT_EQ(requests[1].path, "/events/own");
    EXPECT_EQ(requests[1].body, "not braced");
    EXPECT_EQ(requests[2].path, "/events");
    // An empty header leaves the "header" member out altogether.
    EXPECT_EQ(requests[2].body, "{\"events\":[{\"ok\":1}]}");
}

TEST_F(DataDispatcherTest, FailedRequestsWaitByTheTableAndGoAgainUnchanged)
{
    m_Config.retryIntervalsSeconds = {10, 30, 60};
    const std::string name = StoreBlock(IdNow(1), "{\"h\":1}", "{\"r\":1}\n");
    // The first three answers fail the request and the fourth accepts it, so one record takes four
    // requests.
    StartDispatching({"503", "drop", "503", "200"});
    // After the first failure the wait is the table's second entry, then its last, which it keeps.
    for (uint32_t wait : {30u, 60u, 60u})
    {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(WaitForBackoff(wait));
        // One second short of the end the wait must still stand; the later Tick(1) completes it.
        Tick(wait - 1);
        EXPECT_EQ(m_Dispatcher.GetBackoffSeconds(), wait);
        // The third wait has run for 59 of its 60 seconds. Cut to 10 from its start, it is already
        // over, so the next tick ends it without moving the clock.
        if (wait == 60 && RequestCount() == 3)
        {
            // A new session shortens the wait to the first entry, from the wait's start.
            m_Dispatcher.ResetBackoff();
            EXPECT_EQ(m_Dispatcher.GetBackoffSeconds(), 10u);
            m_Dispatcher.Tick();
            EXPECT_EQ(m_Dispatcher.GetBackoffSeconds(), 0u);
            break;
        }
        // The wait is over: the request goes again. Its answer comes on the dispatcher's job, so
        // a failure may have started the next wait already; the loop's next turn waits for it.
        const size_t sent = RequestCount();
        Tick(1);
        ASSERT_TRUE(WaitForRequests(sent + 1));
    }
    ASSERT_TRUE(WaitForCloud([&] { return !Exists(name); }));
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (size_t i = 0; i < requests.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].body, requests[0].body);
        // The attempt count rises from 1 to 4 although the body stays the same, so the service can
        // recognise a repeat.
        EXPECT_EQ(requests[i].Header("data_retry_count"), std::to_string(i + 1));
    }
    EXPECT_EQ(m_Dispatcher.GetBackoffSeconds(), 0u);
}

TEST_F(DataDispatcherTest, ARefusedRequestCountsAsDelivered)
{
    const std::string first = StoreBlock(IdNow(1), "", "{\"r\":1}\n");
    const std::string second = StoreBlock(IdNow(2), "", "{\"r\":2}\n");
    // One 404 is listed, for the first block. It causes neither a wait nor a repeat: two blocks
    // make two requests and both folders go.
    StartDispatching({"404"});
    ASSERT_TRUE(WaitForRequests(2));
    ASSERT_TRUE(WaitForCloud([&] { return !Exists(first) && !Exists(second); }));
    EXPECT_EQ(m_Dispatcher.GetBackoffSeconds(), 0u);
}

TEST_F(DataDispatcherTest, TheTwentyFirstRequestInARowWaitsForThePause)
{
    std::string events;
    // With one record per request, 21 records make 21 requests, one more than may follow each
    // other without a pause.
    for (int i = 0; i < 21; ++i)
        events += "{\"r\":" + std::to_string(i) + "}\n";
    StoreBlock(IdNow(1), "", events);
    StartDispatching({}, 30);
    ASSERT_TRUE(WaitForRequests(20));
    ASSERT_TRUE(WaitForBackoff(60));
    // All answers were good, so this wait is the pause after 20 requests in a row and not a
    // backoff after a failure.
    EXPECT_EQ(RequestCount(), 20u);
    Tick(60);
    ASSERT_TRUE(WaitForRequests(21));
    const std::vector<CloudRequest> requests = m_Server->Requests();
    EXPECT_EQ(requests[19].Header("continuous_request"), "20");
    // The pause starts the count again, and the last record, number 20, goes out as the first of a
    // new row.
    EXPECT_EQ(requests[20].Header("continuous_request"), "1");
    EXPECT_EQ(requests[20].body, "{\"events\":[{\"r\":20}]}");
}

TEST_F(DataDispatcherTest, ExpiredBlocksAreDroppedAndCountedAndTheSearchStopsAtTheOpenBlock)
{
    const uint32_t day = 86400;
    // The ids rise from the expired block to the later one, so the search meets them in the order
    // they are written here.
    const std::string expired = StoreBlock(IdNow(1, 31 * day), "", "{\"old\":1}\n");
    const std::string fresh = StoreBlock(IdNow(2, 1), "", "{\"new\":1}\n");
    const std::string open = StoreBlock(IdNow(3), "", "{\"open\":1}\n");
    const std::string later = StoreBlock(IdNow(4), "", "{\"later\":1}\n");
    DataBlock openBlock;
    openBlock.name = open.c_str();
    // Told before Start, so that the first search already knows where to stop. The name is all
    // this block needs to carry.
    m_Dispatcher.OnBlockStarted(openBlock);
    StartDispatching({});
    ASSERT_TRUE(WaitForRequests(1));
    // Waiting for idleness as well matters: until the job has ended, the two checks that folders
    // still exist would prove little.
    ASSERT_TRUE(WaitForCloud([&] { return !Exists(fresh) && m_Dispatcher.IsIdle(); }));
    EXPECT_FALSE(Exists(expired));
    // The open block and what lies after it wait for the producer.
    EXPECT_TRUE(Exists(open));
    EXPECT_TRUE(Exists(later));
    // With dispatcher and worker stopped, no further request can be sent while the record is read.
    m_Dispatcher.Shutdown();
    m_Scheduler.Stop();
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "{\"events\":[{\"new\":1}]}");
    // The dropped block makes no request of its own; its count travels on the next one sent.
    EXPECT_EQ(requests[0].Header("expired_session_dropped"), "1");
}

// The archive folder is made immutable: a block folder in it keeps its place, though its files go.
TEST_F(DataDispatcherTest, AFolderThatCannotBeDeletedIsReportedOnceAndNeverSentAgain)
{
    const std::string name = StoreBlock(IdNow(1), "{\"h\":1}", "{\"r\":1}\n");
    // Set after the block is stored, since nothing can be added to the archive from here on. The
    // flag covers the archive folder alone, so the files inside the block's folder can still be
    // deleted.
    ImmutableFolder archive(Archive());
    if (!archive.Set())
        GTEST_SKIP() << "the file system does not make folders immutable here";
    StartDispatching({});
    // The first request carries the record, the second the report that the folder would not go.
    ASSERT_TRUE(WaitForRequests(2));
    m_Dispatcher.Shutdown();
    m_Scheduler.Stop();
    archive.Clear();
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Result 1 means that the file itself was removed, in contrast to the folder around it.
    // Neither file was locked.
    const std::string error = "{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"" + Archive() +
                              "\",\"folder\":\"" + name +
                              "\",\"files\":[{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\",\"result\":1,\"locked\":0}]}}";
    // The report goes out under the header of the block it is about, in the same body layout as a
    // record.
    EXPECT_EQ(requests[1].body, "{\"header\":{\"h\":1},\"events\":[" + error + "]}");
    EXPECT_EQ(requests[1].Header("event_count"), "1");
    // The folder is remembered by name, which is what keeps the remaining folder from being taken
    // for a block to send.
    ASSERT_EQ(m_Dispatcher.GetUndeletedFolders().count(core::string(name.c_str())), 1u);
}

TEST_F(DataDispatcherTest, ABlockWithItsOwnUrlThatCannotBeDeletedSendsNoReport)
{
    StartDispatching({}, 40);
    m_Dispatcher.Stop();
    // The blocks are stored once the earlier job is idle, so that they are first seen by the Start
    // below.
    ASSERT_TRUE(WaitForCloud([&] { return m_Dispatcher.IsIdle(); }));
    const std::string own = StoreBlock(IdNow(1), "", "{\"x\":1}\n", "3|" + m_Server->Url("/events/own"));
    const std::string plain = StoreBlock(IdNow(2), "", "{\"y\":2}\n");
    ImmutableFolder archive(Archive());
    if (!archive.Set())
        GTEST_SKIP() << "the file system does not make folders immutable here";
    ASSERT_TRUE(m_Dispatcher.Start(&m_Config));
    // The three requests are the first block's record, the second block's record and the second
    // block's report.
    ASSERT_TRUE(WaitForRequests(3));
    m_Dispatcher.Shutdown();
    m_Scheduler.Stop();
    archive.Clear();
    const std::vector<CloudRequest> requests = m_Server->Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/events/own");
    // The next request is the next block's own record, then that block's report: none for the first.
    EXPECT_EQ(requests[1].body, "{\"events\":[{\"y\":2}]}");
    EXPECT_NE(requests[2].body.find("\"folder\":\"" + plain + "\""), std::string::npos) << requests[2].body;
    // Looks through every body for the first block's name, so a report sent late would be caught
    // as well.
    for (const CloudRequest& r : requests)
        EXPECT_EQ(r.body.find(own), std::string::npos) << r.body;
    // Leaving out the report does not mean forgetting the folder: it is listed as undeleted all
    // the same.
    EXPECT_EQ(m_Dispatcher.GetUndeletedFolders().count(core::string(own.c_str())), 1u);
}
