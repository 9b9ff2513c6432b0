#pragma once
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// The process's argument vector, stored once at start-up (borrowed, never copied), and the run-mode
// flags read from it. ParseCommandLine runs on the main thread before the runtime start-up; the
// queries may be called from any thread afterwards. Option names match ASCII-case-insensitively.
void ParseCommandLine(int argc, const char* const* argv);

bool HasCommandLineOption(const core::string& name);
// The values following the option's first occurrence: up to an empty argument or one that starts
// with a dash followed by anything but a digit or the end.
std::vector<core::string> GetCommandLineOptionValues(const core::string& name);
core::string GetCommandLineOptionValue(const core::string& name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsInteractiveSession();
bool ShouldUseNoSoundOutput();
bool ShouldSkipParticleTypeSetup();
