#include "PlatformDependent/dEviruVuzido/DebugAlert.h"
#include <cstdio>
#include "Runtime/Logging/LogSystem.h"

namespace
{
void ShowOnConsole(const char* message)
{
    PrintfConsole("Debug: %s [Ok]\n", message);
    fflush(stdout);
    for (int c = getchar(); c != EOF && c != '\n'; c = getchar())
    {
    }
}

DebugAlertHandler s_Handler = &ShowOnConsole;
}

void ZelkoShowBlockingDebugAlert(const char* message)
{
    s_Handler(message);
}

void SetDebugAlertHandler(DebugAlertHandler handler)
{
    s_Handler = handler != nullptr ? handler : &ShowOnConsole;
}
