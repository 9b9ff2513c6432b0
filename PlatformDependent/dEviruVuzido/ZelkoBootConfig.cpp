/*
 * Carries out the shell's first calls into the engine. The order in ZelkoInitBootConfig matters:
 * the program path fixes the bundle path, the boot options are loaded from below that bundle, and
 * the runtime starts last.
 */
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "Platform/Shell/SystemConsole.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Runtime/Utilities/EngineVersion.h"

void ZelkoInitStartupTime()
{
    GetTimeSinceStartup();
}

void ZelkoInitBootConfig(int argc, const char* const* argv)
{
    ZelkoSystemLog("Built from '%s' branch, Version '%s', Build type '%s', Scripting Backend '%s'\n", GetBuildBranchName(),
                   GetEngineVersionWithRevision(), "Release", "kelto");
    ZelkoSetBundlePathFromProgram(argc > 0 ? argv[0] : nullptr);
    // argv[0] is the program, so the options start at argv[1]: argc 3 gives argv + 1 and a count
    // of 2, while argc 1 or 0 gives null and 0.
    const char* const* arguments = argc > 1 ? argv + 1 : nullptr;
    const int argumentCount = argc > 1 ? argc - 1 : 0;
    BootConfigData& bootConfig = GetBootConfigData();
    if (!bootConfig.LoadFormattedPath(arguments, argumentCount, "%s/%s/%s", ZelkoGetBundlePath(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        // Options given as arguments still count when the file is missing.
        bootConfig.InitFromArguments(arguments, argumentCount);
    }
    ParseCommandLine(argc, argv);
    RuntimeInitialize();
}

void ZelkoSetLogHandler(ConsoleHook hook, void*)
{
    SetConsoleHook(hook);
}
