#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/CloudWebServices/RestDownloader.h"
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Modules/CloudWebServices/WebFileDownloader.h"
#include "Modules/CloudWebServices/WebRequestRestClient.h"
#include "Modules/CloudWebServices/WebRequestRestHandlers.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Runtime/Misc/Tests/Support/TextFiles.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// Counts the notifications a downloader passes on.
struct CountingListener : IRestDownloaderListener
{
    std::atomic<int> done{0};
    void OnRequestDone(RestDownloader&) override { ++done; }
};

class RestClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkoInstallWebConnectionFunctions();
        ASSERT_TRUE(m_Server.Started());
    }
    void TearDown() override { SetWebConnectionFunctions(nullptr); }

    CloudTestServer m_Server;
    TemporaryFolder m_Folder{"restclient"};
};
}

TEST(RestClientHeaders, ContentTypeIsKeptOnlyUnderItsExactNameAndResponseNamesAreRetriedInCapitals)
{
    WebRequestRestClient client;
    client.SetHeader("Content-Type", "application/json");
    client.SetHeader("content-type", "text/plain");
    EXPECT_EQ(client.GetContentType(), core::string("application/json"));
    // The header itself was set (the map compares names without case).
    ASSERT_NE(client.GetRequestHeader("Content-Type"), nullptr);
    EXPECT_EQ(*client.GetRequestHeader("Content-Type"), core::string("text/plain"));
    EXPECT_EQ(client.GetRequestHeader("Accept"), nullptr);

    client.GetResponseHeaders().Set("ETAG", "\"v1\"", true);
    const core::string* etag = client.GetResponseHeader("ETag");
    ASSERT_NE(etag, nullptr);
    EXPECT_EQ(*etag, core::string("\"v1\""));
    EXPECT_EQ(client.GetResponseHeader("Last-Modified"), nullptr);
    // Without a request the client is not done and has no code.
    EXPECT_FALSE(client.IsDone());
    EXPECT_EQ(client.GetResponseCode(), 0u);
}

TEST(RestClientHandlers, TheUploadCopyIsReadInPiecesAndTheDownloadReportsProgress)
{
    const char text[] = "abcdef";
    WebRequestUploadHandler* upload = new (kMemWebRequest, 16, __FILE__, __LINE__) WebRequestUploadHandler(reinterpret_cast<const uint8_t*>(text), 6);
    char piece[8] = {};
    EXPECT_EQ(upload->Read(piece, 2, 2), 4u);
    EXPECT_EQ(std::string(piece, 4), "abcd");
    EXPECT_EQ(upload->GetRemaining(), 2u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 4.0f / 6.0f);
    uint64_t available = 0;
    EXPECT_EQ(upload->PeekData(available), upload->GetData() + 4);
    EXPECT_EQ(available, 2u);
    EXPECT_EQ(upload->Read(piece, 1, 8), 2u);
    EXPECT_EQ(upload->Read(piece, 1, 8), 0u);
    EXPECT_EQ(upload->PeekData(available), nullptr);
    upload->Rewind();
    EXPECT_EQ(upload->GetPosition(), 0u);
    upload->Release();
    WebRequestUploadHandler* empty = new (kMemWebRequest, 16, __FILE__, __LINE__) WebRequestUploadHandler(nullptr, 0);
    EXPECT_EQ(empty->Read(piece, 1, 1), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();

    RestDownloader sink;
    CountingListener listener;
    sink.SetListener(&listener);
    WebRequestDownloadHandler* download = new (kMemWebRequest, 16, __FILE__, __LINE__) WebRequestDownloadHandler(&sink);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(download->ReceiveData(bytes, 4), 4u);
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.5f);
    download->ReceiveContentLength(16);
    EXPECT_FLOAT_EQ(download->GetProgress(), 0.25f);
    download->CompleteContent();
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.0f);
    EXPECT_TRUE(sink.IsDone());
    EXPECT_FALSE(sink.IsAborted());
    EXPECT_EQ(listener.done.load(), 1);
    // Detached, it passes nothing on.
    download->Detach();
    EXPECT_EQ(download->ReceiveData(bytes, 4), 0u);
    download->OnAbort();
    EXPECT_FALSE(sink.IsAborted());
    EXPECT_EQ(listener.done.load(), 1);
    EXPECT_EQ(download->GetDataLength(), 4u);
    download->Release();
}

TEST_F(RestClientTest, ARequestEndsInItsDownloaderAndKeepsItsCodeAfterCleanup)
{
    WebFileDownloader downloader;
    CountingListener listener;
    downloader.SetListener(&listener);
    ASSERT_TRUE(downloader.SetFile(m_Folder.PathOf("deep/folder/config").c_str()));
    EXPECT_EQ(downloader.m_RelativePath, core::string(m_Folder.PathOf("deep/folder/config").c_str()));
    WebRequestRestClient& client = downloader.GetClient();
    client.SetUrl(core::string(m_Server.Url("/file/v1").c_str()));
    client.SetDownloader(&downloader);
    client.SetHeader("X-Probe", "1");
    // A body of no bytes is no body.
    const char unused = 'x';
    client.SetBody(reinterpret_cast<const uint8_t*>(&unused), 0);
    client.Post();
    ASSERT_NE(client.GetRequest(), nullptr);
    EXPECT_EQ(client.GetRequest()->GetUploadHandler(), nullptr);
    ASSERT_TRUE(WaitForCloud([&] { return client.IsDone(); }));
    EXPECT_TRUE(downloader.IsDone());
    EXPECT_FALSE(downloader.IsAborted());
    EXPECT_EQ(listener.done.load(), 1);
    EXPECT_EQ(client.GetResponseCode(), 200u);
    ASSERT_NE(client.GetResponseHeader("ETag"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("ETag"), core::string("\"v1\""));
    EXPECT_EQ(ReadText(m_Folder.PathOf("deep/folder/config")), "content v1");
    client.Cleanup();
    EXPECT_EQ(client.GetResponseCode(), 200u);
    const std::vector<CloudRequest> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("X-Probe"), "1");
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(RestClientTest, AStoredFileIsReplacedOnlyByACompletedTransfer)
{
    struct Case
    {
        const char* path;
        const char* header;
        uint32_t status;
        bool aborted;
        const char* content;
    };
    const Case cases[] = {
        {"/file/v2", nullptr, 200, false, "content v2"},
        // The stored configuration stays when the answer is an error page or the connection is cut.
        {"/error", nullptr, 500, true, "stored"},
        {"/cut", nullptr, 200, true, "stored"},
        // Not modified: nothing arrives and nothing is replaced.
        {"/file/v3", "\"v3\"", 304, false, "stored"},
    };
    const std::string target = m_Folder.PathOf("config");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        m_Folder.Write("config", std::string("stored"));
        WebFileDownloader downloader;
        ASSERT_TRUE(downloader.SetFile(core::string(target.c_str())));
        WebRequestRestClient& client = downloader.GetClient();
        client.SetUrl(core::string(m_Server.Url(c.path).c_str()));
        client.SetDownloader(&downloader);
        if (c.header != nullptr)
            client.SetHeader("If-None-Match", c.header);
        client.Get();
        ASSERT_TRUE(WaitForCloud([&] { return client.IsDone(); }));
        EXPECT_EQ(downloader.IsAborted(), c.aborted);
        EXPECT_EQ(client.GetResponseCode(), c.status);
        EXPECT_EQ(ReadText(target), c.content);
        EXPECT_FALSE(std::filesystem::exists(target + ".new"));
    }
}

TEST_F(RestClientTest, StartingAnotherRequestOrCleaningUpLeavesTheOldOneUnheard)
{
    RestDownloader sink;
    CountingListener listener;
    sink.SetListener(&listener);
    WebRequestRestClient client;
    client.SetDownloader(&sink);
    client.SetUrl(core::string(m_Server.Url("/slow/0.3").c_str()));
    client.Get();
    ZelkoWebRequest* first = client.GetRequest();
    ASSERT_NE(first, nullptr);
    first->Retain();
    // The next request abandons the first: only the second one is heard.
    client.SetUrl(core::string(m_Server.Url("/file/next").c_str()));
    client.Get();
    ASSERT_TRUE(WaitForCloud([&] { return client.IsDone() && first->IsDone(); }));
    EXPECT_EQ(listener.done.load(), 1);
    EXPECT_EQ(client.GetResponseCode(), 200u);

    // Cleaning up during a transfer: the transfer ends unheard.
    client.SetUrl(core::string(m_Server.Url("/slow/0.3").c_str()));
    client.Get();
    ZelkoWebRequest* running = client.GetRequest();
    running->Retain();
    client.Cleanup();
    EXPECT_EQ(client.GetRequest(), nullptr);
    ASSERT_TRUE(WaitForCloud([&] { return running->IsDone(); }));
    EXPECT_EQ(listener.done.load(), 1);
    first->Release();
    running->Release();
}
