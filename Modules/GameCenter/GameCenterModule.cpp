// The leaderboard and achievement module: its registration, and its per-frame step that hands the
// service's queued answers to managed code, one per frame, at "PostLateUpdate/ExecuteGameCenterCallbacks".
#include "PlatformDependent/dEviruVuzido/GameCenter.h"
#include "Runtime/BaseClasses/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Scripting/StaticModuleRegistration.h"

namespace
{
void NoGameCenterCallback() {}

void ExecuteGameCenterCallbacks()
{
    ExecuteQueuedGameCenterCallback();
}

// The step stays installed until the process ends: the cleanup callback leaves it in place.
void InitializeGameCenterModule()
{
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateExecuteGameCenterCallbacks, &ExecuteGameCenterCallbacks);
}
}

void RegisterGameCenterModule()
{
    GetModuleRegistry().RegisterModule(&GetGameCenterModuleRuntimeTypes(), &NoGameCenterCallback,
                                       &InitializeGameCenterModule, &NoGameCenterCallback);
}
