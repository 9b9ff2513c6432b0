#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kScriptingClasses[] = {
    ZELKO_NATIVE_CLASS(49, TextAsset),
};
const NativeClassTable s_ScriptingClassTable(kScriptingClasses);
}
