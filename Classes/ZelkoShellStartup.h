#pragma once
#include <cstdarg>

// What the program entry prepares before the application runs: the uncaught-exception handler,
// the OS-version flags, where engine log lines go and the shell's feature switches. Everything
// here runs once, on the main thread, before any other thread exists; the flags and switches are
// only read afterwards.

// The name of the application delegate class the program entry starts.
extern const char* g_ZelkoAppControllerClassName;

// Whether the running system's version is at least 9.0, 9.1 and 11.0 (measured by ZelkoInitShell).
extern bool g_ZelkoSystemAtLeast9_0;
extern bool g_ZelkoSystemAtLeast9_1;
extern bool g_ZelkoSystemAtLeast11_0;
// Feature switches of the shell: gyroscope updates with the sensors, precise stylus touches.
extern bool g_ZelkoGyroscopeEnabled;
extern bool g_ZelkoStylusEnabled;

// The software rasterizer's thread count ("LP_NUM_THREADS") for a process allowed to run on that
// many cores: one a core, at most 16 (the rasterizer's own limit), at least 1. Left to itself it
// starts one a core of the machine, whatever the process may use, and on two allowed cores of a
// larger machine those threads only take turns: a level frame took half again as long.
int ChooseRasterizerThreadCount(int allowedCores);
// Sets "LP_NUM_THREADS" by that rule for the cores this process may use, unless the user set it.
// Before the graphics device exists and before any other thread (the environment is not
// thread-safe).
void ZelkoChooseRasterizerThreads();
// Whether ZelkoChooseRasterizerThreads set the count (the user had not): then the rasterizer's
// threads also get a core each once they exist (RasterizerThreadAffinity).
bool ZelkoShellChoseRasterizerThreads();
// Exception handler, the web request module's connection functions, OS-version flags and,
// without a debugger, the engine log through the system console.
void ZelkoInitShell();
void ZelkoRegisterManagedModules();
void ZelkoConfigureFeatures();
// Saves the current terminate handler and installs ZelkoUncaughtExceptionHandler in its place.
void ZelkoInstallUncaughtExceptionHandler();
// An exception nobody caught: prints "Uncaught exception: <type>: <what>" and the backtrace on the
// system console, then runs the saved handler (or aborts).
[[noreturn]] void ZelkoUncaughtExceptionHandler();
// The engine log callback used without a debugger: the line goes to the system log; true, so the
// engine's console writer prints it on standard output as well.
int ZelkoLogToSystemConsole(int logType, const char* format, va_list arguments);

// Whether a tracer is attached to this process ("TracerPid" of "/proc/self/status"). A status that
// cannot be read is logged once and counts as no debugger.
bool isDebuggerAttachedToConsole();
// The same test over the text of a process status: false when there is no TracerPid line.
bool IsTracerInProcessStatus(const char* status);
