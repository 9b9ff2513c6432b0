// The scripted events of a headless run over any text: every event read back is well formed and
// in frame order, and each is handed out once.
#include "Platform/Shell/ShellEventFile.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ShellEventFile events;
    events.Parse(reinterpret_cast<const char*>(data), size, "fuzz");
    const size_t pending = events.GetPendingCount();
    long long last = 0;
    size_t taken = 0;
    for (const ShellEvent& event : events.TakeDue(1LL << 62))
    {
        // Only the verbs that carry text have an argument, and theirs is never empty.
        const bool carriesText = event.verb == ShellEvent::kOpenURL || event.verb == ShellEvent::kText ||
                                 event.verb == ShellEvent::kLocalNotification || event.verb == ShellEvent::kMovie;
        if (event.frame < last || event.line <= 0 || carriesText == event.argument.empty())
            __builtin_trap();
        last = event.frame;
        ++taken;
    }
    if (taken != pending || events.GetPendingCount() != 0)
        __builtin_trap();
    return 0;
}
