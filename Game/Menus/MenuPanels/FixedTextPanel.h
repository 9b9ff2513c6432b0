#pragma once
// A backing box with one fixed text at depth 10 (text 38 for this panel). Main thread, in OnGUI.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"

struct SceneRegistry;
struct TextTable;

// Both fixed-text panels; the text number is the panel's own.
struct FixedTextPanel : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kLabel, kSlotCount };

    // layout0 to layout3 (SkinnedScreen): two descriptors per device class
    SceneRegistry* registry;
    TextTable* texts;

    void Start();
    void Update() {}
    void OnGUI() { Draw(38); }
    void Draw(int32_t textNumber);
    ZELKO_MANAGED_CLASS();
};
