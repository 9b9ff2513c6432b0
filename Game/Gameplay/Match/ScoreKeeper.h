#pragma once
// ScoreKeeper holds the two scores and hears the goals' point messages.
#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct GoalCounter;
struct SceneRegistry;
struct ScoreboardScreen;

struct ScoreKeeper : ZelkoEngine::MonoBehaviour
{
    int32_t scoreB;
    int32_t scoreA;
    ScoreboardScreen* scoreboard;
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
