#pragma once
#include <cstdarg>

// The system console of this platform: a line goes to standard error and to the system log
// (syslog, when this system has its socket), or to the system log alone for the engine's log callback, whose lines the engine's
// console writer already prints on standard output. Any thread.
void ZelkoSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZelkoSystemLogV(const char* format, va_list arguments, bool toStandardError);
