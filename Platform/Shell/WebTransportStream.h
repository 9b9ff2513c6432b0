#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Interfaces/TLSInterface.h"

// The bytes of one web connection over its connected socket, plain or through a TLS client
// context of the engine's TLS layer. Every wait is bounded by the time-out given to each call
// (-1 none); a shutdown of the socket from another thread ends a wait at once. The verify
// callback, when set, decides on the server's chain instead of the trust store. Used by the one
// thread running the transfer; the socket is owned by the caller.
class WebTransportStream
{
public:
    WebTransportStream(int socket, int timeoutMilliseconds) : m_Socket(socket), m_Timeout(timeoutMilliseconds) {}
    ~WebTransportStream();
    WebTransportStream(const WebTransportStream&) = delete;
    WebTransportStream& operator=(const WebTransportStream&) = delete;

    // Runs the TLS handshake for host; false with the URL-loading error (-1001, -1005, -1200 to
    // -1206) in error, or the verify callback's verdict when it refused.
    bool StartTls(const char* host, TlsVerifyCallback verify, void* verifyUserData, int32_t& error);
    bool SendAll(const void* data, size_t length, int32_t& error);
    // Bytes read (> 0), 0 at the end of the stream, -1 with the error.
    long Receive(void* buffer, size_t capacity, int32_t& error);
    bool IsSecure() const { return m_Tls != nullptr; }

private:
    bool Wait(short events, int32_t& error);

    int m_Socket;
    int m_Timeout;
    TlsContext* m_Tls = nullptr;
};

// The URL-loading error of a refused chain: -1201 out of date, -1202 untrusted or another name,
// -1200 anything else.
int32_t WebErrorForVerifyResult(TlsVerifyResult result);
