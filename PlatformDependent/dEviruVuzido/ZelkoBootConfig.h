#pragma once
#include "Runtime/Logging/LogSystem.h"

// The shell's start-up calls into the engine: the clock, the boot options and the console, made
// on the main thread before the runtime starts.

// The first query of the engine clock, which fixes its time zero.
void ZelkoInitStartupTime();
// Prints the build banner on the system console, loads "<bundle>/Data/boot.config" merged with
// argv[1..argc-1] (when the file is missing posts "no boot config - using default values" and
// takes the arguments alone), parses the command line and initialises the runtime once. The
// bundle is the folder of the executable (ZelkoGetBundlePath).
void ZelkoInitBootConfig(int argc, const char* const* argv);
// Installs the shell's console writer as the log system's console hook; the second argument is
// not kept.
void ZelkoSetLogHandler(ConsoleHook hook, void* unused);
