#pragma once
// PointsLabelScreen shows the level's points while the match runs and no menu is open. Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"

struct MatchController;
struct MenuState;
struct SceneRegistry;
struct TextTable;

struct PointsLabelScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    using Layout = ScreenSlots::Layout;
    enum Slots { kScreen, kLabel, kSlotCount };

    // layout0 to layout3 (SkinnedScreen): two descriptors per device class
    int32_t points;
    MatchController* match;
    SceneRegistry* registry;
    MenuState* menuState;
    TextTable* texts;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void SetPoints(int32_t value) { points = value; }
    void ApplyLayout();
    ZELKO_MANAGED_CLASS();
};
