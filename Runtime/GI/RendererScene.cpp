#include "Runtime/GI/RendererScene.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"

namespace
{
// Made by its first user; the runtime's clean-up destroys it, and the next run makes a fresh one.
LazyStaticObject<RendererScene> s_Scene(kMemRenderer, "Managers", "RendererScene", false);
}

RendererScene& GetRendererScene()
{
    return s_Scene.GetOrCreate();
}
