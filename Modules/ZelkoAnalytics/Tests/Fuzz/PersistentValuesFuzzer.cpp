// Any text as the analytics client's values kept across runs, loaded over the defaults: the
// values that load save to a text that loads back to the same values, and saving those again
// gives the same text, so a store rewritten on every run never drifts.
#include <cstring>
#include "Modules/ZelkoAnalytics/CoreStats/PersistentValues.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

using ZelkoEngine::Analytics::PersistentValues;

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool Same(const PersistentValues& a, const PersistentValues& b)
{
    return a.m_ConfigEtag == b.m_ConfigEtag && a.m_EngineVersion == b.m_EngineVersion && a.m_ApplicationVersion == b.m_ApplicationVersion &&
           a.m_AppInfoHash == b.m_AppInfoHash && a.m_AppInstalled == b.m_AppInstalled && a.m_CustomEventTime == b.m_CustomEventTime &&
           a.m_CustomEventCount == b.m_CustomEventCount;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The store holds a text: the reader sees the bytes up to the first zero.
    const core::string text(reinterpret_cast<const char*>(data), size);
    PersistentValues loaded;
    Check(loaded.LoadFromText(text) == !text.empty());
    core::string saved;
    loaded.SaveToText(saved);
    Check(!saved.empty());

    PersistentValues again;
    Check(again.LoadFromText(saved));
    Check(Same(loaded, again));
    core::string resaved;
    again.SaveToText(resaved);
    Check(resaved == saved);

    loaded.Reset();
    Check(loaded.m_ConfigEtag.empty() && loaded.m_AppInfoHash == 0 && !loaded.m_AppInstalled && loaded.m_CustomEventCount == 0);
    return 0;
}
