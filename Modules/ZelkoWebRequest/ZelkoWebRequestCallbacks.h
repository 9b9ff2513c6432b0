#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include "Modules/ZelkoWebRequest/Public/WebConnectionClient.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// A record of what the shell's connection hands the engine, for the shell's own tests: the status, the error code, the response headers, the body bytes,
// the callbacks in the order they came, an upload source read in pieces, and an optional answer
// to the certificate check. The callbacks come from the web request queue's threads; every
// member is read and written under the record's lock. A status the engine follows as a redirect
// completes the record when its headers are in (the engine follows it itself), anything else when
// it is finished.
struct ZelkoWebRequestReceiver : WebConnectionClient
{
    enum Event
    {
        kSetStatus,
        kSetError,
        kAddResponseHeader,
        kHeadersReceived,
        kDataReceived,
        kFinished,
        kUploadProgress,
        kValidateCertificate,
        kReadUploadData,
        kUploadAdvance,
    };

    struct Header
    {
        core::string name;
        core::string value;
    };

    void* UserData() { return ToUserData(this); }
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

    // Waits at most seconds for completion; true once complete.
    bool WaitUntilComplete(double seconds);
    // The events' names, one after another separated by spaces ("status header headers data finished").
    core::string EventNames() const;

    mutable std::mutex mutex;
    std::condition_variable completed;
    bool complete = false;
    int32_t status = 0;
    int32_t errorCode = 0;
    int32_t expectedLength = -1;
    dynamic_array<Event> events;
    dynamic_array<Header> headers;
    core::string body;
    // The streamed body: bytes, how many the shell has consumed, and the largest piece it asked for.
    core::string upload;
    size_t uploadConsumed = 0;
    size_t largestUploadRead = 0;
    uint64_t uploadProgressSent = 0;
    // The certificate check: answered with certificateAnswer when it is set, else refused.
    bool hasCertificateAnswer = false;
    int certificateAnswer = 0;
    core::string certificate;
};

// The engine callbacks of the shell's connections; request is the udata the engine passed when
// it created the connection, a WebConnectionClient, to which each call goes on.
void ZelkoWebRequestSetStatus(void* request, int32_t status);
void ZelkoWebRequestSetError(void* request, int32_t errorCode);
void ZelkoWebRequestAddResponseHeader(void* request, const char* name, const char* value);
void ZelkoWebRequestHeadersReceived(void* request, int32_t expectedLength);
void ZelkoWebRequestDataReceived(void* request, const void* bytes, int32_t length, int32_t expectedLength);
void ZelkoWebRequestFinished(void* request);
void ZelkoWebRequestUploadProgress(void* request, int64_t totalBytesSent, int64_t totalBytesExpected);
// Non-zero accepts the certificate (its DER bytes).
int ZelkoWebRequestValidateCertificate(void* request, const void* certificate, int32_t length);
// The next bytes of the streamed body, at most *size, with *size set to their count (0 at the end).
const void* ZelkoWebRequestReadUploadData(void* request, uint32_t* size);
void ZelkoWebRequestUploadAdvance(void* request, uint32_t count);
