#pragma once
// Draws two lines of text and a link button that opens the link; main thread, in OnGUI.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct LinkOpener : ZelkoEngine::MonoBehaviour
{
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
