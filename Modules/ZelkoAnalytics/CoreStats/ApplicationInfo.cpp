#include "Modules/ZelkoAnalytics/CoreStats/ApplicationInfo.h"
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
LazyStaticObject<ApplicationInfo> s_ApplicationInfo(kMemManager, "", "", false);
const char* const kInstallModeNames[] = {"", "store", "dev_release", "adhoc", "enterprise", "editor"};
}

ApplicationInfo* GetApplicationInfo()
{
    return &s_ApplicationInfo.GetOrCreate();
}

const char* GetInstallModeName(uint32_t mode)
{
    return mode <= kInstallModeEditor ? kInstallModeNames[mode] : "";
}

void ApplicationInfo::Fill()
{
    if (m_InstallMode != kInstallModeUnknown)
        return;
    m_BundleIdentifier = ::GetBundleIdentifier();
    m_ApplicationVersion = ::GetApplicationVersion();
    m_InstallStore = ::GetInstallerName();
    m_InstallMode = uint32_t(::GetInstallMode());
}

core::string ApplicationInfo::GetBundleIdentifier()
{
    MutexLock lock(m_Lock);
    Fill();
    return m_BundleIdentifier;
}

core::string ApplicationInfo::GetApplicationVersion()
{
    MutexLock lock(m_Lock);
    Fill();
    return m_ApplicationVersion;
}

core::string ApplicationInfo::GetInstallStore()
{
    MutexLock lock(m_Lock);
    Fill();
    return m_InstallStore;
}

uint32_t ApplicationInfo::GetInstallMode()
{
    MutexLock lock(m_Lock);
    Fill();
    return m_InstallMode;
}
