#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "Runtime/Utilities/BootConfigData.h"

void ZelkoInitBootConfig(int argc, const char* const* argv)
{
    ZelkoSetBundlePathFromProgram(argc > 0 ? argv[0] : nullptr);
    const char* const* arguments = argc > 1 ? argv + 1 : nullptr;
    const int argumentCount = argc > 1 ? argc - 1 : 0;
    BootConfigData& bootConfig = GetBootConfigData();
    if (!bootConfig.LoadFormattedPath(arguments, argumentCount, "%s/%s/%s", ZelkoGetBundlePath(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        bootConfig.InitFromArguments(arguments, argumentCount);
    }
}

void ZelkoSetLogHandler(ConsoleHook hook)
{
    SetConsoleHook(hook);
}
