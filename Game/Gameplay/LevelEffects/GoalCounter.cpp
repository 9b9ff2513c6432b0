/*
 * Keeps the running points of a level and pushes each change to both the points display and the
 * result screen. Start gathers the services, counts the tagged objects and then has ComputeTarget
 * settle the target and the record that the result screen shows. The public add methods all end in
 * AddPoints, which relies on the two displays found by Start.
 */
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/Balls/BallSpawner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/LevelEnd/LevelResultScreen.h"
#include "Game/Menus/LevelHud/PointsDisplay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void GoalCounter::Start()
{
    registry = Gameplay::RequiredRegistry();
    pointsDisplay = RequiredComponentOf<PointsDisplay>(SceneRegistry::FindGoalDisplayObjectB());
    resultScreen = RequiredComponentOf<LevelResultScreen>(SceneRegistry::FindGoalDisplayObjectA());
    // Shows the current sum at once, so both displays agree before the first award arrives.
    pointsDisplay->SetPoints(points);
    resultScreen->SetGoalPoints(points);
    results = RequiredComponentOf<LevelResults>(SceneRegistry::FindResultsObject());
    spawner = RequiredComponentOf<BallSpawner>(registry->GetSpawnerObject());
    // The count is taken once, so pickups collected later do not lower the target. No array counts
    // as zero.
    ManagedArrayOf<GameObject*>* tagged = GameObject::FindGameObjectsWithTag(Text(GameNames::PropATag));
    taggedCount = tagged != nullptr ? tagged->length : 0;
    // Needs results, registry, spawner and taggedCount, so it comes after all of them; the target
    // and record go to the screen only afterwards.
    ComputeTarget();
    resultScreen->SetTargetPoints(targetPoints);
    resultScreen->SetRecordPoints(bestPoints);
}

void GoalCounter::ComputeTarget()
{
    LevelRecord* record = results->GetLevelEntry(registry->GetLevelNumber());
    bestPoints = record->Points;
    // A stored target other than 0 wins; 0 means it is worked out. With a sequence of 12 and 5
    // tagged objects that gives 12 * 100 + 10 * 5 = 1250.
    if (record->TargetPoints != 0)
        targetPoints = record->TargetPoints;
    else
        targetPoints = spawner->GetSequenceLength() * PointsPerGoal + PointsPerItem * taggedCount;
}

void GoalCounter::AddPoints(int32_t amount)
{
    // The sum grows before the displays are checked, so an amount added without displays still
    // counts although the call raises.
    points += amount;
    if (pointsDisplay == nullptr || resultScreen == nullptr)
        RaiseManagedNullReference();
    pointsDisplay->SetPoints(points);
    resultScreen->SetGoalPoints(points);
}

// AddPoints has no entry here; the three fixed-amount methods that wrap it do.
ZELKO_BEGIN_MANAGED_CLASS(GoalCounter, GAME_ASSEMBLY, "", "GoalCounter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(points, kManagedFieldPrivate)
    ZELKO_FIELD(pointsDisplay, kManagedFieldPrivate)
    ZELKO_FIELD(resultScreen, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(taggedCount, kManagedFieldPrivate)
    ZELKO_FIELD(targetPoints, kManagedFieldPrivate)
    ZELKO_FIELD(bestPoints, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(ComputeTarget, kManagedMethodPublic)
    ZELKO_METHOD(AddGoalPoints, kManagedMethodPublic)
    ZELKO_METHOD(AddItemPoints, kManagedMethodPublic)
    ZELKO_METHOD(AddBonusPoints, kManagedMethodPublic)
    ZELKO_METHOD(GetPoints, kManagedMethodPublic)
    ZELKO_METHOD(GetTargetPoints, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
