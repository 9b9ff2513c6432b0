// A 16 MiB loopback download through the shell's URL-loading layer (a connection and its
// delegate, the body collected into a growing buffer), plain and over TLS, against libcurl
// fetching the same URL from the same in-program server into memory with the same settings:
// HTTP/1.1, one connection per transfer, no compression, no proxy, TLS 1.2 with the one cipher
// suite the server offers, certificate and host checks on against the server's own certificate.
// Each side collects into one buffer that it keeps across transfers.
//
// libcurl decrypts through a faster AES-GCM than the TLS library this engine uses, so the HTTPS
// download has a second anchor: the plain client a user would write with that same library (a
// socket, one client session with the same version, cipher suite, trust store file and host name
// check, an HTTP/1.1 GET written by hand, the body read into the same kept buffer).
#include "Platform/Shell/UrlConnection.h"
#include "Platform/Shell/WebConnectionSockets.h"
#include "bench/CurlLoopbackGet.h"
#include "bench/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstring>
#include <curl/curl.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
constexpr size_t kDownloadBytes = 16u << 20;

// Collects one transfer's body into the caller's buffer and waits for its end.
class CollectingDelegate : public UrlConnectionDelegate
{
public:
    explicit CollectingDelegate(std::vector<uint8_t>& buffer) : body(buffer) { body.clear(); }
    std::vector<uint8_t>& body;
    int status = 0;

    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Ended.wait(lock, [this] { return m_Done; });
        return m_Error == 0;
    }

    void WillSendRequestForRedirect(UrlConnection&, const core::string&, const UrlResponse&) override { End(-1); }
    void DidReceiveResponse(UrlConnection&, const UrlResponse& response) override { status = response.status; }
    void DidReceiveData(UrlConnection&, const uint8_t* data, size_t length) override { body.insert(body.end(), data, data + length); }
    void DidSendBodyData(UrlConnection&, int64_t, int64_t, int64_t) override {}
    void DidFinishLoading(UrlConnection&) override { End(0); }
    void DidFailWithError(UrlConnection&, int32_t errorCode) override { End(errorCode); }
    void WillSendRequestForAuthenticationChallenge(UrlConnection& connection, const UrlAuthenticationChallenge&) override
    {
        // The trust store and the host name decide, as for a request without a certificate check.
        connection.PerformDefaultHandling();
    }

private:
    void End(int error)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Error = error;
        m_Done = true;
        m_Ended.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Ended;
    bool m_Done = false;
    int m_Error = 0;
};

LoopbackHttpServer& Server(bool tls)
{
    static LoopbackHttpServer s_Plain(false);
    static LoopbackHttpServer s_Secure(true);
    return tls ? s_Secure : s_Plain;
}

std::string DownloadUrl(bool tls)
{
    return Server(tls).BaseUrl() + "/bytes/" + std::to_string(kDownloadBytes);
}

void DownloadThroughLayer(benchmark::State& state, bool tls)
{
    LoopbackHttpServer& server = Server(tls);
    setenv("SSL_CERT_FILE", server.StorePath().c_str(), 1);
    // "localhost" is 127.0.0.1 first, without a name query.
    SetWebResolver(&ResolveLoopbackOnly);
    UrlRequest request;
    request.url = DownloadUrl(tls).c_str();
    request.timeoutSeconds = 30;
    // Both sides keep one buffer across transfers, so that the page faults of a fresh 16 MiB on
    // whichever thread happens to touch it first are measured on neither.
    std::vector<uint8_t> body;
    for (auto _ : state)
    {
        CollectingDelegate delegate(body);
        std::shared_ptr<UrlConnection> connection = UrlConnection::Create(request, &delegate);
        connection->Start();
        const bool ok = delegate.Wait();
        connection->DetachDelegate();
        if (!ok || delegate.status != 200 || delegate.body.size() != kDownloadBytes)
        {
            state.SkipWithError("the layer's download failed");
            break;
        }
    }
    SetWebResolver(nullptr);
    unsetenv("SSL_CERT_FILE");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}

void DownloadThroughCurl(benchmark::State& state, bool tls)
{
    LoopbackHttpServer& server = Server(tls);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = DownloadUrl(tls);
    const std::string resolve = "localhost:" + std::to_string(server.Port()) + ":127.0.0.1";
    curl_slist* resolveList = curl_slist_append(nullptr, resolve.c_str());
    std::vector<uint8_t> body;
    for (auto _ : state)
    {
        body.clear();
        long status = 0;
        const CURLcode result = CurlLoopbackGet(url, resolveList, tls ? server.StorePath().c_str() : nullptr, body, status);
        if (result != CURLE_OK || status != 200 || body.size() != kDownloadBytes)
        {
            state.SkipWithError(curl_easy_strerror(result));
            break;
        }
    }
    curl_slist_free_all(resolveList);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}

int ConnectLoopback(int port)
{
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (connection < 0 || connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        if (connection >= 0)
            close(connection);
        return -1;
    }
    const int on = 1;
    setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return connection;
}

// One GET over one TLS session on a fresh socket: the status line checked, the header skipped
// and the body appended to the kept buffer until the server closes. True for a 200 whose body
// has the expected length.
bool FetchOverTls(LoopbackHttpServer& server, mbedtls_ctr_drbg_context& drbg, std::vector<uint8_t>& body)
{
    body.clear();
    mbedtls_x509_crt store;
    mbedtls_x509_crt_init(&store);
    mbedtls_ssl_config config;
    mbedtls_ssl_config_init(&config);
    mbedtls_ssl_context ssl;
    mbedtls_ssl_init(&ssl);
    int connection = -1;
    bool ok = mbedtls_x509_crt_parse_file(&store, server.StorePath().c_str()) == 0 &&
        mbedtls_ssl_config_defaults(&config, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT) == 0;
    if (ok)
    {
        mbedtls_ssl_conf_rng(&config, mbedtls_ctr_drbg_random, &drbg);
        mbedtls_ssl_conf_min_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_max_version(&config, MBEDTLS_SSL_MAJOR_VERSION_3, MBEDTLS_SSL_MINOR_VERSION_3);
        mbedtls_ssl_conf_ciphersuites(&config, LoopbackTlsIdentity::CipherSuites());
        mbedtls_ssl_conf_authmode(&config, MBEDTLS_SSL_VERIFY_REQUIRED);
        mbedtls_ssl_conf_ca_chain(&config, &store, nullptr);
        connection = ConnectLoopback(server.Port());
        ok = connection >= 0 && mbedtls_ssl_setup(&ssl, &config) == 0 && mbedtls_ssl_set_hostname(&ssl, "localhost") == 0;
    }
    if (ok)
    {
        mbedtls_ssl_set_bio(&ssl, &connection, &LoopbackTlsIdentity::SocketSend, &LoopbackTlsIdentity::SocketReceive, nullptr);
        ok = mbedtls_ssl_handshake(&ssl) == 0 && mbedtls_ssl_get_verify_result(&ssl) == 0;
    }
    if (ok)
    {
        const std::string get = "GET /bytes/" + std::to_string(kDownloadBytes) + " HTTP/1.1\r\nHost: localhost:" +
            std::to_string(server.Port()) + "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        size_t sent = 0;
        while (ok && sent < get.size())
        {
            const int written = mbedtls_ssl_write(&ssl, reinterpret_cast<const unsigned char*>(get.data()) + sent, get.size() - sent);
            ok = written > 0;
            sent += ok ? size_t(written) : 0;
        }
    }
    std::string header;
    bool inBody = false;
    unsigned char chunk[16384];
    while (ok)
    {
        const int got = mbedtls_ssl_read(&ssl, chunk, sizeof(chunk));
        if (got == 0 || got == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY)
            break;
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (inBody)
        {
            body.insert(body.end(), chunk, chunk + got);
            continue;
        }
        header.append(reinterpret_cast<const char*>(chunk), size_t(got));
        const size_t end = header.find("\r\n\r\n");
        if (end == std::string::npos)
            continue;
        ok = header.compare(0, 13, "HTTP/1.1 200 ") == 0;
        body.insert(body.end(), header.begin() + std::ptrdiff_t(end + 4), header.end());
        inBody = true;
    }
    mbedtls_ssl_close_notify(&ssl);
    if (connection >= 0)
        close(connection);
    mbedtls_ssl_free(&ssl);
    mbedtls_ssl_config_free(&config);
    mbedtls_x509_crt_free(&store);
    return ok && inBody && body.size() == kDownloadBytes;
}

void DownloadThroughSameTls(benchmark::State& state)
{
    LoopbackHttpServer& server = Server(true);
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0);
    std::vector<uint8_t> body;
    for (auto _ : state)
    {
        if (!FetchOverTls(server, drbg, body))
        {
            state.SkipWithError("the direct TLS download failed");
            break;
        }
    }
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}

void BM_HttpDownload_Ours(benchmark::State& state)
{
    DownloadThroughLayer(state, false);
}
void BM_HttpDownload_Anchor(benchmark::State& state)
{
    DownloadThroughCurl(state, false);
}
void BM_HttpsDownload_Ours(benchmark::State& state)
{
    DownloadThroughLayer(state, true);
}
void BM_HttpsDownload_Anchor(benchmark::State& state)
{
    DownloadThroughCurl(state, true);
}
void BM_HttpsDownloadSameTls_Ours(benchmark::State& state)
{
    DownloadThroughLayer(state, true);
}
void BM_HttpsDownloadSameTls_Anchor(benchmark::State& state)
{
    DownloadThroughSameTls(state);
}
}

// ratio-target: HttpDownload >= 0.7
// ratio-target: HttpsDownload >= 0.7
// ratio-target: HttpsDownloadSameTls >= 0.7
BENCHMARK(BM_HttpDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownloadSameTls_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownloadSameTls_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
