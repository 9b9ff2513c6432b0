#pragma once
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"

// Starts the runtime and the engine (with graphics-phase initialization) for a benchmark program
// and shuts both down in order when it goes out of scope. Main thread.
struct EngineScope
{
    EngineScope()
    {
        RuntimeInitialize();
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
    }
    ~EngineScope()
    {
        CleanupEngine();
        RuntimeCleanup();
    }
    EngineScope(const EngineScope&) = delete;
    EngineScope& operator=(const EngineScope&) = delete;
};
