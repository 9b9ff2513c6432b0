#pragma once
// An on-screen log: Append adds the separator and a line to its object's text, without a limit.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct GuiTextLog : ZelkoEngine::MonoBehaviour
{
    void Append(ManagedString* line);
    ZELKO_MANAGED_CLASS();
};
