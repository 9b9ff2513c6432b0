#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/Transform/RectTransform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kTransformClasses[] = {
    ZELKO_NATIVE_CLASS(224, UI::RectTransform),
    ZELKO_NATIVE_CLASS(4, Transform),
};
const NativeClassTable s_TransformClassTable(kTransformClasses);
}
