// Web requests end to end against libcurl, both fetching from the same in-program loopback server:
// - a 16 MiB download, plain and over TLS, through a ZelkoWebRequest with a DownloadHandlerBuffer
//   (the step chain on job workers, the shell's connection, completion on the main thread, polled
//   as the player loop would: the manager's update and the main-thread jobs), against libcurl
//   fetching into a growing buffer with the same settings (HTTP/1.1, a connection per transfer,
//   no proxy, TLS 1.2 with the server's one cipher suite, peer and host checked); libcurl
//   decrypts through a faster AES-GCM than the TLS library this engine uses, so the HTTPS
//   download also has the anchor that decrypts with the same library: a plain client written
//   with it (one session with the same version, cipher suite, trust store and host check);
// - 200 sequential GETs of 1 KiB bodies, a new request and handler each, against libcurl with a
//   fresh easy handle each and no connection reuse.
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/ZelkoWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequest.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "bench/CurlLoopbackGet.h"
#include "bench/LoopbackHttpServer.h"
#include "bench/LoopbackResolver.h"
#include "bench/LoopbackTlsIdentity.h"
#include "bench/TlsLoopbackGet.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr size_t kDownloadBytes = 16u << 20;
constexpr size_t kSmallBytes = 1024;
constexpr int kSmallRequests = 200;

LoopbackHttpServer& Server(bool tls)
{
    static LoopbackHttpServer s_Plain(false);
    static LoopbackHttpServer s_Secure(true);
    return tls ? s_Secure : s_Plain;
}

std::string Url(bool tls, size_t bytes)
{
    return Server(tls).BaseUrl() + "/bytes/" + std::to_string(bytes);
}

// The engine side as the player sets it up: the shell's connection functions installed, the
// trust store of the server's certificate, names answered by the loopback only.
class EngineWebScope
{
public:
    explicit EngineWebScope(bool tls)
    {
        if (!GetZelkoWebRequestManager().IsInitialized())
            GetZelkoWebRequestManager().Initialize();
        ZelkoInstallWebConnectionFunctions();
        setenv("SSL_CERT_FILE", Server(tls).StorePath().c_str(), 1);
        UseLoopbackResolver(true);
    }
    ~EngineWebScope()
    {
        UseLoopbackResolver(false);
        unsetenv("SSL_CERT_FILE");
        SetWebConnectionFunctions(nullptr);
    }
};

// One GET run to its end by the player loop's two steps; true for a 200 with the whole body.
bool FetchThroughRequest(const std::string& url, size_t expected)
{
    ZelkoWebRequest* request = ZelkoWebRequest::Create();
    DownloadHandlerBuffer* download = DownloadHandlerBuffer::Create(SCRIPTING_NULL);
    request->SetUrl(url.c_str());
    request->SetDownloadHandler(download);
    bool ok = request->Begin() == kWebErrorOK;
    while (ok && !request->IsDone())
    {
        GetZelkoWebRequestManager().Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    ok = ok && request->GetState() == kWebRequestDone && request->GetResponseCode() == 200 && download->GetDataLength() == expected;
    request->Release();
    download->Release();
    return ok;
}

void FetchManyThroughRequests(benchmark::State& state, bool tls, size_t bytes, int count)
{
    EngineWebScope scope(tls);
    const std::string url = Url(tls, bytes);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!FetchThroughRequest(url, bytes))
            {
                state.SkipWithError("the web request failed");
                return;
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * count);
}

void FetchManyThroughCurl(benchmark::State& state, bool tls, size_t bytes, int count)
{
    LoopbackHttpServer& server = Server(tls);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const std::string url = Url(tls, bytes);
    const std::string resolve = "localhost:" + std::to_string(server.Port()) + ":127.0.0.1";
    curl_slist* resolveList = curl_slist_append(nullptr, resolve.c_str());
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            // A buffer of its own for each transfer, growing as the body arrives.
            std::vector<uint8_t> body;
            long status = 0;
            const CURLcode result = CurlLoopbackGet(url, resolveList, tls ? server.StorePath().c_str() : nullptr, body, status);
            if (result != CURLE_OK || status != 200 || body.size() != bytes)
            {
                state.SkipWithError(curl_easy_strerror(result));
                curl_slist_free_all(resolveList);
                return;
            }
        }
    }
    curl_slist_free_all(resolveList);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * count);
}

void BM_WebRequestHttpDownload_Ours(benchmark::State& state)
{
    FetchManyThroughRequests(state, false, kDownloadBytes, 1);
}
void BM_WebRequestHttpDownload_Anchor(benchmark::State& state)
{
    FetchManyThroughCurl(state, false, kDownloadBytes, 1);
}
void BM_WebRequestHttpsDownload_Ours(benchmark::State& state)
{
    FetchManyThroughRequests(state, true, kDownloadBytes, 1);
}
void BM_WebRequestHttpsDownload_Anchor(benchmark::State& state)
{
    FetchManyThroughCurl(state, true, kDownloadBytes, 1);
}
void BM_WebRequestHttpsDownloadSameTls_Ours(benchmark::State& state)
{
    FetchManyThroughRequests(state, true, kDownloadBytes, 1);
}
void BM_WebRequestHttpsDownloadSameTls_Anchor(benchmark::State& state)
{
    LoopbackTlsRandom random;
    mbedtls_ctr_drbg_context& drbg = random.Generator();
    for (auto _ : state)
    {
        // A buffer of its own for each transfer, growing as the body arrives.
        std::vector<uint8_t> body;
        if (!TlsLoopbackGet(Server(true), drbg, kDownloadBytes, body))
        {
            state.SkipWithError("the direct TLS download failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDownloadBytes));
}
void BM_WebRequestSmallGets_Ours(benchmark::State& state)
{
    FetchManyThroughRequests(state, false, kSmallBytes, kSmallRequests);
}
void BM_WebRequestSmallGets_Anchor(benchmark::State& state)
{
    FetchManyThroughCurl(state, false, kSmallBytes, kSmallRequests);
}
}

// ratio-target: WebRequestHttpDownload >= 0.7
// ratio-target: WebRequestHttpsDownload >= 0.7
// ratio-target: WebRequestHttpsDownloadSameTls >= 0.7
// ratio-target: WebRequestSmallGets <= 1.5
BENCHMARK(BM_WebRequestHttpDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestHttpDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestHttpsDownload_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestHttpsDownload_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestHttpsDownloadSameTls_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestHttpsDownloadSameTls_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestSmallGets_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebRequestSmallGets_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime();
