/*
 * Forwards the connection's callbacks from free functions to the client behind the opaque request
 * pointer, and implements the client that records them. A recording method takes the mutex, logs
 * its event and then stores what came with it. The status has to arrive before the end of the
 * headers, because the stored status decides whether the record completes there. Upload data is
 * read and consumed in two separate calls, so a read alone does not move the position.
 */
#include "Modules/ZelkoWebRequest/ZelkoWebRequestCallbacks.h"
#include "Modules/ZelkoWebRequest/Public/StatusHelper.h"
#include "Runtime/Logging/LogAssert.h"
#include <algorithm>
#include <chrono>

namespace
{
// The pointer must come from ToUserData, as UserData() provides it, because FromUserData reverses
// that conversion.
WebConnectionClient& Client(void* request)
{
    Assert(request != nullptr);
    return *WebConnectionClient::FromUserData(request);
}

// The caller must hold receiver.mutex. The waiter tests complete under the same lock, so the flag
// cannot change between its test and its sleep and the wake-up is not lost. A second call changes
// nothing.
void Complete(ZelkoWebRequestReceiver& receiver)
{
    receiver.complete = true;
    receiver.completed.notify_all();
}

const char* EventName(ZelkoWebRequestReceiver::Event event)
{
    // Having no default label lets a compiler warn when a new event lacks a name; a value outside
    // the enum falls through to "?".
    switch (event)
    {
        case ZelkoWebRequestReceiver::kSetStatus: return "status";
        case ZelkoWebRequestReceiver::kSetError: return "error";
        case ZelkoWebRequestReceiver::kAddResponseHeader: return "header";
        case ZelkoWebRequestReceiver::kHeadersReceived: return "headers";
        case ZelkoWebRequestReceiver::kDataReceived: return "data";
        case ZelkoWebRequestReceiver::kFinished: return "finished";
        case ZelkoWebRequestReceiver::kUploadProgress: return "progress";
        case ZelkoWebRequestReceiver::kValidateCertificate: return "certificate";
        case ZelkoWebRequestReceiver::kReadUploadData: return "read";
        case ZelkoWebRequestReceiver::kUploadAdvance: return "advance";
    }
    return "?";
}
}

bool ZelkoWebRequestReceiver::WaitUntilComplete(double seconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is tested before sleeping, so a record already complete returns at once, and a
    // spurious wake-up goes back to waiting. The lock is released during the sleep, which lets the
    // callbacks in. On timeout the result is the flag's value at that moment.
    return completed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return complete; });
}

core::string ZelkoWebRequestReceiver::EventNames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    core::string names;
    // Runs of data calls read as one "data": how the body is split is the peer's business.
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Compares with the previous event, not the last name written: data, data, finished gives
        // "data finished", but data, progress, data keeps both data entries.
        if (events[i] == kDataReceived && i > 0 && events[i - 1] == kDataReceived)
            continue;
        if (!names.empty())
            names += ' ';
        names += EventName(events[i]);
    }
    return names;
}

void ZelkoWebRequestReceiver::OnStatus(int32_t status)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kSetStatus);
    // A later status replaces this one, while the event list keeps both calls.
    receiver.status = status;
}

void ZelkoWebRequestReceiver::OnError(int32_t errorCode)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kSetError);
    // An error does not complete the record; a waiter goes on until OnFinished.
    receiver.errorCode = errorCode;
}

void ZelkoWebRequestReceiver::OnResponseHeader(const char* name, const char* value)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kAddResponseHeader);
    ZelkoWebRequestReceiver::Header header;
    header.name = name;
    header.value = value;
    // Repeated names stay separate entries, in order of arrival.
    receiver.headers.push_back(header);
}

void ZelkoWebRequestReceiver::OnHeadersReceived(int32_t expectedLength)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kHeadersReceived);
    receiver.expectedLength = expectedLength;
    // Uses the status stored by OnStatus, which is still 0 if none has come. Events arriving after
    // completion are recorded as well.
    if (IsRedirectStatusCode(receiver.status))
        Complete(receiver);
}

void ZelkoWebRequestReceiver::OnData(const void* bytes, int32_t length, int32_t)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kDataReceived);
    // An empty call is logged but adds nothing. The test also keeps a negative length from turning
    // into a huge size_t.
    if (bytes != nullptr && length > 0)
        receiver.body.Append(static_cast<const char*>(bytes), size_t(length));
}

void ZelkoWebRequestReceiver::OnFinished()
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kFinished);
    Complete(receiver);
}

void ZelkoWebRequestReceiver::OnUploadProgress(int64_t totalBytesSent, int64_t)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kUploadProgress);
    // A negative count is stored as 0; converted directly, -1 would become the largest uint64_t.
    receiver.uploadProgressSent = uint64_t(std::max<int64_t>(totalBytesSent, 0));
}

int ZelkoWebRequestReceiver::OnValidateCertificate(const void* certificate, int32_t length)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kValidateCertificate);
    // Without certificate bytes the answer is refusal, even when an accepting answer is set, and
    // the certificate stored earlier stays.
    if (certificate == nullptr || length <= 0)
        return 0;
    // Built with an explicit length because the binary data may contain zero bytes.
    receiver.certificate = core::string(static_cast<const char*>(certificate), size_t(length));
    return receiver.hasCertificateAnswer ? receiver.certificateAnswer : 0;
}

const void* ZelkoWebRequestReceiver::OnReadUploadData(uint32_t* size)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kReadUploadData);
    if (size == nullptr)
        return nullptr;
    // Noted before *size is cut down, so it shows what was asked for, not what was given.
    receiver.largestUploadRead = std::max<size_t>(receiver.largestUploadRead, *size);
    // With 10 bytes to upload, 8 consumed and 4 asked for, 2 are left: *size becomes 2 and the
    // result points at offset 8. Reading again without an advance gives the same bytes.
    const size_t left = receiver.upload.length() - receiver.uploadConsumed;
    *size = uint32_t(std::min<size_t>(left, *size));
    // The pointer leads into upload itself and outlives the lock, so upload must not be changed
    // while the caller is still reading.
    return *size == 0 ? nullptr : receiver.upload.c_str() + receiver.uploadConsumed;
}

void ZelkoWebRequestReceiver::OnUploadAdvance(uint32_t count)
{
    ZelkoWebRequestReceiver& receiver = *this;
    std::lock_guard<std::mutex> lock(receiver.mutex);
    receiver.events.push_back(ZelkoWebRequestReceiver::kUploadAdvance);
    Assert(receiver.uploadConsumed + count <= receiver.upload.length());
    // The cap keeps uploadConsumed within the length, so the subtraction in OnReadUploadData
    // cannot wrap: at 8 of 10 bytes, an advance of 5 would stop at 10.
    receiver.uploadConsumed = std::min(receiver.uploadConsumed + count, receiver.upload.length());
}

// This and the functions below dispatch virtually, so they serve any WebConnectionClient, not just
// the recorder.
void ZelkoWebRequestSetStatus(void* request, int32_t status)
{
    Client(request).OnStatus(status);
}

void ZelkoWebRequestSetError(void* request, int32_t errorCode)
{
    Client(request).OnError(errorCode);
}

void ZelkoWebRequestAddResponseHeader(void* request, const char* name, const char* value)
{
    Client(request).OnResponseHeader(name, value);
}

void ZelkoWebRequestHeadersReceived(void* request, int32_t expectedLength)
{
    Client(request).OnHeadersReceived(expectedLength);
}

void ZelkoWebRequestDataReceived(void* request, const void* bytes, int32_t length, int32_t expectedLength)
{
    Client(request).OnData(bytes, length, expectedLength);
}

void ZelkoWebRequestFinished(void* request)
{
    Client(request).OnFinished();
}

void ZelkoWebRequestUploadProgress(void* request, int64_t totalBytesSent, int64_t totalBytesExpected)
{
    Client(request).OnUploadProgress(totalBytesSent, totalBytesExpected);
}

int ZelkoWebRequestValidateCertificate(void* request, const void* certificate, int32_t length)
{
    // The client's answer goes back to the connection unchanged.
    return Client(request).OnValidateCertificate(certificate, length);
}

const void* ZelkoWebRequestReadUploadData(void* request, uint32_t* size)
{
    return Client(request).OnReadUploadData(size);
}

void ZelkoWebRequestUploadAdvance(void* request, uint32_t count)
{
    Client(request).OnUploadAdvance(count);
}
