#pragma once
#include <cstdint>

struct ZelkoPresentRecord;

// What the OpenGL ES device asks of the platform that owns its GL contexts and displays: the
// contexts' life and ownership, the main display's surfaces, the present, and the facts its
// capabilities read. The player's start-up installs the platform's answers before main, so the
// device never includes the platform. An entry the platform leaves alone answers as a platform
// without contexts: nothing is made or current, nothing presented, no API selected, generation 0
// and no graphics memory. Written before main (a test may swap entries while no device runs);
// read on the main thread, except currentContext (any thread).
struct GLESContextProvider
{
    // The rendering API the shell selected (0 none, 2, 3 OpenGL ES, 4 Metal).
    int (*selectedRenderingAPI)() = [] { return 0; };
    // Makes the master context of that major version (2 or 3) and the main display's context
    // current; zeroes the frame record. Answers whether a master context exists.
    bool (*createMasterContext)(int majorVersion) = [](int) { return false; };
    // The main display's context current on the calling thread, and none current.
    bool (*acquireContext)() = [] { return false; };
    void (*releaseContext)() = [] {};
    // Whether the contexts were lost since the last ask (lost is written); the answer is whether
    // the question could be asked.
    bool (*isContextLost)(bool* lost) = [](bool* lost) {
        if (lost != nullptr)
            *lost = false;
        return true;
    };
    // Releases the master context (the device's end).
    void (*destroyContexts)() = [] {};
    // The context current on the calling thread as a 64-bit handle; 0 when none is.
    uint64_t (*currentContext)() = [] { return uint64_t(0); };
    // Every display's GL objects go (the device's end).
    void (*releaseDisplaySurfaces)() = [] {};
    // Hands the frame's record to the shell's present; and forgets the last one handed.
    void (*presentFrame)(const ZelkoPresentRecord& record) = [](const ZelkoPresentRecord&) {};
    void (*releaseFrameRecord)() = [] {};
    // The device's generation number and the graphics memory in MB, for the capabilities.
    int (*deviceGeneration)() = [] { return 0; };
    int (*graphicsMemoryMB)() = [] { return 0; };
};
GLESContextProvider& GetGLESContextProvider();
