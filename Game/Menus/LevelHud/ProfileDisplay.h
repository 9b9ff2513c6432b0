#pragma once
// The profile display the profile badge fills: the text lines it shows (the player's name, then
// the figures the badge counts), drawn one under another on a panel, laid out per device class.
// Each line takes the line descriptor's size, the first at its place and each next one a line's
// height lower; the first line is the name and is drawn in the name style, the others in the
// value style. No lines yet, or a class without a layout set, draws nothing. Main thread, in OnGUI.
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct StringList;

struct ProfileDisplay : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kPanel, kLine, kSlotCount };

    StringList* lines;

    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
