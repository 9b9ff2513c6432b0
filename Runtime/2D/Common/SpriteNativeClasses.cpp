#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/2D/Common/Sprite.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kSpriteClasses[] = {
    ZELKO_NATIVE_CLASS(213, Sprite),
};
const NativeClassTable s_SpriteClassTable(kSpriteClasses);
}
