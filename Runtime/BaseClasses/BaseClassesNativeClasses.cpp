#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kBaseClassesClasses[] = {
    ZELKO_NATIVE_CLASS(2, Zelko::Component),
    ZELKO_NATIVE_CLASS(18, EditorExtension),
    ZELKO_NATIVE_CLASS(130, NamedObject),
    ZELKO_NATIVE_CLASS(1, GameObject),
    ZELKO_NATIVE_CLASS(6, GlobalGameManager),
    ZELKO_NATIVE_CLASS(9, GameManager),
    ZELKO_NATIVE_CLASS(78, TagManager),
    ZELKO_NATIVE_CLASS(3, LevelGameManager),
};
const NativeClassTable s_BaseClassesClassTable(kBaseClassesClasses);
}
