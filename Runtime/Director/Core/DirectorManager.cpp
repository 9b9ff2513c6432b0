#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Utilities/RunBeforeMain.h"

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<DirectorManager> s_Manager(kMemDirector, "Managers", "DirectorManager", false);

// The player's pause reaches the director through this hook, installed before main.
const RunBeforeMain s_DirectorPauseInstaller([] {
    SetDirectorPauseHook([](bool paused) { GetDirectorManager().SetPaused(paused); });
});
}

DirectorManager& GetDirectorManager()
{
    return s_Manager.GetOrCreate();
}
