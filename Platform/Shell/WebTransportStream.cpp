/*
 * Moves bytes over a connected socket, either directly or through a TLS context once StartTls has
 * made one. Socket calls never block: when one would, control returns to the loop in StartTls,
 * SendAll or Receive, which sleeps in Wait under the time-out and tries again. The TLS layer
 * reaches the socket through ReadSocket and WriteSocket, which report the same condition as a
 * would-block error. A non-null m_Tls is what switches SendAll and Receive to the encrypted path.
 */
#include "Platform/Shell/WebTransportStream.h"
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace
{
size_t ReadSocket(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    const int socket = *static_cast<int*>(userData);
    // The socket is in blocking mode, so without MSG_DONTWAIT this could sleep inside the TLS
    // layer, beyond the reach of the time-out in Wait.
    const ssize_t got = recv(socket, buffer, length, MSG_DONTWAIT);
    if (got < 0)
    {
        GetTlsInterface()->RaiseError(state, errno == EAGAIN || errno == EINTR ? TlsErrorCode_WouldBlock : TlsErrorCode_InternalError);
        return 0;
    }
    return size_t(got);
}

size_t WriteSocket(void* userData, const uint8_t* data, size_t length, TlsErrorState* state)
{
    const int socket = *static_cast<int*>(userData);
    // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
    // default end the process.
    const ssize_t sent = send(socket, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0)
    {
        GetTlsInterface()->RaiseError(state, errno == EAGAIN || errno == EINTR ? TlsErrorCode_WouldBlock : TlsErrorCode_InternalError);
        return 0;
    }
    return size_t(sent);
}
}

// Fatal and not-done are compared as whole values before the flag tests. Expiry comes first among
// the flags: a chain both expired and untrusted gives -1201, not -1202.
int32_t WebErrorForVerifyResult(TlsVerifyResult result)
{
    if (result == TlsVerifyResult_FatalError || result == TlsVerifyResult_NotDone)
        return -1200;
    if (result & TlsVerifyResult_Expired)
        return -1201;
    if (result & (TlsVerifyResult_NotTrusted | TlsVerifyResult_NameMismatch | TlsVerifyResult_Revoked))
        return -1202;
    return -1200;
}

// Also frees a context left by a failed handshake; the socket stays open for its owner.
WebTransportStream::~WebTransportStream()
{
    if (m_Tls != nullptr)
        GetTlsInterface()->FreeContext(m_Tls);
}

// True means only that a retry is worthwhile: poll also reports a hang-up or socket error, which
// the next read or write then meets.
bool WebTransportStream::Wait(short events, int32_t& error)
{
    for (;;)
    {
        pollfd entry = {m_Socket, events, 0};
        const int ready = poll(&entry, 1, m_Timeout);
        if (ready > 0)
            return true;
        if (ready < 0 && errno == EINTR)
            continue;
        error = ready == 0 ? -1001 : -1005;
        return false;
    }
}

bool WebTransportStream::StartTls(const char* host, TlsVerifyCallback verify, void* verifyUserData, int32_t& error)
{
    const TlsInterface& tls = *GetTlsInterface();
    // The name checked against the certificate: an IPv6 literal without its brackets.
    char name[256] = {};
    size_t nameLength = strlen(host);
    if (nameLength >= 2 && host[0] == '[' && host[nameLength - 1] == ']')
    {
        host += 1;
        nameLength -= 2;
    }
    // One byte is kept for the terminator, so a name of 255 characters fits and one of 256 ends
    // with -1200.
    if (nameLength >= sizeof(name))
    {
        error = -1200;
        return false;
    }
    memcpy(name, host, nameLength);
    // The callbacks get the address of m_Socket, so this object must stay in place while the
    // context lives; copying is deleted.
    const TlsContextCallbacks callbacks = {&ReadSocket, &WriteSocket, &m_Socket};
    TlsErrorState state = tls.CreateErrorState();
    m_Tls = tls.CreateClientContext(tls.DefaultProtocolRange, &callbacks, name, nameLength, &state);
    if (m_Tls != nullptr && verify != nullptr)
        tls.SetVerifyCallback(m_Tls, verify, verifyUserData, &state);
    if (m_Tls == nullptr || state.code != 0)
    {
        error = -1200;
        return false;
    }
    for (;;)
    {
        // A fresh state for each round, so that a would-block from the last one is not taken for a
        // new error.
        state = tls.CreateErrorState();
        const TlsVerifyResult result = tls.ProcessHandshake(m_Tls, &state);
        if (state.code == 0 && result == TlsVerifyResult_Success)
            return true;
        if (state.code != TlsErrorCode_WouldBlock)
        {
            // A specific verdict gets its own code, such as -1201 for an expired chain; a plain
            // success or fatal result beside an error says nothing about the chain and becomes
            // -1200.
            error = result != TlsVerifyResult_FatalError && result != TlsVerifyResult_Success ? WebErrorForVerifyResult(result) : -1200;
            return false;
        }
        if (!Wait(POLLIN, error))
            return false;
    }
}

bool WebTransportStream::SendAll(const void* data, size_t length, int32_t& error)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < length)
    {
        if (m_Tls != nullptr)
        {
            TlsErrorState state = GetTlsInterface()->CreateErrorState();
            // Progress is counted before the state is examined, so bytes already accepted are not
            // sent twice after a wait.
            done += GetTlsInterface()->Write(m_Tls, bytes + done, length - done, &state);
            if (state.code == TlsErrorCode_WouldBlock)
            {
                if (!Wait(POLLOUT | POLLIN, error))
                    return false;
            }
            else if (state.code != 0)
            {
                error = -1005;
                return false;
            }
            continue;
        }
        const ssize_t sent = send(m_Socket, bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR))
        {
            if (!Wait(POLLOUT, error))
                return false;
            continue;
        }
        // The loop runs only with bytes left to send, so a result of 0 is treated as a lost
        // connection instead of being retried forever.
        if (sent <= 0)
        {
            error = -1005;
            return false;
        }
        done += size_t(sent);
    }
    return true;
}

// Returns as soon as some bytes are there, without filling the buffer. The capacity must be above
// zero: on a plain socket a zero-length read gives 0, which means the end of the stream.
long WebTransportStream::Receive(void* buffer, size_t capacity, int32_t& error)
{
    for (;;)
    {
        if (m_Tls != nullptr)
        {
            // Decrypted bytes may wait in the context with nothing on the socket: read first.
            TlsErrorState state = GetTlsInterface()->CreateErrorState();
            const size_t got = GetTlsInterface()->Read(m_Tls, static_cast<uint8_t*>(buffer), capacity, &state);
            if (got > 0)
                return long(got);
            if (state.code == TlsErrorCode_StreamClosed)
                return 0;
            if (state.code != TlsErrorCode_WouldBlock && state.code != 0)
            {
                error = -1005;
                return -1;
            }
            if (!Wait(POLLIN, error))
                return -1;
            continue;
        }
        const ssize_t got = recv(m_Socket, buffer, capacity, MSG_DONTWAIT);
        if (got >= 0)
            return long(got);
        if (errno != EAGAIN && errno != EINTR)
        {
            error = -1005;
            return -1;
        }
        if (!Wait(POLLIN, error))
            return -1;
    }
}
