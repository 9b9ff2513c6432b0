#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/PreloadManager/PreloadData.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kPreloadManagerClasses[] = {
    ZELKO_NATIVE_CLASS(150, PreloadData),
};
const NativeClassTable s_PreloadManagerClassTable(kPreloadManagerClasses);
}
