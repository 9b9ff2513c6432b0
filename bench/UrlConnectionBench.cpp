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
#include "bench/LoopbackTlsIdentity.h"
#include "bench/TlsLoopbackGet.h"

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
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

void DownloadThroughSameTls(benchmark::State& state)
{
    LoopbackHttpServer& server = Server(true);
    LoopbackTlsRandom random;
    mbedtls_ctr_drbg_context& drbg = random.Generator();
    std::vector<uint8_t> body;
    for (auto _ : state)
    {
        if (!TlsLoopbackGet(server, drbg, kDownloadBytes, body))
        {
            state.SkipWithError("the direct TLS download failed");
            break;
        }
    }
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
