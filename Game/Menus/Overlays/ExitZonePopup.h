#pragma once
// ExitZonePopup is the popup of a level's exit zone: showing it opens a menu (mode 1), hiding it
// closes the menu only when it was shown; its continue button records the level and returns to the
// world map (form A). Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct LevelResults;
struct MenuState;
struct SceneRegistry;
struct TextTable;

struct ExitZonePopup : MenuScreen, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slot { kScreen, kBox, kTitle, kPicture, kContinue, kSlotCount };

    // layout0 to layout3 (SkinnedScreen): five descriptors per device class, in Slot order
    bool visible;
    Texture* pictureTexture;
    Texture* backdropTexture;
    SceneRegistry* registry;
    MenuState* menuState;
    TextTable* texts;
    LevelResults* levelResults;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void SetVisible(bool show);
    void ApplyLayout();
    // The exit zone's call.
    void SetFocus(bool focus) { SetVisible(focus); }
    ZELKO_MANAGED_CLASS();
};

using FocusScreen = ExitZonePopup;
