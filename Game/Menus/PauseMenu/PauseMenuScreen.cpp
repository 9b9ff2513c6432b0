/*
 * Draws the pause menu while the match is paused and turns each click into a new match state or a
 * changed setting. Start resolves the services and asks once what kind of scene this is; OnGUI
 * then runs for each GUI event and fetches the settings again before it draws. Restart and exit
 * load nothing here: they write a state that LevelExitScreen picks up, and that screen writes
 * kStatePaused back when the player declines. ApplyLayout has to run before a slot of inUse is
 * read.
 */
#include "Game/Menus/PauseMenu/PauseMenuScreen.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Menus/Layout/GuiLayoutHelper.h"
#include "Game/Menus/Layout/GuiLayoutHelperSupport.h"
#include "Game/Menus/PauseMenu/LevelExitScreen.h"
#include "Game/Menus/LoadingOverlay/LoadingOverlay.h"
#include "Game/Menus/PauseMenu/PauseMenuHelpers.h"
#include "Game/Menus/Layout/SkinLayoutFields.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/IMGUIModule/GUI.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using namespace ScriptSupport;
using namespace InLevelScreens;
using ZelkoEngine::GUI;

void PauseMenuScreen::Ctor()
{
    inUse = NewLayout(kSlotCount);
}

void PauseMenuScreen::Start()
{
    // Found first, because the service lookups below go through it.
    registry = FindRegistry();
    soundEffects = ServiceOf<SoundEffects>(registry, &SceneRegistry::GetSoundObject);
    texts = TextTableOf(registry);
    match = ServiceOf<MatchController>(registry, &SceneRegistry::GetMatchObject);
    progress = ServiceOf<ProgressFacade>(registry, &SceneRegistry::GetProgressObject);
    // The scene's kind is worked out once here; OnGUI uses the stored answer to choose between the
    // restart button and the moved exit button.
    notLevelScene = SaveManager::IsNotLevelScene(ZelkoEngine::Application::get_activeSceneName());
}

void PauseMenuScreen::ApplyLayout()
{
    ApplyInlineSet({skin0, skin1, skin2, skin3}, {layout0, layout1, layout2, layout3}, inUse);
}

void PauseMenuScreen::CopyLayoutToClasses()
{
    CopyToClasses({layout0, layout1, layout2, layout3}, inUse, {kScreen, kResumeButton, kSoundButton, kExitButton});
}

void PauseMenuScreen::OnGUI()
{
    ApplyLayout();
    const Rect screen = GuiLayoutHelper::ScreenRect(SlotOf(inUse, kScreen));
    GUI::PushGroup(screen);
    if (Needed(match)->state != MatchController::kStatePaused)
    {
        // Closes the group opened before the state test, so that groups stay balanced on this path
        // too.
        GUI::PopGroup();
        return;
    }
    // Fetched at each event in which the menu shows, not once in Start, so the toggle works on the
    // record the facade gives now.
    settings = Needed(progress)->GetSettings();
    GUI::Box(Rect{0.0f, 0.0f, screen.m_Width, screen.m_Height}, EmptyText());
    if (GUI::Button(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kResumeButton), screen), Needed(texts)->GetField(kResumeText)))
    {
        Needed(soundEffects)->PlayClick();
        // The rest of the menu is still drawn in this event; the state test above hides it from
        // the next one on.
        match->Resume();
    }
    // Chosen before a click of this event, so the icon follows one event later.
    currentSoundIcon = Needed(settings)->SoundOn ? soundOnIcon : soundOffIcon;
    const Rect sound = GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSoundButton), screen);
    if (GUI::Button(sound, EmptyText()))
    {
        Needed(soundEffects)->PlayClick();
        // Flipped before the two calls, since both are handed this same record and are meant to
        // see the new value.
        settings->SoundOn = !settings->SoundOn;
        match->SetSettings(settings);
        progress->SetSettings(settings);
    }
    // The icon is drawn after the button and so lies on top of it; the group makes the icon's
    // position relative to the button.
    GUI::PushGroup(sound);
    GUI::DrawTexture(GuiLayoutHelper::LayoutRect(SlotOf(inUse, kSoundIcon), sound), currentSoundIcon, 2);
    GUI::PopGroup();
    // This stands before the exit button is drawn, so the new offset already counts in the same
    // event.
    if (notLevelScene)
        Needed(SlotOf(inUse, kExitButton))->offsetX = 0.0f; // on the shared descriptor: for the rest of the scene
    else if (IconButton(inUse, kRestartButton, kRestartIcon, screen, restartIcon))
    {
        Needed(soundEffects)->PlayClick();
        match->state = MatchController::kStateRestartAsked;
    }
    // Outside the if/else chain above, because exit is offered in both kinds of scene.
    if (IconButton(inUse, kExitButton, kExitIcon, screen, exitIcon))
    {
        Needed(soundEffects)->PlayClick();
        match->state = MatchController::kStateExitAsked;
    }
    GUI::PopGroup();
}

// The icons registered as public are not assigned anywhere in this class and have to be set from
// outside; the private fields listed here are filled by Start and OnGUI.
ZELKO_BEGIN_MANAGED_CLASS(PauseMenuScreen, GAME_ASSEMBLY, "", "PauseMenuScreen", ZelkoEngine::MonoBehaviour)
    ZELKO_SKIN_AND_LAYOUT_FIELDS()
    ZELKO_FIELD(soundOnIcon, kManagedFieldPublic)
    ZELKO_FIELD(soundOffIcon, kManagedFieldPublic)
    ZELKO_FIELD(currentSoundIcon, kManagedFieldPrivate)
    ZELKO_FIELD(restartIcon, kManagedFieldPublic)
    ZELKO_FIELD(exitIcon, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(soundEffects, kManagedFieldPrivate)
    ZELKO_FIELD(texts, kManagedFieldPrivate)
    ZELKO_FIELD(match, kManagedFieldPrivate)
    ZELKO_FIELD(settings, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(notLevelScene, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnGUI, kManagedMethodPrivate)
    ZELKO_METHOD(ApplyLayout, kManagedMethodPublic)
    ZELKO_METHOD(CopyLayoutToClasses, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
