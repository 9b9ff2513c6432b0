/*
 * Keeps the two scores of a match and passes each new point on to the rest of the scene. Start
 * looks up the registry, the scoreboard and the goal counter once and keeps them, so it has to run
 * before the first point arrives. OnPointA and OnPointB then raise one score by one, hand both
 * scores to the scoreboard and tell the MatchController on the same game object which side scored.
 * Only a point for side A also goes to the goal counter.
 */
#include "Game/Gameplay/ScoreKeeper.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameTables.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/GoalTrigger.h"
#include "Game/Gameplay/LightList.h"
#include "Game/Gameplay/MatchController.h"
#include "Game/Gameplay/MatchControllerHelpers.h"
#include "Game/Gameplay/ParticlePlayer.h"
#include "Game/Gameplay/SceneNameTable.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Gameplay/ThemeCatalog.h"
#include "Game/Gameplay/ThemeEntry.h"
#include "Game/Gameplay/ThemeEntryList.h"
#include "Game/Gameplay/WorldThemeItem.h"
#include "Game/Gameplay/WorldThemeItemList.h"
#include "Game/Gameplay/WorldThemeTable.h"
#include "Game/Menus/CameraHeightSlider.h"
#include "Game/Menus/CameraSliderBase.h"
#include "Game/Menus/FollowCameraHeightSlider.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/ScoreboardScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/CountersRecord.h"
#include "Game/Services/EntryListRecord.h"
#include "Game/Services/EntryRecord.h"
#include "Game/Services/HintNotice.h"
#include "Game/Services/LevelItemsRecord.h"
#include "Game/Services/LevelRecord.h"
#include "Game/Services/NamedFlagsRecord.h"
#include "Game/Services/OptionFlagsRecord.h"
#include "Game/Services/ProfileListRecord.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProgressFlagsRecord.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SettingsRecord.h"
#include "Game/Services/TextSlotsRecord.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/WorldRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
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
using namespace MatchControllerHelpers;

void ScoreKeeper::Start()
{
    // The registry has to be set first, because the goal counter's object is asked from it below;
    // the scoreboard is found without it.
    registry = Gameplay::RequiredRegistry();
    scoreboard = Required<ScoreboardScreen>(SceneRegistry::FindScoreboardObject());
    goalCounter = Required<GoalCounter>(registry->GetGoalCounterObject());
}

// Adds a point for side A. With A at 2 and B at 1, scoreA becomes 3 and the scoreboard gets
// SetScores(1, 3).
void ScoreKeeper::OnPointA()
{
    // Counted before the calls below, so that the scoreboard receives the new score and not the
    // old one.
    scoreA += 1;
    // Side B's score is the first argument here and in OnPointB; the order must stay the same in
    // both.
    Needed(scoreboard)->SetScores(scoreB, scoreA);
    Needed(GetComponent<MatchController>())->OnSideAScored();
    Needed(goalCounter)->AddGoalPoints();
}

// The counterpart for side B, without the goal counter: a point for B earns no goal points.
void ScoreKeeper::OnPointB()
{
    scoreB += 1;
    Needed(scoreboard)->SetScores(scoreB, scoreA);
    // The match controller is fetched at each point and not kept in a field, so it must sit on
    // this same game object.
    Needed(GetComponent<MatchController>())->OnSideBScored();
}

// The macros take the C++ member names, so renaming a field or method means changing its entry
// here too.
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
