#pragma once
// PauseMenuScreen shows while the match is paused (state 1): a dimming box, resume (the match runs
// again at time scale 1), the sound toggle (stored with the settings at every click; its icon
// follows one GUI event later), restart (in level scenes only; elsewhere the exit button moves to
// its descriptor's offset 0 for the rest of the scene) and exit, which only ask: state 2 or 3. Main
// thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct SoundEffects;
struct TextTable;

struct PauseMenuScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kResumeButton, kSoundButton, kSoundIcon, kRestartButton, kRestartIcon, kExitButton, kExitIcon, kSlotCount };
    // The text table's entry of the resume button's caption.
    static constexpr int32_t kResumeText = 33;

    ZelkoEngine::Texture* soundOnIcon;
    ZelkoEngine::Texture* soundOffIcon;
    ZelkoEngine::Texture* currentSoundIcon;
    ZelkoEngine::Texture* restartIcon;
    ZelkoEngine::Texture* exitIcon;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    TextTable* texts;
    MatchController* match;
    SettingsRecord* settings;
    ProgressFacade* progress;
    bool notLevelScene;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    ZELKO_MANAGED_CLASS();
};
