#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// Time advances once per frame, before anything of the frame reads it.
void PlayerUpdateTime()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->AdvanceFrame();
}
}

void RegisterNativePlayerLoopCallbacks()
{
    InstallPlayerLoopStep(kPlayerLoopInitializationPlayerUpdateTime, &PlayerUpdateTime);
}
