// Any text as a remote configuration: the "connect" and "analytics" sections merge into their
// records and the "prefs" section fills a settings store, without reading past the text; the
// running-report and retry lists never become empty nor take a zero entry, and the store keeps
// only the value kinds it knows.
#include "Modules/ZelkoAnalytics/CoreStats/ConfigurationHandler.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/AnalyticsConfigListener.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/ConnectConfigListener.h"
#include "Modules/ZelkoAnalytics/RemoteSettings/RemoteSettingsStore.h"
#include "Runtime/JobSystem/BackgroundJobQueue.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Threading/Mutex.h"

using namespace ZelkoEngine::Analytics;

namespace
{
void CheckList(const dynamic_array<int32_t>& list, size_t defaultSize)
{
    if (list.empty() || list.size() > (defaultSize > 20 ? defaultSize : 20))
        __builtin_trap();
    for (int32_t entry : list)
        if (entry == 0)
            __builtin_trap();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The configuration is a text: the reader sees the bytes up to the first zero.
    const core::string text(reinterpret_cast<const char*>(data), size);
    Mutex lock;
    ConnectConfigListener connect(lock);
    AnalyticsConfigListener analytics(lock);
    ConfigurationHandler* handler = ConfigurationHandler::Create();
    RemoteSettingsStore store(core::string("prefs"), nullptr, 1);
    connect.Register(handler);
    analytics.StartListening(handler);
    store.Attach(handler);
    // Twice: the second text merges into what the first left, as a later configuration does.
    handler->DispatchConfiguration(text, true, true, 200);
    handler->ResetContentHash();
    handler->DispatchConfiguration(text, false, true, 200);

    const ConnectConfig config = connect.GetConfig();
    CheckList(config.m_AppRunningTimeoutInSec, 6);
    CheckList(config.m_Session.m_DispatchRetryInSec, 6);
    if (config.m_Session.m_ResumeTimeoutInSec == 0)
        __builtin_trap();
    for (const auto& entry : store.GetValues())
        if (entry.second.kind < RemoteSettingValue::kInt || entry.second.kind > RemoteSettingValue::kString)
            __builtin_trap();

    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
    store.Detach();
    analytics.StopListening();
    connect.Unregister(handler);
    handler->Release();
    return 0;
}
