#pragma once
// The two textures the map cards and the exit popup draw behind their contents, on the object
// SceneRegistry::FindBackdropObject finds. Scene data; main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct BackdropComponent : ZelkoEngine::MonoBehaviour
{
    ZelkoEngine::Texture* texture1;
    ZelkoEngine::Texture* texture2;
    ZELKO_MANAGED_CLASS();
};
