#pragma once
#include "Runtime/Utilities/CoreString.h"

// Fixed facts about the platform that scripts and the cloud-services client read. Any thread.

// The runtime-platform value: always 8.
int GetRuntimePlatform();
// The operating-system family: always 0.
int GetOperatingSystemFamily();
// Two device capabilities that this platform always has.
bool PlatformCapabilityA();
bool PlatformCapabilityB();
// The language code of a system-language value; empty outside 0-41.
core::string GetSystemLanguageCode(int language);
