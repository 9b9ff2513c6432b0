#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kMiscClasses[] = {
    ZELKO_NATIVE_CLASS(5, TimeManager),
    ZELKO_NATIVE_CLASS(141, BuildSettings),
    ZELKO_NATIVE_CLASS(129, PlayerSettings),
    ZELKO_NATIVE_CLASS(147, ResourceManager),
    ZELKO_NATIVE_CLASS(300, RuntimeInitializeOnLoadManager),
};
const NativeClassTable s_MiscClassTable(kMiscClasses);
}
