/*
 * Each public add method passes one of the fixed amounts to AddPoints, so the sum and both
 * displays change together. The target is read back through a getter and holds a useful value only
 * once ComputeTarget has run.
 */
#pragma once
// GoalCounter adds up the level's points and works out its target. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"

struct BallSpawner;
struct LevelResults;
struct LevelResultScreen;
struct PointsDisplay;
struct SceneRegistry;

struct GoalCounter : ZelkoEngine::MonoBehaviour
{
    // This and PointsPerItem also weigh the computed target, so changing either one shifts awards
    // and target together; PointsPerBonus affects awards only.
    static constexpr int32_t PointsPerGoal = 100;
    static constexpr int32_t PointsPerItem = 10;
    static constexpr int32_t PointsPerBonus = 20;

    int32_t points;
    PointsDisplay* pointsDisplay;
    LevelResultScreen* resultScreen;
    SceneRegistry* registry;
    BallSpawner* spawner;
    int32_t taggedCount;
    int32_t targetPoints;
    int32_t bestPoints;
    LevelResults* results;

    void Start();
    void ComputeTarget();
    void AddGoalPoints() { AddPoints(PointsPerGoal); }
    void AddItemPoints() { AddPoints(PointsPerItem); }
    void AddBonusPoints() { AddPoints(PointsPerBonus); }
    int32_t GetPoints() { return points; }
    int32_t GetTargetPoints() { return targetPoints; }

private:
    void AddPoints(int32_t amount);

public:
    ZELKO_MANAGED_CLASS();
};
