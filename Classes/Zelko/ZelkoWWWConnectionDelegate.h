#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include "Platform/Shell/UrlConnection.h"

class HeaderDictionary;
class UrlBodyStream;

// One engine request's connection: turns the URL-loading layer's callbacks into the engine's
// request callbacks (status, one call per header, headers received with the expected length,
// data, finished; failures as error then finished; a redirect of the engine's rule as its status
// and headers, with an absolute "Location", and nothing more), feeds a streamed body 1,024 bytes at a time, and
// answers the first credential challenge with the user and password the URL carried (kept in
// memory for that one challenge, never logged). Start and cancel are serialised under one lock;
// callbacks run on the web request queue; Cleanup waits for a running callback to end, and none
// starts after it.
class ZelkoWWWConnectionDelegate : public UrlConnectionDelegate
{
public:
    static constexpr uint32_t kUploadChunkBytes = 1024;

    // A new delegate for the URL (user information taken out) and the engine request.
    static ZelkoWWWConnectionDelegate* NewDelegateWithCStringURL(const char* url, void* udata);
    static UrlRequest* NewRequestForHTTPMethod(const char* method, const char* url, const HeaderDictionary* headers);

    ZelkoWWWConnectionDelegate(const char* url, void* udata);
    ~ZelkoWWWConnectionDelegate() override;

    void Send(const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck);
    void StartConnection();
    void CancelConnection();
    void Abort() { CancelConnection(); }
    void Cleanup();
    void HandleResponse(const UrlResponse& response);
    // A subclass's answer to a challenge other than server trust; true when it answered.
    virtual bool HandleAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge& challenge);

    // The engine's redirect statuses: the engine goes on by itself from their headers, and reads
    // every other status as a response to its end.
    bool IsRedirectStatus(int32_t status) const override;
    // Hands the redirect to the engine and stops the connection; a status the engine does not
    // follow ends the request as a cancelled connection, since nothing else would end it.
    void WillSendRequestForRedirect(UrlConnection& connection, const core::string& target, const UrlResponse& redirectResponse) override;
    void DidReceiveResponse(UrlConnection& connection, const UrlResponse& response) override;
    void DidReceiveData(UrlConnection& connection, const uint8_t* data, size_t length) override;
    void DidSendBodyData(UrlConnection& connection, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) override;
    void DidFinishLoading(UrlConnection& connection) override;
    void DidFailWithError(UrlConnection& connection, int32_t errorCode) override;
    void WillSendRequestForAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge& challenge) override;

    const core::string& Url() const { return m_Url; }
    UrlRequest* Request() const { return m_Request.get(); }
    void SetRequest(UrlRequest* request);

private:
    // Writes the engine's next piece into the stream; closes it at the end, after a short piece
    // or when the write fails.
    void WriteNextUploadChunk(const void* bytes, uint32_t size);

    void* m_Udata;
    core::string m_Url;
    bool m_HasUser = false;
    core::string m_User;
    bool m_HasPassword = false;
    core::string m_Password;
    std::unique_ptr<UrlRequest> m_Request;
    std::shared_ptr<UrlConnection> m_Connection;
    std::shared_ptr<UrlBodyStream> m_BodyStream;
    bool m_OutputStreamOpen = false;
    int64_t m_Status = 0;
    uint64_t m_EstimatedLength = 0;
    int32_t m_RetryCount = 0;
    std::mutex m_StartCancelMutex;
    bool m_ConnectionStarted = false;
    bool m_ConnectionCancelled = false;
    bool m_ManuallyHandleRedirect = false;
    bool m_WantCertificateCallback = false;
};

// The shell's connection functions the engine's transport calls; the delegate travels as an
// opaque pointer owned by the engine from create to destroy.
void* ZelkoCreateWebRequest(void* udata, const char* method, const HeaderDictionary* headers, const char* url);
// Null body with a non-zero length streams the body through ZelkoWebRequestReadUploadData; a
// time-out of all bits set means none.
void ZelkoSendWebRequest(void* connection, const void* body, uint32_t length, uint64_t timeoutSeconds, int certificateCheck);
void ZelkoCancelWebRequest(void* connection);
void ZelkoDestroyWebRequest(void* connection);
// Installs the four functions above as the web request module's connection functions; the shell
// calls it at start-up, before any request is made.
void ZelkoInstallWebConnectionFunctions();
