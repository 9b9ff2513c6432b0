#pragma once
// Where a web request's response body goes; reference counted and bound to its managed wrapper
// as every request handler (WebRequestHandler). The request and its transport
// call it from job workers and the shell's delivery threads one at a time (see each operation);
// progress queries come from the main thread. The handler takes no lock of its own.
#include <atomic>
#include <cstdint>
#include "Modules/ZelkoWebRequest/Public/WebRequestHandler.h"
#include "Runtime/Utilities/CoreString.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestError.h"

class HeaderHelper;

class DownloadHandler : public WebRequestHandler
{
public:
    DownloadHandler();

    // The operations in the order of the handler's table, after those of WebRequestHandler.
    // Delivery thread (the worker for local files): takes the bytes, answers how many it accepted.
    virtual uint64_t ReceiveData(const uint8_t* bytes, uint64_t length) = 0;
    // Delivery thread: the length the response announced.
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void PrepareCompleteContent() {}
    // Worker, or the main thread when CompletesOnMainThread: the body is whole.
    virtual void CompleteContent() = 0;
    virtual bool CompletesOnMainThread() const { return false; }
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetCapacity() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    // Worker, before the transfer: notes the start time.
    virtual ZelkoWebRequestError OnStart();
    virtual void OnAbort() {}
    // Delivery thread: a "Content-Type" among the response headers becomes the content type.
    virtual void OnHeadersReceived(const HeaderHelper& headers);
    virtual bool IsDone() const { return m_Complete.load(std::memory_order_acquire); }
    virtual ZelkoWebRequestError GetErrorCode() const { return kWebErrorOK; }
    virtual bool IsBusy() const { return false; }
    // Seconds until the body is whole at the rate seen so far.
    virtual double GetEstimatedTimeRemaining() const;

    const core::string& GetContentType() const { return m_ContentType; }
    uint64_t GetReceivedBytes() const { return m_ReceivedBytes; }

protected:
    void SetComplete() { m_Complete.store(true, std::memory_order_release); }
    void AddReceivedBytes(uint64_t length) { m_ReceivedBytes += length; }
    double GetStartTime() const { return m_StartTime; }

private:
    // Set on a worker or the main thread, read by the main thread's queries.
    std::atomic<bool> m_Complete{false};
    uint64_t m_ReceivedBytes = 0;
    double m_StartTime = 0.0;
    core::string m_ContentType;
};

// The body as a new managed byte array (main thread). A null handler puts a NullReferenceException
// "DownloadHandler has already been destroyed" in exception and answers null; an empty body is an
// empty array; a body longer than a managed array can hold puts an OverflowException there and
// copies nothing.
ScriptingArrayPtr InternalGetByteArray(const DownloadHandler* handler, ScriptingExceptionPtr* exception);

