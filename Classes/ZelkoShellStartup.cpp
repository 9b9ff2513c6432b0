/*
 * Prepares the process before the application object exists and keeps the results in globals that
 * the rest of the shell reads. main runs ZelkoChooseRasterizerThreads first, while the environment
 * can still be changed, and then ZelkoInitShell, which installs the terminate handler, measures
 * the system version and picks the log route. The terminate handler builds its report from the
 * type name and stack text made by the two helpers at the top. The debugger check splits into
 * reading the process status and a test on plain text, so the test needs no real process.
 */
#include "Classes/ZelkoShellStartup.h"
#include "Classes/Zelko/ZelkoWWWConnectionDelegate.h"
#include <cxxabi.h>
#include <execinfo.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>
#include "Platform/Shell/SystemConsole.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/ShellHooks.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Utilities/RunBeforeMain.h"

const char* g_ZelkoAppControllerClassName = "ZelkoAppController";
bool g_ZelkoSystemAtLeast9_0 = false;
bool g_ZelkoSystemAtLeast9_1 = false;
bool g_ZelkoSystemAtLeast11_0 = false;
bool g_ZelkoGyroscopeEnabled = false;
bool g_ZelkoStylusEnabled = false;

namespace
{
// Touches and the native input devices below the shell read the version flag through this hook.
const RunBeforeMain s_SystemVersionHookInstaller([] {
    // The lambda reads the global at each call, so the hook can be installed before main and still
    // answer with what ZelkoInitShell stores later; until then it answers false.
    GetShellHooks().systemAtLeast9_0 = [] { return g_ZelkoSystemAtLeast9_0; };
});

std::terminate_handler s_PreviousTerminateHandler = nullptr;
// Stays false when the variable was already present or setenv failed.
bool s_RasterizerThreadsChosen = false;
bool s_StatusFailureLogged = false;

// Turns a mangled type name into a readable one, such as "St13runtime_error" into
// "std::runtime_error"; a name that cannot be demangled comes back unchanged.
std::string Demangled(const char* name)
{
    int status = 0;
    // With no buffer passed in, the result is allocated with malloc and belongs to this function,
    // so it is copied into the string before being freed. Freeing null is harmless.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    free(readable);
    return result;
}

std::string Backtrace()
{
    // Holds the 64 innermost frames; a deeper stack loses its outermost callers.
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols != nullptr && i < count; ++i)
    {
        text += symbols[i];
        text += '\n';
    }
    // The symbol strings live in the same block as the array, so one free releases them all. When
    // that block could not be allocated, the loop is skipped and the text stays empty.
    free(symbols);
    return text;
}
}

void ZelkoInitShell()
{
    // Comes first so that an exception escaping from a later step is already reported.
    ZelkoInstallUncaughtExceptionHandler();
    // Web requests reach the network through the shell's connections.
    ZelkoInstallWebConnectionFunctions();
    const char* version = ZelkoGetSystemVersion();
    // The flags are cumulative: a system at 11.0 sets all three, one at 9.0 only the first.
    g_ZelkoSystemAtLeast9_0 = IsVersionAtLeast(version, "9.0");
    g_ZelkoSystemAtLeast9_1 = IsVersionAtLeast(version, "9.1");
    g_ZelkoSystemAtLeast11_0 = IsVersionAtLeast(version, "11.0");
    if (!isDebuggerAttachedToConsole())
        ZelkoSetLogHandler(&ZelkoLogToSystemConsole, nullptr);
}

int ChooseRasterizerThreadCount(int allowedCores)
{
    // For example, 0 gives 1, 2 gives 2 and 40 gives 16.
    return allowedCores < 1 ? 1 : allowedCores > 16 ? 16 : allowedCores;
}

void ZelkoChooseRasterizerThreads()
{
    // Being present is enough: even an empty value counts as the user's choice.
    if (getenv("LP_NUM_THREADS") != nullptr)
        return;
    const std::string count = std::to_string(ChooseRasterizerThreadCount(GetAllowedProcessorCount()));
    // setenv copies the text, so the local string may go out of scope afterwards.
    s_RasterizerThreadsChosen = setenv("LP_NUM_THREADS", count.c_str(), 0) == 0;
}

bool ZelkoShellChoseRasterizerThreads()
{
    return s_RasterizerThreadsChosen;
}

void ZelkoRegisterManagedModules()
{
}

void ZelkoConfigureFeatures()
{
    g_ZelkoGyroscopeEnabled = false;
    g_ZelkoStylusEnabled = false;
}

void ZelkoInstallUncaughtExceptionHandler()
{
    s_PreviousTerminateHandler = std::set_terminate(&ZelkoUncaughtExceptionHandler);
}

void ZelkoUncaughtExceptionHandler()
{
    std::string name = "unknown";
    std::string reason;
    // There is no current exception when terminate was reached another way, such as destroying a
    // joinable thread; the report then says "unknown" with an empty reason.
    if (std::exception_ptr current = std::current_exception())
    {
        // The type comes from the C++ runtime, so it is known even for a thrown value outside
        // std::exception: a thrown int is reported as "int" with no reason.
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            name = Demangled(type->name());
        // Rethrowing is how the handler reaches what(); the catch-all keeps other types from
        // leaving the handler.
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            reason = exception.what();
        }
        catch (...)
        {
        }
    }
    ZelkoSystemLog("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), Backtrace().c_str());
    // The comparison prevents endless recursion if the handler was installed twice and so saved
    // itself.
    if (s_PreviousTerminateHandler != nullptr && s_PreviousTerminateHandler != &ZelkoUncaughtExceptionHandler)
        s_PreviousTerminateHandler();
    // Reached when there is no other handler to run or it returned; this function must not return.
    abort();
}

int ZelkoLogToSystemConsole(int, const char* format, va_list arguments)
{
    ZelkoSystemLogV(format, arguments, false);
    return 1;
}

bool IsTracerInProcessStatus(const char* status)
{
    const char* line = status != nullptr ? strstr(status, "TracerPid:") : nullptr;
    // The label counts only at the start of a line. The preceding character is read only when the
    // match is not at the start of the text.
    if (line == nullptr || (line != status && line[-1] != '\n'))
        return false;
    // atol skips the tab after the colon: "TracerPid:\t0" gives false, "TracerPid:\t4321" gives
    // true.
    return atol(line + strlen("TracerPid:")) != 0;
}

bool isDebuggerAttachedToConsole()
{
    FILE* file = fopen("/proc/self/status", "r");
    char status[8192];
    size_t length = 0;
    if (file != nullptr)
    {
        // One byte is held back for the terminator written below, which the text search needs.
        length = fread(status, 1, sizeof(status) - 1, file);
        fclose(file);
    }
    if (file == nullptr || length == 0)
    {
        if (!s_StatusFailureLogged)
            ErrorString("The process status cannot be read; no debugger is assumed");
        s_StatusFailureLogged = true;
        return false;
    }
    status[length] = '\0';
    return IsTracerInProcessStatus(status);
}
