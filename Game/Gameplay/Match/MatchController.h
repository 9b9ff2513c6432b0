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
    // The match's state, which the in-level screens read and the pause menu, the exit question and
    // the leaving through the bonus prize also set. Stored as the int32_t field state.
    enum MatchState : int32_t
    {
        kStatePlaying = 0,
        kStatePaused = 1,
        kStateRestartAsked = 2, // the pause menu's restart question is up
        kStateExitAsked = 3,    // the pause menu's exit question is up
        kStateWon = 4,
        kStateLost = 5,
        kStateLeaving = 7, // the level is being left through the bonus prize
    };
    static constexpr int32_t kRunStateRunning = 0;
    static constexpr int32_t kRunStatePaused = 1;
    static constexpr int32_t kRunStateOver = 2;
    static constexpr float kCelebrationHeight = 10.0f;
    static constexpr float kFadeSeconds = 4.0f;
    static constexpr float kWorldEndFadeSeconds = 5.0f;
    static constexpr float kEndingSceneDelay = 3.0f;
    static constexpr int32_t kLastWorld = 7;
    static constexpr int32_t kEndingSceneEntry = 12;

    int32_t state;    // a MatchState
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
    // Ends the level as lost: counters and settings stored, state kStateLost.
    void FailLevel();
    System::Collections::IEnumerator* WorldEndAt5();
    System::Collections::IEnumerator* WorldEndAt10();
    System::Collections::IEnumerator* WorldEndAt15();
    System::Collections::IEnumerator* WorldEndAt25();
    System::Collections::IEnumerator* LoadSceneAfterClick(ManagedString* target);

    ZELKO_MANAGED_CLASS();

private:
    void Celebrate(GameObjectList* side);
    void StoreCameraHeight();
};
