#include "Modules/Audio/Public/sound/SoundUserData.h"
#include <cstdio>
#include <cstdlib>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threading/Thread.h"
#include "Runtime/Utilities/TextFormatting.h"

void AssertAudioMainThread(const char* signature)
{
    if (IsMainThread())
        return;
    const core::string message = Format("Function %s may only be called from main thread!", signature);
    DebugStringToFile(message.c_str(), __FILE__, __LINE__, kError | kFatal);
    // The process ends here: the reason goes to the error stream as well.
    fprintf(stderr, "%s\n", message.c_str());
    // The log is written through stdio: flush it before the process ends.
    fflush(nullptr);
    abort();
}
