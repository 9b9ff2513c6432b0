#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include "Platform/Shell/UrlRequest.h"

class UrlConnection;
class WebTransportStream;
struct SecTrust;
struct TlsErrorState;

// A response's head as the layer hands it on: status, header fields in the peer's order, and the
// announced body length (-1 when none).
struct UrlResponse
{
    core::string url;
    int32_t status = 0;
    dynamic_array<UrlRequest::HeaderField> headerFields;
    int64_t expectedContentLength = -1;
};

// A challenge the peer raised, answered once by the delegate: a 401 with its protection space
// (method "Basic", realm), or the TLS server's chain (method "ServerTrust", with a trust object
// over the chain, the leaf first, valid for the call).
struct UrlAuthenticationChallenge
{
    static constexpr const char* kMethodServerTrust = "ServerTrust";
    static constexpr const char* kMethodBasic = "Basic";

    core::string authenticationMethod;
    core::string realm;
    core::string host;
    int previousFailureCount = 0;
    SecTrust* serverTrust = nullptr;
};

// What a connection tells its owner, all on the web request queue, in the order a transfer
// produces them: a redirect proposal (with the redirect response), the response, data, body-sent
// progress, then finished or failed (an URL-loading error code). Each connection ends once: by the
// redirect proposal, finished or failed, and nothing follows its end. After Cancel nothing more
// comes.
class UrlConnectionDelegate
{
public:
    virtual ~UrlConnectionDelegate() {}
    // Whether a status with a "Location" is a redirect to propose; any other status is delivered
    // as the response. The layer's own rule takes every 3xx but 304; an owner that follows
    // redirects by rules of its own gives them here, so that both agree on every status.
    virtual bool IsRedirectStatus(int32_t status) const { return status >= 300 && status <= 399 && status != 304; }
    // A redirect status with a "Location": the target made absolute. The layer never follows it;
    // the connection ends with this call, without finishing or failing.
    virtual void WillSendRequestForRedirect(UrlConnection& connection, const core::string& target, const UrlResponse& redirectResponse) = 0;
    virtual void DidReceiveResponse(UrlConnection& connection, const UrlResponse& response) = 0;
    virtual void DidReceiveData(UrlConnection& connection, const uint8_t* data, size_t length) = 0;
    virtual void DidSendBodyData(UrlConnection& connection, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) = 0;
    virtual void DidFinishLoading(UrlConnection& connection) = 0;
    virtual void DidFailWithError(UrlConnection& connection, int32_t errorCode) = 0;
    // Answers before it returns: UseCredential (a 401), UseServerTrust (the chain is accepted),
    // PerformDefaultHandling (the trust store and host name decide a chain) or CancelChallenge.
    // No answer cancels a 401 and leaves a chain to the default handling.
    virtual void WillSendRequestForAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge& challenge) = 0;
};

// One HTTP/1.1 transfer over its own socket ("Connection: close"): made not started with a
// request copy and a delegate, started once onto the web request queue, cancelled from any
// thread. Every delegate call is made under the connection's callback lock, so DetachDelegate
// (any thread but a callback's own) returns only when no call is running and none follows.
// Owned through shared pointers: the queued transfer holds one. https goes through the engine's
// TLS layer; the server's chain is put to the delegate as a server-trust challenge.
typedef uint32_t TlsVerifyResultValue;

class UrlConnection : public std::enable_shared_from_this<UrlConnection>
{
public:
    // URL-loading error codes.
    enum
    {
        kErrorCancelled = -999,
        kErrorTimedOut = -1001,
        kErrorBadURL = -1002,
        kErrorCannotFindHost = -1003,
        kErrorCannotConnectToHost = -1004,
        kErrorNetworkConnectionLost = -1005,
        kErrorBadServerResponse = -1011,
        kErrorUserCancelledAuthentication = -1012,
        kErrorCannotDecodeContentData = -1016,
    };

    static std::shared_ptr<UrlConnection> Create(const UrlRequest& request, UrlConnectionDelegate* delegate);
    ~UrlConnection();

    void Start();
    void Cancel();
    void DetachDelegate();
    bool IsCancelled() const { return m_Cancelled.load(); }
    // Answers of an authentication challenge (only within the delegate's challenge call).
    void UseCredential(const char* user, const char* password);
    void CancelChallenge();
    void UseServerTrust();
    void PerformDefaultHandling();
    // Connections that reached connect, for tests that check a request never went out.
    static int ConnectAttempts();

private:
    UrlConnection(const UrlRequest& request, UrlConnectionDelegate* delegate);
    void Run();
    // One exchange on the URL with the given Authorization value (empty for none); true when it
    // ended with a 401 the delegate answered, so that Run sends it again.
    bool Exchange(const core::string& authorization, core::string& nextAuthorization);
    bool SendBody(WebTransportStream& stream, int32_t& error);
    static TlsVerifyResultValue VerifyServerChain(void* userData, uint64_t chain, TlsErrorState* state);
    // The connection's end, told once: a failure, or the finish.
    void Fail(int32_t error);
    void Finish();
    template<class Call> void CallDelegate(Call call);

    UrlRequest m_Request;
    std::recursive_mutex m_CallbackMutex;
    UrlConnectionDelegate* m_Delegate;
    std::mutex m_SocketMutex;
    int m_Socket = -1;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Cancelled{false};
    int m_ChallengeAnswer = 0;
    core::string m_ChallengeUser;
    core::string m_ChallengePassword;
    int m_FailureCount = 0;
    // Set by the first end the delegate hears (a redirect proposal, finished or failed); only the
    // transfer's thread touches it.
    bool m_Ended = false;
    core::string m_Host;
    bool m_TrustRefusedByDelegate = false;
    TlsVerifyResultValue m_ChainVerdict = 0;
};
