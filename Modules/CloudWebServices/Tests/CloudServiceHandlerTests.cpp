/*
 * Drives a service handler through its manager: life in the update list, folder flags, whole-file
 * reads and writes, queued downloads, and records sent to a loopback server. The fixture puts a
 * manager of its own in the manager table, over a temporary data home, and a recording listener
 * collects what the handler reports. File reads are reported from a worker thread, so tests poll
 * for them under the listener's lock. Downloads need the manager's frames to move on, so tests
 * wait for them with Frames, which runs one update per poll.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/CloudWebServices/CloudServiceHandler.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/CloudWebServices/DataRecord.h"
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Modules/CloudWebServices/WebRequestRestClient.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// Copies each callback's arguments into std::string members, so the entries stay readable after
// the callback has returned. The lock is needed because file reads arrive on another thread than
// the one that runs the test.
struct RecordingHandlerListener : ICloudServiceHandlerListener
{
    struct Download
    {
        std::string path, etag;
        // Widened from the callback's uint8_t, so that a failed comparison prints a number and not
        // a character.
        int changed;
        uint32_t code;
    };
    struct Read
    {
        std::string path, text, thread;
        bool result;
    };
    std::mutex lock;
    std::vector<Download> downloads;
    std::vector<Read> reads;

    void OnDownloadFinished(const core::string& relativePath, const core::string& etag, uint8_t changed, uint32_t responseCode) override
    {
        std::lock_guard<std::mutex> guard(lock);
        downloads.push_back({relativePath.c_str(), etag.c_str(), changed, responseCode});
    }
    void OnFileRead(const core::string& relativePath, const core::string& text, bool result) override
    {
        // Linux limits thread names to 16 bytes with the terminator, so the buffer is ample. It
        // starts zeroed: if the name cannot be read, an empty string is recorded.
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::lock_guard<std::mutex> guard(lock);
        reads.push_back({relativePath.c_str(), text.c_str(), name, result});
    }
    // Takes the lock, so a test may poll it while a worker thread is still adding entries.
    size_t ReadCount()
    {
        std::lock_guard<std::mutex> guard(lock);
        return reads.size();
    }
};

// A manager of the test's own in slot 17, over a data home of the test's own.
class CloudServiceHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection functions are installed before the manager exists, and TearDown takes
        // them away after the manager is deleted, so they cover its whole life.
        ZelkoInstallWebConnectionFunctions();
        m_Previous = GetManagerFromTable(kCloudWebServicesManagerSlot);
        m_Manager = CreateObject<CloudWebServicesManager>();
        ASSERT_NE(m_Manager, nullptr);
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // The manager is put in its slot again before it shuts down, so that code reaching for the
        // slot during the shutdown finds this manager. The earlier manager goes back before the
        // delete, so the table never points at a deleted object.
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Manager);
        m_Manager->ShutdownAll();
        SetManagerInTable(kCloudWebServicesManagerSlot, m_Previous);
        DeleteObject(m_Manager);
        SetWebConnectionFunctions(nullptr);
    }
    // For "project" this is <data home>/zelko/Zelko/project/Analytics: the lower-case part comes
    // from DataFolder, the other from the service path.
    std::string ServiceFolder(const std::string& id) const { return m_Home.DataFolder() + "/Zelko/" + id + "/Analytics"; }
    // The listener is set before Initialize, so it is in place for whatever the started handler
    // reports. The checks are EXPECT because ASSERT can't be used in a function that returns a
    // value. The caller borrows the pointer and does not release it.
    CloudServiceHandler* StartedHandler(const char* id = "project")
    {
        CloudServiceHandler* handler = m_Manager->GetServiceHandler(kCloudServiceAnalytics);
        EXPECT_NE(handler, nullptr);
        handler->SetListener(&m_Listener);
        EXPECT_TRUE(handler->Initialize(core::string(id), 0));
        return handler;
    }
    // Runs a manager frame before each look at the condition. A failed ASSERT in here leaves this
    // function but not the test, so a caller that goes on to index into results has to check their
    // size itself.
    void Frames(const std::function<bool()>& done) { ASSERT_TRUE(WaitForCloud([&] { m_Manager->Update(); return done(); })); }

    // Constructed with the fixture, hence before SetUp: the environment already points into the
    // temporary folder when the manager is created.
    ScopedCloudDataHome m_Home;
    GameManager* m_Previous = nullptr;
    CloudWebServicesManager* m_Manager = nullptr;
    RecordingHandlerListener m_Listener;
};
}

TEST_F(CloudServiceHandlerTest, HandlersExistForTheTwoServiceTypesOnly)
{
    // Types 1 and 2 have handlers; the values on either side of that range give null.
    EXPECT_EQ(m_Manager->GetServiceHandler(0), nullptr);
    EXPECT_EQ(m_Manager->GetServiceHandler(3), nullptr);
    CloudServiceHandler* analytics = m_Manager->GetServiceHandler(1);
    ASSERT_NE(analytics, nullptr);
    // Asking again gives the same object, and the count of 1 below shows that asking adds no
    // reference.
    EXPECT_EQ(m_Manager->GetServiceHandler(1), analytics);
    EXPECT_EQ(analytics->GetName(), core::string("Analytics"));
    EXPECT_EQ(analytics->GetReferenceCount(), 1);
    CloudServiceHandler* editor = m_Manager->GetServiceHandler(2);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetName(), core::string("Editor"));
    // An editor handler leaves the update list on its first frame.
    ASSERT_TRUE(editor->Initialize(core::string("project"), 0));
    ASSERT_TRUE(analytics->Initialize(core::string("project"), 0));
    // A handler that is already started refuses a second Initialize, even with the same
    // identifier.
    EXPECT_FALSE(analytics->Initialize(core::string("project"), 0));
    // Both started handlers are listed at first. One frame drops the editor handler, leaving 1,
    // and Shutdown takes the other off at once: no frame runs before the size is 0.
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 2u);
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
    EXPECT_TRUE(analytics->Shutdown());
    EXPECT_FALSE(analytics->Shutdown());
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 0u);
}

TEST_F(CloudServiceHandlerTest, IdleFramesKeepARunningHandlerListed)
{
    // A session running, the dispatcher idle, no download queued and no timer due: each frame is
    // a few flag tests (and allocates nothing, as a callgrind run of this test shows).
    CloudServiceHandler* handler = StartedHandler();
    ASSERT_TRUE(handler->StartEventSession(core::string("{}"), 10, 3600));
    DataDispatcherConfig config;
    // No record is queued in this test, so there is nothing to send to this address.
    config.objectFormatUrl = "http://127.0.0.1:9/events";
    ASSERT_TRUE(handler->ConfigureDispatcher(config, {}));
    for (int frame = 0; frame < 1000; ++frame)
        m_Manager->Update();
    EXPECT_EQ(m_Manager->GetUpdateListSize(), 1u);
    EXPECT_EQ(handler->GetQueuedDownloadCount(), 0u);
    // A failed request would leave a wait here, so zero also shows that the idle frames sent
    // nothing that failed.
    EXPECT_EQ(handler->GetDispatcher().GetBackoffSeconds(), 0u);
}

TEST_F(CloudServiceHandlerTest, TheServiceFolderIsMadeAndClearedByTheFlags)
{
    const std::string folder = ServiceFolder("project");
    struct Case
    {
        uint32_t flags;
        bool keepsServiceFile;
        bool keepsArchivedFile;
    };
    // Bit 1 clears the archived events and bit 2 clears the whole service folder, archive
    // included. Flags 2 therefore lose both files, just as 3 does, while flags 1 keep "values". In
    // all four cases an ArchivedEvents folder exists afterwards.
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, false}, Case{3, false, false}})
    {
        SCOPED_TRACE(c.flags);
        // Both files are written anew in each round, because the round before may have cleared
        // them. The path is relative to the temporary folder, in which "data/zelko" is the data
        // folder.
        m_Home.Folder().Write("data/zelko/Zelko/project/Analytics/values", std::string("v"));
        m_Home.Folder().Write("data/zelko/Zelko/project/Analytics/ArchivedEvents/1.00000000/e", std::string("{}\n"));
        CloudServiceHandler* handler = m_Manager->GetServiceHandler(1);
        ASSERT_TRUE(handler->Initialize(core::string("project"), c.flags));
        EXPECT_EQ(handler->GetServiceFolder(), core::string(folder.c_str()));
        EXPECT_EQ(handler->GetArchiveFolder(), core::string((folder + "/ArchivedEvents").c_str()));
        EXPECT_TRUE(std::filesystem::is_directory(folder + "/ArchivedEvents"));
        EXPECT_EQ(std::filesystem::exists(folder + "/values"), c.keepsServiceFile);
        EXPECT_EQ(std::filesystem::exists(folder + "/ArchivedEvents/1.00000000/e"), c.keepsArchivedFile);
        handler->StopDispatcher();
        // The next round starts the same handler again, which Initialize would refuse if it were
        // still started.
        ASSERT_TRUE(handler->Shutdown());
    }
}

TEST_F(CloudServiceHandlerTest, IdentifiersThatLeaveTheServiceFolderAreRefused)
{
    // These files lie where bad identifiers would lead: Zelko/../Analytics is the first folder,
    // and Zelko/./Analytics or Zelko/../Zelko/Analytics the second. Flags 3 would clear them if
    // such an identifier were accepted, so their survival proves the refusal.
    m_Home.Folder().Write("data/zelko/Analytics/keep", std::string("k"));
    m_Home.Folder().Write("data/zelko/Zelko/Analytics/keep", std::string("k"));
    CloudServiceHandler* handler = m_Manager->GetServiceHandler(1);
    for (const char* id : {"..", ".", "", "../..", "a/b", "a\\b", "../Zelko"})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(handler->Initialize(core::string(id), 3));
        EXPECT_FALSE(handler->IsStarted());
    }
    EXPECT_TRUE(std::filesystem::exists(m_Home.DataFolder() + "/Analytics/keep"));
    EXPECT_TRUE(std::filesystem::exists(m_Home.DataFolder() + "/Zelko/Analytics/keep"));
    // The refusal comes before any folder is made, so even the harmless half of Initialize has not
    // run.
    EXPECT_FALSE(std::filesystem::exists(m_Home.DataFolder() + "/Zelko/Analytics/ArchivedEvents"));
    // Leading dots alone are no reason to refuse: "..project" is an ordinary folder name, unlike
    // "..".
    EXPECT_TRUE(handler->Initialize(core::string("..project"), 3));
}

TEST_F(CloudServiceHandlerTest, AnEmptyDataPathPutsTheServiceUnderTheCaches)
{
    // Copied into a string at once, because the setenv below may invalidate the pointer that
    // getenv returned.
    const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
    // With neither XDG_DATA_HOME nor a home folder there is no data path. XDG_CACHE_HOME stays
    // set, so the cache folder can still be found.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "", 1);
    ZelkoForgetPlatformFolders();
    CloudServiceHandler* handler = m_Manager->GetServiceHandler(1);
    const bool initialized = handler->Initialize(core::string("project"), 0);
    // HOME is put back before the first ASSERT, so that a failure here cannot leave later tests
    // without it.
    setenv("HOME", home.c_str(), 1);
    ZelkoForgetPlatformFolders();
    ASSERT_TRUE(initialized);
    EXPECT_EQ(handler->GetServiceFolder(), core::string((m_Home.CacheFolder() + "/Zelko/project/Analytics").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(m_Home.CacheFolder() + "/Zelko/project/Analytics/ArchivedEvents"));
}

TEST_F(CloudServiceHandlerTest, FilesAreWrittenWholeAndReadBack)
{
    CloudServiceHandler* handler = m_Manager->GetServiceHandler(1);
    core::string text;
    // Before Initialize there is no service folder, so writing, reading and queueing a read are
    // all refused.
    EXPECT_FALSE(handler->WriteFile(core::string("values"), core::string("x")));
    EXPECT_FALSE(handler->ReadFile(core::string("values"), text));
    EXPECT_FALSE(handler->ReadFileAsync(core::string("values")));
    handler = StartedHandler();
    const std::string folder = ServiceFolder("project");
    // Zero bytes make an empty file, which reads as nothing.
    EXPECT_TRUE(handler->WriteFile(core::string("empty"), "", 0));
    EXPECT_TRUE(std::filesystem::exists(folder + "/empty"));
    EXPECT_FALSE(handler->ReadFile(core::string("empty"), text));
    EXPECT_FALSE(handler->ReadFile(core::string("missing"), text));
    // The test never makes the folder "sub"; WriteFile creates it. The second write replaces the
    // first text whole.
    EXPECT_TRUE(handler->WriteFile(core::string("sub/values"), core::string("{\"userid\":\"u1\"}")));
    EXPECT_TRUE(handler->WriteFile(core::string("sub/values"), core::string("{\"userid\":\"u2\"}")));
    ASSERT_TRUE(handler->ReadFile(core::string("sub/values"), text));
    EXPECT_EQ(text, core::string("{\"userid\":\"u2\"}"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/sub/values.new"));
    // A folder in the way fails the write.
    std::filesystem::create_directories(folder + "/taken");
    EXPECT_FALSE(handler->WriteFile(core::string("taken"), core::string("x")));

    ASSERT_TRUE(handler->ReadFileAsync(core::string("sub/values")));
    // A read of an absent file is still accepted here. The failure comes later, through the
    // listener, with result false.
    ASSERT_TRUE(handler->ReadFileAsync(core::string("missing")));
    ASSERT_TRUE(WaitForCloud([&] { return m_Listener.ReadCount() == 2; }));
    std::lock_guard<std::mutex> guard(m_Listener.lock);
    EXPECT_EQ(m_Listener.reads[0].path, "sub/values");
    EXPECT_EQ(m_Listener.reads[0].text, "{\"userid\":\"u2\"}");
    EXPECT_TRUE(m_Listener.reads[0].result);
    // The listener is called on the worker that read the file, not on the main thread, so a real
    // listener has to do its own locking.
    EXPECT_EQ(m_Listener.reads[0].thread, "Worker Thread");
    EXPECT_FALSE(m_Listener.reads[1].result);
}

TEST_F(CloudServiceHandlerTest, QueuedDownloadsRunOneAfterTheOtherAndCompareEntityTags)
{
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    CloudServiceHandler* handler = StartedHandler();
    // An empty last argument sends no body. The third download passes a body, and that alone turns
    // it into a POST.
    EXPECT_TRUE(handler->DownloadFile(core::string("config"), core::string(server.Url("/file/v1").c_str()), {}, core::string()));
    // The tag sent equals the one the server has for v2, so the answer is 304.
    EXPECT_TRUE(handler->DownloadFile(core::string("again/config"), core::string(server.Url("/file/v2").c_str()),
                                      {{core::string("If-None-Match"), core::string("\"v2\"")}}, core::string()));
    EXPECT_TRUE(handler->DownloadFile(core::string("posted"), core::string(server.Url("/file/v3").c_str()), {}, core::string("{\"q\":1}")));
    // The running download counts as queued until it is reported: 3 here, then 2 once the first
    // has reached the listener.
    EXPECT_EQ(handler->GetQueuedDownloadCount(), 3u);
    // Only the first runs until it is reported.
    ASSERT_TRUE(WaitForCloud([&] { return server.Requests().size() == 1; }));
    Frames([&] { return m_Listener.downloads.size() == 1; });
    EXPECT_EQ(handler->GetQueuedDownloadCount(), 2u);
    Frames([&] { return m_Listener.downloads.size() == 3; });
    // Needed before the indexing below, since a timeout inside Frames would not have ended this
    // test.
    ASSERT_EQ(m_Listener.downloads.size(), 3u);
    const auto& d = m_Listener.downloads;
    EXPECT_EQ(d[0].path, "config");
    EXPECT_EQ(d[0].etag, "\"v1\"");
    EXPECT_EQ(d[0].changed, 1);
    EXPECT_EQ(d[0].code, 200u);
    EXPECT_EQ(d[1].path, "again/config");
    EXPECT_EQ(d[1].etag, "\"v2\"");
    // A 304 is reported with changed 0 and its tag, and no content is stored: the file reads as
    // empty below.
    EXPECT_EQ(d[1].changed, 0);
    EXPECT_EQ(d[1].code, 304u);
    EXPECT_EQ(d[2].changed, 1);
    const std::string folder = ServiceFolder("project");
    EXPECT_EQ(ReadText(folder + "/config"), "content v1");
    EXPECT_EQ(ReadText(folder + "/again/config"), "");
    EXPECT_EQ(ReadText(folder + "/posted"), "content v3");
    const std::vector<CloudRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Header("If-None-Match"), "\"v2\"");
    EXPECT_EQ(requests[2].method, "POST");
    EXPECT_EQ(requests[2].body, "{\"q\":1}");
}

TEST_F(CloudServiceHandlerTest, AQueuedRecordTravelsFromTheProducerToTheService)
{
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    CloudServiceHandler* handler = StartedHandler();
    // This text becomes the "header" member of the request body checked below.
    ASSERT_TRUE(handler->StartEventSession(core::string("{\"session\":1}"), 10, 3600));
    DataDispatcherConfig config;
    config.objectFormatUrl = server.Url("/events").c_str();
    ASSERT_TRUE(handler->ConfigureDispatcher(config, {{core::string("X-Service"), core::string("analytics")}}));
    // With this flag a single record is enough for its block to be sent, so the test need not fill
    // the block or wait for it to age.
    DataRecord* record = DataRecord::Create(core::string("{\"type\":\"appStart\"}"), kDataRecordFinishBlock);
    ASSERT_TRUE(handler->QueueRecord(record));
    // The test gives up its own reference straight after queueing; the record still goes out, so
    // the queue does not depend on the caller's reference.
    record->Release();
    ASSERT_TRUE(WaitForCloud([&] { return server.Requests().size() == 1; }));
    const std::vector<CloudRequest> requests = server.Requests();
    EXPECT_EQ(requests[0].body, "{\"header\":{\"session\":1},\"events\":[{\"type\":\"appStart\"}]}");
    EXPECT_EQ(requests[0].Header("X-Service"), "analytics");
    EXPECT_TRUE(handler->FlushAll());
}

TEST_F(CloudServiceHandlerTest, ReleasingAStartedHandlerStopsItsWorkAndWaitsForItsRequests)
{
    CloudTestServer server;
    ASSERT_TRUE(server.Started());
    CloudServiceHandler* handler = StartedHandler();
    // Raises the count from 1 to 2. The first Release below brings it back to 1 and the manager
    // still returns the same handler; the second one destroys it.
    handler->Retain();
    ASSERT_TRUE(handler->StartEventSession(core::string("{}"), 10, 3600));
    DataDispatcherConfig config;
    config.objectFormatUrl = server.Url("/slow/0.3").c_str();
    ASSERT_TRUE(handler->ConfigureDispatcher(config, {}));
    DataRecord* record = DataRecord::Create(core::string("{\"r\":1}"), kDataRecordFinishBlock);
    ASSERT_TRUE(handler->QueueRecord(record));
    record->Release();
    EXPECT_TRUE(handler->DownloadFile(core::string("config"), core::string(server.Url("/slow/0.3").c_str()), {}, core::string()));
    // Both requests are with the service when the handler goes.
    ASSERT_TRUE(WaitForCloud([&] { return server.Requests().size() == 2; }));
    // Queued right before the release, so the read may still be pending when the handler starts to
    // go.
    ASSERT_TRUE(handler->ReadFileAsync(core::string("config")));
    handler->Release();
    EXPECT_EQ(m_Manager->GetServiceHandler(1), handler);
    handler->Release();
    // Taken after the handler has gone. Whether the read was reported or dropped by then does not
    // matter: a higher count at the end would mean that late work still reached the listener.
    const size_t reads = m_Listener.ReadCount();
    // The map forgot it: asking again makes a new handler.
    CloudServiceHandler* fresh = m_Manager->GetServiceHandler(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->IsStarted());
    // The service answers both requests after the handler went; their completions reach nothing.
    // The service answers one request at a time: once a later one is answered, both were.
    WebRequestRestClient probe;
    RestDownloader sink;
    probe.SetDownloader(&sink);
    probe.SetUrl(core::string(server.Url("/file/after").c_str()));
    probe.Get();
    ASSERT_TRUE(WaitForCloud([&] { return probe.IsDone(); }));
    EXPECT_EQ(probe.GetResponseCode(), 200u);
    EXPECT_EQ(m_Listener.ReadCount(), reads);
}
