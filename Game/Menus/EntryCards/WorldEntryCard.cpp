/*
 * Draws the hub's card for one marker, and the home button. Show stores which entry is wanted,
 * copies its id and lock flag and picks its picture; OnGUI then draws from that stored state and
 * starts a scene load when a button is clicked. Start has to run before Show, because the entry
 * list, the theme assets and the world list are fetched there. The entry list stays as loaded
 * until ReloadEntries replaces it.
 */
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/EntryCards/EntryCardsHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace ScreenSlots;
using ZelkoEngine::GUI;
using namespace EntryCardsHelpers;

namespace
{
constexpr int32_t kHomeScene = 0;

constexpr int32_t kWorldScenePrefix = SceneNameTable::kWorld;

// Position in the scene name table that the enter button loads for an index below 1; a world's
// scene name is built from the prefix above and the entry's id instead.
constexpr int32_t kSpecialScene = 13;
}

void WorldEntryCard::Ctor()
{
    inUse = NewSet(kSlotCount);
    // A blank record rather than null; Show later puts a new one in its place.
    shownEntry = NewRecord<EntryRecord>();
}

void WorldEntryCard::Start()
{
    // The registry comes first because the service lookups below go through it; only progress is
    // found by its object's name.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    progress = ComponentNamed<ProgressFacade>(GameNames::ProgressObjectName);
    menuState = ServiceOf<MenuState>(registry, &SceneRegistry::GetMenuStateObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    worldList = ComponentOn<WorldThemeTable>(registry->GetThemeSecondObject());
    themeAssets = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    texts = TextTableOf(registry);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    entries = Needed(progress)->GetEntries();
    // A starting picture, kept by an entry for which Show finds none.
    pictureTexture = Needed(themeAssets)->GetTexture2();
}

// Selects an entry by its 1-based number, whether or not the card is to be visible. Index 3 asks
// for entry 3 and reads item 2 of the world list, whose ThemeId leads to the picture.
void WorldEntryCard::Show(bool show, int32_t index)
{
    visible = show;
    entryIndex = index;
    // The special entry has no saved record. shownEntry keeps its old values here, and OnGUI does
    // not read them while entryIndex is below 1.
    if (index < 1)
    {
        pictureTexture = Needed(Needed(themeAssets)->GetEntryById(kSpecialTheme))->Texture2;
        return;
    }
    shownEntry = NewRecord<EntryRecord>();
    EntryRecord* entry = EntryAt(Needed(entries)->Entries, index);
    if (entry == nullptr)
        return; // an entry outside the list shows blank with the picture it had
    // The world list may be null or shorter than the entry list: with 5 worlds listed, entry 6
    // keeps the previous picture but still gets its id and lock flag below.
    if (worldList != nullptr && worldList->items != nullptr && index <= worldList->items->m_Size)
        pictureTexture = Needed(Needed(themeAssets)->GetEntryById(Needed(ManagedListGet(worldList->items, index - 1))->ThemeId))->Texture2;
    // The values are copied, so a later ReloadEntries changes the card only at the next Show.
    shownEntry->Id = entry->Id;
    shownEntry->Locked = entry->Locked;
}

void WorldEntryCard::ReloadEntries()
{
    entries = SaveManager::LoadEntries();
}

void WorldEntryCard::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void WorldEntryCard::CopyLayoutToClasses()
{
    CopyInline(this);
}

void WorldEntryCard::OnGUI()
{
    ApplyLayout();
    // Leaves before the first PushGroup, so the early return keeps group pushes and pops balanced.
    if (!Filled(inUse))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (visible)
    {
        const bool special = entryIndex < 1;
        GUI::Box(Whole(screen), Empty(), Style(SkinStyle::Panel));
        const Rect picture = Place(inUse, kPicture, screen);
        GUI::DrawTexture(picture, frameTexture);
        GUI::DrawTexture(picture, pictureTexture);
        ManagedString* title =
            special ? Text(texts, TextField::SpecialEntryTitle) : Concat({Text(texts, TextField::WorldTitle), NameText(GameNames::PriceSpacer), Number(Needed(shownEntry)->Id)});
        GUI::Label(Place(inUse, kTitle, screen), title, Style(SkinStyle::CardTitle));
        GUI::Label(Place(inUse, kStatus, screen), Text(texts, special ? 94 : 40), Style(SkinStyle::Status));
        const Rect enter = Place(inUse, kEnter, screen);
        // The special test comes first, so a lock flag left in shownEntry by an earlier world
        // cannot disable the special entry's button.
        if (!special && shownEntry->Locked)
            GUI::Button(enter, Text(texts, TextField::PlayButton), Style(SkinStyle::DisabledButton)); // drawn only: the world is not open yet
        else if (GUI::Button(enter, Text(texts, TextField::PlayButton)))
        {
            Needed(onceFlags)->Set(1);
            // A world's scene follows the entry's saved Id, not the index the marker passed.
            StartLoad(special ? SceneNameTable::Get(kSpecialScene) : SceneName(kWorldScenePrefix, shownEntry->Id));
        }
    }
    // Outside the visible test, so the home button is also there when no marker is touched; a menu
    // mode other than 0 hides it.
    if (Needed(menuState)->GetMode() == 0)
    {
        const Rect home = Place(inUse, kHomeButton, screen);
        if (GUI::Button(home, Empty()))
            StartLoad(SceneNameTable::Get(kHomeScene));
        // The icon is laid out inside the button: the button's rectangle becomes the group, and
        // the icon's position counts from its corner.
        GUI::PushGroup(home);
        GUI::DrawTexture(Place(inUse, kHomeIcon, home), homeIcon, kFitted);
        GUI::PopGroup();
    }
    GUI::PopGroup();
}

// The members known to the managed runtime. The engine finds Start, Update and OnGUI by these
// names, so renaming one here stops its calls.
ZELKO_BEGIN_MANAGED_CLASS(WorldEntryCard, GAME_ASSEMBLY, "", "WorldEntryCard", MenuScreen)
    ZELKO_CARD_SKINS_AND_LAYOUTS()
    ZELKO_FIELD(frameTexture, kManagedFieldPublic)
    ZELKO_FIELD(pictureTexture, kManagedFieldPrivate)
    ZELKO_FIELD(homeIcon, kManagedFieldPublic)
    ZELKO_CARD_LAYOUTS()
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_FIELD(shownEntry, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(menuState, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(worldList, kManagedFieldPrivate)
    ZELKO_FIELD(themeAssets, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(entryIndex, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(ReloadEntries, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(ShowWorld, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
