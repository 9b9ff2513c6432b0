#include "Platform/Shell/UrlConnection.h"
#include "Platform/Shell/HttpContentDecoder.h"
#include "Platform/Shell/HttpResponseReader.h"
#include "Platform/Shell/UrlBodyStream.h"
#include "Platform/Shell/WebConnectionSockets.h"
#include "Platform/Shell/WebRequestQueue.h"
#include "Platform/Shell/WebTransportStream.h"
#include "Platform/Security/Security.h"
#include "Runtime/Interfaces/TLSInterface.h"
#include "Platform/Shell/WebUrl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
std::atomic<int> s_ConnectAttempts{0};

int TimeoutMilliseconds(double seconds)
{
    if (!(seconds > 0.0) || seconds > 86400.0 * 365.0)
        return -1;
    return int(std::min(std::ceil(seconds * 1000.0), 2147483647.0));
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

core::string Base64(const core::string& text)
{
    core::string encoded;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    const size_t length = text.length();
    for (size_t i = 0; i < length; i += 3)
    {
        const uint32_t chunk = (uint32_t(bytes[i]) << 16) | (i + 1 < length ? uint32_t(bytes[i + 1]) << 8 : 0u) |
                               (i + 2 < length ? uint32_t(bytes[i + 2]) : 0u);
        encoded += kBase64[(chunk >> 18) & 63];
        encoded += kBase64[(chunk >> 12) & 63];
        encoded += i + 1 < length ? kBase64[(chunk >> 6) & 63] : '=';
        encoded += i + 2 < length ? kBase64[chunk & 63] : '=';
    }
    return encoded;
}

// The realm of a Basic challenge ("Basic realm=\"x\""); false for other schemes.
bool ParseBasicChallenge(const core::string& value, core::string& realm)
{
    if (value.length() < 5 || StrNICmp(value.c_str(), "Basic", 5) != 0 || (value.length() > 5 && value[5] != ' '))
        return false;
    const size_t at = value.Find("realm=\"", 0, 7);
    if (at != core::string::npos)
    {
        const size_t start = at + 7;
        const size_t end = value.Find("\"", start, 1);
        realm = value.Substr(start, end == core::string::npos ? core::string::npos : end - start);
    }
    return true;
}

// The response head and body as the reader finds them, handed on to the connection.
class ResponseCollector : public HttpResponseReader::Sink
{
public:
    typedef std::function<bool(UrlResponse&)> HeadHandler;
    typedef std::function<void(const uint8_t*, size_t)> BodyHandler;

    ResponseCollector(const core::string& url, HeadHandler head, BodyHandler body)
        : m_Head(std::move(head)), m_Body(std::move(body))
    {
        m_Response.url = url;
    }

    void OnStatus(int32_t status, const core::string&) override { m_Response.status = status; }
    void OnHeader(const core::string& name, const core::string& value) override
    {
        UrlRequest::HeaderField field;
        field.name = name;
        field.value = value;
        m_Response.headerFields.push_back(field);
    }
    void OnHeadersComplete(int64_t contentLength) override
    {
        m_Response.expectedContentLength = contentLength;
        m_Continue = m_Head(m_Response);
    }
    void OnBody(const uint8_t* data, size_t length) override
    {
        if (m_Continue)
            m_Body(data, length);
    }
    void OnComplete() override { m_Complete = true; }

    bool Continue() const { return m_Continue; }
    bool Complete() const { return m_Complete; }

private:
    UrlResponse m_Response;
    HeadHandler m_Head;
    BodyHandler m_Body;
    bool m_Continue = true;
    bool m_Complete = false;
};
}

std::shared_ptr<UrlConnection> UrlConnection::Create(const UrlRequest& request, UrlConnectionDelegate* delegate)
{
    return std::shared_ptr<UrlConnection>(new UrlConnection(request, delegate));
}

UrlConnection::UrlConnection(const UrlRequest& request, UrlConnectionDelegate* delegate)
    : m_Request(request), m_Delegate(delegate)
{
}

UrlConnection::~UrlConnection()
{
    Assert(m_Socket < 0);
}

int UrlConnection::ConnectAttempts()
{
    return s_ConnectAttempts.load();
}

void UrlConnection::Start()
{
    if (m_Started.exchange(true))
        return;
    std::shared_ptr<UrlConnection> self = shared_from_this();
    WebRequestQueue::Get().Queue([self] { self->Run(); });
}

void UrlConnection::Cancel()
{
    m_Cancelled.store(true);
    std::lock_guard<std::mutex> lock(m_SocketMutex);
    // Wakes a transfer blocked on the peer; it closes the socket itself.
    if (m_Socket >= 0)
        shutdown(m_Socket, SHUT_RDWR);
}

void UrlConnection::DetachDelegate()
{
    std::lock_guard<std::recursive_mutex> lock(m_CallbackMutex);
    m_Delegate = nullptr;
}

template<class Call>
void UrlConnection::CallDelegate(Call call)
{
    std::lock_guard<std::recursive_mutex> lock(m_CallbackMutex);
    if (m_Delegate != nullptr && !m_Cancelled.load())
        call(*m_Delegate);
}

void UrlConnection::UseCredential(const char* user, const char* password)
{
    m_ChallengeAnswer = 1;
    m_ChallengeUser = user != nullptr ? user : "";
    m_ChallengePassword = password != nullptr ? password : "";
}

void UrlConnection::CancelChallenge()
{
    m_ChallengeAnswer = -1;
}

void UrlConnection::UseServerTrust()
{
    m_ChallengeAnswer = 2;
}

void UrlConnection::PerformDefaultHandling()
{
    m_ChallengeAnswer = 0;
}

TlsVerifyResultValue UrlConnection::VerifyServerChain(void* userData, uint64_t chain, TlsErrorState* state)
{
    UrlConnection& connection = *static_cast<UrlConnection*>(userData);
    const TlsInterface& tls = *GetTlsInterface();
    // The chain as the peer sent it, the leaf first, for the delegate's own evaluation.
    dynamic_array<SecCertificate*> certificates;
    TlsErrorState local = tls.CreateErrorState();
    for (size_t i = 0; i < 16; ++i)
    {
        const TlsCertificateRef certificate = tls.GetCertificate(chain, i, &local);
        if (certificate == TlsInvalidHandle || local.code != 0)
            break;
        dynamic_array<uint8_t> der;
        der.resize_uninitialized(tls.ExportCertificateDer(certificate, nullptr, 0, &local));
        if (der.empty() || tls.ExportCertificateDer(certificate, der.data(), der.size(), &local) != der.size())
            break;
        if (SecCertificate* made = SecCertificateCreateWithData(der.data(), der.size()))
            certificates.push_back(made);
    }
    SecTrust* trust = nullptr;
    if (!certificates.empty())
        SecTrustCreateWithCertificates(certificates.data(), certificates.size(), SecPolicyCreateBasicX509(), &trust);
    for (SecCertificate* certificate : certificates)
        SecCertificateRelease(certificate);
    UrlAuthenticationChallenge challenge;
    challenge.authenticationMethod = UrlAuthenticationChallenge::kMethodServerTrust;
    challenge.host = connection.m_Host;
    challenge.serverTrust = trust;
    connection.m_ChallengeAnswer = 0;
    connection.CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.WillSendRequestForAuthenticationChallenge(connection, challenge); });
    if (trust != nullptr)
        SecTrustRelease(trust);
    if (connection.m_ChallengeAnswer == 2)
        return TlsVerifyResult_Success;
    if (connection.m_ChallengeAnswer == -1 || connection.m_Cancelled.load())
    {
        connection.m_TrustRefusedByDelegate = true;
        return TlsVerifyResult_NotTrusted;
    }
    // The default: the store and the host name.
    core::string name = connection.m_Host;
    if (name.length() >= 2 && name[0] == '[')
        name = name.Substr(1, name.length() - 2);
    connection.m_ChainVerdict = tls.VerifyWithDefaultCa(chain, name.c_str(), name.length(), nullptr, nullptr, state);
    return connection.m_ChainVerdict;
}

void UrlConnection::Fail(int32_t error)
{
    if (m_Ended)
        return;
    m_Ended = true;
    CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidFailWithError(*this, error); });
}

void UrlConnection::Finish()
{
    if (m_Ended)
        return;
    m_Ended = true;
    CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidFinishLoading(*this); });
}

void UrlConnection::Run()
{
    core::string authorization;
    // A 401 answered with a credential is sent again once per answer; the delegate bounds them.
    for (int round = 0; round < 16 && !m_Cancelled.load(); ++round)
    {
        core::string next;
        if (!Exchange(authorization, next))
            break;
        authorization = next;
    }
    // The credential lived for the challenge alone.
    m_ChallengePassword.clear();
    authorization.clear();
}

bool UrlConnection::SendBody(WebTransportStream& stream, int32_t& error)
{
    if (m_Request.bodyStream != nullptr)
    {
        // Chunked: each piece the stream holds, then progress, which lets the writer refill it.
        int64_t total = 0;
        char piece[UrlBodyStream::kCapacity];
        for (;;)
        {
            const size_t length = m_Request.bodyStream->Read(piece, sizeof(piece));
            if (length == 0)
                break;
            const core::string size = Format("%zx\r\n", length);
            if (!stream.SendAll(size.c_str(), size.length(), error) || !stream.SendAll(piece, length, error) ||
                !stream.SendAll("\r\n", 2, error))
                return false;
            total += int64_t(length);
            CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidSendBodyData(*this, int64_t(length), total, -1); });
            if (m_Cancelled.load())
            {
                error = kErrorCancelled;
                return false;
            }
        }
        return stream.SendAll("0\r\n\r\n", 5, error);
    }
    if (m_Request.body.empty())
        return true;
    if (!stream.SendAll(m_Request.body.c_str(), m_Request.body.length(), error))
        return false;
    const int64_t length = int64_t(m_Request.body.length());
    CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidSendBodyData(*this, length, length, length); });
    return true;
}

bool UrlConnection::Exchange(const core::string& authorization, core::string& nextAuthorization)
{
    WebUrl url;
    if (!url.Parse(m_Request.url.c_str()) || (!url.IsHttp() && !url.IsHttps()))
    {
        Fail(kErrorBadURL);
        return false;
    }
    dynamic_array<WebSocketAddress> addresses;
    core::string hostName = url.host;
    if (!ResolveWebHost(hostName.c_str(), url.EffectivePort(), addresses) || addresses.empty())
    {
        Fail(kErrorCannotFindHost);
        return false;
    }
    const int timeout = TimeoutMilliseconds(m_Request.timeoutSeconds);
    int socket = -1;
    int32_t error = kErrorCannotConnectToHost;
    s_ConnectAttempts.fetch_add(1);
    for (const WebSocketAddress& address : addresses)
    {
        if (m_Cancelled.load())
            return false;
        socket = ConnectWebSocket(address, timeout, &error);
        if (socket >= 0)
            break;
    }
    if (socket < 0)
    {
        Fail(error);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_SocketMutex);
        m_Socket = socket;
    }
    if (m_Cancelled.load())
        shutdown(socket, SHUT_RDWR);

    // The head: the layer writes Host, Content-Length or Transfer-Encoding, and Connection itself.
    core::string head = Format("%s %s HTTP/1.1\r\nHost: %s\r\n", m_Request.method.c_str(), url.RequestTarget().c_str(),
                               url.HostHeader().c_str());
    for (const UrlRequest::HeaderField& field : m_Request.headerFields)
    {
        const char* name = field.name.c_str();
        if (StrICmp(name, "Host") == 0 || StrICmp(name, "Content-Length") == 0 || StrICmp(name, "Connection") == 0 ||
            StrICmp(name, "Transfer-Encoding") == 0 || (!authorization.empty() && StrICmp(name, "Authorization") == 0))
            continue;
        // A field whose text would break the head is not sent.
        if (field.name.Find("\r", 0, 1) != core::string::npos || field.name.Find("\n", 0, 1) != core::string::npos ||
            field.value.Find("\r", 0, 1) != core::string::npos || field.value.Find("\n", 0, 1) != core::string::npos)
            continue;
        head += Format("%s: %s\r\n", name, field.value.c_str());
    }
    if (!authorization.empty())
        head += Format("Authorization: %s\r\n", authorization.c_str());
    // Compressed bodies are asked for and decoded here, as a URL-loading system does.
    if (m_Request.FindHeaderField("Accept-Encoding") == nullptr)
        head += "Accept-Encoding: gzip, deflate\r\n";
    if (m_Request.bodyStream != nullptr)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!m_Request.body.empty())
        head += Format("Content-Length: %zu\r\n", m_Request.body.length());
    head += "Connection: close\r\n\r\n";

    bool again = false;
    bool redirected = false;
    WebTransportStream stream(socket, timeout);
    m_Host = url.host;
    m_TrustRefusedByDelegate = false;
    m_ChainVerdict = 0;
    bool ok = !url.IsHttps() || stream.StartTls(url.host.c_str(), &UrlConnection::VerifyServerChain, this, error);
    // The handshake only knows that the chain was refused; the verdict says why.
    if (!ok && m_TrustRefusedByDelegate)
        error = kErrorUserCancelledAuthentication;
    else if (!ok && m_ChainVerdict != 0)
        error = WebErrorForVerifyResult(m_ChainVerdict);
    ok = ok && stream.SendAll(head.c_str(), head.length(), error) && SendBody(stream, error);
    head.clear();
    const bool headRequest = m_Request.method == "HEAD";
    HttpContentDecoder decoder;
    bool decodeFailed = false;
    ResponseCollector collector(
        url.Text(false),
        [&](UrlResponse& response) {
            bool redirect = false;
            CallDelegate([&](UrlConnectionDelegate& delegate) { redirect = delegate.IsRedirectStatus(response.status); });
            for (const UrlRequest::HeaderField& field : response.headerFields)
            {
                if (redirect && StrICmp(field.name.c_str(), "Location") == 0)
                {
                    const core::string target = url.Resolve(field.value.c_str());
                    redirected = true;
                    m_Ended = true;
                    CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.WillSendRequestForRedirect(*this, target, response); });
                    return false;
                }
                if (response.status == 401 && StrICmp(field.name.c_str(), "WWW-Authenticate") == 0)
                {
                    UrlAuthenticationChallenge challenge;
                    if (!ParseBasicChallenge(field.value, challenge.realm))
                        continue;
                    challenge.authenticationMethod = "Basic";
                    challenge.previousFailureCount = m_FailureCount++;
                    m_ChallengeAnswer = 0;
                    CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.WillSendRequestForAuthenticationChallenge(*this, challenge); });
                    if (m_ChallengeAnswer == 1)
                    {
                        core::string pair = m_ChallengeUser;
                        pair += ':';
                        pair += m_ChallengePassword;
                        nextAuthorization = "Basic ";
                        nextAuthorization += Base64(pair);
                        again = true;
                    }
                    else
                        Fail(kErrorUserCancelledAuthentication);
                    return false;
                }
            }
            for (const UrlRequest::HeaderField& field : response.headerFields)
            {
                if (StrICmp(field.name.c_str(), "Content-Encoding") == 0 && !decoder.Begin(field.value.c_str()))
                {
                    decodeFailed = true;
                    return false;
                }
            }
            CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidReceiveResponse(*this, response); });
            return true;
        },
        [&](const uint8_t* data, size_t length) {
            if (decodeFailed)
                return;
            decodeFailed = !decoder.Decode(data, length, [&](const uint8_t* decoded, size_t decodedLength) {
                CallDelegate([&](UrlConnectionDelegate& delegate) { delegate.DidReceiveData(*this, decoded, decodedLength); });
            });
        });
    HttpResponseReader reader(collector, headRequest);
    uint8_t buffer[16 * 1024];
    while (ok && collector.Continue() && !collector.Complete() && !decodeFailed)
    {
        const long received = stream.Receive(buffer, sizeof(buffer), error);
        if (m_Cancelled.load())
        {
            ok = false;
            error = kErrorCancelled;
        }
        else if (received < 0)
            ok = false;
        else if (received == 0)
        {
            // A response cut short is a lost connection.
            if (!reader.FeedEnd())
            {
                error = kErrorNetworkConnectionLost;
                ok = false;
            }
            break;
        }
        // What follows a head that ended the exchange (a redirect, a challenge) is not read: a
        // fault in it must not end the connection a second time.
        else if (!reader.Feed(buffer, size_t(received)) && collector.Continue())
        {
            error = kErrorBadServerResponse;
            ok = false;
        }
    }
    // Nothing waits on the peer any more: a cancel from now on has no socket to shut down.
    {
        std::lock_guard<std::mutex> lock(m_SocketMutex);
        m_Socket = -1;
    }
    if (ok && (decodeFailed || (collector.Complete() && !decoder.Finish())))
    {
        ok = false;
        error = kErrorCannotDecodeContentData;
    }
    if (!ok)
    {
        if (!m_Cancelled.load())
            Fail(error);
    }
    else if (!again && !redirected && collector.Continue() && collector.Complete())
        Finish();
    // Closed once the delegate has heard the end: over the loopback the close also runs the
    // peer's side of the teardown, which the owner of the transfer need not wait for.
    close(socket);
    return ok && again;
}
