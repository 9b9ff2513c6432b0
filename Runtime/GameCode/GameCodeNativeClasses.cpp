#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kGameCodeClasses[] = {
    ZELKO_NATIVE_CLASS(8, Behaviour),
    ZELKO_NATIVE_CLASS(98, DelayedCallManager),
};
const NativeClassTable s_GameCodeClassTable(kGameCodeClasses);
}
