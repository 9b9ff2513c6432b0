// Program entry: starts the engine core, reports what it did, and shuts it down.
#include <cstdio>
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Threading/Thread.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/TextFormatting.h"

// Reports the boot options and run mode the player starts with.
static void LogStartupOptions()
{
    const BootConfigData& bootConfig = GetBootConfigData();
    bootConfig.ForEachKey([&](const char* key) {
        core::string line = Format("boot option '%s'", key);
        for (size_t i = 0; const char* value = bootConfig.GetValue(key, i); ++i)
            line.append(Format(" '%s'", value));
        LogString(line.c_str());
    });
    LogString(Format("command line: batch mode %s, interactive session %s", IsBatchMode() ? "on" : "off",
                     IsInteractiveSession() ? "yes" : "no").c_str());
}

int main(int argc, char** argv)
{
    ZelkoInitBootConfig(argc, argv);
    ParseCommandLine(argc, argv);
    RuntimeInitialize();
    LogStartupOptions();
    printf("engine core started: main thread recorded (%s)\n", IsMainThread() ? "yes" : "no");
    void* block = ZELKO_MALLOC(kMemDefault, 1024);
    printf("memory manager ready (%s)\n", block ? "allocation ok" : "allocation failed");
    ZELKO_FREE(kMemDefault, block);
    RuntimeCleanup();
    printf("engine core shut down\n");
    return block ? 0 : 1;
}
