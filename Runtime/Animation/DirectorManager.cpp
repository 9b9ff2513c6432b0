#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<DirectorManager> s_Manager(kMemDirector, "Managers", "DirectorManager", false);
}

DirectorManager& GetDirectorManager()
{
    return s_Manager.GetOrCreate();
}
