#pragma once
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

// The figure of an entry's prop: shown with the entry's kind.
struct EntryFigure : ZelkoEngine::MonoBehaviour
{
    bool figureEnabled;
    int32_t kind;
    ZELKO_MANAGED_CLASS();
};
