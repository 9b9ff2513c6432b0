#pragma once
// LevelExitScreen shows while a restart (2) or an exit (3) is asked: "yes" sets the time scale back
// to 1, counts a restart or records a non-level scene's entry on exit, and leaves through the load
// coroutine (the world's menu scene, or the same level again); "no" goes back to the pause menu
// with the time scale still 0. Main thread.
#include "Game/Menus/InLevelScreenSupport.h"
#include "Game/Menus/Navigation/ScreenLoadCoroutine.h"
#include "Game/Menus/SkinnedScreen.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

struct LevelResults;
struct LoadingOverlay;
struct MatchController;
struct SceneRegistry;
struct SoundEffects;
struct TextTable;

struct LevelExitScreen : ZelkoEngine::MonoBehaviour, SkinnedScreen
{
    enum Slot { kScreen, kQuestion, kYesButton, kNoButton, kSlotCount };
    static constexpr int32_t kExitQuestion = 29;
    static constexpr int32_t kRestartQuestion = 30;
    static constexpr int32_t kYesText = 31;
    static constexpr int32_t kNoText = 32;
    // The restart outcome of the level results' counters.
    static constexpr int32_t kRestartOutcome = 2;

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
