/*
 * Carries a level from goal to result. A ball entering a GoalTrigger makes it message the match
 * object; ScoreKeeper raises that side's score and has the MatchController beside it play the
 * goal's sound, then the ball leaves play and the spawner is told to check what remains.
 * FinishLevel, EndLevel and FailLevel store the results and set state and runState, which stops
 * the play clock. Each Start looks up the partners the other methods use, so it has to run first.
 */
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

#define GAME_ASSEMBLY "Assembly-CSharp.dll"

using namespace ZelkoEngine;

using Gameplay::ComponentOf;
using Gameplay::Text;

namespace
{
template<class T> T* Required(GameObject* holder) { return Gameplay::RequiredComponentOf<T>(holder); }
}

// Required raises a null reference when a component is missing, so Start stops at the first
// missing partner and the fields after it stay unset. state returns to 0 here; runState is not
// touched.
void MatchController::Start()
{
    playTime = 0.0f;
    registry = Gameplay::RequiredRegistry();
    sounds = Required<SoundEffects>(registry->GetSoundObject());
    results = Required<LevelResults>(SceneRegistry::FindResultsObject());
    cameraRig = Required<CameraRig>(registry->GetCameraRigObject());
    progress = Required<ProgressFacade>(registry->GetProgressObject());
    state = 0;
    spawner = Required<BallSpawner>(registry->GetSpawnerObject());
}

void MatchController::Update()
{
    // runState, not state, gates the clock: it stands still at any value but 0, such as the 2 that
    // EndLevel and FailLevel set.
    if (runState == 0)
        playTime += Time::get_deltaTime();
}

void MatchController::OnSideAScored()
{
    if (sounds != nullptr)
        sounds->PlaySideAGoal();
}

void MatchController::OnSideBScored()
{
    if (sounds != nullptr)
        sounds->PlaySideBGoal();
}

void MatchController::FinishLevel()
{
    if (registry->GetLevelNumber() == SaveManager::LevelsPerWorld)
    {
        // The flag is picked by world number, so replaying a last level whose flag is already set
        // pays nothing more.
        const int32_t flag = SaveManager::WorldBonusFlag(registry->GetWorldNumber());
        OnceFlags* onceFlags = Required<OnceFlags>(registry->GetOnceFlagsObject());
        if (!onceFlags->IsSet(flag))
        {
            CountersRecord* counters = progress->GetCounters();
            counters->Credits += SaveManager::WorldBonus;
            progress->SetCounters(counters);
            // Set after the credits are stored: if storing them raises, the flag stays clear and
            // the bonus can still be earned.
            onceFlags->Set(flag);
        }
    }
    // Reached with or without a bonus. Calling EndLevel directly gives the same win but skips the
    // bonus check.
    EndLevel();
}

void MatchController::EndLevel()
{
    results->RecordLevelEnd();
    results->UpdateCounters(0);
    state = kStateWon;
    runState = kRunStateOver;
}

void MatchController::FailLevel()
{
    // UpdateCounters gets 1 for a loss and 0 for a win; a loss also leaves out RecordLevelEnd.
    results->UpdateCounters(1);
    state = kStateLost;
    runState = kRunStateOver;
}

void ScoreKeeper::Start()
{
    registry = Gameplay::RequiredRegistry();
    goalCounter = Required<GoalCounter>(registry->GetGoalCounterObject());
}

void ScoreKeeper::OnPointA()
{
    scoreA += 1;
    // GetComponent searches this object, so the sound needs a MatchController beside the
    // ScoreKeeper. A missing one is passed over, but a missing goalCounter raises, by then with
    // the point already counted.
    if (MatchController* match = GetComponent<MatchController>())
        match->OnSideAScored();
    if (goalCounter == nullptr)
        RaiseManagedNullReference();
    goalCounter->AddGoalPoints();
}

void ScoreKeeper::OnPointB()
{
    scoreB += 1;
    if (MatchController* match = GetComponent<MatchController>())
        match->OnSideBScored();
}

void GoalTrigger::Start()
{
    registry = Gameplay::RequiredRegistry();
    sound = Required<SoundEffects>(registry->GetSoundObject());
    spawner = Required<BallSpawner>(registry->GetSpawnerObject());
    matchObject = registry->GetMatchObject();
    hud = Required<LevelHud>(SceneRegistry::FindHudObject());
}

void GoalTrigger::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    // Any other side value scores for nobody, yet the ball is still removed and counted off below.
    if (side == 1 || side == 0)
    {
        if (matchObject == nullptr)
            RaiseManagedNullReference();
        matchObject->SendMessage(Text(side == 1 ? GameNames::PointAMessage : GameNames::PointBMessage));
    }
    // The point has been sent by now, so a tagged collider without a BallBody raises before the
    // ball count and the spawner are touched.
    BallBody* body = other->GetComponent<BallBody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->ClearMeter();
    body->RemoveSelf();
    hud->SubtractFromBallCount(1);
    spawner->SendMessage(Text(GameNames::CheckRemainingMessage));
}

// Nothing here assigns GoalTrigger's side, so its value has to come in through the registered
// field.
ZELKO_BEGIN_MANAGED_CLASS(MatchController, GAME_ASSEMBLY, "", "MatchController", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(state, kManagedFieldPublic)
    ZELKO_FIELD(runState, kManagedFieldPublic)
    ZELKO_FIELD(cameraRig, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(results, kManagedFieldPrivate)
    ZELKO_FIELD(playTime, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetPlayTime, kManagedMethodPublic)
    ZELKO_METHOD(OnSideAScored, kManagedMethodPublic)
    ZELKO_METHOD(OnSideBScored, kManagedMethodPublic)
    ZELKO_METHOD(FinishLevel, kManagedMethodPublic)
    ZELKO_METHOD(EndLevel, kManagedMethodPublic)
    ZELKO_METHOD(FailLevel, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ScoreKeeper, GAME_ASSEMBLY, "", "ScoreKeeper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(scoreB, kManagedFieldPrivate)
    ZELKO_FIELD(scoreA, kManagedFieldPrivate)
    ZELKO_FIELD(goalCounter, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetScoreA, kManagedMethodPublic)
    ZELKO_METHOD(GetScoreB, kManagedMethodPublic)
    ZELKO_METHOD(OnPointA, kManagedMethodPublic)
    ZELKO_METHOD(OnPointB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(GoalTrigger, GAME_ASSEMBLY, "", "GoalTrigger", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_FIELD(hud, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(spawner, kManagedFieldPrivate)
    ZELKO_FIELD(side, kManagedFieldPublic)
    ZELKO_FIELD(matchObject, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
