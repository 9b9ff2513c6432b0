/*
 * Declares the hub button screen, which takes its leaving behaviour from MenuScreen and adds the
 * layout sets, services and icon its drawing needs.
 */
#pragma once
// HubButtonScreen: one icon button to the hub while no menu is open (form A). Main thread.
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct LocalizedTexts;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;
struct SessionState;
struct TextTable;

struct HubButtonScreen : MenuScreen
{
    // Indices into the descriptors of the current layout set, so their order must match those
    // arrays: 0, 1 and 2.
    enum Slots { kScreen, kButton, kIcon };

    ZelkoEngine::Texture* iconTexture;
    // Filled by Start; OnGUI draws nothing while it is null.
    ScreenLayoutSets* sets;
    SceneRegistry* registry;
    LocalizedTexts* localizedTexts;
    ProgressFacade* progress;
    MenuState* menuState;
    SessionState* sessionState;
    TextTable* texts;

    void Start();
    void Update() {}
    void OnGUI();
    ZELKO_MANAGED_CLASS();
};
