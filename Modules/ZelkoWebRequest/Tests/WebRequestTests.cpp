#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace
{
// A buffer that records how the request drives it and can answer OnStart, refuse bytes or
// complete on the main thread.
class RecordingDownloadHandler : public DownloadHandlerBuffer
{
public:
    ZelkoWebRequestError onStartResult = kWebErrorOK;
    bool completeOnMainThread = false;
    bool refuseData = false;
    std::atomic<int> aborts{0};
    std::atomic<int> completions{0};
    std::atomic<bool> completedOnMainThread{false};
    std::thread::id mainThread = std::this_thread::get_id();

    ZelkoWebRequestError OnStart() override
    {
        DownloadHandlerBuffer::OnStart();
        return onStartResult;
    }
    void OnAbort() override { ++aborts; }
    uint64_t ReceiveData(const uint8_t* bytes, uint64_t length) override
    {
        return refuseData ? 0 : DownloadHandlerBuffer::ReceiveData(bytes, length);
    }
    bool CompletesOnMainThread() const override { return completeOnMainThread; }
    void CompleteContent() override
    {
        completedOnMainThread = std::this_thread::get_id() == mainThread;
        ++completions;
        DownloadHandlerBuffer::CompleteContent();
    }
};

// An asynchronous transport the test finishes by hand: Send records the hop and returns; Finish
// stores a status and resumes the request from another thread, as the shell's queue would; an
// Abort is counted and resumes the request with 17 when the test says (EndAborted), or at once
// when it was made so.
class ManualTransport : public ZelkoWebRequestTransport
{
public:
    std::atomic<int> sends{0};
    std::atomic<int> aborts{0};
    std::atomic<ZelkoWebRequest*> owner{nullptr};
    int64_t status = 0;
    bool resumeOnAbort = true;

    void Abort() override
    {
        ++aborts;
        if (resumeOnAbort)
            Resume(kWebErrorAborted);
    }
    void EndAborted() { Resume(kWebErrorAborted); }
    void Cleanup() override {}
    void Stop() override {}
    ZelkoWebRequestError GetError() const override { return kWebErrorOK; }
    ZelkoWebRequestError Send(const TransportRequest& request) override
    {
        owner = request.request;
        ++sends;
        return kWebErrorOK;
    }
    ZelkoWebRequestError GetResult() const override { return status >= 400 ? kWebErrorGenericHttpError : kWebErrorOK; }
    int64_t GetResponseCode() const override { return status; }
    bool IsSynchronous() const override { return false; }

    void Finish(int64_t code)
    {
        status = code;
        Resume(kWebErrorOK);
    }

private:
    void Resume(ZelkoWebRequestError code)
    {
        // Only the first end of a hop resumes it.
        if (ZelkoWebRequest* request = owner.exchange(nullptr))
            std::thread([request, code] { request->ResumeRequest(code); }).join();
    }
};

class ManualTransportRequest : public ZelkoWebRequest
{
public:
    // Made on a worker while the test's thread waits for it.
    std::atomic<ManualTransport*> transport{nullptr};
    ManualTransport* Transport() const { return transport.load(); }
    ZelkoWebRequestTransport* CreateTransport() override
    {
        ManualTransport* made = ZELKO_NEW(ManualTransport, kMemWebRequest)();
        transport.store(made);
        return made;
    }
    bool WaitForSend() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Transport() == nullptr || Transport()->sends.load() == 0)
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::yield();
        }
        return true;
    }
    void Store(ZelkoWebRequestError code) { StoreError(code); }
};

template<class T>
T* New()
{
    return ZELKO_NEW(T, kMemWebRequest)();
}

class WebRequestFileTest : public ::testing::Test
{
protected:
    std::string FileUrl(const std::string& path) const { return "file://" + path; }
    TemporaryFolder m_Folder{"webrequest"};
};

TEST_F(WebRequestFileTest, AGetOfAFileEndsDoneWithTheBodyAndTheEngineHeaders)
{
    std::string body;
    for (int i = 0; i < 70000; ++i)
        body += char('a' + i % 23);
    const std::string path = m_Folder.Write("data.bin", body);
    struct Case
    {
        std::string url;
        bool withUpload;
    };
    for (const Case& c : {Case{FileUrl(path), false}, Case{"file://localhost" + path, true}, Case{"FILE://127.0.0.1" + path, false}})
    {
        SCOPED_TRACE(c.url);
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
        ASSERT_EQ(request->SetUrl(c.url.c_str()), kWebErrorOK);
        request->SetDownloadHandler(download);
        if (c.withUpload)
        {
            const uint8_t bytes[] = {1, 2, 3};
            UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, bytes, 3);
            request->SetUploadHandler(upload);
            upload->Release();
        }
        EXPECT_EQ(request->GetDownloadProgress(), 0.0f);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetError(), kWebErrorOK);
        EXPECT_EQ(request->GetResponseCode(), 200);
        EXPECT_EQ(request->GetDownloadProgress(), 1.0f);
        EXPECT_EQ(request->GetDownloadedBytes(), body.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(download->GetData()), download->GetDataLength()), body);
        EXPECT_TRUE(download->IsDone());
        const core::string* version = GetHeaderValue(request->GetRequestHeaders(), "X-Zelko-Version");
        ASSERT_NE(version, nullptr);
        EXPECT_STREQ(version->c_str(), "2018.2.5f1");
        const core::string* type = GetHeaderValue(request->GetRequestHeaders(), "Content-Type");
        EXPECT_EQ(type != nullptr, c.withUpload);
        if (type != nullptr)
        {
            EXPECT_STREQ(type->c_str(), "application/octet-stream");
        }
        request->Release();
        download->Release();
    }
}

TEST_F(WebRequestFileTest, FileFailuresEndInTheirStates)
{
    const std::string path = m_Folder.Write("data.txt", "file text");
    struct Case
    {
        std::string url;
        ZelkoWebRequestMethod method;
        bool refuseData;
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
        int64_t status;
    };
    const Case cases[] = {
        // The method is refused before the file is looked at: a missing file gives 36 as well.
        {FileUrl(path), kWebRequestMethodPost, false, kWebRequestNetworkError, kWebErrorInvalidMethod, 0},
        {FileUrl(m_Folder.PathOf("missing.txt")), kWebRequestMethodPost, false, kWebRequestNetworkError, kWebErrorInvalidMethod, 0},
        {FileUrl(m_Folder.PathOf("missing.txt")), kWebRequestMethodGet, false, kWebRequestHttpError, kWebErrorGenericHttpError, 404},
        // A handler that takes fewer bytes than offered stops the transfer; a one-piece file still ends.
        {FileUrl(path), kWebRequestMethodGet, true, kWebRequestDone, kWebErrorOK, 200},
        // Four slashes are no local file, and this build has no HTTP transport.
        {"file:///" + path, kWebRequestMethodGet, false, kWebRequestNetworkError, kWebErrorUnsupportedProtocol, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
        download->refuseData = c.refuseData;
        request->SetUrl(c.url.c_str());
        request->SetMethod(c.method);
        request->SetDownloadHandler(download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->GetError(), c.error);
        EXPECT_EQ(request->GetResponseCode(), c.status);
        EXPECT_EQ(download->aborts.load(), c.error >= 2 ? 1 : 0);
        EXPECT_EQ(download->completions.load(), c.error >= 2 ? 0 : 1);
        request->Release();
        download->Release();
    }
}

TEST_F(WebRequestFileTest, ABigFileRefusedByItsHandlerEndsAborted)
{
    const std::string path = m_Folder.Write("big.bin", std::string(100000, 'x'));
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
    download->refuseData = true;
    request->SetUrl(FileUrl(path).c_str());
    request->SetDownloadHandler(download);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    request->Release();
    download->Release();
}

TEST(WebRequest, ConfigurationIsAllowedOnlyBeforeBegin)
{
    ManualTransportRequest* request = New<ManualTransportRequest>();
    EXPECT_TRUE(request->IsModifiable());
    ASSERT_EQ(request->SetUrl("http://127.0.0.1/first"), kWebErrorOK);
    EXPECT_EQ(request->SetRequestHeader("Host", "x"), kWebErrorCannotOverrideSystemHeaders);
    EXPECT_EQ(request->SetCustomMethod("PATCH"), kWebErrorOK);
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodCustom);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    EXPECT_TRUE(request->IsExecuting());
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    const struct
    {
        const char* name;
        ZelkoWebRequestError result;
    } cases[] = {
        {"SetUrl", request->SetUrl("http://127.0.0.1/second")},
        {"SetMethod", request->SetMethod(kWebRequestMethodPost)},
        {"SetCustomMethod", request->SetCustomMethod("PUT")},
        {"SetChunked", request->SetChunked(true)},
        {"SetRequestHeader", request->SetRequestHeader("X-Late", "1")},
        {"SetDownloadHandler", request->SetDownloadHandler(download)},
        {"SetUploadHandler", request->SetUploadHandler(nullptr)},
        {"SetCertificateHandler", request->SetCertificateHandler(nullptr)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, kWebErrorCannotModifyRequest) << c.name;
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    // The request's own headers are written by its preparing step on a worker: read them once
    // the hop has been sent.
    ASSERT_TRUE(request->WaitForSend());
    EXPECT_STREQ(request->GetUrl().c_str(), "http://127.0.0.1/first");
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodCustom);
    EXPECT_EQ(GetHeaderValue(request->GetRequestHeaders(), "X-Late"), nullptr);
    EXPECT_EQ(download->GetReferenceCount(), 1);
    request->Transport()->Finish(200);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    request->Release();
    download->Release();
}

TEST(WebRequest, TheFirstErrorIsKeptAndOneGivesWayToZero)
{
    struct Case
    {
        std::vector<ZelkoWebRequestError> results;
        ZelkoWebRequestError kept;
    };
    const Case cases[] = {
        {{kWebErrorOKCached, kWebErrorOK}, kWebErrorOK},
        {{kWebErrorOKCached}, kWebErrorOKCached},
        {{kWebErrorOK, kWebErrorTimeout, kWebErrorAborted}, kWebErrorTimeout},
        {{kWebErrorOKCached, kWebErrorReadError, kWebErrorOK}, kWebErrorReadError},
    };
    for (const Case& c : cases)
    {
        ManualTransportRequest* request = New<ManualTransportRequest>();
        for (ZelkoWebRequestError result : c.results)
            request->Store(result);
        EXPECT_EQ(request->GetError(), c.kept);
        request->Release();
    }
}

TEST(WebRequest, AbortBeforeBeginEndsTheRequestWithoutATransfer)
{
    ManualTransportRequest* request = New<ManualTransportRequest>();
    RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
    request->SetDownloadHandler(download);
    request->Abort();
    request->Abort();
    EXPECT_EQ(download->aborts.load(), 1);
    EXPECT_EQ(request->Begin(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestNetworkError);
    EXPECT_EQ(request->GetError(), kWebErrorAborted);
    EXPECT_EQ(request->Transport(), nullptr);
    EXPECT_EQ(request->GetUploadProgress(), 1.0f);
    request->Release();
    download->Release();
}

TEST(WebRequest, AnAsynchronousTransferEndsByItsStatusAndAnAbortStopsItOnce)
{
    struct Case
    {
        int64_t status;
        bool abort;
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
    };
    const Case cases[] = {
        {200, false, kWebRequestDone, kWebErrorOK},
        {404, false, kWebRequestHttpError, kWebErrorGenericHttpError},
        {0, true, kWebRequestNetworkError, kWebErrorAborted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        ManualTransportRequest* request = New<ManualTransportRequest>();
        RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
        request->SetUrl("http://127.0.0.1/");
        request->SetDownloadHandler(download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(request->WaitForSend());
        EXPECT_FALSE(request->IsDone());
        if (c.abort)
        {
            // Both aborts land while the transfer still runs.
            request->Transport()->resumeOnAbort = false;
            request->Abort();
            request->Abort();
            request->Transport()->EndAborted();
        }
        else
            request->Transport()->Finish(c.status);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->GetError(), c.error);
        EXPECT_EQ(request->GetResponseCode(), c.status);
        EXPECT_EQ(request->Transport()->sends.load(), 1);
        // Once from Abort and once as the failed request finishes.
        EXPECT_EQ(download->aborts.load(), c.abort ? 2 : (c.error >= 2 ? 1 : 0));
        EXPECT_EQ(request->Transport()->aborts.load(), c.abort ? 2 : 0);
        request->Release();
        download->Release();
    }
}

TEST(WebRequest, AHandlerThatSkipsTheTransferStillCompletesAndMayCompleteOnTheMainThread)
{
    for (const bool mainThread : {false, true})
    {
        SCOPED_TRACE(mainThread);
        ManualTransportRequest* request = New<ManualTransportRequest>();
        RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
        download->onStartResult = kWebErrorOKCached;
        download->completeOnMainThread = mainThread;
        request->SetDownloadHandler(download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->Transport(), nullptr);
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetError(), kWebErrorOK);
        EXPECT_EQ(download->completions.load(), 1);
        EXPECT_EQ(download->completedOnMainThread.load(), mainThread);
        request->Release();
        download->Release();
    }
}

TEST(WebRequest, ARunningRequestWhoseCreatorLetsGoFinishesAndGivesItsHandlersBack)
{
    ManualTransportRequest* request = New<ManualTransportRequest>();
    RecordingDownloadHandler* download = New<RecordingDownloadHandler>();
    request->SetDownloadHandler(download);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(request->WaitForSend());
    ManualTransport* transport = request->Transport();
    const size_t live = GetZelkoWebRequestManager().GetLiveRequestCount();
    request->Release();
    EXPECT_EQ(download->aborts.load(), 0);
    transport->Finish(200);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (download->GetReferenceCount() != 1 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(download->GetReferenceCount(), 1);
    EXPECT_EQ(download->completions.load(), 1);
    EXPECT_EQ(GetZelkoWebRequestManager().GetLiveRequestCount(), live - 1);
    download->Release();
}

TEST(WebRequestManager, ShutdownAbortsRunningRequestsAndLaterOnesAreNotRegistered)
{
    ZelkoWebRequestManager& manager = GetZelkoWebRequestManager();
    ASSERT_TRUE(manager.IsInitialized());
    ManualTransportRequest* running = New<ManualTransportRequest>();
    ManualTransportRequest* waiting = New<ManualTransportRequest>();
    ASSERT_EQ(running->Begin(), kWebErrorOK);
    ASSERT_TRUE(running->WaitForSend());
    manager.Shutdown();
    ASSERT_TRUE(WaitUntilDone(*running));
    EXPECT_EQ(running->GetError(), kWebErrorAborted);
    EXPECT_TRUE(waiting->IsModifiable());
    {
        LogCapture log;
        const size_t live = manager.GetLiveRequestCount();
        ManualTransportRequest* unregistered = New<ManualTransportRequest>();
        EXPECT_EQ(manager.GetLiveRequestCount(), live);
        EXPECT_NE(log.Text().find("Cannot create web request without initializing the system"), std::string::npos);
        unregistered->Release();
    }
    manager.Initialize();
    running->Release();
    waiting->Release();
}
}
