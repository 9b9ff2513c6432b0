#pragma once

// The shell's blocking "Debug" alert with one "Ok" button: returns once it was acknowledged.
// Headless, the alert is printed on the console and acknowledged by a line (or the end) of the
// standard input, waited for in 0.1 s steps with the callback (when given) run before each.
// Main thread.
typedef void (*DebugAlertCallback)();
void ShowDebugAlert(const char* message, DebugAlertCallback callback);
void ZelkoShowBlockingDebugAlert(const char* message);

// Tests replace how the alert is shown and acknowledged; null restores the console alert.
typedef void (*DebugAlertHandler)(const char* message);
void SetDebugAlertHandler(DebugAlertHandler handler);
