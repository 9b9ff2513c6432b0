// The web request module's registration: no engine classes; at start-up the request manager is
// initialized and its update becomes the step "EarlyUpdate/ZelkoWebRequestUpdate"; at shutdown it
// aborts the requests still running.
#include "Modules/ZelkoWebRequest/Public/ZelkoWebRequestManager.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
void NoZelkoWebRequestModuleCallback() {}

void UpdateZelkoWebRequests()
{
    GetZelkoWebRequestManager().Update();
}

void InitializeZelkoWebRequestModule()
{
    GetZelkoWebRequestManager().Initialize();
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateZelkoWebRequestUpdate, &UpdateZelkoWebRequests);
}

void CleanupZelkoWebRequestModule()
{
    InstallPlayerLoopStep(kPlayerLoopEarlyUpdateZelkoWebRequestUpdate, nullptr);
    GetZelkoWebRequestManager().Shutdown();
}
}

void RegisterZelkoWebRequestModule()
{
    GetModuleRegistry().RegisterModule(&GetZelkoWebRequestModuleRuntimeTypes(), &NoZelkoWebRequestModuleCallback,
                                       &InitializeZelkoWebRequestModule, &CleanupZelkoWebRequestModule);
}
