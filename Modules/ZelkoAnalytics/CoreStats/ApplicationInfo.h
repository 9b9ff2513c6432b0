#pragma once
#include <cstdint>
#include "Runtime/Threading/Mutex.h"
#include "Runtime/Utilities/CoreString.h"

enum ApplicationInstallMode : uint32_t
{
    kInstallModeUnknown = 0,
    kInstallModeStore = 1,
    kInstallModeDevRelease = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
    kInstallModeEditor = 5,
};

// The application's bundle identifier, version, install store and install mode as the platform
// reports them, asked once and kept; the queries return copies. One process-wide object
// (GetApplicationInfo); any thread (the first query fills it under the lock).
class ApplicationInfo
{
public:
    core::string GetBundleIdentifier();
    core::string GetApplicationVersion();
    core::string GetInstallStore();
    uint32_t GetInstallMode();

private:
    void Fill();

    core::string m_BundleIdentifier;
    core::string m_ApplicationVersion;
    core::string m_InstallStore;
    uint32_t m_InstallMode = kInstallModeUnknown;
    Mutex m_Lock;
};

ApplicationInfo* GetApplicationInfo();
// "store", "dev_release", "adhoc", "enterprise", "editor"; empty for 0 and any other value.
const char* GetInstallModeName(uint32_t mode);
