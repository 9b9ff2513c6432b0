#pragma once
// The menu screen of link buttons (one per non-empty saved link slot) and a back button while no
// hint is up, laid out per device class. Main thread, in OnGUI.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"
#include "Game/Menus/SkinnedScreen.h"

namespace ZelkoEngine
{
    struct GUISkin;
}
struct GuiRectSpec;
struct MenuState;
struct ProgressFacade;
struct SceneRegistry;

struct LinksScreen : MenuScreen, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ManagedArrayOf<GuiRectSpec*>;
    // The descriptor slots of a layout set, in their order.
    enum Slot
    {
        kScreen,
        kPanel,
        kLink0Button,
        kLink0Icon, // link i's button and icon at kLink0Button + 2 i and the slot after it
        kBackButton = kLink0Button + 8,
        kBackIcon,
        kSlotCount
    };
    static constexpr int32_t kLinkCount = 4;

    Texture* linkIcon0;
    Texture* linkIcon1;
    Texture* linkIcon2;
    Texture* linkIcon3;
    Texture* backIcon;
    Texture* shadowTexture;
    // layout0 to layout3 (SkinnedScreen): twelve descriptors per device class
    SceneRegistry* registry;
    ProgressFacade* progress;
    MenuState* menuState;
    int32_t shadowOffset;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* OpenLinkAfterClick(ManagedString* url);
    ZELKO_MANAGED_CLASS();
};
