#pragma once
// What receives one shell connection's callbacks: the engine callbacks of
// ZelkoWebRequestCallbacks.h take the udata given to the connection's create function, which is
// always a WebConnectionClient (use ToUserData and FromUserData so that both sides convert
// through this type). The methods run on the connection's delivery threads, one at a time per
// connection.
#include <cstdint>

class WebConnectionClient
{
public:
    virtual ~WebConnectionClient() = default;

    static void* ToUserData(WebConnectionClient* client) { return client; }
    static WebConnectionClient* FromUserData(void* udata) { return static_cast<WebConnectionClient*>(udata); }

    virtual void OnStatus(int32_t status) = 0;
    virtual void OnError(int32_t platformCode) = 0;
    virtual void OnResponseHeader(const char* name, const char* value) = 0;
    virtual void OnHeadersReceived(int32_t expectedLength) = 0;
    virtual void OnData(const void* bytes, int32_t length, int32_t expectedLength) = 0;
    virtual void OnFinished() = 0;
    virtual void OnUploadProgress(int64_t totalBytesSent, int64_t totalBytesExpected) = 0;
    // Non-zero accepts the certificate (its DER bytes).
    virtual int OnValidateCertificate(const void* certificate, int32_t length) = 0;
    // The next bytes of a streamed body, at most *size, with *size set to their count (0 at the end).
    virtual const void* OnReadUploadData(uint32_t* size) = 0;
    virtual void OnUploadAdvance(uint32_t count) = 0;
};
