// The analytics client's per-frame step, "EarlyUpdate/ZelkoConnectClientUpdate", between two
// running reports: the client runs (a session started, the configuration taken over after a
// download that the loopback refuses) and every frame asks only whether a report is due. It is
// counted, not paired: nothing comparable exists; a frame must not allocate. The user's folders
// point into a temporary folder for the whole run, and names resolve to the loopback only.
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoAnalytics.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Modules/ZelkoWebRequest/Public/WebConnectionFunctions.h"
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "bench/AllocationCounter.h"
#include "bench/EngineScope.h"
#include "bench/LoopbackResolver.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace
{
// Brings the engine's analytics client to Running: test mode with a configuration address on a
// loopback port nothing listens on, so the download fails at once and the defaults are taken.
bool StartRunningClient()
{
    if (!GetZelkoWebRequestManager().IsInitialized())
        GetZelkoWebRequestManager().Initialize();
    ZelkoInstallWebConnectionFunctions();
    UseLoopbackResolver(true);
    if (GetManagerFromTable(kPlayerSettingsSlot) == nullptr)
        SetManagerInTable(kPlayerSettingsSlot, CreateObject<PlayerSettings>());
    ZelkoConnectSettings* settings = CreateObject<ZelkoConnectSettings>();
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    settings->m_TestConfigUrl = "http://127.0.0.1:9/config";
    settings->m_TestEventUrl = "http://127.0.0.1:9/events";
    SetManagerInTable(kZelkoConnectSettingsSlot, settings);
    CloudWebServicesManager* manager = CreateObject<CloudWebServicesManager>();
    SetManagerInTable(kCloudWebServicesManagerSlot, manager);
    ZelkoConnectService* tracker = ZelkoConnectService::Get();
    ZelkoAnalytics* client = GetZelkoAnalytics();
    if (tracker == nullptr || client == nullptr)
        return false;
    tracker->SetSessionState(ZelkoConnectService::kSessionStarted);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (client->GetState() != kConnectClientRunning && std::chrono::steady_clock::now() < until)
    {
        manager->Update();
        GetZelkoWebRequestManager().Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    }
    if (client->GetState() != kConnectClientRunning)
        return false;
    // The session's first records are written by jobs on the workers, and their block is sent to
    // the refusing loopback, whose failure backs the sending off for a minute. The frames measured
    // come after that work, which belongs to the frames that queued it.
    CloudServiceHandler* handler = client->GetHandler();
    if (handler == nullptr)
        return false;
    auto& dispatcher = handler->GetDispatcher();
    auto settled = [&] {
        return handler->GetProducer().GetPendingCount() == 0 && (dispatcher.IsIdle() || dispatcher.GetBackoffSeconds() != 0);
    };
    while (!settled() && std::chrono::steady_clock::now() < until)
    {
        manager->Update();
        GetZelkoWebRequestManager().Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    // The ended request's connection and callbacks finish on their own threads.
    const auto drained = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < drained)
    {
        manager->Update();
        GetZelkoWebRequestManager().Update();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    return settled();
}

void BM_ConnectClientUpdateBetweenReports(benchmark::State& state)
{
    static const bool s_Running = StartRunningClient();
    if (!s_Running)
    {
        state.SkipWithError("the analytics client did not reach Running");
        return;
    }
    // The first call after construction records the time; the next report is a minute away.
    ZelkoConnectClient::Update();
    const int64_t liveBefore = CountEngineLiveAllocations();
    StartCountingAllocations();
    for (auto _ : state)
        ZelkoConnectClient::Update();
    const uint64_t heapCalls = StopCountingAllocations();
    const int64_t kept = CountEngineLiveAllocations() - liveBefore;
    state.counters["heap_calls_per_frame"] = double(heapCalls) / double(state.iterations());
    state.counters["engine_blocks_kept"] = double(kept);
    if (heapCalls != 0 || kept != 0)
        state.SkipWithError("a frame between reports allocated");
}
BENCHMARK(BM_ConnectClientUpdateBetweenReports)->Unit(benchmark::kNanosecond);
}

int main(int argc, char** argv)
{
    // The client keeps its folders and preferences under the user's folders: a temporary one here.
    char pattern[] = "/tmp/connectbench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (folder == nullptr)
        return 1;
    const std::string home(folder);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    int result = 0;
    {
        EngineScope engine;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
