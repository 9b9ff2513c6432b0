#pragma once
// LevelItemCard shows how many flags of an item entry of the map's world record are set and opens
// the item's scene. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct LevelItemsRecord;
struct OnceFlags;
struct SceneRegistry;
struct TextTable;
struct WorldRecord;

struct LevelItemCard : MenuScreen, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slot { kScreen, kBackdrop, kTitle, kIconGroup, kIcon, kCount, kStatus, kPlay, kUnused, kSlotCount };

    Texture* itemIcon;
    Texture* backdrop1;
    Texture* backdrop2;
    // layout0 to layout3 (SkinnedScreen): nine descriptors per device class, in Slot order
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
