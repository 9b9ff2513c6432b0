#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kInputClasses[] = {
    ZELKO_NATIVE_CLASS(13, InputManager),
};
const NativeClassTable s_InputClassTable(kInputClasses);
}
