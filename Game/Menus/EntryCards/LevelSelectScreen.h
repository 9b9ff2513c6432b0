#pragma once
// The level card of a world map. While the ball rests on a level marker the card shows that
// level: the player's and the world's theme textures, title, both scores, the star rating, a
// status text and one button that plays the level or unlocks it (with the coins for a locked
// level, for free for the world's last level once every other level is won) and plays it; the
// hub button shows whenever no menu is open. The screen owns the map's world record: loaded once
// per scene, prices filled in from the markers once (when the last level has none) and saved,
// written back on an unlock, and shared by reference with the item card. A level number outside
// the world's entries shows and answers a blank record. Main thread.
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Menus/Navigation/ButtonLoadCoroutine.h"
#include "Game/Menus/Navigation/ClipMenuScreen.h"
#include "Game/Menus/Navigation/MenuScreen.h"
#include "Game/Menus/Navigation/PlainLoadCoroutine.h"
#include "Game/Menus/Navigation/ScreenLayoutSet.h"
#include "Game/Menus/Navigation/ScreenLayoutSets.h"
#include "Game/Menus/Navigation/ScreenNavigation.h"

struct CountersRecord;
struct LevelItemCard;
struct LevelRecord;
struct MenuState;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct TextTable;
struct ThemeEntryList;
struct WorldRecord;

struct LevelSelectScreen : MenuScreen, SkinnedScreen
{
    using Texture = ZelkoEngine::Texture;
    using Layout = ScreenSlots::Layout;
    enum Slot
    {
        kScreen,
        kBackdrop,
        kTitle,
        kScoreGroup,
        kFirstScore,
        kPlayerTheme,
        kSeparator,
        kSecondScore,
        kWorldTheme,
        kStarGroup,
        kStar1,
        kStar2,
        kStar3,
        kStatus,
        kAction,
        kHubButton,
        kHubIcon,
        kLockGroup,
        kLockIcon,
        kSlotCount
    };

    Texture* starTexture;
    Texture* emptyStarTexture;
    Texture* lockTexture;
    Texture* backdrop1;
    Texture* backdrop2;
    Texture* hubIcon;
    // layout0 to layout3 (SkinnedScreen): nineteen descriptors per device class, in Slot order
    Texture* playerThemeTexture;
    Texture* worldThemeTexture;
    bool visible;
    ThemeEntryList* themeList;
    SettingsRecord* settings;
    SceneRegistry* registry;
    ProgressFacade* progress;
    OnceFlags* onceFlags;
    MenuState* menuState;
    WorldRecord* world;
    LevelRecord* shownLevel;
    CountersRecord* counters;
    bool initialized;
    bool worldLoaded;
    LevelItemCard* itemCard;
    ZelkoEngine::GameObject* markerParent;
    int32_t starRating;
    TextTable* texts;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void Init();
    void EnsureWorld();
    void LoadWorld();
    void SyncPrices();
    void Show(bool show, int32_t level, int32_t price);
    LevelRecord* GetLevel(int32_t level);
    int32_t GetCoins();
    void SaveCounters();
    bool AllLevelsWon();
    void ApplyLayout();
    void CopyLayoutToClasses();
    // The markers' calls: shown 0 or 1, the marker's level number and its price.
    void ShowLevelInfo(int32_t shown, int32_t level, int32_t price) { Show(shown != 0, level, price); }
    LevelRecord* GetLevelRecord(int32_t level) { return GetLevel(level); }
    // The coins the unlocks spend.
    int32_t GetUnlockCount() { return GetCoins(); }
    ZELKO_MANAGED_CLASS();
};
