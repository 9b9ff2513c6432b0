/*
 * Shows a blocking alert for each kind of debugger when the matching option asks for it. The flags
 * are set only when an alert is shown, so until then every call reads the options again.
 */
#include "Runtime/Misc/WaitForDebugger.h"
#include <cstdlib>
#include "PlatformDependent/dEviruVuzido/DebugAlert.h"
#include "Runtime/Utilities/BootConfigData.h"

namespace
{
bool s_NativeDebuggerAlertShown = false;
bool s_ManagedDebuggerAlertShown = false;

bool ReadBootOption(const char* key)
{
    const BootConfigData& bootConfig = GetBootConfigData();
    return bootConfig.HasKey(key) && BootConfigData::ParseBool(bootConfig.GetValue(key), false);
}
}

void WaitForNativeDebuggerIfAsked()
{
    if (s_NativeDebuggerAlertShown || !ReadBootOption("wait-for-native-debugger"))
        return;
    // Set before the alert blocks, so a call made while it is open returns at once.
    s_NativeDebuggerAlertShown = true;
    ZelkoShowBlockingDebugAlert("You can attach a native debugger now if you want");
}

void WaitForManagedDebuggerIfAsked()
{
    if (s_ManagedDebuggerAlertShown)
        return;
    if (getenv("ZELKO_GIVE_CHANCE_TO_ATTACH_DEBUGGER") == nullptr && !ReadBootOption("wait-for-managed-debugger"))
        return;
    s_ManagedDebuggerAlertShown = true;
    ZelkoShowBlockingDebugAlert("You can attach a managed debugger now if you want");
}
