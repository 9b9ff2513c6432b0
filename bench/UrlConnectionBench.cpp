// A 16 MiB loopback download through the shell's URL-loading layer (a connection and its
// delegate, the body collected into a growing buffer), plain and over TLS, against libcurl
// fetching the same URL from the same in-program server into memory with the same settings:
// HTTP/1.1, one connection per transfer, no compression, no proxy, TLS 1.2 with the one cipher
// suite the server offers, certificate and host checks on against the server's own certificate.
// Each side collects into one buffer that it keeps across transfers.
#include "Platform/Shell/UrlConnection.h"
#include "Platform/Shell/WebConnectionSockets.h"
#include "bench/LoopbackHttpServer.h"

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

size_t AppendToBuffer(char* data, size_t size, size_t count, void* buffer)
{
    std::vector<uint8_t>& body = *static_cast<std::vector<uint8_t>*>(buffer);
    body.insert(body.end(), reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + size * count);
    return size * count;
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
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolveList);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        if (tls)
        {
            curl_easy_setopt(easy, CURLOPT_CAINFO, server.StorePath().c_str());
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
            curl_easy_setopt(easy, CURLOPT_SSL_CIPHER_LIST, "ECDHE-ECDSA-AES128-GCM-SHA256");
        }
        const CURLcode result = curl_easy_perform(easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(easy);
        if (result != CURLE_OK || status != 200 || body.size() != kDownloadBytes)
        {
            state.SkipWithError(curl_easy_strerror(result));
            break;
        }
    }
    curl_slist_free_all(resolveList);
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
}

// ratio-target: HttpDownload >= 0.7
// ratio-target: HttpsDownload >= 0.7
BENCHMARK(BM_HttpDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpsDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
