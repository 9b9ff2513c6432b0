#pragma once
// The behaviour of the first scene that shows the game's scripts run: it writes one line to the
// engine log when it starts. A managed class of the game's scripts assembly; main thread only.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct StartupLog : ZelkoEngine::MonoBehaviour
{
    static const char* const kMessage;
    void Start();
    ZELKO_MANAGED_CLASS();
};
