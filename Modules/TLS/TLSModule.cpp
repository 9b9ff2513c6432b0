// The TLS module's registration: no engine classes; at start-up it hands the TLS table to the
// managed runtime.
#include "Runtime/Interfaces/TLSInterface.h"
#include "Platform/ManagedRuntime/ManagedTlsInterface.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
void NoTLSModuleCallback() {}

void InstallTlsInterface()
{
    RuntimeInstallTlsInterface(GetTlsInterface());
}
}

void RegisterTLSModule()
{
    GetModuleRegistry().RegisterModule(&GetTLSModuleRuntimeTypes(), &NoTLSModuleCallback, &InstallTlsInterface,
                                       &NoTLSModuleCallback);
}
