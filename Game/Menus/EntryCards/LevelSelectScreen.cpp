/*
 * Draws the card of one level of the active scene's world, and unlocks, sells and opens that
 * level. Init collects the services, EnsureWorld loads the world record and stores the marker
 * prices in it, and Start adds settings, counters and theme textures before handing the world to
 * the item card. Show copies one entry into shownLevel, which OnGUI draws and acts on. Since
 * shownLevel is a copy, an unlock is written both there and to the world's own entry before the
 * world is saved.
 */
#include "Game/Menus/EntryCards/LevelSelectScreen.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Gameplay/Themes/ThemeCatalog.h"
#include "Game/Gameplay/Themes/ThemeEntryList.h"
#include "Game/Gameplay/Themes/WorldThemeItem.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedInvoke.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using Rect = ZelkoEngine::Rect;

namespace
{
// The world's entry of a level number; null outside its entries.
LevelRecord* EntryOf(WorldRecord* world, int32_t level)
{
    // Level numbers start at 1 and elements at 0, so level 1 reads element 0. Level 0 and length +
    // 1 both give null.
    if (world == nullptr || world->Levels == nullptr || level < 1 || level > world->Levels->length)
        return nullptr;
    return world->Levels->At<LevelRecord*>(level - 1);
}

// The world number of the active scene ("World-2" gives 2); 0 when the name has no decimal part
// after its first dash, as in the title menu that also carries a level card.
int32_t WorldOfActiveScene()
{
    ManagedString* name = ZelkoEngine::Application::get_activeSceneName();
    if (name == nullptr)
        return 0;
    int32_t i = 0;
    // Stops at the first dash, or at the end of a name without one. In that case the next loop
    // does not run and digits stays 0.
    while (i < name->length && name->chars[i] != u'-')
        ++i;
    int32_t world = 0;
    int32_t digits = 0;
    // Reading ends at a second dash, so "World-2-5" gives 2, the same as "World-2".
    for (++i; i < name->length && name->chars[i] != u'-'; ++i, ++digits)
    {
        // The range test comes before the multiplication, so a long row of digits returns 0 before
        // world can overflow. A stray character does the same: "World-2x" gives 0.
        if (name->chars[i] < u'0' || name->chars[i] > u'9' || world > SaveManager::WorldCount)
            return 0;
        world = world * 10 + (name->chars[i] - u'0');
    }
    // The loop tests world only before adding a digit, so the value after the last digit still has
    // to be checked here. The digit count catches a name that ends right after its dash.
    return digits == 0 || world > SaveManager::WorldCount ? 0 : world;
}

// An integer the marker answers by method name (the markers belong to the level props); false
// when none of the object's behaviours has the method.
bool AskMarker(ZelkoEngine::GameObject* marker, const char* method, int32_t& answer)
{
    // The marker is asked through reflection, so this code needs no knowledge of its class, only
    // of a method name. The first behaviour that has a fitting method answers and the rest are not
    // asked.
    ManagedArrayOf<ZelkoEngine::Component*>* behaviours =
        marker->GetComponents(ZelkoEngine::TypedLookup::TypeOf(&ZelkoEngine::MonoBehaviour::s_ManagedClass));
    for (int32_t i = 0; behaviours != nullptr && i < behaviours->length; ++i)
    {
        ZelkoEngine::Component* behaviour = behaviours->At<ZelkoEngine::Component*>(i);
        if (behaviour == nullptr)
            continue;
        // The search covers base classes too, so an inherited method counts.
        ScriptingMethodPtr found = FindScriptingMethodInHierarchy(behaviour->klass, method, kScriptingMethodInstanceOnly);
        // The call below passes no arguments, so a method that takes parameters is skipped and the
        // next behaviour is tried.
        if (found == nullptr || !found->parameterTypes.empty())
            continue;
        ManagedObject* exception = nullptr;
        // The buffer has the runtime's full raw result capacity although only its first four bytes
        // are read as the answer. The method is therefore expected to return a 32-bit integer; its
        // return type is not checked here.
        int32_t raw[kManagedRawResultCapacity / sizeof(int32_t)] = {};
        InvokeManagedMethod(found, behaviour, nullptr, &exception, raw);
        // An exception thrown by the marker is raised again here, so it does not pass for an
        // answer of 0.
        if (exception != nullptr)
            RaiseManagedException(exception);
        answer = raw[0];
        return true;
    }
    return false;
}

// Subtraction as the managed runtime does it: wrapping, never undefined.
int32_t WrappingSub(int32_t a, int32_t b)
{
    // Unsigned arithmetic wraps where signed overflow would be undefined: -2147483648 minus 1
    // gives 2147483647.
    return int32_t(uint32_t(a) - uint32_t(b));
}
}

// Both objects exist before the first Show, so OnGUI has a layout set to fill and a blank level to
// read.
void LevelSelectScreen::Ctor()
{
    inUse = NewSet(kSlotCount);
    shownLevel = NewRecord<LevelRecord>();
}

void LevelSelectScreen::Init()
{
    // Start and EnsureWorld both call Init, and GetLevel can reach it before Start has run. The
    // flag lets the first caller do the lookups and the later ones return at once.
    if (initialized)
        return;
    initialized = true;
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = TextTableOf(registry);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    if (BackdropComponent* backdrop = ComponentOn<BackdropComponent>(SceneRegistry::FindBackdropObject()))
    {
        backdrop1 = backdrop->texture1;
        backdrop2 = backdrop->texture2;
    }
    itemCard = ComponentNamed<LevelItemCard>(GameNames::ItemCardObjectName);
    // Without a catalog themeList is left alone; Start tests it for null before looking up
    // textures.
    if (ThemeCatalog* catalog = ComponentOn<ThemeCatalog>(registry->GetThemeListObject()))
        themeList = catalog->entries;
    markerParent = FindObject(GameNames::MarkerParentObjectName);
}

void LevelSelectScreen::Start()
{
    Init();
    // Settings and counters are fetched here and not in Init. Code that runs before Start can use
    // the world through GetLevel, but not GetCoins or SaveCounters.
    settings = Needed(progress)->GetSettings();
    counters = progress->GetCounters();
    if (themeList != nullptr && themeList->m_Size > 0)
    {
        const int32_t playerTheme = Needed(settings)->ThemeIndex;
        // The saved theme index is an id, not a position, so IndexOfId turns it into a list index
        // first.
        playerThemeTexture = Needed(ManagedListGet(themeList, ThemeList::IndexOfId(themeList, playerTheme)))->Texture1;
        // The world's own theme, or its alternative when the player plays with the world's.
        WorldThemeTable* worlds = ComponentOn<WorldThemeTable>(registry->GetThemeSecondObject());
        const int32_t worldNumber = WorldOfActiveScene();
        // World numbers start at 1, so world 1 reads item 0. In a scene without a world number the
        // test fails and worldThemeTexture stays unset by this method.
        if (worlds != nullptr && worlds->items != nullptr && worldNumber >= 1 && worldNumber <= worlds->items->m_Size)
        {
            WorldThemeItem* item = Needed(ManagedListGet(worlds->items, worldNumber - 1));
            // Keeps the two sides of the score apart: with ThemeId 4 and AlternativeThemeId 7, a
            // player using theme 4 meets 7, and a player using theme 2 meets 4.
            const int32_t worldTheme = item->ThemeId == playerTheme ? item->AlternativeThemeId : item->ThemeId;
            worldThemeTexture = Needed(ManagedListGet(themeList, ThemeList::IndexOfId(themeList, worldTheme)))->Texture1;
        }
    }
    // The world has to be loaded before it is handed on. The item card gets the same record, not a
    // copy, and accepts null when the scene has no world.
    EnsureWorld();
    if (ZelkoEngine::Object::op_Implicit(itemCard))
        itemCard->SetWorld(world);
}

// Loads and prices the world once per screen. The order matters: Init supplies progress for
// LoadWorld and markerParent for SyncPrices, and SyncPrices writes into the record that LoadWorld
// fetched.
void LevelSelectScreen::EnsureWorld()
{
    Init();
    if (worldLoaded)
        return;
    // Set before the work starts, so a load that yields no world is not tried again by later
    // calls.
    worldLoaded = true;
    LoadWorld();
    SyncPrices();
}

void LevelSelectScreen::LoadWorld()
{
    const int32_t number = WorldOfActiveScene();
    world = number >= 1 ? Needed(progress)->GetWorld(number) : nullptr;
}

// Copies the prices held by the level markers into the world record, where Spare serves as the
// price. One save after the loop covers all the entries changed.
void LevelSelectScreen::SyncPrices()
{
    // The last level's price stands for the whole world: if it is not 0, pricing is taken as done.
    // A world whose last entry is missing or priced 0 goes through the markers again on its next
    // load.
    LevelRecord* last = EntryOf(world, SaveManager::LevelsPerWorld);
    if (last != nullptr && last->Spare != 0)
        return; // priced on an earlier visit
    if (world == nullptr || !ZelkoEngine::Object::op_Implicit(markerParent))
        return; // no world (a scene without a world number) or no markers: nothing to price
    ZelkoEngine::Transform* parent = markerParent->get_transform();
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ZelkoEngine::GameObject* marker = parent->GetChild(i)->get_gameObject();
        int32_t level = 0;
        int32_t price = 0;
        // Both answers are needed, so a child that lacks either method is passed over. This lets
        // other objects sit under the same parent.
        if (!AskMarker(marker, GameNames::PadNumberMethodName, level) || !AskMarker(marker, GameNames::PadPriceMethodName, price))
            continue;
        // A marker numbered outside the world's entries has no level to price.
        if (LevelRecord* entry = EntryOf(world, level))
            entry->Spare = price;
    }
    SaveManager::SaveWorld(Needed(world));
}

// Copies field by field into a new record, so drawing and unlocking work on shownLevel while the
// world's entry stays untouched until OnGUI writes to it. Visibility is set even when the level
// has no entry.
void LevelSelectScreen::Show(bool show, int32_t level, int32_t price)
{
    visible = show;
    shownLevel = NewRecord<LevelRecord>();
    LevelRecord* entry = EntryOf(world, level);
    if (entry == nullptr)
        return; // a level outside the world's entries shows blank
    shownLevel->Level = entry->Level;
    shownLevel->PlayerGoals = entry->PlayerGoals;
    shownLevel->OpponentGoals = entry->OpponentGoals;
    shownLevel->Points = entry->Points;
    shownLevel->TargetPoints = entry->TargetPoints;
    // The price comes from the caller and not from the entry's stored Spare; OnGUI compares, shows
    // and charges this value.
    shownLevel->Spare = price;
    shownLevel->IsDefault = entry->IsDefault;
}

// Returns the world's own entry, so changes made by the caller reach the record that is saved
// later. For an unknown level it returns a new blank record instead of null, and changes to that
// one are lost.
LevelRecord* LevelSelectScreen::GetLevel(int32_t level)
{
    EnsureWorld();
    LevelRecord* entry = EntryOf(world, level);
    return entry != nullptr ? entry : NewRecord<LevelRecord>();
}

int32_t LevelSelectScreen::GetCoins()
{
    return Needed(counters)->Credits;
}

void LevelSelectScreen::SaveCounters()
{
    // Hands back the same record that Start fetched and that a purchase changes, so Credits must
    // be updated before this call.
    Needed(progress)->SetCounters(counters);
}

// Answers for the card of the last level. Once the shown level is unlocked the answer is true
// without looking at the others; otherwise each level from 1 up to the one before the last must be
// a win.
bool LevelSelectScreen::AllLevelsWon()
{
    if (!Needed(shownLevel)->IsDefault)
        return true;
    for (int32_t level = 1; level < SaveManager::LevelsPerWorld; ++level)
        if (!SaveManager::IsWin(EntryOf(world, level)))
            return false;
    return true;
}

void LevelSelectScreen::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void LevelSelectScreen::CopyLayoutToClasses()
{
    // Overwrites layout0 and layout2, so edits made to those two are lost; layout3 is not among
    // the targets.
    CopyOver(layout1, {layout0, layout2}); // the class 1 set is the one authored
}

void LevelSelectScreen::OnGUI()
{
    ApplyLayout();
    // Leaves before the group is pushed, so the push and pop calls stay paired.
    if (!Filled(inUse))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (visible)
    {
        // One reference serves the whole pass, so an unlock further down is seen by the lock
        // drawing at the end of the card.
        LevelRecord* level = Needed(shownLevel);
        GUI::Box(Whole(screen), Empty(), Style(SkinStyle::Panel));
        const Rect backdrop = Place(inUse, kBackdrop, screen);
        GUI::DrawTexture(backdrop, backdrop1);
        GUI::DrawTexture(backdrop, backdrop2);
        GUI::Label(Place(inUse, kTitle, screen), Concat({Text(texts, TextField::LevelTitle), NameText(GameNames::TitleSeparator), Number(level->Level)}),
                   Style(SkinStyle::CardTitle));

        const Rect scores = Place(inUse, kScoreGroup, screen);
        // The themes and scores are placed relative to this group, so moving kScoreGroup moves
        // them together.
        GUI::PushGroup(scores);
        GUI::DrawTexture(Place(inUse, kPlayerTheme, scores), playerThemeTexture);
        GUI::DrawTexture(Place(inUse, kWorldTheme, scores), worldThemeTexture);
        GUI::Label(Place(inUse, kFirstScore, scores), Number(level->PlayerGoals), Style(SkinStyle::Message));
        GUI::Label(Place(inUse, kSeparator, scores), NameText(GameNames::ScoreSeparator), Style(SkinStyle::Message));
        GUI::Label(Place(inUse, kSecondScore, scores), Number(level->OpponentGoals), Style(SkinStyle::Message));
        GUI::PopGroup();

        // Worked out from the copied record at each pass, so it follows whatever level Show last
        // selected.
        starRating = SaveManager::Stars(level->Points, level->PlayerGoals, level->OpponentGoals);
        const Rect stars = Place(inUse, kStarGroup, screen);
        GUI::PushGroup(stars);
        // Relies on the three star slots following one another in the enum: star 2 uses kStar1 +
        // 1. A rating of 2 draws two filled stars and one empty.
        for (int32_t star = 1; star <= 3; ++star)
            GUI::DrawTexture(Place(inUse, kStar1 + star - 1, stars), starRating >= star ? starTexture : emptyStarTexture);
        GUI::PopGroup();

        const bool lastLevel = level->Level == SaveManager::LevelsPerWorld;
        // Only a level still locked can be short of coins, and an exact amount is enough: with a
        // price of 30, 29 coins are short and 30 are not.
        const bool short_ = level->IsDefault && GetCoins() < level->Spare;
        TextField status = TextField::LevelStatus;
        // The last level is opened by wins and not by coins, so its status never mentions coins.
        if (lastLevel && !AllLevelsWon())
            status = TextField::WinAllLevels;
        else if (!lastLevel && short_)
            status = TextField::NotEnoughCoins;
        GUI::Label(Place(inUse, kStatus, screen), Text(texts, status), Style(SkinStyle::Status));

        const Rect action = Place(inUse, kAction, screen);
        ManagedString* play = Text(texts, TextField::PlayButton);
        bool open = false;
        // Takes the last level and those already unlocked, the cases without a price; the else
        // branch sells the rest.
        if (lastLevel || !level->IsDefault)
        {
            if (lastLevel && !AllLevelsWon())
                GUI::Button(action, play, Style(SkinStyle::DisabledButton)); // drawn only: the earlier levels are not all won
            else if (GUI::Button(action, play))
            {
                // Only the last level can still be locked in this branch. It is unlocked free of
                // charge on its first opening, and later openings skip the save.
                if (level->IsDefault)
                {
                    level->IsDefault = false;
                    if (LevelRecord* entry = EntryOf(world, level->Level))
                        entry->IsDefault = false;
                    SaveManager::SaveWorld(Needed(world));
                }
                open = true;
            }
        }
        else
        {
            ManagedString* label = Concat({NameText(GameNames::PricePrefix), Number(level->Spare), NameText(GameNames::PriceSpacer), play});
            // The result of this button is ignored, so a press does nothing while coins are short.
            if (short_)
                GUI::Button(action, label, Style(SkinStyle::DisabledButton));
            else if (GUI::Button(action, label))
            {
                // The flag is cleared in the copy, so the card changes at once, and in the world's
                // entry, which is what SaveWorld stores.
                level->IsDefault = false;
                if (LevelRecord* entry = EntryOf(world, level->Level))
                    entry->IsDefault = false;
                SaveManager::SaveWorld(Needed(world));
                // With 100 coins and a price of 30 this leaves 70. SaveCounters must follow, since
                // the world save does not include the counters.
                Needed(counters)->Credits = WrappingSub(counters->Credits, level->Spare);
                SaveCounters();
                Needed(onceFlags)->Set(2);
                open = true;
            }
        }
        // Both branches only set open, so the load starts after their changes have been saved.
        if (open)
            StartLoad(SceneName(SceneNameTable::kLevelScenePrefix, WorldOfActiveScene(), level->Level));

        // Drawn last so the lock lies over the card. A level unlocked in this same pass no longer
        // gets one.
        if (level->IsDefault)
        {
            const Rect lock = Place(inUse, kLockGroup, screen);
            GUI::PushGroup(lock);
            GUI::DrawTexture(Place(inUse, kLockIcon, lock), lockTexture);
            GUI::PopGroup();
        }
    }
    // Stands outside the visible test, so the hub button can be used with no level card shown; it
    // depends on the menu mode alone.
    if (Needed(menuState)->GetMode() == 0)
    {
        const Rect hub = Place(inUse, kHubButton, screen);
        if (GUI::Button(hub, Empty()))
            StartLoad(SceneNameTable::Get(SceneNameTable::kHub));
        // The icon is drawn after the button and in the button's own rectangle, so it appears on
        // top and moves with it.
        GUI::PushGroup(hub);
        GUI::DrawTexture(Place(inUse, kHubIcon, hub), hubIcon, kFitted);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// Skins, the four layout sets and the star, lock and hub textures are public fields, while state
// filled at run time, such as world and counters, is private. WorldOfActiveScene is a file-local
// function here, so unlike LevelItemCard's method it has no entry.
ZELKO_BEGIN_MANAGED_CLASS(LevelSelectScreen, GAME_ASSEMBLY, "", "LevelSelectScreen", MenuScreen)
    ZELKO_FIELD(skin0, kManagedFieldPublic)
    ZELKO_FIELD(skin1, kManagedFieldPublic)
    ZELKO_FIELD(skin2, kManagedFieldPublic)
    ZELKO_FIELD(skin3, kManagedFieldPublic)
    ZELKO_FIELD(starTexture, kManagedFieldPublic)
    ZELKO_FIELD(emptyStarTexture, kManagedFieldPublic)
    ZELKO_FIELD(lockTexture, kManagedFieldPublic)
    ZELKO_FIELD(backdrop1, kManagedFieldPrivate)
    ZELKO_FIELD(backdrop2, kManagedFieldPrivate)
    ZELKO_FIELD(hubIcon, kManagedFieldPublic)
    ZELKO_FIELD(layout0, kManagedFieldPublic)
    ZELKO_FIELD(layout1, kManagedFieldPublic)
    ZELKO_FIELD(layout2, kManagedFieldPublic)
    ZELKO_FIELD(layout3, kManagedFieldPublic)
    ZELKO_FIELD(inUse, kManagedFieldPrivate)
    ZELKO_FIELD(playerThemeTexture, kManagedFieldPrivate)
    ZELKO_FIELD(worldThemeTexture, kManagedFieldPrivate)
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(themeList, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(shownLevel, kManagedFieldPrivate)
    ZELKO_FIELD(counters, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_FIELD(worldLoaded, kManagedFieldPrivate)
    ZELKO_FIELD(itemCard, kManagedFieldPrivate)
    ZELKO_FIELD(markerParent, kManagedFieldPrivate)
    ZELKO_FIELD(starRating, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(EnsureWorld, kManagedMethodPublic)
    ZELKO_METHOD(LoadWorld, kManagedMethodPublic)
    ZELKO_METHOD(SyncPrices, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(GetLevel, kManagedMethodPublic)
    ZELKO_METHOD(GetCoins, kManagedMethodPublic)
    ZELKO_METHOD(SaveCounters, kManagedMethodPublic)
    ZELKO_METHOD(AllLevelsWon, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(ShowLevelInfo, kManagedMethodPublic)
    ZELKO_METHOD(GetLevelRecord, kManagedMethodPublic)
    ZELKO_METHOD(GetUnlockCount, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
