#include "PlatformDependent/dEviruVuzido/DebugAlert.h"
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Waits for a line (or the end) of standard input in 0.1 s steps, running the callback before
// each step, so the program stays responsive while it waits.
void ShowOnConsole(const char* message, DebugAlertCallback callback)
{
    PrintfConsole("Debug: %s [Ok]\n", message);
    fflush(stdout);
    for (;;)
    {
        if (callback != nullptr)
            callback();
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 100);
        if (ready < 0 || (ready > 0 && (input.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0))
            break;
    }
    for (char c = 0; read(STDIN_FILENO, &c, 1) == 1 && c != '\n';)
    {
    }
}

void ShowOnConsoleWithoutCallback(const char* message)
{
    ShowOnConsole(message, nullptr);
}

DebugAlertHandler s_Handler = &ShowOnConsoleWithoutCallback;
}

void ShowDebugAlert(const char* message, DebugAlertCallback callback)
{
    if (s_Handler != &ShowOnConsoleWithoutCallback)
    {
        s_Handler(message);
        return;
    }
    ShowOnConsole(message, callback);
}

void ZelkoShowBlockingDebugAlert(const char* message)
{
    ShowDebugAlert(message, nullptr);
}

void SetDebugAlertHandler(DebugAlertHandler handler)
{
    s_Handler = handler != nullptr ? handler : &ShowOnConsoleWithoutCallback;
}
