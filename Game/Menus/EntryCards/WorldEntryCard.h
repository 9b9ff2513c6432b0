#pragma once
// WorldEntryCard shows, while the ball rests on a hub marker, the entry of that marker (a world of
// the saved entry list, or the special entry for an index below 1) with its picture and an enter
// button (disabled-looking for a world whose flag is set), and a home button whenever no menu is
// open. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct EntryListRecord;
struct EntryRecord;
struct MenuState;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct TextTable;
struct ThemeAssets;
struct WorldThemeTable;

struct WorldEntryCard : MenuScreen, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slot { kScreen, kPicture, kTitle, kStatus, kEnter, kHomeButton, kHomeIcon, kSlotCount };
    static constexpr int32_t kSpecialTheme = 8;

    Texture* frameTexture;
    Texture* pictureTexture;
    Texture* homeIcon;
    // layout0 to layout3 (SkinnedScreen): seven descriptors per device class, in Slot order
    bool visible;
    EntryListRecord* entries;
    EntryRecord* shownEntry;
    SceneRegistry* registry;
    ProgressFacade* progress;
    MenuState* menuState;
    OnceFlags* onceFlags;
    WorldThemeTable* worldList;
    ThemeAssets* themeAssets;
    TextTable* texts;
    int32_t entryIndex; // 1-based; below 1 the special entry

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void Show(bool show, int32_t index);
    void ReloadEntries();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // The hub markers' call.
    void ShowWorld(bool show, int32_t world) { Show(show, world); }
    ZELKO_MANAGED_CLASS();
};

using WorldSelectScreen = WorldEntryCard;
