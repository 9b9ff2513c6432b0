#pragma once
// One level's match, as far as the level's play needs it: MatchController counts the seconds of
// unpaused play and ends the level as won or lost, writing the result through LevelResults;
// ScoreKeeper holds the two sides' goals (side A is the player's side) and hears the goals'
// point messages; GoalTrigger takes a ball that enters it out of play and scores for its side.
// The celebrations, fades, pause and world-end sequence are not here yet. All on the match
// object or the goals of a level scene. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

namespace ZelkoEngine
{
struct Collider;
}

struct BallSpawner;
struct CameraRig;
struct LevelHud;
struct LevelResults;
struct ProgressFacade;
struct SceneRegistry;
struct SoundEffects;
struct GoalCounter;

struct MatchController : ZelkoEngine::MonoBehaviour
{
    static constexpr int32_t kStateWon = 4;
    static constexpr int32_t kStateLost = 5;
    static constexpr int32_t kRunStateOver = 2;

    int32_t state;    // 0 playing, 1 paused, 2 restart asked, 3 exit asked, 4 won, 5 lost
    int32_t runState; // 0 running, 1 paused, 2 match over
    CameraRig* cameraRig;
    ProgressFacade* progress;
    BallSpawner* spawner;
    SceneRegistry* registry;
    SoundEffects* sounds;
    LevelResults* results;
    float playTime;

    void Start();
    void Update();
    float GetPlayTime() { return playTime; }
    void OnSideAScored();
    void OnSideBScored();
    // Ends the level as won: results and counters stored, state 4. On a world's last level the
    // world bonus is credited once.
    void FinishLevel();
    void EndLevel();
    // Ends the level as lost: counters stored, state 5.
    void FailLevel();
    ZELKO_MANAGED_CLASS();
};

struct ScoreKeeper : ZelkoEngine::MonoBehaviour
{
    int32_t scoreB;
    int32_t scoreA;
    GoalCounter* goalCounter;
    SceneRegistry* registry;

    void Start();
    void Update() {}
    int32_t GetScoreA() { return scoreA; }
    int32_t GetScoreB() { return scoreB; }
    // Side A (the player's) scored: the goal also earns goal points.
    void OnPointA();
    void OnPointB();
    ZELKO_MANAGED_CLASS();
};

struct GoalTrigger : ZelkoEngine::MonoBehaviour
{
    SoundEffects* sound;
    LevelHud* hud;
    SceneRegistry* registry;
    BallSpawner* spawner;
    int32_t side; // 1 scores for side A, 0 for side B
    ZelkoEngine::GameObject* matchObject;

    void Start();
    void Update() {}
    void OnTriggerEnter(ZelkoEngine::Collider* other);
    ZELKO_MANAGED_CLASS();
};
