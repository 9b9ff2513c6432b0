// A TLS handshake and a 16 MiB transfer over a loopback socket to a peer thread in this program
// (mbed TLS as the server): through the TLS layer's client context (the table's functions, its
// callbacks and error records, the server verified through the trust store) against mbed TLS
// driven directly on the same kind of socket with the same configuration, certificate and cipher
// suite (the server verified against the same certificate).
#include "Runtime/Interfaces/TLSInterface.h"
#include "bench/LoopbackTlsIdentity.h"

#include <benchmark/benchmark.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <alloca.h>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The client's send loops and the server's read loop both stop at this total, so changing it
// changes both ends together. It is 16,777,216 bytes, exactly 1,024 chunks of 16,384.
constexpr size_t kTransferBytes = 16u << 20;
// 16,384 bytes is the most plaintext one TLS record may carry, so a larger chunk could not go out
// as a single record.
constexpr size_t kChunkBytes = 16384;
// One suite for both sides: ECDHE with ECDSA over P-256 and AES-128-GCM.
const int* const kSuites = LoopbackTlsIdentity::CipherSuites();

// A loopback server thread with the benchmarks' TLS identity that answers every connection:
// handshake, read the transfer, one byte back.
class LoopbackTlsServer
{
public:
    LoopbackTlsServer()
    {
        mbedtls_ssl_config_init(&m_Config);
        m_Identity.ConfigureServer(m_Config);

        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), length);
        listen(m_Listener, 8);
        // The bind above asked for port 0, so the system picked a free one; it has to be read back
        // here before Connect can use it.
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        // Started last, because Serve uses the configuration and the listener. The socket already
        // listens, so a client that connects before the first accept waits in the backlog.
        m_Thread = std::thread([this] { Serve(); });
    }

    ~LoopbackTlsServer()
    {
        // The flag goes up before the shutdown, which wakes an accept that is blocking; Serve then
        // returns. The join waits for a connection still being served, and only then may the
        // configuration go, since that connection's context points to it.
        m_Stopping = true;
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        m_Thread.join();
        mbedtls_ssl_config_free(&m_Config);
    }

    // Returns a connected descriptor that the caller must close, or -1 if the connection was not
    // made.
    int Connect() const
    {
        const int connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(m_Port));
        if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            close(connection);
            return -1;
        }
        // Without this, small writes such as handshake messages could be held back until earlier
        // data is acknowledged, and that delay would be measured as TLS time.
        const int on = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        return connection;
    }

    const mbedtls_x509_crt& Certificate() const { return m_Identity.Certificate(); }
    const std::string& StorePath() const { return m_Identity.StorePath(); }

private:
    void Serve()
    {
        std::vector<unsigned char> buffer(kChunkBytes);
        while (!m_Stopping)
        {
            int connection = accept(m_Listener, nullptr, nullptr);
            if (connection < 0)
                return;
            const int on = 1;
            setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
            mbedtls_ssl_context ssl;
            mbedtls_ssl_init(&ssl);
            mbedtls_ssl_setup(&ssl, &m_Config);
            // The context keeps the address of the local descriptor, so it must be freed before
            // this pass of the loop ends.
            mbedtls_ssl_set_bio(&ssl, &connection, &LoopbackTlsIdentity::SocketSend, &LoopbackTlsIdentity::SocketReceive, nullptr);
            if (mbedtls_ssl_handshake(&ssl) == 0)
            {
                size_t received = 0;
                while (received < kTransferBytes)
                {
                    // A read may return less than the buffer holds, so the loop counts bytes, not
                    // reads. Zero or a negative result ends it early.
                    const int got = mbedtls_ssl_read(&ssl, buffer.data(), buffer.size());
                    if (got <= 0)
                        break;
                    received += size_t(got);
                }
                // The client blocks until this byte arrives, so its time covers the server's
                // reading and decrypting, not just handing data to the socket.
                const unsigned char done = 1;
                mbedtls_ssl_write(&ssl, &done, 1);
                mbedtls_ssl_close_notify(&ssl);
            }
            mbedtls_ssl_free(&ssl);
            close(connection);
        }
    }

    LoopbackTlsIdentity m_Identity;
    mbedtls_ssl_config m_Config;
    int m_Listener = -1;
    int m_Port = 0;
    // Written by the destroying thread while Serve reads it, hence atomic.
    std::atomic<bool> m_Stopping{false};
    std::thread m_Thread;
};

LoopbackTlsServer& GetServer()
{
    // Built on the first call, which both benchmarks make before their timed loops, then shared by
    // them until the program exits.
    static LoopbackTlsServer s_Server;
    return s_Server;
}

const std::vector<uint8_t>& Payload()
{
    static const std::vector<uint8_t> s_Payload(kChunkBytes, 0x5A);
    return s_Payload;
}

size_t LayerRead(void* userData, uint8_t* buffer, size_t length, TlsErrorState* state)
{
    const ssize_t got = recv(*static_cast<int*>(userData), buffer, length, 0);
    if (got < 0)
    {
        GetTlsInterface()->RaiseError(state, TlsErrorCode_InternalError);
        return 0;
    }
    // Zero means the peer has closed its side; it is passed on without raising an error, unlike
    // the zero returned above.
    return size_t(got);
}

size_t LayerWrite(void* userData, const uint8_t* data, size_t length, TlsErrorState* state)
{
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the process. The count sent may be below length.
    const ssize_t sent = send(*static_cast<int*>(userData), data, length, MSG_NOSIGNAL);
    if (sent < 0)
    {
        GetTlsInterface()->RaiseError(state, TlsErrorCode_InternalError);
        return 0;
    }
    return size_t(sent);
}

bool RunThroughLayer(int connection)
{
    const TlsInterface& tls = *GetTlsInterface();
    TlsErrorState state = tls.CreateErrorState();
    // The callbacks get the address of this function's parameter, so the context must be freed
    // before returning.
    const TlsContextCallbacks callbacks = {&LayerRead, &LayerWrite, &connection};
    TlsContext* context = tls.CreateClientContext({2, 2}, &callbacks, "localhost", 9, &state);
    // The layer takes an array and a count, so it is given the first suite alone; mbedTLS takes
    // the whole zero-terminated list.
    const uint32_t suite = uint32_t(kSuites[0]);
    tls.SetSupportedCipherSuites(context, &suite, 1, &state);
    bool ok = tls.ProcessHandshake(context, &state) == TlsVerifyResult_Success;
    for (size_t sent = 0; ok && sent < kTransferBytes;)
    {
        const size_t written = tls.Write(context, Payload().data(), Payload().size(), &state);
        ok = state.code == 0;
        sent += written;
    }
    uint8_t done = 0;
    // After a failure the read is skipped, as the reply might never come; closing and freeing
    // still happen.
    ok = ok && tls.Read(context, &done, 1, &state) == 1 && done == 1;
    tls.NotifyClose(context, &state);
    tls.FreeContext(context);
    return ok;
}

bool RunDirectly(int connection, mbedtls_ctr_drbg_context& drbg)
{
    LoopbackTlsServer& server = GetServer();
    mbedtls_ssl_config config;
    mbedtls_ssl_config_init(&config);
    mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
    // Minimum and maximum are both 3.3, the wire number of TLS 1.2, so no other version can be
    // negotiated.
    mbedtls_ssl_conf_min_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
    mbedtls_ssl_conf_ciphersuites(&config, kSuites);
    mbedtls_ssl_conf_ca_chain(&config, const_cast<mbedtls_x509_crt*>(&server.Certificate()), nullptr);
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    // The context refers to the configuration from here on, so the configuration is freed after
    // it.
    mbedtls_ssl_setup(&ssl, &config);
    mbedtls_ssl_set_hostname(&ssl, "localhost");
    mbedtls_ssl_set_bio(&ssl, &connection, &LoopbackTlsIdentity::SocketSend, &LoopbackTlsIdentity::SocketReceive, nullptr);
    bool ok = mbedtls_ssl_handshake(&ssl) == 0;
    for (size_t sent = 0; ok && sent < kTransferBytes;)
    {
        const int written = mbedtls_ssl_write(&ssl, Payload().data(), Payload().size());
        ok = written > 0;
        // A negative error code cast to size_t would become a huge count, so failures add zero.
        sent += size_t(written > 0 ? written : 0);
    }
    unsigned char done = 0;
    ok = ok && mbedtls_ssl_read(&ssl, &done, 1) == 1 && done == 1;
    mbedtls_ssl_close_notify(&ssl);
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    return ok;
}

// Runs one connection with the stack moved down by a random multiple of 16 bytes (under 4 KiB).
// Both sides run the same library code on the same data; how fast depends on where the stack
// lies against the heap (a few per cent either way, fixed for a process by its address layout),
// so without the shift one process favours one side and the next the other.
template<class Connection> __attribute__((noinline)) bool RunWithShiftedStack(std::minstd_rand& shift, Connection connection)
{
    // The remainder is 0 to 254, giving 16 to 4,080 bytes. The volatile write keeps the allocation
    // from being optimised away, and noinline releases it on each return; inlined into the
    // benchmark loop, the shifts would pile up.
    volatile char* pad = static_cast<volatile char*>(alloca(16 + 16 * (shift() % 255)));
    pad[0] = 0;
    return connection();
}

void BM_TlsHandshakeAndTransfer_Ours(benchmark::State& state)
{
    LoopbackTlsServer& server = GetServer();
    setenv("SSL_CERT_FILE", server.StorePath().c_str(), 1);
    std::minstd_rand shift(std::random_device{}());
    for (auto _ : state)
    {
        const int connection = server.Connect();
        const bool ok = RunWithShiftedStack(shift, [&] { return RunThroughLayer(connection); });
        close(connection);
        if (!ok)
        {
            state.SkipWithError("the layer's connection failed");
            break;
        }
    }
    // Reached after a break as well, so the setting does not carry over into later benchmarks.
    unsetenv("SSL_CERT_FILE");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTransferBytes));
}

void BM_TlsHandshakeAndTransfer_Anchor(benchmark::State& state)
{
    LoopbackTlsServer& server = GetServer();
    LoopbackTlsRandom random;
    // One generator serves all connections and is made outside the timed loop.
    mbedtls_ctr_drbg_context& drbg = random.Generator();
    std::minstd_rand shift(std::random_device{}());
    for (auto _ : state)
    {
        const int connection = server.Connect();
        const bool ok = RunWithShiftedStack(shift, [&] { return RunDirectly(connection, drbg); });
        close(connection);
        if (!ok)
        {
            state.SkipWithError("the direct connection failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTransferBytes));
}
}

// ratio-target: TlsHandshakeAndTransfer <= 1.1
BENCHMARK(BM_TlsHandshakeAndTransfer_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is used because the server thread does part of the work, which this thread's CPU time
// would miss.
BENCHMARK(BM_TlsHandshakeAndTransfer_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
