#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kMonoClasses[] = {
    ZELKO_NATIVE_CLASS(114, MonoBehaviour),
    ZELKO_NATIVE_CLASS(116, MonoManager),
    ZELKO_NATIVE_CLASS(115, MonoScript),
};
const NativeClassTable s_MonoClassTable(kMonoClasses);
}
