#pragma once
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"

// Starts the runtime and the engine without graphics once per test program, as the player does;
// loading tests need the native classes, the manager table and the persistent manager. A program
// whose test environment already started the engine keeps that start: the engine starts once.
inline void StartEngineForTests()
{
    RuntimeInitialize();
    static bool s_Started = false;
    if (!s_Started && !IsEngineGraphicsInitialized())
    {
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        s_Started = true;
    }
}
