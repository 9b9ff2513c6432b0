// The data builder: makes the player's "Data" folder from the text sources kept in the
// repository. Usage: ZelkoDataBuilder <source folder> <output folder>. Exit code 0 when the
// folder was made, 1 when a source was refused (the errors say why) or the arguments are wrong.
#include <cstdarg>
#include <cstdio>
#include "Runtime/BaseClasses/AwakeFromLoadMode.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/DataBuilder.h"

namespace
{
// The script manager's start-up lists every engine class the managed side does not have yet;
// that says nothing about the data being built.
int DropConsoleOutput(int, const char*, va_list) { return 0; }
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: %s <source folder> <output folder>\n", argc > 0 ? argv[0] : "ZelkoDataBuilder");
        return 1;
    }
    RuntimeInitialize();
    // Script components are written from their classes' registrations, read through the script
    // manager as the player reads them.
    const char* arguments[] = {argv[0]};
    if (!StartScriptingRuntime(argv[1], argv[1], 1, arguments))
    {
        fprintf(stderr, "the scripting runtime can't be started\n");
        RuntimeCleanup();
        return 1;
    }
    InitializeEngineNoGraphics();
    MonoManager* scripts = CreateObject<MonoManager>();
    const char* assemblies[] = {"ZelkoEngine.dll", "ZelkoEngine.CoreModule.dll", "Assembly-CSharp.dll"};
    const int32_t types[] = {0, 2, 0};
    for (int i = 0; i < 3; ++i)
    {
        scripts->GetAssemblyNames().push_back(core::string(assemblies[i]));
        scripts->GetAssemblyTypes().push_back(types[i]);
    }
    SetConsoleHook(&DropConsoleOutput);
    scripts->OnAfterLoad(kDefaultAwakeFromLoad);
    SetConsoleHook(nullptr);

    const bool built = BuildDataFolder(core::string(argv[1]), core::string(argv[2]));
    DeleteObject(scripts);
    CleanupEngine();
    StopScriptingRuntime();
    RuntimeCleanup();
    if (built)
        printf("data folder written to %s\n", argv[2]);
    return built ? 0 : 1;
}
