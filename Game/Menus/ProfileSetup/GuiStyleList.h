#pragma once
// A list of GUI styles the profile screen builds for its theme swatches.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUIStyle;
}

struct GuiStyleList : ManagedList<ZelkoEngine::GUIStyle*>
{
    ZELKO_MANAGED_CLASS();
};
