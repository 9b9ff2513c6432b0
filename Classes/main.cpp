// Program entry of the headless player: boot options, the engine without and with graphics, the
// first scene, then frames from the headless frame pump until the player quits.
#include <csignal>
#include <cstdlib>
#include "Platform/Shell/HeadlessFramePump.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/BaseClasses/TimeSinceStartup.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// The shell's own option: "-frame-count N" ends the run after N frames.
long long FrameLimitFromCommandLine()
{
    const core::string value = GetCommandLineOptionValue(core::string("frame-count"));
    if (value.empty())
        return -1;
    char* end = nullptr;
    const long long frames = strtoll(value.c_str(), &end, 10);
    if (end == value.c_str() || *end != '\0' || frames < 0)
    {
        PrintfConsole("Ignoring -frame-count '%s': not a frame count\n", value.c_str());
        return -1;
    }
    return frames;
}
}

int main(int argc, char** argv)
{
    // Fixes time zero of the engine clock.
    GetTimeSinceStartup();
    ZelkoInitBootConfig(argc, argv);
    ParseCommandLine(argc, argv);
    RuntimeInitialize();
    // A write to a closed socket reports an error to the writer instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    HeadlessFramePump pump(GetTargetFrameRate());
    pump.SetFrameLimit(FrameLimitFromCommandLine());
    // "-no-frame-pacing": the frames as fast as they run, not at the frame rate in real time.
    pump.SetFramePacing(!HasCommandLineOption(core::string("no-frame-pacing")));
    InstallHeadlessControlSignals(pump);

    ZelkoInitPlayerNoGraphics(ZelkoGetBundlePath());
    ZelkoInitPlayerGraphics();
    pump.InstallClock();
    ZelkoLoadFirstScene();
    pump.Run();
    return 0;
}
