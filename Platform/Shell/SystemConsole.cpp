#include "Platform/Shell/SystemConsole.h"
#include <paths.h>
#include <syslog.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
// Whether the system log's socket exists (0 not looked at yet, 1 yes, 2 no). Without one (a
// container, a build machine) every syslog call would try to connect again: three system calls
// for each line logged, for nothing.
std::atomic<int> s_SystemLogState{0};

void ForgetSystemLogState(void*)
{
    s_SystemLogState.store(0, std::memory_order_relaxed);
}

InitCleanupRegistry::Node s_SystemLogStateNode;
RegisterInitCleanup s_SystemLogStateRegistration(s_SystemLogStateNode, &ForgetSystemLogState, nullptr, 0);

bool HasSystemLog()
{
    int state = s_SystemLogState.load(std::memory_order_relaxed);
    if (state == 0)
    {
        state = access(_PATH_LOG, W_OK) == 0 ? 1 : 2;
        s_SystemLogState.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}
}

void ZelkoSystemLogV(const char* format, va_list arguments, bool toStandardError)
{
    if (toStandardError)
    {
        va_list copy;
        va_copy(copy, arguments);
        vfprintf(stderr, format, copy);
        va_end(copy);
        fflush(stderr);
    }
    if (HasSystemLog())
        vsyslog(LOG_USER | LOG_NOTICE, format, arguments);
}

void ZelkoSystemLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    ZelkoSystemLogV(format, arguments, true);
    va_end(arguments);
}
