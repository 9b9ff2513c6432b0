#pragma once
#include "Game/Services/ScreenClasses.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct StringList;

// The profile display the profile badge fills: the text lines it shows.
struct ProfileDisplay : ZelkoEngine::MonoBehaviour
{
    StringList* lines;
    ZELKO_MANAGED_CLASS();
};
