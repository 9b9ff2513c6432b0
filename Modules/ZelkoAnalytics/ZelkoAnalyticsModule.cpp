// The analytics module's registration: its manager class, and the connect services that live from
// the module's start-up to its shutdown (the session tracker first, destroyed last).
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoAnalytics.h"
#include "Modules/ZelkoAnalytics/CoreStats/ZelkoConnectService.h"
#include "Modules/ZelkoAnalytics/ZelkoAnalyticsManager.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
const NativeClassEntry kZelkoAnalyticsModuleClasses[] = {
    ZELKO_NATIVE_CLASS(303, ZelkoAnalyticsManager),
};
const NativeClassTable s_ZelkoAnalyticsModuleClassTable(kZelkoAnalyticsModuleClasses);

void NoZelkoAnalyticsModuleCallback() {}

void CreateConnectServices()
{
    ZelkoConnectService::Create();
    ZelkoAnalytics::Create();
}

void DestroyConnectServices()
{
    ZelkoAnalytics::Destroy();
    ZelkoConnectService::Destroy();
}
}

void RegisterZelkoAnalyticsModule()
{
    GetModuleRegistry().RegisterModule(&GetZelkoAnalyticsModuleRuntimeTypes(), &NoZelkoAnalyticsModuleCallback,
                                       &CreateConnectServices, &DestroyConnectServices);
}
