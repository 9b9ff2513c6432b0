#pragma once
// One HTTP(S) or local-file request. Created and configured on the main thread (configuration only
// in state Created; otherwise 31), begun once, then driven as a stack of steps on background job
// workers through its transport to Done, NetworkError or HttpError. Reference counted (atomic):
// the creator, the running step chain and the completion hold references; the last Release aborts
// and destroys it. The first error of 2 or more is kept (stored by compare-and-swap while the
// stored code is below 2); the state is written by the chain with release order and read with
// acquire order, so the main thread's queries see what the chain wrote before it. The step lock
// (recursive) serializes the chain, a transport's resume and a redirect's resolution. A redirect
// replaces the URL on the chain's side: while the request runs, only its chain reads the URL.
#include <atomic>
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/HeaderHelper.h"
#include "Modules/ZelkoWebRequest/Public/RedirectHelper.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestTransport.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/DynamicArray.h"

class CertificateHandler;
class DownloadHandler;
class UploadHandler;
class ZelkoWebRequestAsyncOperation;

enum ZelkoWebRequestState : uint32_t
{
    kWebRequestCreated = 1,
    kWebRequestInProgress = 2,
    kWebRequestDone = 3,
    kWebRequestNetworkError = 4,
    kWebRequestHttpError = 5,
};

class ZelkoWebRequest
{
public:
    // A new request (state Created, reference count 1), registered with the manager.
    static ZelkoWebRequest* Create();

    ZelkoWebRequest();
    ZelkoWebRequest(const ZelkoWebRequest&) = delete;
    ZelkoWebRequest& operator=(const ZelkoWebRequest&) = delete;

    // The operations in the order of the request's table.
    // A new transport for the current URL: the file transport for local file URLs, else the
    // HTTP(S) transport over the shell's installed connection functions; null when the shell
    // installed none (the request then fails with 4).
    virtual ZelkoWebRequestTransport* CreateTransport();
    virtual ~ZelkoWebRequest();
    virtual ZelkoWebRequestError Begin();
    // Any thread: the error becomes 17 unless one is kept already; a running transfer is stopped.
    virtual void Abort();
    virtual float GetDownloadProgress() const;
    virtual uint64_t GetDownloadedBytes() const;
    virtual float GetUploadProgress() const;
    virtual uint64_t GetUploadedBytes() const;

    void Retain() { m_ReferenceCount.fetch_add(1, std::memory_order_relaxed); }
    // At 0: Abort, then the destructor, then the memory is freed.
    void Release();

    // Configuration, main thread, state Created only (31 otherwise, nothing changed).
    ZelkoWebRequestError SetUrl(const char* url);
    ZelkoWebRequestError SetMethod(ZelkoWebRequestMethod method);
    ZelkoWebRequestError SetCustomMethod(const char* method);
    ZelkoWebRequestError SetChunked(bool chunked);
    ZelkoWebRequestError SetRequestHeader(const char* name, const char* value);
    // The handler already set gives 0 and no change; otherwise the old one is released and the new
    // one retained; null clears.
    ZelkoWebRequestError SetUploadHandler(UploadHandler* handler);
    ZelkoWebRequestError SetDownloadHandler(DownloadHandler* handler);
    ZelkoWebRequestError SetCertificateHandler(CertificateHandler* handler);

    const core::string& GetUrl() const { return m_Url; }
    ZelkoWebRequestMethod GetMethod() const { return m_Method; }
    const HeaderHelper& GetRequestHeaders() const { return m_RequestHeaders; }
    ZelkoWebRequestError GetError() const { return ZelkoWebRequestError(m_Error.load(std::memory_order_acquire)); }
    ZelkoWebRequestState GetState() const { return ZelkoWebRequestState(m_State.load(std::memory_order_acquire)); }
    // The status of the last response, 0 while there is none.
    int64_t GetResponseCode() const;
    // The last response (status and headers), null while there is none; read it once IsDone.
    const StatusHelper* GetLastResponse() const { return m_Responses.empty() ? nullptr : m_Responses.back(); }
    bool IsExecuting() const { return GetState() == kWebRequestInProgress; }
    bool IsModifiable() const { return GetState() == kWebRequestCreated; }
    bool IsDone() const { return GetState() >= kWebRequestDone; }
    bool IsNetworkError() const { return GetState() == kWebRequestNetworkError; }
    bool IsHttpError() const { return GetState() == kWebRequestHttpError; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }

    // Called by an asynchronous transport, on its own thread, when its hop ended or was cancelled.
    void ResumeRequest(ZelkoWebRequestError code);
    // The same from a job of the background queue, whose steps then run on in that job: one more
    // job would wait for another worker to wake up for them.
    void ResumeRequestInJob(ZelkoWebRequestError code);

    // Main thread, for scripts: begins the request with an operation attached and answers the
    // operation's new managed object. Null when the request was aborted before (no exception) or
    // could not begin (an InvalidOperationException in exception).
    ScriptingObjectPtr BeginWebRequest(ScriptingExceptionPtr* exception);
    ZelkoWebRequestAsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }
    uint32_t GetRedirectCount() const { return m_Redirects.GetRedirectCount(); }

    // The absolute URL a redirect's location names against base, by the managed redirect rule;
    // empty when the rule refused the target or raised (the exception is logged). The calling
    // thread is attached.
    static core::string ResolveRedirectURL(const char* base, const char* location);

protected:
    // Stores a step's result by the error rule: only while the stored code is below 2.
    void StoreError(ZelkoWebRequestError code);

private:
    typedef void (ZelkoWebRequest::*Step)();

    static void RunPendingStepsJob(void* userData);
    void RunPendingSteps();
    // Under the step lock: takes the hop's result; false when the chain ended already.
    bool TakeResume(ZelkoWebRequestError code);
    void ScheduleSteps();
    void PushStep(Step step) { m_PendingSteps.push_back(step); }

    void StepPrepareRequest() { StoreError(PrepareRequest()); }
    void StepTransferRequest();
    void StepFinishRequest();
    void StepMarkDone();
    ZelkoWebRequestError PrepareRequest();
    ZelkoWebRequestError StartTransfer();
    ZelkoWebRequestError HandleResponse();
    static void CompleteContentOnMainThread(void* userData);
    static void CompleteAsyncOperationOnMainThread(void* userData);
    void ScheduleRedirect();
    static void ResolveRedirectOnWorker(void* userData);
    static void ResolveRedirectOnMainThread(void* userData);
    void ResolveRedirect();
    void StepApplyRedirectMethod();
    void SetState(ZelkoWebRequestState state) { m_State.store(uint32_t(state), std::memory_order_release); }
    ZelkoWebRequestTransport* GetTransport() const { return m_Transport.load(std::memory_order_acquire); }

    std::atomic<int32_t> m_ReferenceCount{1};
    std::atomic<ZelkoWebRequestTransport*> m_Transport{nullptr};
    RedirectHelper m_Redirects;
    HeaderHelper m_RequestHeaders;
    dynamic_array<StatusHelper*> m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    core::string m_Url;
    ZelkoWebRequestMethod m_Method = kWebRequestMethodGet;
    core::string m_CustomMethod;
    std::atomic<uint64_t> m_Error{0};
    std::atomic<uint32_t> m_State{kWebRequestCreated};
    dynamic_array<Step> m_PendingSteps;
    Mutex m_StepLock;
    // From Begin until the chain's last step has run; under the step lock.
    bool m_ChainRunning = false;
    uint64_t m_Timeout = 0;
    bool m_Chunked = false;
    // Taken by Begin; redirects are resolved on a worker attached to it, or on the main thread
    // without one.
    ScriptingDomainPtr m_ScriptingDomain = nullptr;
    // Holds one reference from BeginWebRequest until the chain delivers its completion.
    ZelkoWebRequestAsyncOperation* m_AsyncOperation = nullptr;
};
