/*
 * Keeps the hook table in a function-local static, so installers running before main find it
 * constructed.
 */
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"

ShellHooks& GetShellHooks()
{
    static ShellHooks hooks;
    return hooks;
}

bool ShellSystemAtLeast9_0()
{
    bool (*answer)() = GetShellHooks().systemAtLeast9_0;
    return answer != nullptr && answer();
}
