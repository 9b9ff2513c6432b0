#pragma once

// Start-up stops for attaching a debugger, each shown at most once per process through the shell's
// blocking alert. Main thread.

// With the boot option "wait-for-native-debugger" true.
void WaitForNativeDebuggerIfAsked();
// With the environment variable "ZELKO_GIVE_CHANCE_TO_ATTACH_DEBUGGER" set (any value) or the
// boot option "wait-for-managed-debugger" true.
void WaitForManagedDebuggerIfAsked();
