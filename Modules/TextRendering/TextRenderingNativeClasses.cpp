#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/GUIText.h"

namespace
{
// The native classes of this folder, which the scripting bridge registers at engine start.
const NativeClassEntry kTextRenderingClasses[] = {
    ZELKO_NATIVE_CLASS(132, TextRenderingPrivate::GUIText),
    ZELKO_NATIVE_CLASS(128, TextRendering::Font),
};
const NativeClassTable s_TextRenderingClassTable(kTextRenderingClasses);
}
