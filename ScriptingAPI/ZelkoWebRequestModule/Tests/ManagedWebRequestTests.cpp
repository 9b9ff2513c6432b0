// The managed web request as scripts use it, over the native request: guarded setters, methods,
// headers, the response text's charset, and the legacy WWW request over the loopback server.
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/LoopbackPeer.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "ScriptingAPI/ZelkoWebRequestWWWModule/WWW.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{
namespace N = ZelkoEngine::Networking;
using ZelkoEngine::WWW;
using ZelkoEngine::WWWHeaders;

// Text("") stands for an empty managed string; tests that mean a null one pass nullptr themselves.
ManagedString* Text(const std::string& utf8)
{
    return NewManagedString(utf8.data(), utf8.size());
}

// Null gets a text of its own, so a comparison with "" also proves that the string was not null.
std::string Utf8(ManagedString* text)
{
    return text != nullptr ? ManagedStringToUtf8(text) : std::string("(null)");
}

// Bytes("") gives an array of length 0, not null; the upload tests depend on that difference.
ManagedArrayOf<uint8_t>* Bytes(const std::string& bytes)
{
    auto* array = static_cast<ManagedArrayOf<uint8_t>*>(NewManagedArray(ManagedClassOf<uint8_t>::Get(), int32_t(bytes.size())));
    if (!bytes.empty())
        std::memcpy(array->Elements(), bytes.data(), bytes.size());
    return array;
}

// "<class>: <message>" of what the call raised, or "returned".
template<class Call>
std::string Raised(Call call)
{
    try
    {
        // Only managed exceptions become text; another C++ exception leaves this helper and fails
        // the test.
        call();
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        // The class name comes without its namespace, as in "ArgumentException: A request header
        // needs a name".
        return std::string(thrown.GetException()->klass->name) + ": " + GetManagedExceptionMessage(thrown.GetException());
    }
    return "returned";
}

::ZelkoWebRequest& Native(N::ZelkoWebRequest* request)
{
    // Valid only until the request is disposed, which sets m_Ptr to null. The leading :: picks the
    // native class over the managed one of the same name.
    return *static_cast<::ZelkoWebRequest*>(request->m_Ptr);
}

class ManagedWebRequestTest : public ::testing::Test
{
protected:
    // The managed wrappers reach native code through internal calls, so these are registered
    // before a test body makes its first request.
    void SetUp() override { RegisterAllInternalCalls(); }
    TemporaryFolder m_Folder{"managedweb"};
};

TEST_F(ManagedWebRequestTest, MethodsGoByKindUpperCasedAndSettersRefuseOnceSent)
{
    // A file URL lets the whole life of a request run without a server.
    const std::string path = m_Folder.Write("page.txt", "the page");
    N::ZelkoWebRequest* request = N::ZelkoWebRequest::New(Text("file://" + path), Text("get"));
    struct Case
    {
        const char* method;
        ZelkoWebRequestMethod kind;
        const char* custom;
    };
    // The order matters: the last case puts GET back, and that is the method the request is sent
    // with below.
    for (const Case& c : {Case{"Post", kWebRequestMethodPost, ""}, Case{"put", kWebRequestMethodPut, ""}, Case{"hEaD", kWebRequestMethodHead, ""},
                          Case{"patch", kWebRequestMethodCustom, "PATCH"}, Case{"get", kWebRequestMethodGet, ""}})
    {
        request->set_method(Text(c.method));
        EXPECT_EQ(Native(request).GetMethod(), c.kind) << c.method;
    }
    // Empty and null methods are refused alike, with the same message.
    EXPECT_EQ(Raised([&] { request->set_method(Text("")); }), "ArgumentException: A request's method cannot be empty");
    EXPECT_EQ(Raised([&] { request->set_method(nullptr); }), "ArgumentException: A request's method cannot be empty");
    EXPECT_EQ(Raised([&] { request->SetRequestHeader(Text(""), Text("x")); }), "ArgumentException: A request header needs a name");
    EXPECT_EQ(Raised([&] { request->SetRequestHeader(Text("X-A"), nullptr); }), "ArgumentException: A request header needs a value");
    // The native rules answer with codes, raised as their texts.
    EXPECT_EQ(Raised([&] { request->SetRequestHeader(Text("Host"), Text("x")); }),
              "InvalidOperationException: Cannot override system-specified headers");
    // The control character 0x01 is what makes this value invalid.
    EXPECT_EQ(Raised([&] { request->SetRequestHeader(Text("X-A"), Text("bad\x01")); }),
              "InvalidOperationException: Header value contains invalid characters");
    // An acceptable header goes through before sending, so the later refusal of X-Late comes from
    // the request's state and not from its name or value.
    EXPECT_EQ(Raised([&] { request->SetRequestHeader(Text("X-Script"), Text("1")); }), "returned");
    N::DownloadHandlerBuffer* download = N::DownloadHandlerBuffer::New();
    request->set_downloadHandler(download);
    EXPECT_EQ(request->get_downloadHandler(), download);
    // Progress reads -1 before sending and 1 once done.
    EXPECT_EQ(request->get_downloadProgress(), -1.0f);
    EXPECT_EQ(Utf8(request->get_url()), "file://" + path);

    N::ZelkoWebRequestAsyncOperation* operation = request->Send();
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->get_webRequest(), request);
    // The calls run while this array is being filled, directly after Send and before anything
    // waits for completion. Both a built-in method and a custom one are tried, as are null
    // handlers, so the sent state has to be checked whatever the argument is.
    const struct
    {
        std::string raised;
        const char* expected;
    } refused[] = {
        {Raised([&] { request->set_url(Text("http://a.test/")); }), "The URL cannot be changed once the request has been sent"},
        {Raised([&] { request->set_method(Text("POST")); }), "The method cannot be changed once the request has been sent"},
        {Raised([&] { request->set_method(Text("PATCH")); }), "The method cannot be changed once the request has been sent"},
        {Raised([&] { request->set_chunkedTransfer(true); }), "Chunked transfer cannot be changed once the request has been sent"},
        {Raised([&] { request->SetRequestHeader(Text("X-Late"), Text("1")); }), "Request headers cannot be set once the request has been sent"},
        {Raised([&] { request->set_uploadHandler(nullptr); }), "The upload handler cannot be changed once the request has been sent"},
        {Raised([&] { request->set_downloadHandler(nullptr); }), "The download handler cannot be changed once the request has been sent"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(c.raised, std::string("InvalidOperationException: ") + c.expected);
    EXPECT_EQ(request->get_downloadHandler(), download) << "a refused handler is not stored";
    // An assertion, because the results below mean something only once the request is done.
    ASSERT_TRUE(WaitWithMainThreadJobs([&] { return request->get_isDone(); }));
    EXPECT_EQ(request->get_downloadProgress(), 1.0f);
    // A file that was read reports 200, as a successful HTTP response would.
    EXPECT_EQ(request->get_responseCode(), 200);
    // Success is a null error, not an empty text.
    EXPECT_EQ(request->get_error(), nullptr);
    EXPECT_EQ(Utf8(download->get_text()), "the page");
    ManagedArrayOf<uint8_t>* content = N::DownloadHandlerBuffer::GetContent(request);
    ASSERT_NE(content, nullptr);
    // The length is passed along because the array's bytes carry no terminating zero.
    EXPECT_EQ(std::string(static_cast<const char*>(content->Elements()), size_t(content->length)), "the page");
    request->Dispose();
    EXPECT_EQ(request->m_Ptr, nullptr);
    EXPECT_EQ(download->m_Ptr, nullptr) << "the request disposes its handlers";
    // A second Dispose finds m_Ptr null already and has to do nothing.
    request->Dispose();
}

TEST_F(ManagedWebRequestTest, ErrorsReadAsTheirTexts)
{
    // The file is never written, so the request ends in an error without any network.
    N::ZelkoWebRequest* request = N::ZelkoWebRequest::New(Text("file://" + m_Folder.PathOf("missing.txt")), Text("GET"));
    request->Send();
    ASSERT_TRUE(WaitWithMainThreadJobs([&] { return request->get_isDone(); }));
    EXPECT_TRUE(request->get_isHttpError());
    EXPECT_EQ(Utf8(request->get_error()), "Generic/unknown HTTP error");
    // Being done does not make a request reusable: a second Send raises even after a failure.
    EXPECT_EQ(Raised([&] { request->Send(); }),
              "InvalidOperationException: ZelkoWebRequest has already been sent; cannot begin sending the request again");
    request->Dispose();
}

TEST_F(ManagedWebRequestTest, TheTextIsDecodedWithTheResponsesCharset)
{
    struct Case
    {
        const char* contentType;
        std::string bytes;
        std::string text; // as UTF-8
        bool warned;
    };
    // The same word in two encodings: é is the single byte E9 in Latin-1 and the pair C3 A9 in
    // UTF-8, since (0x03 << 6) | 0x29 = 0xE9. Decoding the first with the wrong charset would
    // therefore not give the second.
    const std::string latin1 = "caf\xE9";
    const std::string utf8 = "caf\xC3\xA9";
    // The rows vary how the charset is written: double quotes with another parameter after it,
    // upper case with a blank and single quotes, no charset, an unknown one. The unknown one falls
    // back to UTF-8 and is the only row that warns.
    for (const Case& c : {Case{"text/plain; charset=\"ISO-8859-1\"; format=flowed", latin1, utf8, false},
                          Case{"text/plain;CHARSET= 'latin1' ", latin1, utf8, false},
                          Case{"text/plain; charset=utf-8", utf8, utf8, false},
                          Case{"text/plain", utf8, utf8, false},
                          // No equals sign: no charset named, UTF-8.
                          Case{"text/plain; charset", utf8, utf8, false},
                          Case{"text/plain; charset=klingon-1", utf8, utf8, true},
                          Case{"application/octet-stream", "", "", false}})
    {
        SCOPED_TRACE(c.contentType);
        N::DownloadHandlerBuffer* download = N::DownloadHandlerBuffer::New();
        // The native handler is fed by hand, so no request or server is needed to choose the
        // header and the body.
        DownloadHandler& native = *static_cast<DownloadHandler*>(download->m_Ptr);
        HeaderHelper headers;
        headers.Set("Content-Type", c.contentType, true);
        // Headers go in before the data, as in a real response.
        native.OnHeadersReceived(headers);
        native.ReceiveData(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        // A new capture for each row keeps the warning of one from counting for the next.
        LogCapture log;
        EXPECT_EQ(Utf8(download->get_text()), c.text);
        // Comparing two booleans checks both ways: the warning has to appear where expected and be
        // absent elsewhere.
        EXPECT_EQ(log.Text().find("Unsupported charset \"klingon-1\"") != std::string::npos, c.warned) << log.Text();
        download->Dispose();
    }
}

TEST_F(ManagedWebRequestTest, UploadHandlersTakeBytesOrNone)
{
    // An empty array is refused, while null is the accepted way to ask for an empty body.
    EXPECT_EQ(Raised([&] { N::UploadHandlerRaw::New(Bytes("")); }),
              "ArgumentException: Cannot make an upload handler of an empty array; give no data to send an empty body");
    N::UploadHandlerRaw* none = N::UploadHandlerRaw::New(nullptr);
    N::UploadHandlerRaw* some = N::UploadHandlerRaw::New(Bytes("abc"));
    some->set_contentType(Text("text/x-test"));
    // Read from the native handler, which shows that the managed setter passed the value on.
    EXPECT_STREQ(static_cast<UploadHandler*>(some->m_Ptr)->GetContentType().c_str(), "text/x-test");
    EXPECT_EQ(static_cast<UploadHandler*>(none->m_Ptr)->GetRemaining(), 0u);
    none->Dispose();
    some->Dispose();
    EXPECT_EQ(some->m_Ptr, nullptr);
}

class WWWTest : public ManagedWebRequestTest
{
protected:
    void SetUp() override
    {
        ManagedWebRequestTest::SetUp();
        ZelkoInstallWebConnectionFunctions();
        // The server records the requests it gets in requests.jsonl, which a test can read to see
        // what was really sent.
        m_Port = m_Server.StartHttpServer(ZELKO_WEB_TEST_SERVER, m_Folder.Path(), m_Folder.PathOf("requests.jsonl"));
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // server.
        ASSERT_NE(m_Port, 0);
        m_Headers = static_cast<WWWHeaders*>(AllocateManagedObject(&WWWHeaders::s_ManagedClass));
    }
    // The installed functions are global, so they are taken out again before another test runs.
    void TearDown() override { SetWebConnectionFunctions(nullptr); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    WWW* Done(WWW* www)
    {
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function
        // that returns a value. After a timeout the caller goes on with an unfinished request.
        EXPECT_TRUE(WaitWithMainThreadJobs([&] { return www->get_isDone(); }));
        return www;
    }

    LoopbackPeer m_Server;
    int m_Port = 0;
    WWWHeaders* m_Headers = nullptr;
};

TEST_F(WWWTest, RequestsSendAtConstructionAndReportStatusNames)
{
    m_Headers->Add(Text("X-First"), Text("1"));
    m_Headers->Add(Text("X-Second"), Text("2"));
    // Nothing names a method here: giving a body makes this a POST, and the null bodies below make
    // GETs.
    WWW* post = Done(WWW::New(Text(Url("/echo")), Bytes("a=1&b=2"), m_Headers));
    EXPECT_EQ(Utf8(post->get_text()), "a=1&b=2");
    EXPECT_EQ(post->get_error(), nullptr);
    EXPECT_EQ(post->get_progress(), 1.0f);
    EXPECT_FALSE(post->get_keepWaiting());

    WWWHeaders* none = static_cast<WWWHeaders*>(AllocateManagedObject(&WWWHeaders::s_ManagedClass));
    WWW* missing = Done(WWW::New(Text(Url("/status/404")), nullptr, none));
    EXPECT_EQ(Utf8(missing->get_error()), "404 Not Found");
    EXPECT_EQ(Utf8(missing->get_text()), "status body");
    // 399 lies just under the error range, which starts at 400: it gives no error, where 404 gave
    // its status name.
    WWW* odd = Done(WWW::New(Text(Url("/status/399")), nullptr, none));
    EXPECT_EQ(odd->get_error(), nullptr);
    // The top-level domain .test is reserved, so this host is expected not to resolve.
    WWW* unreachable = Done(WWW::New(Text("http://unknown.test/"), nullptr, none));
    EXPECT_EQ(Utf8(unreachable->get_error()), "Cannot resolve destination host");
    EXPECT_EQ(Utf8(unreachable->get_text()), "");

    // The server is stopped before its record is read, so that it is not still writing to it.
    m_Server.Stop();
    std::ifstream in(m_Folder.PathOf("requests.jsonl"), std::ios::binary);
    const std::string records((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(records.find("\"method\": \"POST\", \"path\": \"/echo\""), std::string::npos) << records;
    // The test set no content type; a form type is sent by default with a body.
    EXPECT_NE(records.find("[\"Content-Type\", \"application/x-www-form-urlencoded\"]"), std::string::npos) << records;
    // One search for both pairs also checks that the headers keep the order in which they were
    // added.
    EXPECT_NE(records.find("[\"X-First\", \"1\"], [\"X-Second\", \"2\"]"), std::string::npos) << records;
    EXPECT_NE(records.find("\"method\": \"GET\", \"path\": \"/status/404\""), std::string::npos) << records;
    for (WWW* www : {post, missing, odd, unreachable})
        www->Dispose();
}

TEST_F(WWWTest, LocalFilesAreWaitedForAndOthersReadEarlyGiveNothing)
{
    const std::string path = m_Folder.Write("local.txt", "local text");
    WWWHeaders* none = static_cast<WWWHeaders*>(AllocateManagedObject(&WWWHeaders::s_ManagedClass));
    WWW* local = WWW::New(Text("file://" + path), nullptr, none);
    // Read without waiting first: for a local file the getter itself waits until the text is
    // there.
    EXPECT_EQ(Utf8(local->get_text()), "local text");
    EXPECT_TRUE(local->get_isDone());

    // The capture starts before the request, whose worker logs too.
    LogCapture log;
    WWW* slow = WWW::New(Text(Url("/slow/2")), nullptr, none);
    // A request to a server is not waited for: reading early gives an empty text and a logged
    // message, and the request goes on without an error.
    EXPECT_EQ(Utf8(slow->get_text()), "");
    EXPECT_NE(log.Text().find("The WWW request has not finished yet"), std::string::npos) << log.Text();
    EXPECT_TRUE(slow->get_keepWaiting());
    EXPECT_EQ(slow->get_error(), nullptr);
    // Disposed while still running, which has to be possible as well.
    slow->Dispose();
    local->Dispose();

    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the text begins with this prefix.
    EXPECT_EQ(Raised([&] { WWW::New(Text("file://" + path), Bytes(""), none); }).rfind("ArgumentException: ", 0), 0u);
    EXPECT_EQ(Raised([&] { WWW::New(Text("file://" + path), nullptr, nullptr); }).rfind("NullReferenceException", 0), 0u);
}
}
