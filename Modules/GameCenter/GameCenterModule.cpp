// The leaderboard and achievement module: its registration, and its per-frame step that hands the
// service's queued answers to managed code, one per frame, at "PostLateUpdate/ExecuteGameCenterCallbacks",
// and what the platform's bridge asks of it: the managed class that receives the answers and the
// maker of the placeholder photos.
#include "Modules/GameCenter/GameCenterScriptingClasses.h"
#include "Modules/GameCenter/PlaceholderUserImage.h"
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

ScriptingClassPtr GameCenterPlatformClass()
{
    return GetGameCenterScriptingClasses().gameCenterPlatform;
}

// The step and the bridge's hooks stay installed until the process ends: the cleanup callback
// leaves them in place (none holds memory).
void InitializeGameCenterModule()
{
    InstallPlayerLoopStep(kPlayerLoopPostLateUpdateExecuteGameCenterCallbacks, &ExecuteGameCenterCallbacks);
    SetGameCenterPlatformClassFinder(&GameCenterPlatformClass);
    SetPlaceholderUserImageMaker(&CreatePlaceholderUserImage);
}
}

void RegisterGameCenterModule()
{
    GetModuleRegistry().RegisterModule(&GetGameCenterModuleRuntimeTypes(), &NoGameCenterCallback,
                                       &InitializeGameCenterModule, &NoGameCenterCallback);
}
