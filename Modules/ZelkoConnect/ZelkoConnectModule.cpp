// The connect module's registration: the settings class of this folder, and a module whose start-up
// and shutdown have nothing to do (the settings load with the global managers).
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
const NativeClassEntry kZelkoConnectModuleClasses[] = {
    ZELKO_NATIVE_CLASS(310, ZelkoConnectSettings),
};
const NativeClassTable s_ZelkoConnectModuleClassTable(kZelkoConnectModuleClasses);

void NoZelkoConnectModuleCallback() {}
}

void RegisterZelkoConnectModule()
{
    GetModuleRegistry().RegisterModule(&GetZelkoConnectModuleRuntimeTypes(), &NoZelkoConnectModuleCallback,
                                       &NoZelkoConnectModuleCallback, &NoZelkoConnectModuleCallback);
}
