/*
 * Keeps the two sides' goal counts and passes each point on. A point raises its side's count,
 * refreshes the scoreboard and then tells the MatchController on the same object, which decides
 * whether to celebrate. Start must have fetched the scoreboard and goal counter before the first
 * point.
 */
#include "Game/Gameplay/Match/ScoreKeeper.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/Match/MatchController.h"
#include "Game/Gameplay/Match/MatchHelpers.h"
#include "Game/Menus/LevelHud/ScoreboardScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using System::Collections::IEnumerator;
using Gameplay::ComponentOf;
using Gameplay::Text;
using ScriptSupport::Needed;
using namespace MatchHelpers;

void ScoreKeeper::Start()
{
    registry = Gameplay::RequiredRegistry();
    scoreboard = Required<ScoreboardScreen>(SceneRegistry::FindScoreboardObject());
    goalCounter = Required<GoalCounter>(registry->GetGoalCounterObject());
}

void ScoreKeeper::OnPointA()
{
    scoreA += 1;
    // Side B's count goes first in both handlers: at 2 for A and 1 for B, a point for A passes 1
    // and 3.
    Needed(scoreboard)->SetScores(scoreB, scoreA);
    // EndLevel calls OnSideAScored directly and not through here, so the win celebration adds no
    // goal to the score.
    Needed(GetComponent<MatchController>())->OnSideAScored();
    Needed(goalCounter)->AddGoalPoints();
}

// Mirrors OnPointA except that the goal counter is left alone: only side A's goals earn points.
void ScoreKeeper::OnPointB()
{
    scoreB += 1;
    Needed(scoreboard)->SetScores(scoreB, scoreA);
    Needed(GetComponent<MatchController>())->OnSideBScored();
}

ZELKO_BEGIN_MANAGED_CLASS(ScoreKeeper, GAME_ASSEMBLY, "", "ScoreKeeper", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(scoreB, kManagedFieldPrivate)
    ZELKO_FIELD(scoreA, kManagedFieldPrivate)
    ZELKO_FIELD(scoreboard, kManagedFieldPrivate)
    ZELKO_FIELD(goalCounter, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetScoreA, kManagedMethodPublic)
    ZELKO_METHOD(GetScoreB, kManagedMethodPublic)
    ZELKO_METHOD(OnPointA, kManagedMethodPublic)
    ZELKO_METHOD(OnPointB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
