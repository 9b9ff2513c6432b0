// The cloud web-services module's registration: the manager class of this folder, and a module
// whose callbacks have nothing to do (the manager installs its own player-loop step).
#include "Modules/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
const NativeClassEntry kCloudWebServicesModuleClasses[] = {
    ZELKO_NATIVE_CLASS(301, CloudWebServicesManager),
};
const NativeClassTable s_CloudWebServicesModuleClassTable(kCloudWebServicesModuleClasses);

void NoCloudWebServicesModuleCallback() {}
}

void RegisterCloudWebServicesModule()
{
    GetModuleRegistry().RegisterModule(&GetCloudWebServicesModuleRuntimeTypes(), &NoCloudWebServicesModuleCallback,
                                       &NoCloudWebServicesModuleCallback, &NoCloudWebServicesModuleCallback);
}
