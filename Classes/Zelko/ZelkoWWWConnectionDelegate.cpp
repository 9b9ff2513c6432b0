/*
 * Carries one engine web request over a platform connection, driven by the four plain functions
 * near the end. Create builds the delegate and its request, Send fills in body, headers and
 * time-out and starts the connection, and the callbacks report to the engine with m_Udata as its
 * handle. A streamed upload is paced by the connection: while the stream is open, each
 * DidSendBodyData fetches the next piece. m_StartCancelMutex orders start against cancel, and
 * Cleanup cuts the callbacks off before the object is deleted.
 */
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Classes/Zelko/ZelkoWWWRequestDefaultProvider.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestCallbacks.h"
#include "Platform/Security/Security.h"
#include "Platform/Shell/UrlBodyStream.h"
#include "Platform/Shell/WebUrl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <algorithm>
#include <climits>

namespace
{
// The engine takes lengths as int32_t, so a body of 3 GiB is announced as 2147483647 bytes and
// does not wrap to a negative number.
int32_t ClampedLength(uint64_t length)
{
    return int32_t(std::min<uint64_t>(length, uint64_t(INT32_MAX)));
}
}

ZelkoWWWConnectionDelegate* ZelkoWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url, void* udata)
{
    return new ZelkoWWWConnectionDelegate(url, udata);
}

UrlRequest* ZelkoWWWConnectionDelegate::NewRequestForHTTPMethod(const char* method, const char* url, const HeaderDictionary* headers)
{
    return ZelkoWWWRequestDefaultProvider::AllocRequestForHTTPMethod(method, url, headers);
}

// A null URL becomes an empty one. A URL that does not parse, or has no user in it, is kept as
// given.
ZelkoWWWConnectionDelegate::ZelkoWWWConnectionDelegate(const char* url, void* udata)
    : m_Udata(udata), m_Url(url != nullptr ? url : "")
{
    WebUrl parsed;
    if (parsed.Parse(m_Url.c_str()) && parsed.hasUser)
    {
        m_HasUser = true;
        m_User = parsed.user;
        m_HasPassword = parsed.hasPassword;
        m_Password = parsed.password;
        m_Url = parsed.Text(false);
    }
}

ZelkoWWWConnectionDelegate::~ZelkoWWWConnectionDelegate()
{
    Cleanup();
}

// Takes ownership; a request set earlier is deleted.
void ZelkoWWWConnectionDelegate::SetRequest(UrlRequest* request)
{
    m_Request.reset(request);
}

// Needs an open m_BodyStream. With 1024 of 1024 bytes taken the stream stays open; with 300 of 300
// the short piece marks the end and closes it; with 100 of 300 the engine advances by 100 and the
// stream stays open for the other 200. A write of 0 bytes advances nothing and keeps it open, a
// negative result closes it.
void ZelkoWWWConnectionDelegate::WriteNextUploadChunk(const void* bytes, uint32_t size)
{
    const long written = m_BodyStream->Write(bytes, size);
    if (written > 0)
        ZelkoWebRequestUploadAdvance(m_Udata, uint32_t(written));
    // Open while pieces come full or are taken only in part (the rest is offered again).
    const bool keepOpen = written >= 0 && (size == kUploadChunkBytes || uint32_t(written) < size);
    if (!keepOpen)
    {
        m_BodyStream->Close();
        m_OutputStreamOpen = false;
    }
}

// Does nothing until SetRequest has supplied a request. Body, header fields and time-out are all
// set before the connection is created from that request.
void ZelkoWWWConnectionDelegate::Send(const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck)
{
    if (m_Request == nullptr)
        return;
    if (length != 0)
    {
        if (body != nullptr)
        {
            m_Request->body = core::string(static_cast<const char*>(body), length);
            m_Request->SetHeaderField("Content-Length", Format("%d", int(length)).c_str());
        }
        else
        {
            // The first piece is written before the connection starts, because later ones are
            // fetched only when it reports sent data. If the engine has no piece to give, the
            // request goes out without a body stream.
            uint32_t size = kUploadChunkBytes;
            const void* chunk = ZelkoWebRequestReadUploadData(m_Udata, &size);
            if (chunk != nullptr && size > 0)
            {
                m_BodyStream = std::make_shared<UrlBodyStream>();
                m_Request->bodyStream = m_BodyStream;
                m_Request->SetHeaderField("Transfer-Encoding", "chunked");
                // Set before the write, which clears it again when the first piece is also the
                // last.
                m_OutputStreamOpen = true;
                WriteNextUploadChunk(chunk, size);
            }
        }
    }
    // All bits set: no time-out, an interval no request reaches.
    m_Request->timeoutSeconds = timeoutSeconds == UINT64_MAX ? 1.0e12 : double(timeoutSeconds);
    m_WantCertificateCallback = certificateCheck != 0;
    m_Connection = UrlConnection::Create(*m_Request, this);
    // Set before the start, since a redirect callback can arrive on another thread as soon as the
    // connection runs.
    m_ManuallyHandleRedirect = true;
    StartConnection();
}

// If the cancel came first, the connection is never started.
void ZelkoWWWConnectionDelegate::StartConnection()
{
    std::lock_guard<std::mutex> lock(m_StartCancelMutex);
    if (!m_ConnectionCancelled && m_Connection != nullptr)
        m_Connection->Start();
    m_ConnectionStarted = true;
}

// Before the start this only leaves a flag for StartConnection to find; afterwards it stops the
// running connection.
void ZelkoWWWConnectionDelegate::CancelConnection()
{
    std::lock_guard<std::mutex> lock(m_StartCancelMutex);
    if (m_ConnectionStarted && m_Connection != nullptr)
        m_Connection->Cancel();
    m_ConnectionCancelled = true;
}

// Can run twice, as it does when ZelkoDestroyWebRequest is followed by the destructor: the second
// pass finds no connection to detach.
void ZelkoWWWConnectionDelegate::Cleanup()
{
    CancelConnection();
    std::shared_ptr<UrlConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_StartCancelMutex);
        // Taken out under the lock but detached outside it. DetachDelegate waits for a running
        // callback, and a redirect callback calls CancelConnection, which needs this lock: holding
        // it here would block both.
        connection.swap(m_Connection);
    }
    // Returns once no callback of this delegate runs; none starts after.
    if (connection != nullptr)
        connection->DetachDelegate();
    m_Request.reset();
    m_Password.clear();
}

void ZelkoWWWConnectionDelegate::HandleResponse(const UrlResponse& response)
{
    m_Status = response.status;
    ZelkoWebRequestSetStatus(m_Udata, int32_t(m_Status));
    for (const UrlRequest::HeaderField& field : response.headerFields)
        ZelkoWebRequestAddResponseHeader(m_Udata, field.name.c_str(), field.value.c_str());
    const bool redirect = IsRedirectStatusCode(m_Status);
    // A length that is unknown or zero, or that belongs to a redirect's own body, is reported as
    // 0. The value is kept because DidReceiveData passes it along with each piece.
    m_EstimatedLength = response.expectedContentLength < 1 || redirect ? 0 : uint64_t(response.expectedContentLength);
    ZelkoWebRequestHeadersReceived(m_Udata, ClampedLength(m_EstimatedLength));
}

// Returning false leaves the challenge to the stored user and password.
bool ZelkoWWWConnectionDelegate::HandleAuthenticationChallenge(UrlConnection&, const UrlAuthenticationChallenge&)
{
    return false;
}

bool ZelkoWWWConnectionDelegate::IsRedirectStatus(int32_t status) const
{
    return IsRedirectStatusCode(status);
}

// Works on a copy, as the response is const and its "Location" has to be replaced by the resolved
// target. The engine gets status and headers before the connection is cancelled. A redirect status
// ends here without a finished call; for another status DidFailWithError supplies the error and
// the finish.
void ZelkoWWWConnectionDelegate::WillSendRequestForRedirect(UrlConnection& connection, const core::string& target, const UrlResponse& redirectResponse)
{
    if (!m_ManuallyHandleRedirect)
        return;
    UrlResponse reported;
    reported.url = redirectResponse.url;
    reported.status = redirectResponse.status;
    reported.expectedContentLength = redirectResponse.expectedContentLength;
    reported.headerFields = redirectResponse.headerFields;
    for (UrlRequest::HeaderField& field : reported.headerFields)
        if (StrICmp(field.name.c_str(), "Location") == 0)
            field.value = target;
    HandleResponse(reported);
    CancelConnection();
    if (!IsRedirectStatusCode(reported.status))
        DidFailWithError(connection, UrlConnection::kErrorCancelled);
}

void ZelkoWWWConnectionDelegate::DidReceiveResponse(UrlConnection&, const UrlResponse& response)
{
    HandleResponse(response);
}

// An empty delivery makes no engine call. One of 3 GiB makes two, of 2147483647 and 1073741825
// bytes.
void ZelkoWWWConnectionDelegate::DidReceiveData(UrlConnection&, const uint8_t* data, size_t length)
{
    // Pieces are handed on whole or, past 2 GiB, in parts the engine's lengths can hold.
    while (length > 0)
    {
        const size_t piece = std::min<size_t>(length, size_t(INT32_MAX));
        ZelkoWebRequestDataReceived(m_Udata, data, int32_t(piece), ClampedLength(m_EstimatedLength));
        data += piece;
        length -= piece;
    }
}

void ZelkoWWWConnectionDelegate::DidSendBodyData(UrlConnection&, int64_t, int64_t totalWritten, int64_t totalExpected)
{
    ZelkoWebRequestUploadProgress(m_Udata, totalWritten, totalExpected);
    if (!m_OutputStreamOpen)
        return;
    uint32_t size = kUploadChunkBytes;
    const void* chunk = ZelkoWebRequestReadUploadData(m_Udata, &size);
    // Reached when the body's size is a multiple of 1024: its last piece was full and kept the
    // stream open, so only this empty read shows the end.
    if (chunk == nullptr || size == 0)
    {
        m_BodyStream->Close();
        m_OutputStreamOpen = false;
        return;
    }
    WriteNextUploadChunk(chunk, size);
}

void ZelkoWWWConnectionDelegate::DidFinishLoading(UrlConnection&)
{
    ZelkoWebRequestFinished(m_Udata);
}

void ZelkoWWWConnectionDelegate::DidFailWithError(UrlConnection&, int32_t errorCode)
{
    // The error is set first, so it is already there when the engine handles the finish.
    ZelkoWebRequestSetError(m_Udata, errorCode);
    ZelkoWebRequestFinished(m_Udata);
}

// Server trust is settled in the first branch and never counts as a retry. Other challenges go to
// HandleAuthenticationChallenge first and then to the URL's credentials.
void ZelkoWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge& challenge)
{
    if (challenge.authenticationMethod == UrlAuthenticationChallenge::kMethodServerTrust)
    {
        if (!m_WantCertificateCallback)
        {
            connection.PerformDefaultHandling();
            return;
        }
        SecTrustResultType result = kSecTrustResultOtherError;
        // A missing trust object or a failed evaluation counts as an error result and so ends in
        // default handling.
        if (challenge.serverTrust == nullptr || SecTrustEvaluate(challenge.serverTrust, &result) != kSecSuccess)
            result = kSecTrustResultOtherError;
        if (result != kSecTrustResultProceed && result != kSecTrustResultUnspecified && result != kSecTrustResultRecoverableTrustFailure)
        {
            connection.PerformDefaultHandling();
            return;
        }
        // Only the leaf certificate, as DER bytes, goes to the engine. A missing leaf, empty data
        // or an answer of 0 cancels the challenge.
        const SecCertificate* leaf = SecTrustGetCertificateCount(challenge.serverTrust) > 0 ? SecTrustGetCertificateAtIndex(challenge.serverTrust, 0) : nullptr;
        dynamic_array<uint8_t> der;
        if (leaf != nullptr)
            SecCertificateCopyData(leaf, der);
        if (leaf != nullptr && !der.empty() && ZelkoWebRequestValidateCertificate(m_Udata, der.data(), int32_t(der.size())) != 0)
            connection.UseServerTrust();
        else
            connection.CancelChallenge();
        return;
    }
    if (HandleAuthenticationChallenge(connection, challenge))
        return;
    // Only the first challenge is answered; a second one is cancelled, so the same credentials are
    // not sent over and over. An empty user or password counts as none.
    ++m_RetryCount;
    if (m_RetryCount == 1 && m_HasUser && m_HasPassword && !m_User.empty() && !m_Password.empty())
        connection.UseCredential(m_User.c_str(), m_Password.c_str());
    else
        connection.CancelChallenge();
}

void* ZelkoCreateWebRequest(void* udata, const char* method, const HeaderDictionary* headers, const char* url)
{
    ZelkoWWWConnectionDelegate* delegate = ZelkoWWWConnectionDelegate::NewDelegateWithCStringURL(url, udata);
    WebUrl parsed;
    if (parsed.Parse(delegate->Url().c_str()) && parsed.IsHttp())
        LogString("You are using download over http. Currently Zelko adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be removed soon. Please consider updating to https.");
    // Uses the delegate's URL and not the argument, so the user information stays out of the
    // request.
    delegate->SetRequest(ZelkoWWWConnectionDelegate::NewRequestForHTTPMethod(method != nullptr ? method : "GET", delegate->Url().c_str(), headers));
    return delegate;
}

void ZelkoSendWebRequest(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck)
{
    if (connection != nullptr)
        static_cast<ZelkoWWWConnectionDelegate*>(connection)->Send(body, length, timeoutSeconds, certificateCheck);
}

void ZelkoCancelWebRequest(void* connection)
{
    if (connection != nullptr)
        static_cast<ZelkoWWWConnectionDelegate*>(connection)->CancelConnection();
}

void ZelkoDestroyWebRequest(void* connection)
{
    ZelkoWWWConnectionDelegate* delegate = static_cast<ZelkoWWWConnectionDelegate*>(connection);
    if (delegate == nullptr)
        return;
    // Done before the delete so that a callback still running ends while the object is whole.
    delegate->Cleanup();
    delete delegate;
}

void ZelkoInstallWebConnectionFunctions()
{
    // Cancel and destroy have the same signature, so the compiler would not notice if the two were
    // swapped here.
    const WebConnectionFunctions functions = {&ZelkoCreateWebRequest, &ZelkoSendWebRequest, &ZelkoCancelWebRequest, &ZelkoDestroyWebRequest};
    SetWebConnectionFunctions(&functions);
}
