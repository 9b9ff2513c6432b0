#pragma once
// Scene buttons' targets that change the saved game at once: mark every named flag, reset the
// once-flags, delete one saved key or every saved key. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct SaveResetter : ZelkoEngine::MonoBehaviour
{
    void MarkAllNamedFlags();
    void ResetOnceFlags();
    void DeleteSavedKey();
    void DeleteAllSaved();
    ZELKO_MANAGED_CLASS();
};
