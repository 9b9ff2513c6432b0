#pragma once
// FixedTextPanel and FixedTextPanelAlt: a backing box with texts 38 and 42 at depth 10. Main
// thread.
#include "Game/Menus/ButtonLoadCoroutine.h"
#include "Game/Menus/ClipMenuScreen.h"
#include "Game/Menus/MenuScreen.h"
#include "Game/Menus/PlainLoadCoroutine.h"
#include "Game/Menus/ScreenLayoutSet.h"
#include "Game/Menus/ScreenLayoutSets.h"
#include "Game/Menus/ScreenNavigation.h"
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
