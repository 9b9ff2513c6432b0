// Program entry of the headless player: boot options, the engine without and with graphics, the
// first scene, then frames from the headless frame pump until the player quits.
#include <cerrno>
#include <climits>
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
// The shell's own option: "-frame-count N" ends the run after N frames (0 to the largest count
// the pump holds). Without the option the run has no limit. A value that is not such a count is
// refused: false, with the reason printed.
bool FrameLimitFromCommandLine(long long& limit)
{
    limit = -1;
    if (!HasCommandLineOption(core::string("frame-count")))
        return true;
    const core::string value = GetCommandLineOptionValue(core::string("frame-count"));
    // Digits only: strtoll alone would take blanks, a sign and trailing text.
    bool digits = !value.empty();
    for (size_t i = 0; i < value.size(); ++i)
        digits = digits && value[i] >= '0' && value[i] <= '9';
    if (!digits)
    {
        PrintfConsole("-frame-count '%s' is refused: not a frame count (a whole number from 0 to %lld)\n", value.c_str(), LLONG_MAX);
        return false;
    }
    errno = 0;
    const long long frames = strtoll(value.c_str(), nullptr, 10);
    if (errno == ERANGE)
    {
        PrintfConsole("-frame-count '%s' is refused: out of range (at most %lld frames)\n", value.c_str(), LLONG_MAX);
        return false;
    }
    limit = frames;
    return true;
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

    long long frameLimit = -1;
    if (!FrameLimitFromCommandLine(frameLimit))
    {
        RuntimeCleanup();
        return 2;
    }
    HeadlessFramePump pump(GetTargetFrameRate());
    pump.SetFrameLimit(frameLimit);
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
