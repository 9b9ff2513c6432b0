#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "bench/EngineScope.h"

// Starts the runtime, the scripting runtime and the engine (with graphics-phase initialization),
// the time and delayed-call managers and a script manager over the engine's, the game's and the
// GUI module's assemblies, for a benchmark program that runs script code; shuts all of it down
// in order when it goes out of scope. Check started before use. Main thread.
struct ScriptedEngineScope
{
    bool started = false;

    ScriptedEngineScope()
    {
        RuntimeInitialize();
        const char* arguments[] = {""};
        if (!StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments))
            return;
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
        SetManagerInTable(kTimeManagerSlot, CreateObject<TimeManager>());
        SetManagerInTable(kDelayedCallManagerSlot, CreateObject<DelayedCallManager>());
        MonoManager* scripts = CreateObject<MonoManager>();
        const char* names[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll", "ZelkoEngine.IMGUIModule.dll"};
        const int32_t types[] = {0, 2, 0, 2};
        for (int i = 0; i < 4; ++i)
        {
            scripts->GetAssemblyNames().push_back(core::string(names[i]));
            scripts->GetAssemblyTypes().push_back(types[i]);
        }
        scripts->OnAfterLoad(kDefaultAwakeFromLoad);
        WaitForStartingThreads();
        started = true;
    }
    ~ScriptedEngineScope()
    {
        if (!started)
            return;
        DeleteObject(GetManagerFromTable(kDelayedCallManagerSlot));
        DeleteObject(GetManagerFromTable(kTimeManagerSlot));
        DeleteObject(GetMonoManager());
        DestroyPreloadManager();
        CleanupEngine();
        StopScriptingRuntime();
    }
    ScriptedEngineScope(const ScriptedEngineScope&) = delete;
    ScriptedEngineScope& operator=(const ScriptedEngineScope&) = delete;
};
