/*
 * Draws the yes/no question over a stopped level and carries out the answer. The match
 * controller's state connects it with the pause menu: that menu writes the asked state, and this
 * screen reads it at each GUI event and draws nothing in other states. Start looks up the services
 * once, and OnGUI works with them from then on. A yes settles the level results first and then
 * starts the load coroutine with a scene name; a no just writes the paused state back.
 * BeginLeaving holds the one-time part of leaving, guarded by busy.
 */
#include "Game/Menus/PauseMenu/LevelExitScreen.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/PauseMenu/PauseMenuScreen.h"
#include "Game/Menus/PauseMenu/PauseMenuHelpers.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LevelResults.h"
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
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

void LevelExitScreen::Ctor()
{
    // One entry per Slot value, since kSlotCount closes the enum. OnGUI runs ApplyLayout before it
    // reads any entry.
    inUse = NewLayout(kSlotCount);
}

void LevelExitScreen::Start()
{
    // The registry comes first because the services below are resolved through it; the results
    // object alone is found by a static lookup.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = TextTableOf(registry);
    loadingOverlay = ServiceOf<LoadingOverlay>(registry, &SceneRegistry::GetLoadingOverlayObject);
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    world = registry->GetWorldNumber();
    results = ComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
}

void LevelExitScreen::ApplyLayout()
{
    // Skins and layouts are listed in the same order, so that skin n stays with layout n.
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void LevelExitScreen::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kQuestion, kYesButton, kNoButton});
}

bool LevelExitScreen::BeginLeaving()
{
    if (busy)
        return false; // an earlier click of this screen is already on its way out
    // Set before the overlay and the sound, and not cleared again by this class: one screen object
    // returns true here a single time.
    busy = true;
    Needed(loadingOverlay)->Show(true);
    Needed(soundEffects)->PlayClick();
    return true;
}

void LevelExitScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    // Copied once for the event, so the group test and the wording of the question agree even
    // though the no button changes match->state further down.
    const int32_t state = Needed(match)->state;
    if (state != MatchController::kStateExitAsked && state != MatchController::kStateRestartAsked)
    {
        // The group was opened before the state test, so this early way out has to close it;
        // without the pop it would stay open for whatever is drawn next.
        GUI::PopGroup();
        return;
    }
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, EmptyText());
    GUI::Label(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kQuestion), screen),
               Needed(texts)->GetField(state == MatchController::kStateExitAsked ? kExitQuestion : kRestartQuestion), CustomStyleOf(SkinStyle::Title));
    if (GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kYesButton), screen), texts->GetField(kYesText)))
    {
        // The time scale is global and does not belong to the scene being left, so it is restored
        // before the load starts.
        ZelkoEngine::Time::set_timeScale(1.0f);
        // Both branches fill it: an exit from world 2 takes WorldMenuSceneName(2), a restart takes
        // the active scene's own name, which loads that scene again.
        ManagedString* target = nullptr;
        if (match->state == MatchController::kStateExitAsked)
        {
            // Leaving a level scene keeps nothing of it; other scenes keep what was found.
            if (SaveManager::IsNotLevelScene(ZelkoEngine::Application::get_activeSceneName()))
                Needed(results)->RecordLevelEnd();
            target = WorldMenuSceneName(world);
        }
        else
        {
            // A restart is counted without a test of the scene, unlike the exit branch above.
            Needed(results)->UpdateCounters(kRestartOutcome);
            target = ZelkoEngine::Application::get_activeSceneName();
        }
        // The coroutine is started by its name as text and found among the methods registered at
        // the end. The compiler does not check that the constant and the registered name agree.
        StartCoroutine(NameText(GameNames::LoadSceneMethodName), target);
    }
    if (GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kNoButton), screen), texts->GetField(kNoText)))
    {
        Needed(soundEffects)->PlayClick();
        // Writing the state is the whole way back: PauseMenuScreen draws again when it reads
        // kStatePaused, and this screen stops at its state test from the next event on.
        match->state = MatchController::kStatePaused;
    }
    GUI::PopGroup();
}

System::Collections::IEnumerator* LevelExitScreen::LoadSceneAfterClick(ManagedString* target)
{
    // The coroutine is a template over the screen type and gets the screen itself, which lets
    // ProfileSetupScreen use the same one.
    return ScreenLoadCoroutine<LevelExitScreen>::New(this, target);
}

using LevelExitLoadCoroutine = ScreenLoadCoroutine<LevelExitScreen>;

// Each instantiation is a managed class of its own and needs its own name; the alias gives the
// macro a plain identifier for it.
ZELKO_SCREEN_LOAD_COROUTINE(LevelExitLoadCoroutine, GAME_ASSEMBLY, "LevelExitLoadCoroutine")

ZELKO_BEGIN_MANAGED_CLASS(LevelExitScreen, GAME_ASSEMBLY, "", "LevelExitScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(world, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(loadingOverlay, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
    ZELKO_METHOD(LoadSceneAfterClick, kManagedMethodPublic)
    ZELKO_METHOD(BeginLeaving, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
