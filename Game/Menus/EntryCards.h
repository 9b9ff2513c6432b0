#pragma once
// The hub's entry card and the world map's item card. WorldEntryCard shows, while the ball rests
// on a hub marker, the entry of that marker (a world of the saved entry list, or the special
// entry for an index below 1) with its picture and an enter button (disabled-looking for a world
// whose flag is set), and a home button whenever no menu is open. LevelItemCard shows how many
// flags of an item entry of the map's world record are set and opens the item's scene. An index
// outside the entries leaves the shown record blank. Both leave with form A. Main thread.
#include "Game/Menus/ScreenNavigation.h"

struct EntryListRecord;
struct EntryRecord;
struct LevelItemsRecord;
struct MenuState;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct TextTable;
struct ThemeAssets;
struct WorldRecord;
struct WorldThemeTable;

struct WorldEntryCard : MenuScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenLayout::Layout;
    enum Slot { kScreen, kPicture, kTitle, kStatus, kEnter, kHomeButton, kHomeIcon, kSlotCount };
    static constexpr int32_t kSpecialTheme = 8;

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Texture* frameTexture;
    Texture* pictureTexture;
    Texture* homeIcon;
    Layout* layout0; // seven descriptors per device class, in Slot order
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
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

struct LevelItemCard : MenuScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenLayout::Layout;
    enum Slot { kScreen, kBackdrop, kTitle, kIconGroup, kIcon, kCount, kStatus, kPlay, kUnused, kSlotCount };

    ZelkoEngine::GUISkin* skin0;
    ZelkoEngine::GUISkin* skin1;
    ZelkoEngine::GUISkin* skin2;
    ZelkoEngine::GUISkin* skin3;
    Texture* itemIcon;
    Texture* backdrop1;
    Texture* backdrop2;
    Layout* layout0; // nine descriptors per device class, in Slot order
    Layout* layout1;
    Layout* layout2;
    Layout* layout3;
    Layout* inUse;
    bool visible;
    SceneRegistry* registry;
    OnceFlags* onceFlags;
    WorldRecord* world;
    LevelItemsRecord* shownItem;
    int32_t collectedCount;
    TextTable* texts;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void SetWorld(WorldRecord* record) { world = record; }
    void Show(bool show, int32_t number);
    int32_t WorldOfActiveScene();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // The item markers' call: shown 0 or 1 and the marker's number.
    void ShowLevelItems(int32_t shown, int32_t number) { Show(shown != 0, number); }
    ZELKO_MANAGED_CLASS();
};
using LevelItemsScreen = LevelItemCard;
