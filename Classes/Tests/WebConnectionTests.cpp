#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/ZelkoWebRequest/Public/HeaderDictionary.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestCallbacks.h"
#include "Modules/TLS/Tests/TlsTestSupport.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Platform/Shell/Tests/ScriptedHttpPeer.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Platform/Shell/WebRequestQueue.h"
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace
{
constexpr double kConnectionWaitSeconds = 20.0;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Text(const core::string& text)
{
    return std::string(text.c_str(), text.length());
}

// The callbacks one plain response gives: status, a header call per header, headers, data when
// there is a body, finished.
std::string ResponseOrder(size_t headerCount, bool data, bool finished = true)
{
    std::string order = "status";
    for (size_t i = 0; i < headerCount; ++i)
        order += " header";
    order += " headers";
    if (data)
        order += " data";
    if (finished)
        order += " finished";
    return order;
}

// One engine request through the shell's connection functions, destroyed with the object.
struct EngineRequest
{
    ZelkoWebRequestReceiver receiver;
    void* connection = nullptr;

    EngineRequest(const std::string& method, const std::string& url, const HeaderDictionary* headers = nullptr)
    {
        connection = ZelkoCreateWebRequest(receiver.UserData(), method.c_str(), headers, url.c_str());
    }
    ~EngineRequest() { Destroy(); }
    void Send(const void* body = nullptr, uint32_t length = 0, uint64_t timeout = 30, int certificateCheck = 0)
    {
        ZelkoSendWebRequest(connection, body, length, timeout, certificateCheck);
    }
    bool Wait() { return receiver.WaitUntilComplete(kConnectionWaitSeconds); }
    // Whatever the status, the connection's own end: the record completes at a redirect's headers.
    bool WaitForFinished()
    {
        for (int i = 0; i < int(kConnectionWaitSeconds * 100) && Count(ZelkoWebRequestReceiver::kFinished) == 0; ++i)
            usleep(10000);
        return Count(ZelkoWebRequestReceiver::kFinished) > 0;
    }
    void Destroy()
    {
        ZelkoDestroyWebRequest(connection);
        connection = nullptr;
    }
    std::string Header(const char* name)
    {
        std::lock_guard<std::mutex> lock(receiver.mutex);
        for (const ZelkoWebRequestReceiver::Header& header : receiver.headers)
            if (header.name == name)
                return Text(header.value);
        return std::string();
    }
    size_t Count(ZelkoWebRequestReceiver::Event event)
    {
        std::lock_guard<std::mutex> lock(receiver.mutex);
        size_t count = 0;
        for (ZelkoWebRequestReceiver::Event e : receiver.events)
            count += e == event;
        return count;
    }
};

// Every test has its own server, killed at its end (and by the kernel after 30 s at most).
class WebConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"));
        ASSERT_NE(m_Port, 0);
    }

    std::string Url(const std::string& path, const char* scheme = "http") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_Port) + path;
    }
    std::string Requests() const { return ReadText(m_Folder.PathOf("requests.jsonl")); }

    TemporaryFolder m_Folder{"webconnection"};
    LoopbackPeer m_Server;
    int m_Port = 0;
};

TEST_F(WebConnectionTest, ResponsesReachTheEngineInOrderWithTheirExpectedLength)
{
    struct Case
    {
        const char* method;
        const char* path;
        int status;
        int32_t expectedLength;
        std::string body;
    };
    const std::string bytes300 = [] {
        std::string text;
        for (int i = 0; i < 300; ++i)
            text += char((i * 7) & 255);
        return text;
    }();
    const Case cases[] = {
        {"GET", "/body/300", 200, 300, bytes300},
        {"GET", "/chunked", 200, 0, "first second third"},
        {"GET", "/unsized", 200, 0, "until the end"},
        {"GET", "/status/304", 304, 0, ""},
        // 3xx statuses the engine does not follow are answers, their "Location" notwithstanding.
        {"GET", "/redirect/306/1", 306, 10, "moved body"},
        {"GET", "/redirect/399/1", 399, 10, "moved body"},
        {"GET", "/status/404", 404, 11, "status body"},
        {"HEAD", "/body/300", 200, 300, ""},
        {"DELETE", "/status/204", 204, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        EngineRequest request(c.method, Url(c.path));
        request.Send();
        ASSERT_TRUE(request.WaitForFinished());
        request.Destroy();
        EXPECT_EQ(request.receiver.status, c.status);
        EXPECT_EQ(request.receiver.errorCode, 0);
        EXPECT_EQ(request.receiver.expectedLength, c.expectedLength);
        EXPECT_EQ(Text(request.receiver.body), c.body);
        EXPECT_EQ(Text(request.receiver.EventNames()), ResponseOrder(request.receiver.headers.size(), !c.body.empty()));
        EXPECT_FALSE(request.receiver.headers.empty());
    }
    // The layer wrote the method, Host and Connection itself.
    const std::string requests = Requests();
    EXPECT_NE(requests.find("\"method\": \"DELETE\""), std::string::npos);
    EXPECT_NE(requests.find("[\"Host\", \"127.0.0.1:" + std::to_string(m_Port) + "\"]"), std::string::npos);
    EXPECT_NE(requests.find("[\"Connection\", \"close\"]"), std::string::npos);
}

TEST_F(WebConnectionTest, HeadersAndBodiesGoOutAsGivenAndAnEmptyBodyHasNoLength)
{
    std::unique_ptr<HeaderDictionary> headers(NewMutableDictionary());
    SetDictionaryString(headers.get(), "X-First", "1");
    SetDictionaryString(headers.get(), "Content-Type", "text/plain");
    SetDictionaryString(headers.get(), "X-First", "again");
    {
        EngineRequest request("POST", Url("/echo"), headers.get());
        request.Send("hello", 5);
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(Text(request.receiver.body), "hello");
        EXPECT_GE(request.Count(ZelkoWebRequestReceiver::kUploadProgress), 1u);
    }
    {
        EngineRequest request("PUT", Url("/echo?empty"));
        request.Send(nullptr, 0);
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.status, 200);
    }
    const std::string requests = Requests();
    const size_t second = requests.find("/echo?empty");
    ASSERT_NE(second, std::string::npos);
    const std::string first = requests.substr(0, second);
    EXPECT_NE(first.find("[\"X-First\", \"again\"], [\"Content-Type\", \"text/plain\"]"), std::string::npos);
    EXPECT_NE(first.find("[\"Content-Length\", \"5\"]"), std::string::npos);
    EXPECT_EQ(requests.substr(second).find("Content-Length"), std::string::npos);
}

TEST_F(WebConnectionTest, AStreamedBodyGoesOutChunkedInPiecesOf1024Bytes)
{
    for (const size_t size : {size_t(3072), size_t(2500)})
    {
        SCOPED_TRACE(size);
        EngineRequest request("POST", Url("/echo/" + std::to_string(size)));
        for (size_t i = 0; i < size; ++i)
            request.receiver.upload += char('a' + i % 26);
        request.Send(nullptr, uint32_t(size));
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.body, request.receiver.upload);
        EXPECT_EQ(request.receiver.uploadConsumed, size);
        EXPECT_EQ(request.receiver.largestUploadRead, 1024u);
        // A multiple of 1,024 keeps the stream open after the last full piece: the next progress
        // asks once more and closes it. A short last piece closes it at once.
        EXPECT_EQ(request.Count(ZelkoWebRequestReceiver::kReadUploadData), size % 1024 == 0 ? size / 1024 + 1 : size / 1024 + 1);
        EXPECT_EQ(request.Count(ZelkoWebRequestReceiver::kUploadAdvance), (size + 1023) / 1024);
    }
    const std::string requests = Requests();
    EXPECT_NE(requests.find("\"pieces\": [1024, 1024, 1024]"), std::string::npos);
    EXPECT_NE(requests.find("\"pieces\": [1024, 1024, 452]"), std::string::npos);
    EXPECT_NE(requests.find("[\"Transfer-Encoding\", \"chunked\"]"), std::string::npos);
}

TEST_F(WebConnectionTest, CredentialsOfTheUrlAnswerTheFirstChallengeOnly)
{
    {
        EngineRequest request("GET", "http://user:secret@127.0.0.1:" + std::to_string(m_Port) + "/auth?q=1#part");
        request.Send();
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.status, 200);
        EXPECT_EQ(Text(request.receiver.body), "welcome");
    }
    const std::string answered = Requests();
    // Asked without the user information, query kept, fragment never sent; then with the credential.
    EXPECT_NE(answered.find("\"path\": \"/auth?q=1\""), std::string::npos);
    EXPECT_EQ(answered.find("secret"), std::string::npos);
    EXPECT_NE(answered.find("[\"Authorization\", \"Basic dXNlcjpzZWNyZXQ=\"]"), std::string::npos);

    struct Case
    {
        const char* userInformation;
        size_t requests;
    };
    // A wrong password is tried once and the second challenge cancelled; an empty one never.
    for (const Case c : {Case{"user:wrong", 2u}, Case{"user:", 1u}, Case{"user", 1u}})
    {
        SCOPED_TRACE(c.userInformation);
        const std::string earlier = Requests();
        const size_t before = size_t(std::count(earlier.begin(), earlier.end(), '\n'));
        LogCapture log;
        EngineRequest request("GET", "http://" + std::string(c.userInformation) + "@127.0.0.1:" + std::to_string(m_Port) + "/auth");
        request.Send();
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.errorCode, UrlConnection::kErrorUserCancelledAuthentication);
        EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
        const std::string all = Requests();
        EXPECT_EQ(size_t(std::count(all.begin(), all.end(), '\n')), before + c.requests);
        EXPECT_EQ(log.Text().find("wrong"), std::string::npos);
        m_Server.Stop();
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"));
        ASSERT_NE(m_Port, 0);
    }
}

TEST_F(WebConnectionTest, ARedirectIsReportedWithAnAbsoluteLocationAndNotFollowed)
{
    struct Case
    {
        const char* path;
        int status;
        std::string location;
    };
    const Case cases[] = {
        {"/dir/sub/redirect-relative", 302, Url("/dir/target/page?x=1")},
        {"/redirect-absolute", 301, Url("/target")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EngineRequest request("GET", Url(c.path));
        request.Send();
        ASSERT_TRUE(request.Wait());
        // Destroy waits for a running callback: what the engine has now is all it gets.
        request.Destroy();
        EXPECT_EQ(request.receiver.status, c.status);
        EXPECT_EQ(request.Header("Location"), c.location);
        EXPECT_EQ(request.receiver.expectedLength, 0);
        EXPECT_EQ(Text(request.receiver.EventNames()), ResponseOrder(request.receiver.headers.size(), false, false));
    }
    EXPECT_EQ(Requests().find("/target"), std::string::npos);
}

// A connection ends once: what follows a head that ended it (a challenge cancelled, a redirect
// proposed), a broken chunk size here, must not end it again.
class EndRecordingDelegate : public UrlConnectionDelegate
{
public:
    void WillSendRequestForRedirect(UrlConnection&, const core::string&, const UrlResponse&) override { Record("redirect"); }
    void DidReceiveResponse(UrlConnection&, const UrlResponse&) override { Record("response"); }
    void DidReceiveData(UrlConnection&, const uint8_t*, size_t) override { Record("data"); }
    void DidSendBodyData(UrlConnection&, int64_t, int64_t, int64_t) override {}
    void DidFinishLoading(UrlConnection&) override { Record("finished"); }
    void DidFailWithError(UrlConnection&, int32_t errorCode) override { Record("failed " + std::to_string(errorCode)); }
    void WillSendRequestForAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge&) override
    {
        Record("challenge");
        connection.CancelChallenge();
    }

    std::string Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls += m_Calls.empty() ? call : " " + call;
    }

    std::mutex m_Mutex;
    std::string m_Calls;
};

TEST(WebConnectionEnd, AConnectionEndsOnceWhateverFollowsTheHeadThatEndedIt)
{
    struct Case
    {
        const char* answer;
        const char* calls;
    };
    const Case cases[] = {
        {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         "challenge failed -1012"},
        {"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "redirect"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", "response failed -1011"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        ScriptedHttpPeer peer;
        ASSERT_NE(peer.Port(), 0);
        peer.SetAnswer(c.answer);
        EndRecordingDelegate delegate;
        UrlRequest request;
        request.url = peer.Url("/").c_str();
        request.method = "GET";
        request.timeoutSeconds = 20.0;
        std::shared_ptr<UrlConnection> connection = UrlConnection::Create(request, &delegate);
        connection->Start();
        // The transfer ran to its end once the queue is idle: every call it makes has been made.
        ASSERT_TRUE(WebRequestQueue::Get().WaitUntilIdle(kConnectionWaitSeconds));
        connection->DetachDelegate();
        EXPECT_EQ(delegate.Calls(), c.calls);
    }
}

// Through the engine's connection: the challenge's end reaches the request once, with its code.
TEST(WebConnectionEnd, ACancelledChallengeEndsTheRequestOnceWithItsCode)
{
    ScriptedHttpPeer peer;
    ASSERT_NE(peer.Port(), 0);
    peer.SetAnswer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n");
    EngineRequest request("GET", peer.Url("/"));
    request.Send();
    ASSERT_TRUE(request.Wait());
    // Every call the transfer makes has been made once the queue is idle.
    ASSERT_TRUE(WebRequestQueue::Get().WaitUntilIdle(kConnectionWaitSeconds));
    request.Destroy();
    EXPECT_EQ(request.receiver.errorCode, UrlConnection::kErrorUserCancelledAuthentication);
    EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
}

// A redirect proposal of a status the engine does not follow would leave the request waiting:
// the delegate ends it as a cancelled connection.
TEST(WebConnectionEnd, ARedirectProposalTheEngineDoesNotFollowEndsTheRequestWithAnError)
{
    EngineRequest request("GET", "http://127.0.0.1:9/start");
    UrlRequest unused;
    std::shared_ptr<UrlConnection> connection = UrlConnection::Create(unused, nullptr);
    ZelkoWWWConnectionDelegate& delegate = *static_cast<ZelkoWWWConnectionDelegate*>(request.connection);
    UrlResponse response;
    response.status = 399;
    UrlRequest::HeaderField location;
    location.name = "Location";
    location.value = "/next";
    response.headerFields.push_back(location);
    // Only after Send does the delegate hand redirects over.
    ZelkoCancelWebRequest(request.connection);
    request.Send();
    delegate.WillSendRequestForRedirect(*connection, "http://127.0.0.1:9/next", response);
    EXPECT_EQ(request.receiver.status, 399);
    EXPECT_EQ(request.receiver.errorCode, UrlConnection::kErrorCancelled);
    EXPECT_EQ(Text(request.receiver.EventNames()), "status header headers error finished");
    // The engine's own redirect statuses are its to follow: nothing more than the response.
    EngineRequest followed("GET", "http://127.0.0.1:9/start");
    ZelkoCancelWebRequest(followed.connection);
    followed.Send();
    response.status = 307;
    static_cast<ZelkoWWWConnectionDelegate*>(followed.connection)->WillSendRequestForRedirect(*connection, "http://127.0.0.1:9/next", response);
    EXPECT_EQ(Text(followed.receiver.EventNames()), "status header headers");
    EXPECT_TRUE(delegate.IsRedirectStatus(308));
    EXPECT_FALSE(delegate.IsRedirectStatus(306));
}

TEST_F(WebConnectionTest, TransportFailuresComeAsErrorThenFinished)
{
    int closedPort = 0;
    const int listener = LoopbackPeer::ListenOnLoopback(false, &closedPort);
    ASSERT_GE(listener, 0);
    close(listener);
    struct Case
    {
        std::string url;
        uint64_t timeout;
        int32_t error;
    };
    const Case cases[] = {
        {Url("/slow/5"), 1, UrlConnection::kErrorTimedOut},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", 30, UrlConnection::kErrorCannotConnectToHost},
        {"http://unknown.test/", 30, UrlConnection::kErrorCannotFindHost},
        {"http//no-scheme", 30, UrlConnection::kErrorBadURL},
        {"ftp://127.0.0.1/", 30, UrlConnection::kErrorBadURL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EngineRequest request("GET", c.url);
        request.Send(nullptr, 0, c.timeout);
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.errorCode, c.error);
        EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
    }
}

TEST_F(WebConnectionTest, CompressedBodiesAreDecodedAndUnknownCodingsFail)
{
    std::string zipped, deflated;
    for (int i = 0; i < 20; ++i)
    {
        zipped += "zipped text ";
        deflated += "deflated text ";
    }
    struct Case
    {
        const char* path;
        int32_t error;
        std::string body;
    };
    const Case cases[] = {
        {"/gzip", 0, zipped},
        {"/deflate", 0, deflated},
        {"/coded", UrlConnection::kErrorCannotDecodeContentData, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EngineRequest request("GET", Url(c.path));
        request.Send();
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.errorCode, c.error);
        EXPECT_EQ(Text(request.receiver.body), c.body);
        if (c.error != 0)
        {
            EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
        }
    }
    EXPECT_NE(Requests().find("[\"Accept-Encoding\", \"gzip, deflate\"]"), std::string::npos);
}

// curl is the reference client: the same request gives the same status, headers and body.
TEST_F(WebConnectionTest, TheLayerAndCurlReceiveTheSameResponse)
{
    for (const char* path : {"/body/4000", "/chunked", "/status/404", "/unsized"})
    {
        SCOPED_TRACE(path);
        const std::string headPath = m_Folder.PathOf("curl-head.txt");
        const std::string bodyPath = m_Folder.PathOf("curl-body.bin");
        ASSERT_EQ(LoopbackPeer::Run({"curl", "--noproxy", "*", "--silent", "--http1.1", "--max-time", "20", "--dump-header",
                                     headPath, "--output", bodyPath, Url(path)},
                                    m_Folder.Path(), 25),
                  0);
        EngineRequest request("GET", Url(path));
        request.Send();
        ASSERT_TRUE(request.WaitForFinished());
        request.Destroy();
        EXPECT_EQ(Text(request.receiver.body), ReadText(bodyPath));
        // "HTTP/1.0 200 OK" then "Name: value" lines; the date may differ by a second.
        std::istringstream head(ReadText(headPath));
        std::string line;
        std::getline(head, line);
        EXPECT_EQ(line.substr(9, 3), std::to_string(request.receiver.status));
        size_t index = 0;
        while (std::getline(head, line) && line != "\r")
        {
            ASSERT_LT(index, request.receiver.headers.size());
            const ZelkoWebRequestReceiver::Header& header = request.receiver.headers[index++];
            const size_t colon = line.find(':');
            EXPECT_EQ(line.substr(0, colon), Text(header.name));
            if (line.compare(0, colon, "Date") != 0)
            {
                EXPECT_EQ(line.substr(colon + 2, line.size() - colon - 3), Text(header.value));
            }
        }
        EXPECT_EQ(index, request.receiver.headers.size());
    }
}

TEST_F(WebConnectionTest, ARequestCancelledBeforeItsStartNeverConnects)
{
    const int attempts = UrlConnection::ConnectAttempts();
    EngineRequest request("GET", Url("/body/10"));
    ZelkoCancelWebRequest(request.connection);
    request.Send();
    request.Destroy();
    EXPECT_EQ(UrlConnection::ConnectAttempts(), attempts);
    EXPECT_TRUE(request.receiver.events.empty());
}

TEST_F(WebConnectionTest, PlainHttpLogsTheTransitionMessageWhateverTheCaseOfItsScheme)
{
    for (const char* scheme : {"http", "HTTP", "https"})
    {
        LogCapture log;
        EngineRequest request("GET", Url("/body/1", scheme));
        EXPECT_EQ(log.Text().find("You are using download over http.") != std::string::npos, scheme[4] == '\0') << scheme;
    }
}

TEST_F(WebConnectionTest, DestroyWaitsForARunningCallbackAndNoneFollows)
{
    // Each destroy lands somewhere in a transfer; the sanitizers catch a callback on a freed record.
    for (int round = 0; round < 20; ++round)
    {
        std::unique_ptr<EngineRequest> request(new EngineRequest("GET", Url("/body/200000")));
        request->Send();
        if (round % 2 == 1)
            while (request->Count(ZelkoWebRequestReceiver::kDataReceived) == 0 && !request->receiver.WaitUntilComplete(0.001))
                ;
        request->Destroy();
        // The record goes at once: a callback still running or starting after destroy would
        // touch freed memory.
        request.reset();
    }
}
}

namespace
{
// The tests' server over TLS with the test CA's "server.pem" (localhost and 127.0.0.1); the
// store is the test CA, or a file without it for a certificate the store does not know.
class SecureWebConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const TlsTestFiles& files = GetTlsTestFiles();
        ASSERT_TRUE(files.made);
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"),
                                          files.Path(m_Certificate + ".pem"), files.Path(m_Certificate + ".key"));
        ASSERT_NE(m_Port, 0);
    }

    std::string Url(const std::string& host, const std::string& path) const
    {
        return "https://" + host + ":" + std::to_string(m_Port) + path;
    }

    std::string m_Certificate = "server";
    TemporaryFolder m_Folder{"securewebconnection"};
    LoopbackPeer m_Server;
    int m_Port = 0;
};

TEST_F(SecureWebConnectionTest, AServerTheStoreTrustsAnswersInOrder)
{
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("ca.pem").c_str());
    // By name and by address: a name is compared with the DNS entries, an address with the IP ones.
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1"})
    {
        SCOPED_TRACE(host);
        LogCapture log;
        EngineRequest request("GET", Url(host, "/body/5000"));
        request.Send();
        ASSERT_TRUE(request.Wait());
        request.Destroy();
        EXPECT_EQ(request.receiver.errorCode, 0);
        EXPECT_EQ(request.receiver.status, 200);
        EXPECT_EQ(request.receiver.body.length(), 5000u);
        EXPECT_EQ(request.receiver.expectedLength, 5000);
        EXPECT_EQ(Text(request.receiver.EventNames()), ResponseOrder(request.receiver.headers.size(), true));
        EXPECT_EQ(log.Text().find("You are using download over http."), std::string::npos);
    }
}

TEST_F(SecureWebConnectionTest, AnUnknownCertificateFailsUnlessTheCertificateCheckAcceptsItsLeaf)
{
    // A store that lacks the test CA.
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("other.pem").c_str());
    {
        EngineRequest request("GET", Url("localhost", "/body/10"));
        request.Send();
        ASSERT_TRUE(request.Wait());
        EXPECT_GE(request.receiver.errorCode, -1206);
        EXPECT_LE(request.receiver.errorCode, -1201);
        EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
    }
    {
        // The flag without a yes: the leaf is offered and refused.
        EngineRequest request("GET", Url("localhost", "/body/10"));
        request.Send(nullptr, 0, 30, 1);
        ASSERT_TRUE(request.Wait());
        EXPECT_NE(request.receiver.errorCode, 0);
        EXPECT_EQ(Text(request.receiver.EventNames()), "certificate error finished");
    }
    {
        EngineRequest request("GET", Url("localhost", "/body/10"));
        request.receiver.hasCertificateAnswer = true;
        request.receiver.certificateAnswer = 1;
        request.Send(nullptr, 0, 30, 1);
        ASSERT_TRUE(request.Wait());
        EXPECT_EQ(request.receiver.errorCode, 0);
        EXPECT_EQ(request.receiver.status, 200);
        EXPECT_EQ(Text(request.receiver.EventNames()), "certificate " + ResponseOrder(request.receiver.headers.size(), true));
        const std::vector<uint8_t> leaf = GetTlsTestFiles().Bytes("server.der");
        EXPECT_EQ(Text(request.receiver.certificate), std::string(leaf.begin(), leaf.end()));
    }
    // Only the accepted request reached the server.
    const std::string requests = ReadText(m_Folder.PathOf("requests.jsonl"));
    EXPECT_EQ(std::count(requests.begin(), requests.end(), '\n'), 1);
}

class WrongNameWebConnectionTest : public SecureWebConnectionTest
{
protected:
    WrongNameWebConnectionTest() { m_Certificate = "wrongname"; }
};

TEST_F(WrongNameWebConnectionTest, ACertificateForAnotherNameFailsByDefault)
{
    ScopedEnvironment store("SSL_CERT_FILE", GetTlsTestFiles().Path("ca.pem").c_str());
    EngineRequest request("GET", Url("localhost", "/body/10"));
    request.Send();
    ASSERT_TRUE(request.Wait());
    EXPECT_EQ(request.receiver.errorCode, -1202);
    EXPECT_EQ(Text(request.receiver.EventNames()), "error finished");
}
}
