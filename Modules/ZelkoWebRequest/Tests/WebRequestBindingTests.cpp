/*
 * Drives web requests through the internal calls that scripts use and checks the results on the
 * native objects behind them. A creation call returns a native address, the test stores it in a
 * managed Holder, and the holder is then passed as the object of later calls. Requests that
 * succeed read a temporary file, so no server takes part. Sending ends on another thread, so a
 * test waits for the request before reading its results, and runs main-thread jobs where it needs
 * the operation's completion. Native objects are reference counted, and the tests give back the
 * references they own.
 */
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandlerRaw.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestAsyncOperation.h"
#include "Modules/ZelkoWebRequest/Tests/WebRequestWaiting.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestScriptingClasses.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Export/SceneBindingHelpers.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "ScriptingAPI/ZelkoWebRequestModule/ZelkoWebRequestModuleClasses.h"
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

// The script-side objects the calls take: each holds its native object's address first.
namespace WebBindingTests
{
    struct Holder : ManagedObject
    {
        // Filled by the tests from a creation call. Null here plays a managed object whose native
        // side is gone, which is different from passing no managed object at all.
        void* m_Ptr;
        ZELKO_MANAGED_CLASS();
    };
}
ZELKO_BEGIN_MANAGED_CLASS(WebBindingTests::Holder, "WebBindingTests.dll", "WebBindingTests", "Holder", ManagedObject)
    ZELKO_FIELD(m_Ptr, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
using WebBindingTests::Holder;
// The object an instance call is made on. A Holder converts to it because it derives from
// ManagedObject.
typedef ScriptingObjectPtr Self;

// Each entry pairs a managed signature with the native shape of the call. Method values and error
// codes cross as int32_t, and creation calls return a bare native address for the caller to store.
ManagedInternalCall<void*()> s_Create("ZelkoEngine.Networking.ZelkoWebRequest::Create()");
ManagedInternalCall<void(Self)> s_Release("ZelkoEngine.Networking.ZelkoWebRequest::Release()");
ManagedInternalCall<ScriptingObjectPtr(Self)> s_Begin("ZelkoEngine.Networking.ZelkoWebRequest::BeginWebRequest()");
ManagedInternalCall<void(Self)> s_Abort("ZelkoEngine.Networking.ZelkoWebRequest::Abort()");
ManagedInternalCall<int32_t(Self, int32_t)> s_SetMethod("ZelkoEngine.Networking.ZelkoWebRequest::SetMethod(ZelkoEngine.Networking.ZelkoWebRequest/ZelkoWebRequestMethod)");
ManagedInternalCall<int32_t(Self, ScriptingStringPtr)> s_SetCustomMethod("ZelkoEngine.Networking.ZelkoWebRequest::SetCustomMethod(System.String)");
ManagedInternalCall<int32_t(Self)> s_GetError("ZelkoEngine.Networking.ZelkoWebRequest::GetError()");
ManagedInternalCall<ScriptingStringPtr(Self)> s_GetUrl("ZelkoEngine.Networking.ZelkoWebRequest::GetUrl()");
ManagedInternalCall<int32_t(Self, ScriptingStringPtr)> s_SetUrl("ZelkoEngine.Networking.ZelkoWebRequest::SetUrl(System.String)");
ManagedInternalCall<int64_t(Self)> s_ResponseCode("ZelkoEngine.Networking.ZelkoWebRequest::get_responseCode()");
ManagedInternalCall<bool(Self)> s_IsExecuting("ZelkoEngine.Networking.ZelkoWebRequest::IsExecuting()");
ManagedInternalCall<bool(Self)> s_IsModifiable("ZelkoEngine.Networking.ZelkoWebRequest::get_isModifiable()");
ManagedInternalCall<bool(Self)> s_IsDone("ZelkoEngine.Networking.ZelkoWebRequest::get_isDone()");
ManagedInternalCall<bool(Self)> s_IsNetworkError("ZelkoEngine.Networking.ZelkoWebRequest::get_isNetworkError()");
ManagedInternalCall<bool(Self)> s_IsHttpError("ZelkoEngine.Networking.ZelkoWebRequest::get_isHttpError()");
ManagedInternalCall<float(Self)> s_DownloadProgress("ZelkoEngine.Networking.ZelkoWebRequest::GetDownloadProgress()");
// The managed Boolean argument travels as an int32_t here, while the calls that answer a Boolean
// return bool.
ManagedInternalCall<int32_t(Self, int32_t)> s_SetChunked("ZelkoEngine.Networking.ZelkoWebRequest::SetChunked(System.Boolean)");
ManagedInternalCall<int32_t(Self, ScriptingStringPtr, ScriptingStringPtr)> s_SetHeader(
    "ZelkoEngine.Networking.ZelkoWebRequest::InternalSetRequestHeader(System.String,System.String)");
ManagedInternalCall<int32_t(Self, ScriptingObjectPtr)> s_SetUpload("ZelkoEngine.Networking.ZelkoWebRequest::SetUploadHandler(ZelkoEngine.Networking.UploadHandler)");
ManagedInternalCall<int32_t(Self, ScriptingObjectPtr)> s_SetDownload("ZelkoEngine.Networking.ZelkoWebRequest::SetDownloadHandler(ZelkoEngine.Networking.DownloadHandler)");
// The managed object is an ordinary argument here, because the native handler is bound to it while
// it is being created.
ManagedInternalCall<void*(ScriptingObjectPtr)> s_CreateBuffer("ZelkoEngine.Networking.DownloadHandlerBuffer::Create(ZelkoEngine.Networking.DownloadHandlerBuffer)");
ManagedInternalCall<void(Self)> s_ReleaseDownload("ZelkoEngine.Networking.DownloadHandler::Release()");
ManagedInternalCall<ScriptingStringPtr(Self)> s_ContentType("ZelkoEngine.Networking.DownloadHandler::GetContentType()");
// The handler is an argument of this call and not its object, so a missing handler raises a
// different exception than the instance calls do.
ManagedInternalCall<ScriptingArrayPtr(ScriptingObjectPtr)> s_GetBytes("ZelkoEngine.Networking.DownloadHandler::InternalGetByteArray(ZelkoEngine.Networking.DownloadHandler)");
ManagedInternalCall<void*(ScriptingObjectPtr, ScriptingArrayPtr)> s_CreateRaw("ZelkoEngine.Networking.UploadHandlerRaw::Create(ZelkoEngine.Networking.UploadHandlerRaw,System.Byte[])");
ManagedInternalCall<void(Self)> s_ReleaseUpload("ZelkoEngine.Networking.UploadHandler::Release()");
ManagedInternalCall<void(Self, ScriptingStringPtr)> s_SetContentType("ZelkoEngine.Networking.UploadHandlerRaw::InternalSetContentType(System.String)");
ManagedInternalCall<void(Self)> s_ReleaseCertificate("ZelkoEngine.Networking.CertificateHandler::Release()");

ScriptingStringPtr Text(const char* utf8)
{
    return CreateScriptingString(utf8);
}

std::string Utf8(ScriptingStringPtr text)
{
    // The std::string is built while the converted temporary still exists, so the result does not
    // depend on it.
    return ScriptingStringToUtf8(text).c_str();
}

std::string Bytes(ScriptingArrayPtr array)
{
    const int32_t length = GetScriptingArrayLength(array);
    // Element 0 is asked for only when the array has one. The length is passed on because the
    // bytes may contain zeros and have no terminator.
    return length == 0 ? std::string() : std::string(static_cast<const char*>(GetScriptingArrayElementPtr(array, 0, 1)), size_t(length));
}

ScriptingArrayPtr ByteArray(const std::string& bytes)
{
    ScriptingArrayPtr array = NewScriptingArray(GetScriptingClassFromImage(GetScriptingCorlibImage(), "System", "Byte"), 1, int32_t(bytes.size()));
    // An empty array has no first element to point at, so the copy is skipped.
    if (!bytes.empty())
        memcpy(GetScriptingArrayElementPtr(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

class WebRequestBindingTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so the calls are registered before a test uses the
    // first of them.
    void SetUp() override { RegisterAllInternalCalls(); }

    // A new managed holder of what a creation call answered.
    static Holder* Hold(void* native)
    {
        Holder* holder = static_cast<Holder*>(AllocateManagedObject(&Holder::s_ManagedClass));
        // Stores the address without adding a reference. The reference that came with creation
        // still has to be given back through the matching release call.
        holder->m_Ptr = native;
        return holder;
    }
    static Holder* NewRequest(const std::string& url)
    {
        Holder* request = Hold(s_Create());
        // A fatal assertion cannot stand here, since it returns without a value and this function
        // has to return one.
        EXPECT_EQ(s_SetUrl(request, Text(url.c_str())), 0);
        return request;
    }
    // Looks behind the script calls at the native request. The holder must contain a request, as
    // the cast does not check it.
    static ZelkoWebRequest& Native(Holder* request) { return *static_cast<ZelkoWebRequest*>(request->m_Ptr); }

    TemporaryFolder m_Folder{"webbindings"};
};

TEST_F(WebRequestBindingTest, ASentRequestAnswersItsOperationAndItsBodyAsBytes)
{
    const std::string path = m_Folder.Write("page.txt", "the page's bytes");
    Holder* request = NewRequest("file://" + path);
    Holder* download = Hold(nullptr);
    // The holder has to exist first because the creation call takes it; only then can the returned
    // address be stored in it.
    download->m_Ptr = s_CreateBuffer(download);
    ASSERT_NE(download->m_Ptr, nullptr);
    DownloadHandler& buffer = *static_cast<DownloadHandler*>(download->m_Ptr);
    EXPECT_EQ(buffer.GetScriptingObject(), download) << "bound to its managed object";
    EXPECT_EQ(s_SetDownload(request, download), 0);
    // One reference comes from creation and belongs to the holder, the other is the request's.
    EXPECT_EQ(buffer.GetReferenceCount(), 2);
    EXPECT_EQ(s_SetDownload(request, download), 0);
    EXPECT_EQ(buffer.GetReferenceCount(), 2) << "the handler already set is not retained again";
    EXPECT_EQ(Bytes(s_GetBytes(download)), "") << "an empty array before any data";
    EXPECT_NE(s_GetBytes(download), nullptr);
    EXPECT_TRUE(s_IsModifiable(request));

    ScriptingObjectPtr operation = s_Begin(request);
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(GetScriptingObjectClass(operation), GetZelkoWebRequestScriptingClasses().zelkoWebRequestAsyncOperation);
    // Unboxing gives the address of the managed operation's fields. The first field is the native
    // pointer, hence the pointer to a pointer.
    ZelkoWebRequestAsyncOperation* native = *static_cast<ZelkoWebRequestAsyncOperation**>(UnboxScriptingObject(operation));
    // Its completion is a main-thread job, so the operation holds the request until it runs.
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->GetRequest(), &Native(request));
    // The managed object and the request hold the operation; it holds the request.
    native->AddRef();
    EXPECT_FALSE(s_IsModifiable(request));
    // 31 is what a setter answers once the request has been sent. The refused URL leaves no trace:
    // GetUrl still answers the first one further down.
    EXPECT_EQ(s_SetUrl(request, Text("file:///elsewhere")), 31);
    EXPECT_EQ(RaisedBy([&] { s_Begin(request); }),
              "InvalidOperationException: ZelkoWebRequest has already been sent; cannot begin sending the request again");
    // Waiting for the request alone is not enough to see the operation completed, so the wait
    // after this one also runs main-thread jobs.
    ASSERT_TRUE(WaitUntilDone(Native(request)));
    // The completion comes as a main-thread job once the request ended.
    EXPECT_TRUE(WaitWithMainThreadJobs([&] { return native->GetRequest() == nullptr; })) << "the completed operation lets go of its request";
    EXPECT_TRUE(native->IsDone());
    EXPECT_EQ(native->GetProgress(), 1.0f);
    // Both directions are cut on completion: the operation dropped its request, and the request no
    // longer names its operation.
    EXPECT_EQ(Native(request).GetAsyncOperation(), nullptr);

    EXPECT_TRUE(s_IsDone(request));
    EXPECT_FALSE(s_IsExecuting(request));
    EXPECT_FALSE(s_IsNetworkError(request));
    EXPECT_FALSE(s_IsHttpError(request));
    EXPECT_EQ(s_GetError(request), 0);
    // A file that was read reports 200 like a successful HTTP answer, so scripts can check both
    // kinds of URL in the same way.
    EXPECT_EQ(s_ResponseCode(request), 200);
    EXPECT_EQ(s_DownloadProgress(request), 1.0f);
    EXPECT_EQ(Utf8(s_GetUrl(request)), "file://" + path);
    EXPECT_EQ(Bytes(s_GetBytes(download)), "the page's bytes");
    EXPECT_EQ(Utf8(s_ContentType(download)), "");

    // Gives back the test's own reference from AddRef. The managed reference is kept until the
    // final call, so native still points at a living operation there.
    native->Release();
    s_Release(request);
    s_ReleaseDownload(download);
    // The managed operation's finalizer gives back its reference.
    ReleaseAsyncOperationFromScripting(native);
}

TEST_F(WebRequestBindingTest, AbortBeforeSendingAnswersNoOperationAndNoException)
{
    // Counts the abort notifications, so that one abort can be told from two.
    struct CountingBuffer : DownloadHandlerBuffer
    {
        std::atomic<int> aborts{0};
        void OnAbort() override { ++aborts; }
    };
    Holder* request = NewRequest("file:///never/read");
    CountingBuffer* buffer = ZELKO_NEW(CountingBuffer, kMemWebRequest)();
    // The address is stored as a DownloadHandler pointer, the type it is read back as. A void
    // pointer has to be cast back to the type it was made from.
    Holder* download = Hold(static_cast<DownloadHandler*>(buffer));
    ASSERT_EQ(s_SetDownload(request, download), 0);
    s_Abort(request);
    // The handler hears of the abort during the call itself, although nothing was ever sent.
    EXPECT_EQ(buffer->aborts.load(), 1);
    // Starts from a value that is not null, so the null found below must come from the call and
    // not from the initialisation.
    ScriptingObjectPtr operation = reinterpret_cast<ScriptingObjectPtr>(1);
    // "returned" is the answer when the call raised nothing. An aborted request therefore refuses
    // to start quietly, unlike the second send in the test above.
    EXPECT_EQ(RaisedBy([&] { operation = s_Begin(request); }), "returned");
    EXPECT_EQ(operation, nullptr);
    EXPECT_EQ(Native(request).GetState(), kWebRequestNetworkError);
    // The abort is kept as the request's error, 17, and the refused start does not replace it.
    EXPECT_EQ(s_GetError(request), 17);
    EXPECT_TRUE(s_IsNetworkError(request));
    EXPECT_EQ(Native(request).GetAsyncOperation(), nullptr);
    s_Abort(request);
    EXPECT_EQ(buffer->aborts.load(), 1) << "a finished request is not aborted again";
    s_Release(request);
    // The request has dropped its reference, which leaves the one from creation for the release
    // call below.
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
    s_ReleaseDownload(download);
}

TEST_F(WebRequestBindingTest, SettersAnswerTheRequestsCodes)
{
    const std::string path = m_Folder.Write("page.txt", "x");
    Holder* request = NewRequest("file://" + path);
    // Refusals come in two kinds: 34 for names a script may not set, whatever their letter case,
    // and 32 for a name that is malformed, here by its space.
    EXPECT_EQ(s_SetHeader(request, Text("SEC-Thing"), Text("1")), 34);
    EXPECT_EQ(s_SetHeader(request, Text("content-length"), Text("3")), 34);
    EXPECT_EQ(s_SetHeader(request, Text("X-Script"), Text("3")), 0);
    EXPECT_EQ(s_SetHeader(request, Text("Bad Name"), Text("1")), 32);
    // Setting a custom verb also switches the method to custom. The SetMethod call after the check
    // switches it back, so the request is sent as a GET.
    EXPECT_EQ(s_SetCustomMethod(request, Text("PATCH")), 0);
    EXPECT_EQ(Native(request).GetMethod(), kWebRequestMethodCustom);
    EXPECT_EQ(s_SetMethod(request, kWebRequestMethodGet), 0);
    EXPECT_EQ(s_SetChunked(request, 1), 0);
    Holder* upload = Hold(nullptr);
    upload->m_Ptr = s_CreateRaw(upload, nullptr);
    UploadHandler& raw = *static_cast<UploadHandler*>(upload->m_Ptr);
    EXPECT_EQ(raw.GetData(), nullptr) << "a null array is an empty payload";
    // With nothing to send the upload counts as finished from the start, which also avoids
    // dividing by a length of zero.
    EXPECT_EQ(raw.GetProgress(), 1.0f);
    // The type has to be set before the request begins, because it is carried into the request's
    // headers from the handler.
    s_SetContentType(upload, Text("text/x-test"));
    EXPECT_EQ(s_SetUpload(request, upload), 0);
    // Beginning on the native object answers an error code and hands out no managed operation that
    // would have to be released later.
    ASSERT_EQ(Native(request).Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(Native(request)));
    // The upload's type became the request's, beside the header set by the script.
    const core::string* type = GetHeaderValue(Native(request).GetRequestHeaders(), "Content-Type");
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->c_str(), "text/x-test");
    EXPECT_NE(GetHeaderValue(Native(request).GetRequestHeaders(), "X-Script"), nullptr);
    // The braced list is evaluated from left to right, so all seven setters run before the first
    // comparison. A finished request refuses changes just as a running one does, and null handlers
    // are refused like valid values.
    for (int32_t code : {s_SetUrl(request, Text("file:///x")), s_SetMethod(request, 1), s_SetCustomMethod(request, Text("PUT")),
                         s_SetChunked(request, 0), s_SetHeader(request, Text("X-Late"), Text("1")), s_SetUpload(request, nullptr),
                         s_SetDownload(request, nullptr)})
        EXPECT_EQ(code, 31);
    // The request goes first and drops its hold on the upload handler; the call after it gives
    // back the reference from creation.
    s_Release(request);
    s_ReleaseUpload(upload);

    Holder* bytes = Hold(nullptr);
    bytes->m_Ptr = s_CreateRaw(bytes, ByteArray("0123456789"));
    UploadHandler& copied = *static_cast<UploadHandler*>(bytes->m_Ptr);
    ASSERT_NE(copied.GetData(), nullptr);
    // The payload has no terminator, so the length of ten is given explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied.GetData()), 10), "0123456789");
    s_ReleaseUpload(bytes);
}

TEST_F(WebRequestBindingTest, CallsWithoutANativeObjectRaise)
{
    Holder* released = Hold(nullptr);
    // The name in parentheses is that of the object argument, which is why the same text fits
    // every instance call checked here.
    const std::string selfMissing = "ArgumentNullException: Value cannot be null. (_zelko_self)";
    EXPECT_EQ(RaisedBy([&] { s_GetError(released); }), selfMissing);
    EXPECT_EQ(RaisedBy([&] { s_SetUrl(released, Text("x")); }), selfMissing);
    // A null object and a holder with a null address end in the same exception.
    EXPECT_EQ(RaisedBy([&] { s_Release(nullptr); }), selfMissing);
    EXPECT_EQ(RaisedBy([&] { s_ContentType(released); }), selfMissing);
    EXPECT_EQ(RaisedBy([&] { s_ReleaseCertificate(released); }), selfMissing);
    EXPECT_EQ(RaisedBy([&] { s_SetContentType(released, Text("x")); }), selfMissing);
    // Both forms of a missing handler are tried, the emptied holder and null, and they must read
    // alike to the script.
    for (ScriptingObjectPtr handler : {static_cast<ScriptingObjectPtr>(released), SCRIPTING_NULL})
        EXPECT_EQ(RaisedBy([&] { s_GetBytes(handler); }), "NullReferenceException: DownloadHandler has already been destroyed");
}

TEST(WebRequestAsyncOperation, ProgressWithNeitherHandlerIsZeroUntilDone)
{
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    ASSERT_EQ(request->SetUrl("file:///a/file/that/is/missing"), kWebErrorOK);
    // Made directly from the request, without a script call. The operation takes its own reference
    // to the request, which the end of this test relies on.
    ZelkoWebRequestAsyncOperation* operation = ZELKO_NEW(ZelkoWebRequestAsyncOperation, kMemWebRequest)(request);
    EXPECT_FALSE(operation->IsDone());
    // With neither an upload nor a download handler there is nothing to measure, so progress stays
    // at 0 and then jumps to 1.
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    ASSERT_EQ(request->Begin(), kWebErrorOK);
    ASSERT_TRUE(WaitUntilDone(*request));
    // A missing file ends as an HTTP error and not as a network error: the request was answered,
    // but unsuccessfully.
    EXPECT_EQ(request->GetState(), kWebRequestHttpError);
    // The operation still holds its request here, unlike the completed one in the first test, and
    // its answers follow the request's state.
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    request->Release();
    // The operation's reference kept the request.
    EXPECT_EQ(operation->GetRequest(), request);
    // Dropping the operation also lets go of its reference to the request, so neither pointer may
    // be used after this.
    operation->Release();
}
}

namespace
{
// An entry is null when the record has no method to call for it, so a renamed or removed managed
// method shows up here and not at the first callback.
TEST(WebRequestScriptingClasses, TheModuleAssemblyHoldsEveryEntryOfTheRecord)
{
    const ZelkoWebRequestScriptingClasses& record = GetZelkoWebRequestScriptingClasses();
    EXPECT_NE(record.certificateHandler_ValidateCertificateNative, nullptr);
    EXPECT_NE(record.downloadHandler_ReceiveData, nullptr);
    EXPECT_NE(record.downloadHandler_GetProgress, nullptr);
    EXPECT_NE(record.downloadHandler_CompleteContent, nullptr);
    EXPECT_NE(record.downloadHandler_ReceiveContentLength, nullptr);
    // Compared by address, because the object returned by BeginWebRequest must be of exactly this
    // class.
    EXPECT_EQ(record.zelkoWebRequestAsyncOperation, &ZelkoEngine::Networking::ZelkoWebRequestAsyncOperation::s_ManagedClass);
    EXPECT_NE(record.webRequestUtils_RedirectTo, nullptr);
}
}
