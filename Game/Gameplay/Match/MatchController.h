#pragma once
// MatchController sorts the actors into side A (the player's) and side B, counts the seconds of
// unpaused play, pauses and resumes for the pause screens, answers every goal with a sound,
// particles and, when the goal decides the match, a celebration of the scoring side, and ends the
// level as won (with the longer world-end sequence on a world's last level and the game's ending on
// the very last one) or lost; the first of the two endings decides the level.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Game/Gameplay/Match/ParticlePlayer.h"

struct BallSpawner;
struct CameraHeightSlider;
struct CameraRig;
struct ChildRevealer;
struct GameObjectList;
struct HintPopup;
struct LevelResults;
struct OnceFlags;
struct ProgressFacade;
struct SceneRegistry;
struct SettingsRecord;
struct SoundEffects;

struct MatchController : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kStatePlaying = 0;
    static constexpr int32_t kStatePaused = 1;
    static constexpr int32_t kStateWon = 4;
    static constexpr int32_t kStateLost = 5;
    static constexpr int32_t kRunStateRunning = 0;
    static constexpr int32_t kRunStatePaused = 1;
    static constexpr int32_t kRunStateOver = 2;
    static constexpr float kCelebrationHeight = 10.0f;
    static constexpr float kFadeSeconds = 4.0f;
    static constexpr float kWorldEndFadeSeconds = 5.0f;
    static constexpr float kEndingSceneDelay = 3.0f;
    static constexpr int32_t kLastWorld = 7;
    static constexpr int32_t kEndingSceneEntry = 12;

    int32_t state;    // 0 playing, 1 paused, 2 restart asked, 3 exit asked, 4 won, 5 lost, 7 bonus prize
    int32_t runState; // 0 running, 1 paused, 2 match over
    ManagedArrayOf<ZelkoEngine::GameObject*>* actors;
    GameObjectList* sideA;
    GameObjectList* sideB;
    CameraRig* cameraRig;
    SettingsRecord* settings;
    ProgressFacade* progress;
    BallSpawner* spawner;
    SceneRegistry* registry;
    SoundEffects* sounds;
    OnceFlags* onceFlags;
    CameraHeightSlider* heightSlider;
    LevelResults* results;
    ParticlePlayer* celebrationEffect;
    HintPopup* worldEndPopup1;
    HintPopup* worldEndPopup2;
    HintPopup* worldEndPopup3;
    ChildRevealer* worldEndReveal1;
    ChildRevealer* worldEndReveal2;
    ZelkoEngine::GameObject* levelAudio;
    ZelkoEngine::GameObject* worldEndSound;
    float playTime;
    bool decided; // FinishLevel or FailLevel ran: later calls of either do nothing
    // EndLevel ran: the level is won and its results are stored. The game's last level keeps its
    // states as they are while the ending loads, so this is what tells that win.
    bool levelEnded;

    void Start();
    void Update();
    void Pause();
    void Resume();
    void ApplySound();
    void SetSettings(SettingsRecord* record);
    SettingsRecord* GetSettings() { return settings; }
    float GetPlayTime() { return playTime; }
    void OnSideAScored();
    void OnSideBScored();
    // Ends the level as won: on a world's last level whose bonus is not given yet the world-end
    // sequence runs first (EndLevel 25 s later), else the music fades and EndLevel follows.
    void FinishLevel();
    void EndLevel();
    // Ends the level as lost: counters and settings stored, state 5.
    void FailLevel();
    System::Collections::IEnumerator* WorldEndAt5();
    System::Collections::IEnumerator* WorldEndAt10();
    System::Collections::IEnumerator* WorldEndAt15();
    System::Collections::IEnumerator* WorldEndAt25();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);

    // ---- what the in-level screens need of the match beyond its own states: the pause menu's
    // restart and exit questions and the leaving through the bonus prize
    static constexpr int32_t kStateRestartAsked = 2;
    static constexpr int32_t kStateExitAsked = 3;
    static constexpr int32_t kStateLeaving = 7;
    ZELKO_MANAGED_CLASS();

private:
    void Celebrate(GameObjectList* side);
    void StoreCameraHeight();
};
