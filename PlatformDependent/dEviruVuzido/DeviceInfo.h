#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Utilities/CoreString.h"

// Which device, system and application this is. The shell's answers come from the system: the
// host name, "/etc/os-release" (uname when absent), uname's machine, the CPU affinity, the
// process environment's locale, "/etc/machine-id" and the "Info.json" property list beside the
// "Data" folder. Texts are NUL-terminated copies the shell keeps for the run (null where the
// system has no answer). Main thread, except where noted.

// ---- Shell functions ----
const char* ZelkoGetDeviceName();
const char* ZelkoGetSystemName();
const char* ZelkoGetSystemVersion();
const char* ZelkoGetDeviceModel();
int ZelkoGetCPUCount();
// The first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that names a language, as a tag
// ("en_US.UTF-8" gives "en-US"); null when none does ("C" and "POSIX" name none).
const char* ZelkoGetPreferredLanguage();
// An application-specific identifier of this machine: the HMAC-SHA256 of "/etc/machine-id" keyed
// with the bundle identifier, in UUID form; null without the file.
const char* ZelkoGetVendorIdentifier();
// No advertising framework here: no identifier, tracking off.
const char* ZelkoGetAdvertisingIdentifier();
int ZelkoIsAdvertisingTrackingEnabled();
int ZelkoGetDeviceGeneration();
int ZelkoIsDeviceInGenerationSet();
int ZelkoGetDisplayGamut();
// The DPI of the device generation; where the model names no known generation (this machine),
// the screen's own DPI as the shell reported it.
float ZelkoGetScreenDPI();
void ZelkoSetScreenOwnDPI(float dpi);

// ---- The tables behind them (any thread) ----
// The generation number of a model string: 3, 8-39 for known models, 10001-10003 for other
// iPhone, iPad and iPod models, 0 for anything else.
int DeviceGenerationFromModel(const char* model);
// The DPI of a generation; 0 for generation 0.
float ScreenDPIForGeneration(int generation);
// "<major>.<minor>.<patch>" as major * 10000 + minor * 100 + patch; a missing part counts 0.
int OperatingSystemVersionNumberFromText(const char* version);
// The memory size rounded up to a power of two, divided by 4.
int GraphicsMemoryForSystemMemory(int systemMemoryMB);
// A locale value ("de_DE.UTF-8@euro", "en") as a language tag ("de-DE", "en"); empty for one that
// names no language.
core::string LanguageTagFromLocale(const char* locale);
// An OS-version flag's test: whether version is at least the given one, compared number by number.
bool IsVersionAtLeast(const char* version, const char* atLeast);

// ---- Engine functions ----
core::string GetExecutablePath();
// Every loaded shared object except the executable.
std::vector<core::string> GetLoadedImageNames();
bool IsARKitLoaded();
// Whether the hardware model begins with "iPhone" (never here: the model is uname's machine).
bool IsDeviceIPhone();
// The device-generation flag of the analytics report: set when a platform setting asks for it, or
// when a second one is on and the device is in the generation set. Neither setting exists here.
bool GetDeviceGenerationFlag();
core::string GetBundleIdentifier();
core::string GetApplicationVersion();
// 1 store: no provisioning profile exists here.
int GetInstallMode();
core::string GetInstallerName();
core::string GetOperatingSystemText();
int GetOperatingSystemVersionNumber();
const char* GetProcessorArchitectureName();
int GetSystemMemoryMB();
int GetGraphicsMemoryMB();
// The memory figures graphics start-up and the capabilities read, under the names they use.
int GetPhysicalMemoryMB();
int GetVideoMemoryMB();
int GetSystemLanguageForInfo();
bool GetHideHomeButtonSetting();
uint32_t GetDeferSystemGesturesSetting();

// ---- The application's property list ("Info.json") ----
// Reads a flat JSON object of strings, numbers, booleans and arrays of strings; false, with the
// reason logged, for text that is no such object (the list is then empty). Values are kept as
// text ("true", "3"; an array's strings one a line).
bool ParseApplicationPropertyList(const char* text, size_t size);
// The value of a key, or null when the key is absent. Read from the file on first use.
const char* GetApplicationProperty(const char* key);
// Tests point the list at a file of their own; the next query reads it.
void SetApplicationPropertyListPath(const core::string& path);
