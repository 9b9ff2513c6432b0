// Program entry of the player: the start time, the shell's preparation, the boot options, then
// the application with its delegate class, which drives the engine until it terminates or quits.
#include <csignal>
#include "Classes/ShellVersion.h"
#include "Classes/ZelkoAppController.h"
#include "Classes/ZelkoShellStartup.h"
#include "Platform/Shell/SystemConsole.h"
#include "PlatformDependent/dEviruVuzido/ZelkoBootConfig.h"

namespace
{
// Some address in the executable's read-only data; its value carries no meaning.
const char kRegisteredModulesMarker[] = "registered modules";
}

int main(int argc, char** argv)
{
    ZelkoInitStartupTime();
    ZelkoChooseRasterizerThreads();
    ZelkoInitShell();
    ZelkoInitBootConfig(argc, argv);
    ZelkoRegisterManagedModules();
    ZelkoSystemLog("-> registered mono modules %p\n", static_cast<const void*>(kRegisteredModulesMarker));
    ZelkoConfigureFeatures();
    // A write to a closed socket reports an error to the writer instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    return ZelkoApplicationMain(argc, argv, g_ZelkoAppControllerClassName, GetShellVersionText());
}
