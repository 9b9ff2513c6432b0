/*
 * Runs a web request as a stack of steps on background jobs, under a step lock. Begin pushes the
 * steps, RunPendingSteps pops them, and a null entry pauses the chain until a transport, a
 * resolved redirect or a main-thread completion resumes it. A redirect pushes a further transfer,
 * so one chain serves all hops. The atomic error steers the steps: values below 2 let the request
 * succeed, and the first value from 2 up stays. The last step turns that error into the final
 * state and sends the async operation to the main thread for its completion.
 */
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Public/CertificateHandler/CertificateHandler.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandler.h"
#include "Modules/ZelkoWebRequest/Public/TransportVFS.h"
#include "Modules/ZelkoWebRequest/Public/TransportiPhone.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/UploadHandler/UploadHandler.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestAsyncOperation.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Modules/ZelkoWebRequest/ZelkoWebRequestScriptingClasses.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/StringUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"
#include <thread>

namespace
{
// The version every request announces in "X-Zelko-Version"; its peers know the engine by it.
const char* const kZelkoVersionHeaderValue = "2018.2.5f1";
}

ZelkoWebRequest* ZelkoWebRequest::Create()
{
    return ZELKO_NEW(ZelkoWebRequest, kMemWebRequest)();
}

ZelkoWebRequest::ZelkoWebRequest()
    : m_Responses(kMemWebRequest)
    , m_Url(kMemWebRequest)
    , m_CustomMethod(kMemWebRequest)
    , m_PendingSteps(kMemWebRequest)
{
    GetZelkoWebRequestManager().RegisterRequest(this);
}

ZelkoWebRequest::~ZelkoWebRequest()
{
    GetZelkoWebRequestManager().UnregisterRequest(this);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (m_CertificateHandler != nullptr)
        m_CertificateHandler->Release();
    // Normally detached by the chain; a request destroyed without running it still holds it.
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    ZelkoWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire);
    // The transport goes before the responses: destroying a TransportiPhone destroys its
    // connection, which waits for a running callback, and such a callback may write to the last
    // response.
    ZELKO_DELETE(transport, kMemWebRequest);
    for (StatusHelper* response : m_Responses)
        ZELKO_DELETE(response, kMemWebRequest);
}

void ZelkoWebRequest::Release()
{
    // A running chain holds a reference of its own, so the last release finds the request unsent
    // or ended. For an unsent one, Abort still tells the download handler before the destructor
    // gives it up.
    if (m_ReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        Abort();
        ZelkoWebRequest* self = this;
        ZELKO_DELETE(self, kMemWebRequest);
    }
}

// Chosen by the URL of the first hop. PrepareRequest calls this when no transport exists yet, and
// redirects push no prepare step, so later hops reuse the same transport. Null means that the
// shell installed no connection functions for a URL that is not a local file.
ZelkoWebRequestTransport* ZelkoWebRequest::CreateTransport()
{
    if (IsLocalFileURL(m_Url.c_str()))
        return ZELKO_NEW(TransportVFS, kMemWebRequest)();
    if (const WebConnectionFunctions* functions = GetWebConnectionFunctions())
        return ZELKO_NEW(TransportiPhone, kMemWebRequest)(*functions);
    return nullptr;
}

// Keeps the first failure. Values 0 and 1 may be replaced, even 1 by a later 0, but a stored value
// of 2 or more ends the loop: 36 over 0 is stored, 12 over 17 is not. A failed exchange reloads
// the stored value, so a failure that another thread stores meanwhile is respected too.
void ZelkoWebRequest::StoreError(ZelkoWebRequestError code)
{
    uint64_t stored = m_Error.load(std::memory_order_acquire);
    while (stored < 2 && !m_Error.compare_exchange_weak(stored, uint64_t(code), std::memory_order_acq_rel))
    {
    }
}

// ---- configuration ----

ZelkoWebRequestError ZelkoWebRequest::SetUrl(const char* url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Url = url != nullptr ? url : "";
    return kWebErrorOK;
}

ZelkoWebRequestError ZelkoWebRequest::SetMethod(ZelkoWebRequestMethod method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod.clear();
    m_Method = method;
    return kWebErrorOK;
}

ZelkoWebRequestError ZelkoWebRequest::SetCustomMethod(const char* method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_CustomMethod = method != nullptr ? method : "";
    m_Method = kWebRequestMethodCustom;
    return kWebErrorOK;
}

ZelkoWebRequestError ZelkoWebRequest::SetChunked(bool chunked)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Chunked = chunked;
    return kWebErrorOK;
}

ZelkoWebRequestError ZelkoWebRequest::SetRequestHeader(const char* name, const char* value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // The leading :: reaches the free function of the same name, which this member hides; without
    // it the call would look for a member with these arguments.
    return ::SetRequestHeader(m_RequestHeaders, name, value, true);
}

namespace
{
// The slot owns one reference to its handler. The equality test has to come before the Release:
// giving up the slot's reference to the same handler could destroy it before Retain takes a new
// one. A null handler just empties the slot.
template<class Handler>
ZelkoWebRequestError ReplaceHandler(bool modifiable, Handler*& slot, Handler* handler)
{
    if (!modifiable)
        return kWebErrorCannotModifyRequest;
    if (slot == handler)
        return kWebErrorOK;
    if (slot != nullptr)
        slot->Release();
    slot = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}
}

ZelkoWebRequestError ZelkoWebRequest::SetUploadHandler(UploadHandler* handler)
{
    return ReplaceHandler(IsModifiable(), m_UploadHandler, handler);
}

ZelkoWebRequestError ZelkoWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    return ReplaceHandler(IsModifiable(), m_DownloadHandler, handler);
}

ZelkoWebRequestError ZelkoWebRequest::SetCertificateHandler(CertificateHandler* handler)
{
    return ReplaceHandler(IsModifiable(), m_CertificateHandler, handler);
}

// ---- queries ----

int64_t ZelkoWebRequest::GetResponseCode() const
{
    // Reports the latest hop: a 302 followed by a 200 answers 200, and a request that has started
    // no hop answers 0.
    return m_Responses.empty() ? 0 : m_Responses.back()->GetStatusCode();
}

float ZelkoWebRequest::GetDownloadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t ZelkoWebRequest::GetDownloadedBytes() const
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

float ZelkoWebRequest::GetUploadProgress() const
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t ZelkoWebRequest::GetUploadedBytes() const
{
    // This is the read position, not what the network has sent: a body that TransportiPhone reads
    // whole counts in full as soon as Send has read it.
    return m_UploadHandler != nullptr ? m_UploadHandler->GetPosition() : 0;
}

// ---- the step chain ----

ZelkoWebRequestError ZelkoWebRequest::Begin()
{
    if (GetState() != kWebRequestCreated)
        return kWebErrorAlreadySent;
    const ZelkoWebRequestError error = GetError();
    if (error >= 2)
    {
        // Aborted before it began.
        if (m_AsyncOperation != nullptr)
        {
            // Drops the request's own reference to the operation without scheduling a completion;
            // BeginWebRequest gives up the creator's reference itself.
            m_AsyncOperation->Release();
            m_AsyncOperation = nullptr;
        }
        SetState(error == kWebErrorGenericHttpError ? kWebRequestHttpError : kWebRequestNetworkError);
        return error;
    }
    m_ScriptingDomain = GetScriptingDomain();
    // Redirects are resolved by managed code on a worker, which reads the module's record: it is
    // built here, on the main thread, before the chain starts.
    if (m_ScriptingDomain != nullptr && IsMainThread())
        GetZelkoWebRequestScriptingClasses();
    // Pushed in reverse, since the chain pops from the back: prepare runs first, then transfer,
    // then finish. Whatever a step pushes lands above the rest, which is how a redirect fits
    // another transfer in before the finish step.
    PushStep(&ZelkoWebRequest::StepFinishRequest);
    PushStep(&ZelkoWebRequest::StepTransferRequest);
    PushStep(&ZelkoWebRequest::StepPrepareRequest);
    SetState(kWebRequestInProgress);
    // The chain's reference, given back when its last step has run.
    Retain();
    // Has to be set before the job is scheduled, because RunPendingSteps returns at once while it
    // is false, and the steps and their reference would then be left behind.
    m_ChainRunning = true;
    ScheduleSteps();
    return kWebErrorOK;
}

void ZelkoWebRequest::ScheduleSteps()
{
    GetBackgroundJobQueue()->ScheduleJob(&ZelkoWebRequest::RunPendingStepsJob, this);
}

void ZelkoWebRequest::RunPendingStepsJob(void* userData)
{
    static_cast<ZelkoWebRequest*>(userData)->RunPendingSteps();
}

void ZelkoWebRequest::RunPendingSteps()
{
    {
        // Held across the steps, not just around the stack. An asynchronous transport may finish
        // before StepTransferRequest has pushed its null entry; TakeResume runs under this lock as
        // well, so the resume waits until the chain has really paused.
        Mutex::AutoLock lock(m_StepLock);
        // A resume that comes after the chain has ended finds nothing to run and no reference to
        // give back.
        if (!m_ChainRunning)
            return;
        while (!m_PendingSteps.empty())
        {
            const Step step = m_PendingSteps.back();
            // Popped before it runs, so that entries the step pushes end up on top and are the
            // next to be taken.
            m_PendingSteps.pop_back();
            // A null entry pauses the chain (and keeps its reference) until it is resumed.
            if (step == nullptr)
                return;
            (this->*step)();
        }
        m_ChainRunning = false;
    }
    // Outside the lock's scope, since this may be the last reference and would destroy the request
    // together with the lock.
    Release();
}

ZelkoWebRequestError ZelkoWebRequest::PrepareRequest()
{
    if (GetError() >= 2)
        return GetError();
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Rewind();
        // A Content-Type set on the request wins, then the handler's own type, and the generic
        // binary type fills in when the handler has none.
        if (GetHeaderValue(m_RequestHeaders, "Content-Type") == nullptr)
        {
            const core::string& type = m_UploadHandler->GetContentType();
            m_RequestHeaders.Set("Content-Type", type.empty() ? "application/octet-stream" : type.c_str(), true);
        }
    }
    m_RequestHeaders.Set("X-Zelko-Version", kZelkoVersionHeaderValue, true);
    if (GetError() >= 2)
        return GetError();
    if (m_DownloadHandler != nullptr)
    {
        const ZelkoWebRequestError started = m_DownloadHandler->OnStart();
        if (started != kWebErrorOK)
        {
            // 1 skips the transfer and still ends in success.
            StoreError(started);
            return GetError();
        }
    }
    if (GetTransport() == nullptr)
        m_Transport.store(CreateTransport(), std::memory_order_release);
    ZelkoWebRequestTransport* transport = GetTransport();
    if (transport == nullptr)
        return kWebErrorUnsupportedProtocol;
    // An Abort that came before the transport was published found none to call. Its stored error
    // is passed on here, so that the transport's own GetError reports the abort too.
    if (GetError() >= 2)
        transport->Abort();
    return transport->GetError();
}

void ZelkoWebRequest::StepTransferRequest()
{
    // Here even 1 stops the hop, unlike the tests against 2 elsewhere; that is how a download
    // handler's OnStart skips the transfer and still lets the request succeed.
    if (GetError() != kWebErrorOK || (!m_Responses.empty() && m_Responses.back()->IsFinalStatus()))
        return;
    const ZelkoWebRequestError sent = StartTransfer();
    StoreError(sent);
    ZelkoWebRequestTransport* transport = GetTransport();
    // Decided by what Send answered, not by the error now: an Abort from another thread may have
    // stored 17 meanwhile, and an asynchronous transport that took the hop resumes the request in
    // any case, so the chain must wait for it.
    if (sent < 2)
    {
        // A synchronous transport has its whole answer ready, so it is handled at once. For the
        // other kind the null entry parks the chain with its reference, and TakeResume handles the
        // response when the transport reports back.
        if (transport->IsSynchronous())
            StoreError(HandleResponse());
        else
            PushStep(nullptr);
    }
    else if (!m_Responses.empty())
        m_Responses.back()->SetStatusCode(transport->GetResponseCode());
}

ZelkoWebRequestError ZelkoWebRequest::StartTransfer()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Rewind();
    // After a redirect the body goes again only for a 307.
    bool sendBody = true;
    // Read before the new response is pushed, while the back entry is still the hop that
    // redirected. After a 302 the next hop gets no upload handler; after a 307 it gets the body
    // from the start, thanks to the rewind above.
    if (!m_Responses.empty() && m_Responses.back()->IsRedirectStatus())
        sendBody = m_Responses.back()->GetStatusCode() == 307;
    // Each hop gets a response of its own, kept until the destructor, so a 302 followed by a 200
    // leaves two entries.
    m_Responses.push_back(ZELKO_NEW(StatusHelper, kMemWebRequest)());
    TransportRequest request;
    request.url = m_Url;
    request.timeout = m_Timeout;
    request.method = m_Method;
    request.customMethod = m_CustomMethod;
    request.chunked = m_Chunked;
    request.requestHeaders = &m_RequestHeaders;
    request.uploadHandler = sendBody ? m_UploadHandler : nullptr;
    request.downloadHandler = m_DownloadHandler;
    request.response = m_Responses.back();
    request.certificateHandler = m_CertificateHandler;
    request.request = this;
    return GetTransport()->Send(request);
}

// Called with the step lock held, either from the transfer step or from TakeResume. Its result
// goes to StoreError: a redirect that can be followed answers OK and leaves new steps behind,
// while a refused one leaves none, so the chain goes on to its finish step.
ZelkoWebRequestError ZelkoWebRequest::HandleResponse()
{
    ZelkoWebRequestTransport* transport = GetTransport();
    StatusHelper& response = *m_Responses.back();
    // TransportVFS keeps its status in a member of its own, so the code has to be copied for
    // GetResponseCode to see it.
    response.SetStatusCode(transport->GetResponseCode());
    if (response.IsRedirectStatus())
    {
        const ZelkoWebRequestError counted = m_Redirects.CountRedirect(response.GetStatusCode());
        if (counted != kWebErrorOK)
            return counted;
        if (GetHeaderValue(response.GetResponseHeaders(), "Location") == nullptr)
            return kWebErrorInvalidRedirect;
        // The next hop runs once the target is resolved; the method is adjusted first.
        PushStep(&ZelkoWebRequest::StepTransferRequest);
        PushStep(&ZelkoWebRequest::StepApplyRedirectMethod);
        // Two runs meet these entries: the present one and the one that ResolveRedirect schedules.
        // The first stops at the null; the second adjusts the method and starts the next hop.
        PushStep(nullptr);
        ScheduleRedirect();
        return kWebErrorOK;
    }
    return transport->GetResult();
}

void ZelkoWebRequest::ScheduleRedirect()
{
    // The domain was recorded by Begin. With one, a worker can attach itself to it and call
    // managed code; without one, the work goes to the main thread.
    if (m_ScriptingDomain != nullptr)
        GetBackgroundJobQueue()->ScheduleJob(&ZelkoWebRequest::ResolveRedirectOnWorker, this);
    else
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZelkoWebRequest::ResolveRedirectOnMainThread, this);
}

void ZelkoWebRequest::ResolveRedirectOnWorker(void* userData)
{
    ZelkoWebRequest* request = static_cast<ZelkoWebRequest*>(userData);
    // Stays attached for the whole call, since ResolveRedirectURL invokes a managed method on this
    // worker.
    ScopedThreadAttach attach(request->m_ScriptingDomain);
    request->ResolveRedirect();
}

void ZelkoWebRequest::ResolveRedirectOnMainThread(void* userData)
{
    static_cast<ZelkoWebRequest*>(userData)->ResolveRedirect();
}

void ZelkoWebRequest::ResolveRedirect()
{
    // The paused chain holds its reference, so the request lives until the steps resume.
    {
        // Guards the URL and the response list against the steps. The back entry is still the
        // redirecting hop here, because the next response is created by StartTransfer.
        Mutex::AutoLock lock(m_StepLock);
        const core::string* location = GetHeaderValue(m_Responses.back()->GetResponseHeaders(), "Location");
        const core::string target = ResolveRedirectURL(m_Url.c_str(), location != nullptr ? location->c_str() : "");
        // Only the web's own schemes may follow: a peer must not turn the request into a read of
        // a local file or of anything else the first hop did not ask for. A target that did not
        // resolve is a redirect that cannot be followed.
        if (!BeginsWithCaseInsensitive(target.c_str(), "http://") && !BeginsWithCaseInsensitive(target.c_str(), "https://"))
            StoreError(kWebErrorInvalidRedirect);
        else
            m_Url = target;
    }
    // Scheduled for a refused target too: the transfer step then returns at once on the stored
    // error, and the finish step still runs, so the chain ends and gives back its reference.
    ScheduleSteps();
}

core::string ZelkoWebRequest::ResolveRedirectURL(const char* base, const char* location)
{
    const ZelkoWebRequestScriptingClasses* record = GetZelkoWebRequestScriptingClassesIfBuilt();
    // A worker just takes the record that Begin built in advance; building it at this point is
    // left to the main thread.
    if (record == nullptr && IsMainThread())
        record = &GetZelkoWebRequestScriptingClasses();
    ScriptingInvocation invocation(record != nullptr ? record->webRequestUtils_RedirectTo : nullptr);
    invocation.AddString(base);
    invocation.AddString(location);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeScriptingRecordMethod(invocation, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, 0, "ZelkoWebRequest redirect failed: ");
        // The empty text has no web scheme, so ResolveRedirect turns a managed exception into
        // kWebErrorInvalidRedirect.
        return core::string(kMemWebRequest);
    }
    return core::string(ScriptingStringToUtf8(static_cast<ScriptingStringPtr>(result)).c_str(), kMemWebRequest);
}

void ZelkoWebRequest::StepApplyRedirectMethod()
{
    if (IsRedirectToGet(m_Responses.back()->GetStatusCode()))
    {
        // A custom method's text stays, unused.
        m_Method = kWebRequestMethodGet;
        if (m_DownloadHandler == nullptr)
            WarningString(Format("Redirect to %s expects a GET, but DownloadHandler is not set", m_Url.c_str()).c_str());
    }
    // Takes over an error that the transport met on the redirecting hop. The transfer step comes
    // next and starts no further hop unless the error is kWebErrorOK.
    StoreError(GetTransport()->GetResult());
}

// The caller must hold the step lock. Answers false when the chain has already ended, so that a
// late resume schedules nothing and leaves the final error and responses alone.
bool ZelkoWebRequest::TakeResume(ZelkoWebRequestError code)
{
    if (!m_ChainRunning)
        return false;
    StoreError(code);
    // After a failure the response is not handled, so no redirect is followed; just the status is
    // copied, for GetResponseCode to report.
    if (GetError() < 2)
        StoreError(HandleResponse());
    else if (!m_Responses.empty())
        m_Responses.back()->SetStatusCode(GetTransport()->GetResponseCode());
    return true;
}

// The resume for callers that should not run the steps themselves: it changes the state under the
// lock and leaves the rest to a scheduled job.
void ZelkoWebRequest::ResumeRequest(ZelkoWebRequestError code)
{
    Mutex::AutoLock lock(m_StepLock);
    if (TakeResume(code))
        ScheduleSteps();
}

void ZelkoWebRequest::ResumeRequestInJob(ZelkoWebRequestError code)
{
    bool resumed;
    {
        Mutex::AutoLock lock(m_StepLock);
        // The lock ends with this block because RunPendingSteps takes it again, and may drop the
        // last reference once it has let go of it.
        resumed = TakeResume(code);
    }
    // What the scheduled job would run, run here; the paused chain's reference keeps the request.
    if (resumed)
        RunPendingSteps();
}

void ZelkoWebRequest::StepFinishRequest()
{
    if (ZelkoWebRequestTransport* transport = GetTransport())
    {
        if (GetError() < 2)
            transport->Stop();
        // Comes before the download handler is completed or aborted. TransportiPhone destroys its
        // connection here, which waits for a running callback, so no more data reaches the handler
        // afterwards.
        transport->Cleanup();
    }
    if (m_DownloadHandler != nullptr)
    {
        // Polls every 10 ms on the job worker with the step lock held, so a resume from another
        // thread waits as well.
        while (m_DownloadHandler->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (GetError() >= 2)
            m_DownloadHandler->OnAbort();
        else
        {
            m_DownloadHandler->PrepareCompleteContent();
            if (m_DownloadHandler->CompletesOnMainThread())
            {
                // Placed below the null, so the request is marked done after
                // CompleteContentOnMainThread has run and scheduled the steps again. Marking it
                // here would show it as ended before its content is ready.
                PushStep(&ZelkoWebRequest::StepMarkDone);
                PushStep(nullptr);
                GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZelkoWebRequest::CompleteContentOnMainThread, this);
                return;
            }
            m_DownloadHandler->CompleteContent();
        }
    }
    StepMarkDone();
}

void ZelkoWebRequest::CompleteContentOnMainThread(void* userData)
{
    ZelkoWebRequest* request = static_cast<ZelkoWebRequest*>(userData);
    // Runs without the step lock: the chain is paused at its null entry, and its reference keeps
    // the request and the handler alive until the steps resume.
    request->m_DownloadHandler->CompleteContent();
    request->ScheduleSteps();
}

void ZelkoWebRequest::StepMarkDone()
{
    // The last chance for the download handler to fail the request: its code is merged before the
    // error is read for the final state, and does not replace a failure stored earlier.
    if (m_DownloadHandler != nullptr)
        StoreError(m_DownloadHandler->GetErrorCode());
    const ZelkoWebRequestError error = GetError();
    // Detached before the state says done: the main thread may let go of the request as soon as
    // it sees it ended.
    ZelkoWebRequestAsyncOperation* operation = m_AsyncOperation;
    m_AsyncOperation = nullptr;
    // 0 and 1 end as done, kWebErrorGenericHttpError as an HTTP error, and any other value, such
    // as 17 for an abort, as a network error.
    SetState(error < 2 ? kWebRequestDone : error == kWebErrorGenericHttpError ? kWebRequestHttpError : kWebRequestNetworkError);
    // The local pointer now carries the reference that the request held; the main-thread job
    // releases it after the completion, even if the request itself is gone by then.
    if (operation != nullptr)
        GetBackgroundJobQueue()->ScheduleMainThreadJob(&ZelkoWebRequest::CompleteAsyncOperationOnMainThread, operation);
}

void ZelkoWebRequest::CompleteAsyncOperationOnMainThread(void* userData)
{
    // The completion, then the reference the request held.
    ZelkoWebRequestAsyncOperation* operation = static_cast<ZelkoWebRequestAsyncOperation*>(userData);
    operation->InvokeCompletion();
    operation->Release();
}

// Starts the request for managed code and returns the wrapper to wait on. Null comes back with an
// exception for a request already sent or a failed start, and without one when the request was
// aborted before it began or the managed class is missing.
ScriptingObjectPtr ZelkoWebRequest::BeginWebRequest(ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    if (GetState() != kWebRequestCreated)
    {
        *exception = CreateInvalidOperationException("ZelkoWebRequest has already been sent; cannot begin sending the request again");
        return SCRIPTING_NULL;
    }
    ZelkoWebRequestAsyncOperation* operation = ZELKO_NEW(ZelkoWebRequestAsyncOperation, kMemWebRequest)(this);
    // The request's own reference; the creator's goes to the managed object.
    operation->AddRef();
    // Set before Begin, because the chain may reach StepMarkDone on a worker before Begin returns;
    // an operation stored later would miss its completion.
    m_AsyncOperation = operation;
    const ZelkoWebRequestError result = Begin();
    if (result < 2)
    {
        ScriptingClassPtr klass = GetZelkoWebRequestScriptingClasses().zelkoWebRequestAsyncOperation;
        ScriptingObjectPtr wrapper = klass != nullptr ? NewScriptingObject(klass) : SCRIPTING_NULL;
        if (wrapper == SCRIPTING_NULL)
        {
            // The request runs on; only nobody can wait for it.
            ErrorString("ZelkoWebRequest: the managed class ZelkoWebRequestAsyncOperation is missing");
            // With no managed object to own it, the creator's reference is given up; the request's
            // own keeps the operation until its completion has run.
            operation->Release();
            return SCRIPTING_NULL;
        }
        *static_cast<AsyncOperation**>(UnboxScriptingObject(wrapper)) = operation;
        operation->SetScriptingObject(wrapper);
        return wrapper;
    }
    operation->Release();
    // An abort before the start is not reported as an exception; the caller sees it in the null
    // result and the request's error.
    if (result != kWebErrorAborted)
        *exception = CreateInvalidOperationException("%s", GetWebErrorString(result));
    return SCRIPTING_NULL;
}

// May run beside the chain, so it takes no step lock and works through the atomic error. An unsent
// request is just marked, and Begin then refuses to start it; a running one also has its transport
// aborted; an ended one returns without telling the handler.
void ZelkoWebRequest::Abort()
{
    const ZelkoWebRequestState state = GetState();
    uint64_t error = m_Error.load(std::memory_order_acquire);
    // Kept apart because a failed exchange overwrites error. It holds what stood before this call,
    // so a repeated abort that finds 17 does not tell the download handler again.
    const uint64_t seen = error;
    if (error < 2)
        m_Error.compare_exchange_strong(error, uint64_t(kWebErrorAborted), std::memory_order_acq_rel);
    if (state == kWebRequestInProgress)
    {
        if (ZelkoWebRequestTransport* transport = GetTransport())
            transport->Abort();
    }
    else if (state != kWebRequestCreated)
        return;
    if (seen != kWebErrorAborted && m_DownloadHandler != nullptr)
        m_DownloadHandler->OnAbort();
}
