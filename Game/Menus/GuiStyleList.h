#pragma once
// The screen where the player sets up the profile of the settings record: the name (up to 25
// characters), the two-way option, the theme (a slider over swatches of the unlocked themes in
// ascending id), sound on or off (applied to the listener at once) and the language (the captions
// change with the next GUI event). Edits stay in memory until OK saves the settings and leaves for
// the menu, or on the first run for the results scene; on the first run the screen shows only after
// 7 s of game time. With no unlocked theme the theme section draws no swatch and the theme id stays
// as it was. The theme under the slider is shown on the scene's preview outfits (none when the list
// is empty or absent). Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

namespace ZelkoEngine
{
    struct GUIStyle;
}

struct GuiStyleList : ManagedList<ZelkoEngine::GUIStyle*>
{
    ZELKO_MANAGED_CLASS();
};
