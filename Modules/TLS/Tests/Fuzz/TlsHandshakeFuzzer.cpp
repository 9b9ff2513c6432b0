// The TLS client's handshake fed a server's records: a client context reads the input as the
// server's side of the connection (in pieces whose sizes the first byte sets, so that records
// split anywhere) and writes into nothing; the chain the server sends goes to a verify callback
// that accepts it (bit 7 of the first byte: the default check against an empty store instead).
// Once the handshake ends well, what is left is read as application data.
#include "Runtime/Interfaces/TLSInterface.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include <cstdlib>
#include <cstring>

namespace
{
struct ServerBytes
{
    const uint8_t* data;
    size_t left;
    size_t piece;
};

size_t ReadServer(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    ServerBytes& server = *static_cast<ServerBytes*>(userData);
    if (server.left == 0)
    {
        GetTlsInterface()->RaiseError(state, TlsErrorCode_WouldBlock);
        return 0;
    }
    size_t take = length < server.piece ? length : server.piece;
    take = take < server.left ? take : server.left;
    memcpy(buffer, server.data, take);
    server.data += take;
    server.left -= take;
    return take;
}

size_t WriteNowhere(void*, const uint8_t*, size_t length, TlsErrorState*)
{
    return length;
}

TlsVerifyResult AcceptChain(void*, TlsCertificateListRef chain, TlsErrorState*)
{
    if (chain == TlsInvalidHandle)
        __builtin_trap();
    return TlsVerifyResult_Success;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    // The default check reads the trust store: an empty one, never the machine's.
    setenv("SSL_CERT_FILE", "/dev/null", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const TlsInterface& tls = *GetTlsInterface();
    ServerBytes server = {data + 1, size - 1, size_t(data[0] & 127) + 1};
    if ((data[0] & 127) == 127)
        server.piece = size;
    const TlsContextCallbacks callbacks = {&ReadServer, &WriteNowhere, &server};
    TlsErrorState state = tls.CreateErrorState();
    TlsContext* context = tls.CreateClientContext(tls.DefaultProtocolRange, &callbacks, "localhost", 9, &state);
    if (context == nullptr)
        return 0;
    if ((data[0] & 128) == 0)
        tls.SetVerifyCallback(context, &AcceptChain, nullptr, &state);
    TlsVerifyResult result = TlsVerifyResult_NotDone;
    // Each call goes on where the last stopped; it waits for more only while input is left.
    for (int round = 0; round < 4096; ++round)
    {
        state = tls.CreateErrorState();
        result = tls.ProcessHandshake(context, &state);
        if (state.code != TlsErrorCode_WouldBlock || server.left == 0)
            break;
    }
    if (result == TlsVerifyResult_Success && state.code == 0)
    {
        uint8_t buffer[4096];
        for (int round = 0; round < 64; ++round)
        {
            state = tls.CreateErrorState();
            if (tls.Read(context, buffer, sizeof(buffer), &state) == 0 && state.code != 0)
                break;
        }
    }
    tls.FreeContext(context);
    return 0;
}
