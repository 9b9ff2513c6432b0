#pragma once
// The menu over a paused level and the question before leaving it. PauseMenuScreen shows while
// the match is paused (state 1): a dimming box, resume (the match runs again at time scale 1),
// the sound toggle (stored with the settings at every click; its icon follows one GUI event
// later), restart (in level scenes only; elsewhere the exit button moves to its descriptor's
// offset 0 for the rest of the scene) and exit, which only ask: state 2 or 3. LevelExitScreen
// shows while a restart (2) or an exit (3) is asked: "yes" sets the time scale back to 1, counts
// a restart or records a non-level scene's entry on exit, and leaves through the load coroutine
// (the world's menu scene, or the same level again); "no" goes back to the pause menu with the
// time scale still 0. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/ScreenLoadCoroutine.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LevelResults;
struct LoadingOverlay;
struct MatchController;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct SoundEffects;
struct TextTable;

struct PauseMenuScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kResumeButton, kSoundButton, kSoundIcon, kRestartButton, kRestartIcon, kExitButton, kExitIcon, kSlotCount };
    // The text table's entry of the resume button's caption.
    static constexpr int32_t kResumeText = 33;

    ZELKO_INLINE_SETS()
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

struct LevelExitScreen : ZelkoEngine::MonoBehaviour
{
    enum Slot { kScreen, kQuestion, kYesButton, kNoButton, kSlotCount };
    static constexpr int32_t kExitQuestion = 29;
    static constexpr int32_t kRestartQuestion = 30;
    static constexpr int32_t kYesText = 31;
    static constexpr int32_t kNoText = 32;
    // The restart outcome of the level results' counters.
    static constexpr int32_t kRestartOutcome = 2;

    ZELKO_INLINE_SETS()
    int32_t world;
    SceneRegistry* registry;
    SoundEffects* soundEffects;
    TextTable* texts;
    LoadingOverlay* loadingOverlay;
    bool busy;
    LevelResults* results;
    MatchController* match;

    void Ctor();
    void Start();
    void Update() {}
    void OnGUI();
    void ApplyLayout();
    void CopyLayoutToClasses();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);
    // The first click of the screen: busy, the overlay and the click sound; false afterwards.
    bool BeginLeaving();
    ZELKO_MANAGED_CLASS();
};
