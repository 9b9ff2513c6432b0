// The data builder: makes the player's "Data" folder from the text sources kept in the
// repository. Usage: ZelkoDataBuilder <source folder> <output folder>. Exit code 0 when the
// folder was made, 1 when a source was refused (the errors say why) or the arguments are wrong.
// ZELKO_SHADER_CACHE and ZELKO_IMAGE_CACHE in the environment name folders of compiled shaders and
// of built files shared with other builds (DataBuilder.h, SharedBuildFolder.h).
#include <cstdio>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "Tools/DataBuilder/SharedBuildFolder.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: %s <source folder> <output folder>\n", argc > 0 ? argv[0] : "ZelkoDataBuilder");
        return 1;
    }
    RuntimeInitialize();
    // Script components are written from their classes' registrations, so the runtime runs.
    const char* arguments[] = {argv[0]};
    if (!StartScriptingRuntime(argv[1], argv[1], 1, arguments))
    {
        fprintf(stderr, "the scripting runtime can't be started\n");
        RuntimeCleanup();
        return 1;
    }
    InitializeEngineNoGraphics();
    const bool built = BuildDataFolder(core::string(argv[1]), core::string(argv[2]), SharedBuildFolder::FromEnvironment(kSharedImageVariable));
    CleanupEngine();
    StopScriptingRuntime();
    RuntimeCleanup();
    if (built)
        printf("data folder written to %s\n", argv[2]);
    return built ? 0 : 1;
}
