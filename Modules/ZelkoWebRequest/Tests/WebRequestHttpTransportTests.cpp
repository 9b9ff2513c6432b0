#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/TLS/Tests/TlsTestSupport.h"
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/HeaderDictionary.h"
#include "Modules/ZelkoWebRequest/Public/TransportiPhone.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestCallbacks.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Copies by length and not up to a zero byte, because the bodies of ServerBody start with one.
std::string Body(const DownloadHandler& download)
{
    return std::string(reinterpret_cast<const char*>(download.GetData()), download.GetDataLength());
}

// The bytes the test server's "/body/<n>" answers with.
std::string ServerBody(size_t size)
{
    // The pattern repeats after 256 bytes: index 0 gives 0, index 1 gives 7 and index 37 gives 259
    // & 255 = 3. A lost or misplaced piece therefore shows, unless it is off by a multiple of 256.
    std::string body;
    for (size_t i = 0; i < size; ++i)
        body += char((i * 7) & 255);
    return body;
}

// The transport chosen for a URL is the HTTP(S) one only while connection functions are installed.
class HttpTransportTest : public ::testing::Test
{
protected:
    void SetUp() override { ZelkoInstallWebConnectionFunctions(); }
    // Removed again, so that tests outside the fixture start without them or install their own.
    void TearDown() override { SetWebConnectionFunctions(nullptr); }

    // What a request reported, copied out so that it outlives the request and its handler.
    struct Outcome
    {
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
        int64_t status;
        std::string body;
        float progress;
    };

    // Sets no method, so the request goes out with its default. The function owns one reference to
    // the request and one to the download handler, and gives up both before it returns.
    static Outcome Get(const std::string& url)
    {
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
        EXPECT_EQ(request->SetUrl(url.c_str()), kWebErrorOK);
        request->SetDownloadHandler(download);
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        // False when the wait gave up. The test then fails, but the function still goes on to
        // clean up.
        const bool done = WaitUntilDone(*request);
        EXPECT_TRUE(done);
        // Read while both references are held and before any Abort, so that a request that did not
        // end shows the state it was stuck in.
        Outcome outcome = {request->GetState(), request->GetError(), request->GetResponseCode(), Body(*download), request->GetDownloadProgress()};
        if (!done)
            request->Abort();
        request->Release();
        download->Release();
        return outcome;
    }
};

// Gives each test a plain HTTP server of its own, with a folder that holds its record of requests.
class HttpTransportServerTest : public HttpTransportTest
{
protected:
    void SetUp() override
    {
        HttpTransportTest::SetUp();
        // The returned port is what the URLs are built with; 0 means that the server did not
        // start.
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"), "", "", MaxRequests());
        // A fatal failure in SetUp keeps the test body from running, so no test asks a server that
        // is not there.
        ASSERT_NE(m_Port, 0);
    }
    // How many requests the server answers before it ends.
    virtual int MaxRequests() const { return 20; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    // The server's record of the requests it answered, once it has ended.
    std::string Requests()
    {
        // Stopped first, so that the record is complete. No request can be answered after this
        // call, so tests make it once they have finished asking.
        m_Server.Stop();
        std::ifstream in(m_Folder.PathOf("requests.jsonl"), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Declared before the server: members are destroyed in reverse order, so the folder outlives
    // the process that writes into it.
    TemporaryFolder m_Folder{"webtransport"};
    LoopbackPeer m_Server;
    int m_Port = 0;
};

// A 404 ends in an error state and still delivers its body. A 204 delivers nothing, yet its
// progress reaches 1 like that of the others.
TEST_F(HttpTransportServerTest, AGetEndsByItsStatusWithTheBodyDelivered)
{
    // Large enough to show up errors in putting a long body together.
    const std::string big = ServerBody(200000);
    struct Case
    {
        std::string path;
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
        int64_t status;
        std::string body;
    };
    for (const Case& c : {Case{"/body/200000", kWebRequestDone, kWebErrorOK, 200, big},
                          Case{"/status/404", kWebRequestHttpError, kWebErrorGenericHttpError, 404, "status body"},
                          Case{"/status/204", kWebRequestDone, kWebErrorOK, 204, ""}})
    {
        SCOPED_TRACE(c.path);
        const Outcome outcome = Get(Url(c.path));
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.status, c.status);
        // The sizes are compared on their own because they print readably. The contents are
        // compared as a plain truth value, so that a failure does not print 200000 bytes.
        EXPECT_EQ(outcome.body.size(), c.body.size());
        EXPECT_TRUE(outcome.body == c.body);
        EXPECT_EQ(outcome.progress, 1.0f);
    }
}

TEST_F(HttpTransportServerTest, ARequestCarriesTheEngineHeadersAndItsBody)
{
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    // Written as single characters, so that sizeof is 6 and no closing zero byte is sent.
    const uint8_t bytes[] = {'p', 'o', 's', 't', 'e', 'd'};
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, bytes, sizeof(bytes));
    ASSERT_EQ(request->SetUrl(Url("/echo").c_str()), kWebErrorOK);
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
    request->SetDownloadHandler(download);
    request->SetUploadHandler(upload);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(Body(*download), "posted");
    // Ends the server, so it comes after the wait for the answer.
    const std::string record = Requests();
    EXPECT_NE(record.find("\"method\": \"POST\""), std::string::npos) << record;
    // The test sets no header itself: this one and the content type below are added by the engine.
    EXPECT_NE(record.find("[\"X-Zelko-Version\", \"2018.2.5f1\"]"), std::string::npos) << record;
    EXPECT_NE(record.find("[\"Content-Type\", \"application/octet-stream\"]"), std::string::npos) << record;
    request->Release();
    download->Release();
    upload->Release();
}

// The handler's 2500 bytes arrive as chunks of 1024, 1024 and 452, and the echoed body shows that
// they arrive in order.
TEST_F(HttpTransportServerTest, AChunkedUploadIsReadFromItsHandlerInPieces)
{
    std::string text;
    // A run of letters that repeats after 26, so swapped or doubled pieces would change the text.
    for (size_t i = 0; i < 2500; ++i)
        text += char('a' + i % 26);
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_EQ(request->SetUrl(Url("/echo").c_str()), kWebErrorOK);
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
    // Set before Begin, like the method and the handlers, since it decides how the upload is sent.
    ASSERT_EQ(request->SetChunked(true), kWebErrorOK);
    request->SetDownloadHandler(download);
    request->SetUploadHandler(upload);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_TRUE(Body(*download) == text);
    // Every byte was handed over and advanced past.
    EXPECT_EQ(upload->GetRemaining(), 0u);
    const std::string record = Requests();
    // The server notes the size of each chunk it received.
    EXPECT_NE(record.find("\"pieces\": [1024, 1024, 452]"), std::string::npos) << record;
    request->Release();
    download->Release();
    upload->Release();
}

// Drives the transport directly, without a request around it, to see the error of a single hop.
// Fourteen is the value of the time-out error.
TEST_F(HttpTransportServerTest, ATimeOutPassedBeforeTheAnswerEndsTheHopWithFourteen)
{
    const WebConnectionFunctions* functions = GetWebConnectionFunctions();
    ASSERT_NE(functions, nullptr);
    TransportiPhone transport(*functions);
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    // Declared after the transport and so destroyed before it; the hop holds a pointer to it.
    StatusHelper response;
    TransportRequest hop;
    // The server answers after a second; the time-out is a fifth of that.
    hop.url = Url("/slow/1").c_str();
    hop.timeout = 200;
    hop.downloadHandler = download;
    hop.response = &response;
    // OK means just that the hop was started. The time-out appears later, through GetError.
    ASSERT_EQ(transport.Send(hop), kWebErrorOK);
    // Bounds the polling below, so that a time-out that does not come fails the test instead of
    // hanging it. The steady clock is not moved by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (transport.GetError() != kWebErrorTimeout && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(transport.GetError(), kWebErrorTimeout);
    // Ends the hop while the response and the handler it points at still exist, and before the
    // received length is read.
    transport.Cleanup();
    // The late body was dropped.
    EXPECT_EQ(download->GetDataLength(), 0u);
    download->Release();
}

// Answers the server's chain as the test says and keeps the leaf it was shown.
class LeafKeepingCertificateHandler : public CertificateHandler
{
public:
    // In the test below, 1 accepts the server's certificate and 0 refuses it.
    explicit LeafKeepingCertificateHandler(int32_t answer) : m_Answer(answer) {}
    // Stays empty when the export fails, so that the comparison with the server's certificate
    // fails too.
    std::vector<uint8_t> leaf;
    // Index 0 of the chain is the server's own certificate. It is exported as DER, the form of the
    // file it is later compared with.
    int32_t ValidateCertificate(uint64_t chain) override
    {
        TlsErrorState state = Tls().CreateErrorState();
        const TlsCertificateRef certificate = Tls().GetCertificate(chain, 0, &state);
        uint8_t buffer[4096];
        const size_t length = Tls().ExportCertificateDer(certificate, buffer, sizeof(buffer), &state);
        // Both calls above report through the same state, so one check after them covers both.
        if (state.code == 0)
            leaf.assign(buffer, buffer + length);
        // The answer does not depend on the export, so a failed export shows in the leaf and not
        // as a refused connection.
        return m_Answer;
    }

private:
    int32_t m_Answer;
};

// The HTTPS counterpart of the plain server fixture; its server is given a certificate and a key.
class SecureHttpTransportTest : public HttpTransportTest
{
protected:
    void SetUp() override
    {
        HttpTransportTest::SetUp();
        const TlsTestFiles& files = GetTlsTestFiles();
        // Without the generated files there is nothing to start the server with.
        ASSERT_TRUE(files.made);
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"),
                                          files.Path("server.pem"), files.Path("server.key"));
        ASSERT_NE(m_Port, 0);
    }
    // Uses the name where the plain fixture uses the address, so these requests also go through
    // name resolution.
    std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(m_Port) + path; }

    TemporaryFolder m_Folder{"securewebtransport"};
    LoopbackPeer m_Server;
    int m_Port = 0;
};

// Without a handler the outcome follows the store: "ca.pem" lets the request through and
// "other.pem" ends it with a certificate error. With a handler its answer counts instead: 1
// succeeds even with "other.pem", and 0 ends the request with the unknown error.
TEST_F(SecureHttpTransportTest, TheStoreDecidesUnlessACertificateHandlerJudgesTheLeaf)
{
    const std::vector<uint8_t> serverLeaf = GetTlsTestFiles().Bytes("server.der");
    struct Case
    {
        const char* store;
        int handlerAnswer; // -1: no handler
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
    };
    // A refused leaf is a cancelled challenge for the shell, a code without a meaning of its own.
    for (const Case& c : {Case{"ca.pem", -1, kWebRequestDone, kWebErrorOK}, Case{"other.pem", -1, kWebRequestNetworkError, kWebErrorSSLCertificateError},
                          Case{"other.pem", 1, kWebRequestDone, kWebErrorOK}, Case{"other.pem", 0, kWebRequestNetworkError, kWebErrorUnknown}})
    {
        SCOPED_TRACE(std::string(c.store) + " " + std::to_string(c.handlerAnswer));
        // In force for this row and put back at its end, so the rows do not affect each other. It
        // is set before Begin, when the connection has not yet been made.
        ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path(c.store).c_str());
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
        LeafKeepingCertificateHandler* handler = nullptr;
        ASSERT_EQ(request->SetUrl(Url("/body/3000").c_str()), kWebErrorOK);
        request->SetDownloadHandler(download);
        // With -1 the handler stays null and none is given to the request.
        if (c.handlerAnswer >= 0)
        {
            // The test keeps a reference of its own, because it reads the leaf after the request
            // is done.
            handler = ZELKO_NEW(LeafKeepingCertificateHandler, kMemWebRequest)(c.handlerAnswer);
            request->SetCertificateHandler(handler);
        }
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->GetState(), c.state);
        EXPECT_EQ(request->GetError(), c.error);
        if (c.state == kWebRequestDone)
        {
            EXPECT_EQ(request->GetResponseCode(), 200);
            EXPECT_TRUE(Body(*download) == ServerBody(3000));
        }
        else
        {
            // The certificate is judged before any of the body is handed over, so a refused server
            // delivers no bytes.
            EXPECT_EQ(download->GetDataLength(), 0u);
        }
        if (handler != nullptr)
        {
            // Holds for the accepting and the refusing answer alike: the handler saw the
            // certificate the server was started with.
            EXPECT_TRUE(handler->leaf == serverLeaf);
            handler->Release();
        }
        request->Release();
        download->Release();
    }
}

// Both failures happen before any response, so the request ends as a network error and not as an
// HTTP error, with an empty body.
TEST_F(HttpTransportTest, PeersThatCannotBeReachedEndInNetworkErrors)
{
    int port = 0;
    // Listening for a moment is the way to learn a port number that is free.
    const int listener = LoopbackPeer::ListenOnLoopback(false, &port);
    ASSERT_GE(listener, 0);
    // Closed again, so that nothing listens on the port: the connect is refused.
    close(listener);
    struct Case
    {
        std::string url;
        ZelkoWebRequestError error;
    };
    // Names go through the tests' resolver, which knows only "localhost".
    for (const Case& c : {Case{"http://127.0.0.1:" + std::to_string(port) + "/", kWebErrorCannotConnectToHost},
                          Case{"http://unknown.test/", kWebErrorCannotResolveHost}})
    {
        SCOPED_TRACE(c.url);
        const Outcome outcome = Get(c.url);
        EXPECT_EQ(outcome.state, kWebRequestNetworkError);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.body, "");
    }
}

// Begin still succeeds; the lack of a transport is reported as the error the request ends with. No
// connection is tried, so the address does not matter.
TEST(HttpTransport, WithoutConnectionFunctionsAnHttpRequestHasNoTransport)
{
    SetWebConnectionFunctions(nullptr);
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    ASSERT_EQ(request->SetUrl("http://127.0.0.1:1/"), kWebErrorOK);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetError(), kWebErrorUnsupportedProtocol);
    request->Release();
}

// A double of the shell's functions: records what the transport hands over (kept after the
// connection is destroyed) and answers from its own thread, as the shell's delivery queue would.
struct RecordedHop
{
    std::string method;
    std::string url;
    std::string versionHeader;
    std::string body;
    uint32_t length = 0;
    uint64_t timeoutSeconds = 0;
    // Starts at -1, so that the expected 0 can come just from a RecordSend that ran.
    int certificateCheck = -1;
    // Counted along with destroyed, so that a connection made twice or left behind is noticed.
    int created = 0;
    int destroyed = 0;
};
// Guards the record, which the connection functions write and the test reads, possibly on
// different threads.
std::mutex s_RecordedLock;
RecordedHop s_Recorded;

// The connection as the transport knows it: a pointer that RecordCreate returns and the other
// functions receive.
struct AnsweringConnection
{
    // Handed back unchanged with each callback, which is how the receiver knows the hop it belongs
    // to.
    void* udata = nullptr;
    // Has to be joined before the connection is deleted: destroying a thread that is still
    // joinable ends the process.
    std::thread answer;
};

// Copies the strings into the record, so that they can be compared after the call and after the
// connection is gone.
void* RecordCreate(void* udata, const char* method, const HeaderDictionary* headers, const char* url)
{
    std::lock_guard<std::mutex> lock(s_RecordedLock);
    ++s_Recorded.created;
    s_Recorded.method = method;
    s_Recorded.url = url;
    // Find gives null for an absent header, and the recorded text then stays empty.
    if (const core::string* version = headers->Find("X-Zelko-Version"))
        s_Recorded.versionHeader = version->c_str();
    // Owned by the caller from here on, until RecordDestroy deletes it.
    AnsweringConnection* connection = new AnsweringConnection;
    connection->udata = udata;
    return connection;
}

void RecordSend(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck)
{
    {
        // The inner block releases the lock before the answering thread starts, so no callback
        // runs with it held by this function.
        std::lock_guard<std::mutex> lock(s_RecordedLock);
        // A hop without a body passes null, which must not reach the string constructor.
        s_Recorded.body = body != nullptr ? std::string(static_cast<const char*>(body), length) : std::string();
        s_Recorded.length = length;
        s_Recorded.timeoutSeconds = timeoutSeconds;
        s_Recorded.certificateCheck = certificateCheck;
    }
    AnsweringConnection& answering = *static_cast<AnsweringConnection*>(connection);
    // Copied out, so that the thread does not touch the connection object.
    void* udata = answering.udata;
    // Answers in the order of a real response: status, headers, end of headers, data, finish. The
    // announced length of 5 is met by pieces of 2 and 3 bytes. The second header differs from the
    // first in letter case alone, so the two have to be merged.
    answering.answer = std::thread([udata] {
        ZelkoWebRequestSetStatus(udata, 201);
        ZelkoWebRequestAddResponseHeader(udata, "X-Answer", "one");
        ZelkoWebRequestAddResponseHeader(udata, "x-answer", "two");
        ZelkoWebRequestHeadersReceived(udata, 5);
        ZelkoWebRequestDataReceived(udata, "he", 2, 5);
        ZelkoWebRequestDataReceived(udata, "llo", 3, 5);
        ZelkoWebRequestFinished(udata);
    });
}

// Has nothing to stop: the answer is short and runs to its end, and RecordDestroy waits for it.
void RecordCancel(void*)
{
}

void RecordDestroy(void* connection)
{
    AnsweringConnection* answering = static_cast<AnsweringConnection*>(connection);
    // As the shell's destroy: returns once no callback runs.
    if (answering->answer.joinable())
        answering->answer.join();
    // Deleted after the join, when the thread member no longer stands for a running thread.
    delete answering;
    std::lock_guard<std::mutex> lock(s_RecordedLock);
    // Counted last, so a count of 1 means that the answering thread has ended as well.
    ++s_Recorded.destroyed;
}

// Keeps the "X-Answer" response header it is shown.
class HeaderKeepingBuffer : public DownloadHandlerBuffer
{
public:
    // Stays empty if the headers never arrive or lack the one looked for.
    std::string answer;
    void OnHeadersReceived(const HeaderHelper& headers) override
    {
        // The base class sees the headers first, so the buffer works as it would without this
        // override.
        DownloadHandlerBuffer::OnHeadersReceived(headers);
        if (const core::string* value = GetHeaderValue(headers, "X-Answer"))
            answer = value->c_str();
    }
};

// Follows one PUT through the double: what reaches create and send is compared with what the test
// set, and what the callbacks delivered with what the request reports.
TEST(HttpTransport, SendHandsTheShellTheHopAndItsCallbacksFillTheResponse)
{
    // A local table, so the functions are removed again before the test returns.
    const WebConnectionFunctions functions = {&RecordCreate, &RecordSend, &RecordCancel, &RecordDestroy};
    SetWebConnectionFunctions(&functions);
    {
        std::lock_guard<std::mutex> lock(s_RecordedLock);
        // The record is global and would otherwise keep the counts of an earlier run.
        s_Recorded = RecordedHop();
    }
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    HeaderKeepingBuffer* download = ZELKO_NEW(HeaderKeepingBuffer, kMemWebRequest)();
    const uint8_t bytes[] = {'a', 'b', 'c'};
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, bytes, sizeof(bytes));
    ASSERT_EQ(request->SetUrl("https://localhost/put"), kWebErrorOK);
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPut), kWebErrorOK);
    request->SetDownloadHandler(download);
    request->SetUploadHandler(upload);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    {
        // The block ends before the request is released. RecordDestroy takes the same lock, so
        // holding it across the release could block for ever.
        std::lock_guard<std::mutex> lock(s_RecordedLock);
        EXPECT_EQ(s_Recorded.created, 1);
        EXPECT_EQ(s_Recorded.method, "PUT");
        EXPECT_EQ(s_Recorded.url, "https://localhost/put");
        EXPECT_EQ(s_Recorded.versionHeader, "2018.2.5f1");
        EXPECT_EQ(s_Recorded.body, "abc");
        // The length is passed beside the body, which has no closing zero byte.
        EXPECT_EQ(s_Recorded.length, 3u);
        // No time-out set: 0, which the shell reads as none.
        EXPECT_EQ(s_Recorded.timeoutSeconds, 0u);
        EXPECT_EQ(s_Recorded.certificateCheck, 0);
    }
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    EXPECT_EQ(request->GetResponseCode(), 201);
    // The pieces "he" and "llo" were appended in the order they came.
    EXPECT_EQ(Body(*download), "hello");
    // The two headers reached the handler as a single pair, merged under one name.
    EXPECT_EQ(download->answer, "one,two");
    request->Release();
    download->Release();
    upload->Release();
    SetWebConnectionFunctions(nullptr);
    std::lock_guard<std::mutex> lock(s_RecordedLock);
    // Read after the release, by which time the transport has given its connection back.
    EXPECT_EQ(s_Recorded.destroyed, 1);
}

// The custom text is passed in each row but used for the custom method alone. A number without a
// known method, such as 9, gives "unknown" and not null.
TEST(HttpTransport, MethodTextsForTheShell)
{
    const core::string custom("PATCH");
    struct Case
    {
        uint32_t method;
        const char* text;
    };
    for (const Case& c : {Case{kWebRequestMethodGet, "GET"}, Case{kWebRequestMethodPost, "POST"}, Case{kWebRequestMethodPut, "PUT"},
                          Case{kWebRequestMethodHead, "HEAD"}, Case{kWebRequestMethodCustom, "PATCH"}, Case{9, "unknown"}})
        EXPECT_STREQ(TransportiPhone::MethodText(c.method, custom), c.text);
}
}

namespace
{
// A POST with a body through one hop of the given redirect status, followed to "/echo".
struct RedirectCase
{
    // Becomes part of the path, from which the server knows how to redirect.
    int status;
    const char* method; // what reaches the target
    const char* body;   // what reaches the target
};

// Finds the line of the record that holds the given path, or returns an empty string when there is
// none.
std::string RecordOf(const std::string& records, const std::string& path)
{
    // The closing quote is part of the search, so "/echo" does not match a longer path that begins
    // the same way.
    const size_t at = records.find("\"path\": \"" + path + "\"");
    if (at == std::string::npos)
        return std::string();
    const size_t begin = records.rfind('\n', at);
    const size_t end = records.find('\n', at);
    // With "a\nb\n" and a match in "b", begin is 1 and end is 3, so one character from index 2 is
    // taken. On the first line begin is npos, and the unsigned arithmetic wraps round: end - npos
    // - 1 is end, the length of that line.
    return records.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
}

// 302 and 303 turn the POST into a GET without a body, and 307 repeats both method and body. 301
// and 308 keep the method but send no body.
TEST_F(HttpTransportTest, ARedirectIsFollowedWithTheMethodAndBodyItsStatusCalls)
{
    for (const RedirectCase& c : {RedirectCase{301, "POST", ""}, RedirectCase{302, "GET", ""}, RedirectCase{303, "GET", ""},
                                  RedirectCase{307, "POST", "posted"}, RedirectCase{308, "POST", ""}})
    {
        SCOPED_TRACE(c.status);
        // Folder and server belong to the row, so the record holds the requests of one redirect
        // alone.
        TemporaryFolder folder("webredirect");
        LoopbackPeer server;
        const int port = server.StartHttpServer(ZELKO_WEB_TEST_SERVER, folder.Path(), folder.PathOf("requests.jsonl"));
        ASSERT_NE(port, 0);
        const std::string origin = "http://127.0.0.1:" + std::to_string(port);
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
        const uint8_t bytes[] = {'p', 'o', 's', 't', 'e', 'd'};
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(SCRIPTING_NULL, bytes, sizeof(bytes));
        // The last number is the count of redirects before the target, here one.
        ASSERT_EQ(request->SetUrl((origin + "/redirect/" + std::to_string(c.status) + "/1").c_str()), kWebErrorOK);
        ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
        request->SetDownloadHandler(download);
        request->SetUploadHandler(upload);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        ASSERT_TRUE(WaitUntilDone(*request));
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetError(), kWebErrorOK);
        EXPECT_EQ(request->GetResponseCode(), 200);
        EXPECT_EQ(request->GetRedirectCount(), 1u);
        // After a redirect the request reports the URL it ended at, not the one it was given.
        EXPECT_EQ(std::string(request->GetUrl().c_str()), origin + "/echo");
        // The redirect's own body went nowhere; the target echoes what reached it.
        EXPECT_EQ(Body(*download), c.body);
        // Ends the server so that its record is complete before it is read.
        server.Stop();
        std::ifstream in(folder.PathOf("requests.jsonl"), std::ios::binary);
        const std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string target = RecordOf(records, "/echo");
        EXPECT_NE(target.find(std::string("\"method\": \"") + c.method + "\""), std::string::npos) << records;
        EXPECT_NE(target.find(std::string("\"body\": \"") + c.body + "\""), std::string::npos) << records;
        // The engine's header goes out with the followed request too, not just with the first.
        EXPECT_NE(target.find("[\"X-Zelko-Version\", \"2018.2.5f1\"]"), std::string::npos) << records;
        request->Release();
        download->Release();
        upload->Release();
    }
}

// Raises the number of requests the server answers. The first test below needs 33 + 33 + 3 + 2 +
// 33 = 104 from one server, far above the usual 20.
class RedirectServerTest : public HttpTransportServerTest
{
protected:
    // The longest chain here is 33 redirects and its target.
    int MaxRequests() const override { return 120; }
};

// The default limit is 32: a chain of 32 redirects reaches its target, and the 33rd redirect ends
// the request. Thirty is the value of the error for a redirect that cannot be followed.
TEST_F(RedirectServerTest, ChainsEndAtTheLimitAndBadTargetsEndWithThirty)
{
    // The file really exists, so an empty body shows that it was not read, and not that there was
    // nothing to read.
    const std::string secret = m_Folder.Write("secret.txt", "local file text");
    struct Case
    {
        std::string path;
        ZelkoWebRequestState state;
        ZelkoWebRequestError error;
        uint32_t redirects;
        std::string body;
    };
    for (const Case& c : {Case{"/redirect/301/32", kWebRequestDone, kWebErrorOK, 32, ""},
                          Case{"/redirect/302/33", kWebRequestNetworkError, kWebErrorTooManyRedirects, 33, ""},
                          Case{"/redirect-without-location", kWebRequestNetworkError, kWebErrorInvalidRedirect, 1, ""},
                          // A peer cannot make the request read a local file or leave the web's schemes.
                          Case{"/redirect-to?file://localhost" + secret, kWebRequestNetworkError, kWebErrorInvalidRedirect, 1, ""},
                          Case{"/redirect-to?ftp://127.0.0.1/file", kWebRequestNetworkError, kWebErrorInvalidRedirect, 1, ""},
                          Case{"/redirect-to?/echo", kWebRequestDone, kWebErrorOK, 1, ""}})
    {
        SCOPED_TRACE(c.path);
        const Outcome outcome = Get(Url(c.path));
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.body, c.body);
    }
    // The counts, on a request of its own.
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    ASSERT_EQ(request->SetUrl(Url("/redirect/307/33").c_str()), kWebErrorOK);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetError(), kWebErrorTooManyRedirects);
    // The redirect that went over the limit is included in the count.
    EXPECT_EQ(request->GetRedirectCount(), 33u);
    request->Release();
}

// A 3xx outside the redirect statuses is an answer like any other, whatever its "Location" says:
// the shell delivers it and the request ends with it (it waited for ever when the two disagreed).
TEST_F(RedirectServerTest, ThreeHundredsOutsideTheRedirectStatusesEndAsResponses)
{
    for (const int status : {306, 309, 399})
    {
        SCOPED_TRACE(status);
        ZelkoWebRequest* request = ZelkoWebRequest::Create();
        DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
        // The path asks for a chain of two, so following it would lead to the same path ending in
        // "/1". The check after the loop looks for that request.
        ASSERT_EQ(request->SetUrl(Url("/redirect/" + std::to_string(status) + "/2").c_str()), kWebErrorOK);
        request->SetDownloadHandler(download);
        ASSERT_EQ(request->Begin(), kWebErrorOK);
        const bool done = WaitUntilDone(*request);
        // Aborted before anything is asserted, so that a request that hangs does not go on after
        // its references are released.
        if (!done)
            request->Abort();
        EXPECT_TRUE(done);
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        EXPECT_EQ(request->GetError(), kWebErrorOK);
        EXPECT_EQ(request->GetResponseCode(), status);
        EXPECT_EQ(request->GetRedirectCount(), 0u);
        EXPECT_EQ(Body(*download), "moved body");
        request->Release();
        download->Release();
    }
    // Looked up once after the loop, because reading the record stops the server that all the rows
    // share.
    EXPECT_EQ(Requests().find("/redirect/306/1"), std::string::npos);
}

// The 303 turns the POST into a GET, whose answer has nowhere to go. That is worth a warning but
// no error: the request still ends as done.
TEST_F(RedirectServerTest, ARedirectToGetWithoutADownloadHandlerIsWarnedOf)
{
    // Created before the request, so that it catches what is logged while the redirect is
    // followed.
    LogCapture log;
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    ASSERT_EQ(request->SetUrl(Url("/redirect/303/1").c_str()), kWebErrorOK);
    ASSERT_EQ(request->SetMethod(kWebRequestMethodPost), kWebErrorOK);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    EXPECT_EQ(request->GetState(), kWebRequestDone);
    // The method reported is the one of the last hop, not the one that was set.
    EXPECT_EQ(request->GetMethod(), kWebRequestMethodGet);
    EXPECT_NE(log.Text().find("Redirect to " + Url("/echo") + " expects a GET, but DownloadHandler is not set"), std::string::npos)
        << log.Text();
    request->Release();
}

// "../../d" leaves "/a/b/" twice and gives "/d"; further ".." steps stop at the root, and "." is
// dropped. "?only" keeps the path and replaces the query, and "//b.test:8080/y" takes over just
// the scheme. Scheme and host become lower case and the default port 80 goes, while the path keeps
// its case. A space is escaped, but existing escapes are not escaped again.
TEST(Redirects, TargetsResolveAgainstTheCurrentUrl)
{
    struct Case
    {
        const char* base;
        const char* location;
        const char* target;
    };
    for (const Case& c : {Case{"http://a.test/dir/page?q=1", "other", "http://a.test/dir/other"},
                          Case{"http://a.test/dir/page", "/root/x?y=2#f", "http://a.test/root/x?y=2#f"},
                          Case{"http://a.test/a/b/c", "../../d", "http://a.test/d"},
                          Case{"http://a.test/a/b/c", "../../../../d/./e", "http://a.test/d/e"},
                          Case{"http://a.test/a/b", "?only", "http://a.test/a/b?only"},
                          Case{"http://a.test", "page", "http://a.test/page"},
                          Case{"https://a.test:443/x", "//b.test:8080/y", "https://b.test:8080/y"},
                          Case{"http://a.test/x", "HTTP://B.Test:80/Path", "http://b.test/Path"},
                          Case{"http://a.test/x", "has space", "http://a.test/has%20space"},
                          Case{"http://a.test/x", "%41ready%20escaped", "http://a.test/%41ready%20escaped"},
                          // The rule resolves other schemes; the request refuses them.
                          Case{"http://a.test/x", "ftp://b.test/f", "ftp://b.test/f"}})
    {
        EXPECT_STREQ(ZelkoWebRequest::ResolveRedirectURL(c.base, c.location).c_str(), c.target) << c.base << " + " << c.location;
    }
}

// An empty result is how the resolver says no, so callers have to check for it before they use the
// URL.
TEST(Redirects, TargetsThatCannotBeFollowedAreEmpty)
{
    struct Case
    {
        const char* base;
        const char* location;
    };
    // Empty, malformed, or a local file reached from the web.
    for (const Case& c : {Case{"http://a.test/x", ""}, Case{"not a url", "relative"}, Case{"http://a.test/", "http://[broken/"},
                          Case{"http://a.test/", "file:///etc/hosts"},
                          Case{"http://a.test/", "FILE://localhost/etc/hosts"}})
    {
        // One capture for each row, so that an entry in the log is blamed on the row that caused
        // it.
        LogCapture log;
        EXPECT_STREQ(ZelkoWebRequest::ResolveRedirectURL(c.base, c.location).c_str(), "") << c.base << " + " << c.location;
        // Refusing is silent: the resolver logs nothing and leaves the reporting to its caller.
        EXPECT_EQ(log.Entries().size(), 0u) << log.Text();
    }
    // A file URL may name another file.
    EXPECT_STREQ(ZelkoWebRequest::ResolveRedirectURL("file:///a/b", "c").c_str(), "file:///a/c");
}
}
