/*
 * Draws the panel shown after a lost match and turns a click on one of its two buttons into a
 * scene load. Start stores the services and the level's numbers, and OnGUI passes the buttons as a
 * callback to DrawLeavingPanel, which runs it only in the lost state and while busy is false. A
 * click starts a coroutine with the target scene's name; its first step sets busy, and its last
 * one loads the scene.
 */
#include "Game/Menus/LevelEnd/LevelLostScreen.h"
#include "Game/Gameplay/LevelProps/BonusPrize.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/Themes/ThemeAssets.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/LevelEnd/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelEnd/LevelEndHelpers.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/PendingItemRecord.h"
#include "Game/Services/ProgressGate.h"
#include "Game/Services/SessionState.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;
using namespace LevelEndHelpers;

void LevelLostScreen::Ctor()
{
    // One entry for each slot, the unused ones included, so that each Slot value is a valid index.
    inUse = NewLayout(kSlotCount);
}

void LevelLostScreen::Start()
{
    FindLeavingServices(this);
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    // Both scene names are built from these two numbers at the click, so they must be read after
    // the registry has been found.
    world = registry->GetWorldNumber();
    level = registry->GetLevelNumber();
    theme = ServiceOf<ThemeAssets>(registry, &SceneRegistry::GetThemeObject);
    // Fetched once here; the drawing code puts it over decorationTexture in the same rectangle.
    themeDecoration = Needed(theme)->GetTexture4();
}

void LevelLostScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void LevelLostScreen::CopyLayoutToClasses()
{
    // All twelve slots are listed, in the order of the enum from 0 to 11. A new slot needs its
    // place here as well as in the enum.
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse,
                  {kScreen, kPanel, kMessage, kDecoration, kUnused4, kButtons, kWorldButton, kRetryButton, kUnused8, kWorldIcon, kRetryIcon,
                   kUnused11});
}

void LevelLostScreen::OnGUI()
{
    // The callback has run by the time DrawLeavingPanel returns, so capturing this is enough.
    DrawLeavingPanel(this, MatchController::kStateLost, kMessage, kMessageText, [this](const Rect& panel) {
        const Rect buttons = RectIn(inUse, kButtons, panel);
        GUI::PushGroup(buttons);
        // The coroutine is started through a method name and a string argument, which the compiler
        // cannot check against the registered methods. In world 2 the argument is
        // WorldMenuSceneName(2), whatever the level was.
        if (IconButton(inUse, kWorldButton, kWorldIcon, buttons, worldIcon))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), WorldMenuSceneName(world));
        // The lost level's own name, rebuilt from its numbers.
        if (IconButton(inUse, kRetryButton, kRetryIcon, buttons, retryIcon))
            StartCoroutine(NameText(GameNames::LoadSceneMethodName), LevelSceneName(world, level));
        GUI::PopGroup();
    });
}

System::Collections::IEnumerator* LevelLostScreen::LoadSceneAfterClick(ManagedString* target)
{
    // Only creates the routine; the work begins with its first MoveNext, which ends at once if
    // busy is already set, so a second start cannot load a scene twice.
    return LeaveLevelCoroutine<LevelLostScreen, kPrizeOutcome>::New(this, target);
}

// The public textures are not assigned in this source and have to be supplied from outside. The
// private fields are filled by Start, except busy, which the coroutine sets.
ZELKO_BEGIN_MANAGED_CLASS(LevelLostScreen, GAME_ASSEMBLY, "", "LevelLostScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(decorationTexture, kManagedFieldPublic)
    ZELKO_FIELD(themeDecoration, kManagedFieldPrivate)
    ZELKO_FIELD(worldIcon, kManagedFieldPublic)
    ZELKO_FIELD(retryIcon, kManagedFieldPublic)
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(level, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
