/*
 * Draws the card of one item entry and loads that item's scene when the play button is pressed.
 * The world record comes in through SetWorld, and Show picks an entry from it into shownItem and
 * counts its set flags. OnGUI then draws from shownItem and collectedCount at each pass while
 * visible is set. SetWorld has to come before Show, since without a world the card stays blank.
 */
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Gameplay/Themes/WorldThemeTable.h"
#include "Game/Menus/EntryCards/EntryCardsHelpers.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/EntryCards/WorldEntryCard.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/BackdropComponent.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/WorldRecord.h"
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
// First part of the scene name that OnGUI builds; the world number and the entry's Stage complete
// it.
constexpr int32_t kItemScenePrefix = SceneNameTable::kItem;
}

void LevelItemCard::Ctor()
{
    // The set gets one descriptor per Slot value, so a slot added to the enum before kSlotCount
    // enlarges it.
    inUse = NewSet(kSlotCount);
    // A blank record stands in until the first Show, so OnGUI has one to read.
    shownItem = NewRecord<LevelItemsRecord>();
}

void LevelItemCard::Start()
{
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = TextTableOf(registry);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    onceFlags = ServiceOf<OnceFlags>(registry, &SceneRegistry::GetOnceFlagsObject);
    // The backdrop is optional: without the component, both backdrop textures keep their earlier
    // values.
    if (BackdropComponent* backdrop = ComponentOn<BackdropComponent>(SceneRegistry::FindBackdropObject()))
    {
        backdrop1 = backdrop->texture1;
        backdrop2 = backdrop->texture2;
    }
}

// Visibility changes even when the number has no entry. The count is taken here and not while
// drawing, so flags set while the card is open show up only after the next Show.
void LevelItemCard::Show(bool show, int32_t number)
{
    visible = show;
    // A new record is made instead of clearing the old one, so no value of the previously shown
    // item is left over.
    shownItem = NewRecord<LevelItemsRecord>();
    // Number 3 reads the third element of Stages; 0 or a number past the end gives null.
    LevelItemsRecord* entry = world != nullptr ? EntryAt(world->Stages, number) : nullptr;
    if (entry == nullptr)
        return; // an item outside the world's entries shows blank and keeps the last count
    shownItem->Stage = entry->Stage;
    shownItem->Collected = entry->Collected; // shared with the world record
    collectedCount = SaveManager::CountCollected(entry);
}

int32_t LevelItemCard::WorldOfActiveScene()
{
    return SaveManager::WorldOfScene(ZelkoEngine::Application::get_activeSceneName());
}

void LevelItemCard::ApplyLayout()
{
    ScreenSlots::ApplyInline(this, kSlotCount);
}

void LevelItemCard::CopyLayoutToClasses()
{
    CopyInline(this);
}

void LevelItemCard::OnGUI()
{
    // The layout is applied before inUse is tested and read, so each pass draws with the current
    // set.
    ApplyLayout();
    // Returning here, before PushGroup, keeps the push and pop calls paired.
    if (!Filled(inUse))
        return;
    const Rect screen = GuiLayoutHelper::ScreenRect(ScreenSlots::Slot(inUse, kScreen));
    GUI::PushGroup(screen);
    if (visible)
    {
        GUI::Box(Whole(screen), Empty(), Style(SkinStyle::Panel));
        const Rect backdrop = Place(inUse, kBackdrop, screen);
        GUI::DrawTexture(backdrop, backdrop1);
        GUI::DrawTexture(backdrop, backdrop2);
        GUI::Label(Place(inUse, kTitle, screen), Text(texts, TextField::ItemTitle), Style(SkinStyle::CardTitle));
        // The icon and count are placed relative to this group, not the screen, so moving
        // kIconGroup moves both.
        const Rect icon = Place(inUse, kIconGroup, screen);
        GUI::PushGroup(icon);
        GUI::DrawTexture(Place(inUse, kIcon, icon), itemIcon);
        GUI::Label(Place(inUse, kCount, icon), Concat({Number(collectedCount), NameText(GameNames::CountSuffix)}), Style(SkinStyle::Value));
        GUI::PopGroup();
        GUI::Label(Place(inUse, kStatus, screen), Text(texts, TextField::LevelStatus), Style(SkinStyle::Status));
        if (GUI::Button(Place(inUse, kPlay, screen), Text(texts, TextField::PlayButton)))
        {
            Needed(onceFlags)->Set(2);
            // The world number is taken from the active scene at the time of the click, not from
            // the world record, while the Stage comes from the entry that Show copied.
            StartLoad(SceneName(kItemScenePrefix, WorldOfActiveScene(), Needed(shownItem)->Stage));
        }
    }
    GUI::PopGroup();
}

// Ctor is exposed to the managed side as .ctor. The skin and layout fields are inherited from
// SkinnedScreen but are registered here through the two macros.
ZELKO_BEGIN_MANAGED_CLASS(LevelItemCard, GAME_ASSEMBLY, "", "LevelItemCard", MenuScreen)
    ZELKO_CARD_SKINS_AND_LAYOUTS()
    ZELKO_FIELD(itemIcon, kManagedFieldPublic)
    ZELKO_FIELD(backdrop1, kManagedFieldPrivate)
    ZELKO_FIELD(backdrop2, kManagedFieldPrivate)
    ZELKO_CARD_LAYOUTS()
    ZELKO_FIELD(visible, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onceFlags, kManagedFieldPrivate)
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(shownItem, kManagedFieldPrivate)
    ZELKO_FIELD(collectedCount, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(SetWorld, kManagedMethodPublic)
    ZELKO_METHOD(Show, kManagedMethodPublic)
    ZELKO_METHOD(WorldOfActiveScene, kManagedMethodPublic)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(ShowLevelItems, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
