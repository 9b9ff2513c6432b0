#pragma once
#include "Runtime/Logging/LogSystem.h"

// The shell's start-up calls into the engine's boot options and console, made on the main thread
// before the runtime starts.

// Loads "<bundle>/Data/boot.config" merged with argv[1..argc-1]; when the file is missing posts
// "no boot config - using default values" and takes the arguments alone. The bundle is the folder
// of the executable (ZelkoGetBundlePath).
void ZelkoInitBootConfig(int argc, const char* const* argv);
// Installs the shell's console writer as the log system's console hook.
void ZelkoSetLogHandler(ConsoleHook hook);
