#pragma once
// The transport of HTTP(S) URLs: Send (on the request's job worker) hands one hop to the shell's
// connection through the installed connection functions and returns; the shell's callbacks then
// arrive on its delivery threads, feed the download handler and the hop's StatusHelper, and the
// first of the end-of-transfer paths (finished, the headers of a redirect that names its target, a cancel) resumes the
// request. One transport serves every hop of its request; a new hop destroys the connection of
// the last. Abort may come from any thread. The aborted flag, the pending continuation and the
// error are atomic; the connection handle is guarded by its lock, which is never held while the
// request is resumed.
#include <atomic>
#include <mutex>
#include "Modules/ZelkoWebRequest/Public/WebConnectionClient.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestTransport.h"

class TransportiPhone : public ZelkoWebRequestTransport, public WebConnectionClient
{
public:
    // functions: the shell's installed table, copied, so that the connections this transport
    // made are always destroyed by the functions that made them.
    explicit TransportiPhone(const WebConnectionFunctions& functions);
    ~TransportiPhone() override;

    void Abort() override { Cancel(kWebErrorAborted); }
    void Cleanup() override;
    void Stop() override;
    ZelkoWebRequestError GetError() const override { return ZelkoWebRequestError(m_Error.load(std::memory_order_acquire)); }
    // 17 once aborted or when the upload handler has no payload; else 0 with the hop running in
    // the shell.
    ZelkoWebRequestError Send(const TransportRequest& request) override;
    ZelkoWebRequestError GetResult() const override;
    int64_t GetResponseCode() const override;
    bool IsSynchronous() const override { return false; }

    // Stores code as the error and cancels the connection; the first cancel of a running hop
    // resumes the request.
    void Cancel(ZelkoWebRequestError code);

    // The method's text for the shell: "GET", "POST", "PUT", "HEAD", the custom method for 4,
    // "unknown" for any other value.
    static const char* MethodText(uint32_t method, const core::string& customMethod);

    void OnStatus(int32_t status) override;
    void OnError(int32_t platformCode) override;
    void OnResponseHeader(const char* name, const char* value) override;
    void OnHeadersReceived(int32_t expectedLength) override;
    void OnData(const void* bytes, int32_t length, int32_t expectedLength) override;
    void OnFinished() override;
    void OnUploadProgress(int64_t totalBytesSent, int64_t totalBytesExpected) override;
    int OnValidateCertificate(const void* certificate, int32_t length) override;
    const void* OnReadUploadData(uint32_t* size) override;
    void OnUploadAdvance(uint32_t count) override;

private:
    // Resumes the request when the continuation is still pending (clearing it).
    void ContinueRequest();
    static void ResumeRequestJob(void* userData);
    // Cancels with 14 and answers true once the time-out has passed.
    bool TimedOut();

    const WebConnectionFunctions m_Functions;
    ZelkoWebRequest* m_Request = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    StatusHelper* m_Response = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    std::mutex m_ConnectionLock;
    void* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_ContinuationPending{false};
    std::atomic<int32_t> m_ResumeCode{0};
    std::atomic<int32_t> m_Error{kWebErrorOK};
    double m_StartTime = 0.0;
    double m_TimeoutSeconds = 0.0;
};
