/*
 * Supplies the starting values of two per-side settings and registers them with the managed
 * runtime; no other logic lives here, so code that uses the numbers reads the fields directly.
 */
#include "Game/Gameplay/HitChanceSettings.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorHitResolver.h"
#include "Game/Gameplay/ActorHitResolverSupport.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallBoundsBox.h"
#include "Game/Gameplay/TiltRoller.h"
#include "Game/Gameplay/ActorTypeTable.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EmptyBehaviour.h"
#include "Game/Gameplay/ImpactSoundProp.h"
#include "Game/Gameplay/LevelValueList.h"
#include "Game/Gameplay/OnOffCycler.h"
#include "Game/Gameplay/ShrinkOnContact.h"
#include "Game/Gameplay/TweenSpinner.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/HitForceInput.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Gameplay/SwingTrigger.h"
#include "Game/Gameplay/DelayedAxisMove.h"
#include "Game/Gameplay/LoopSpinner.h"
#include "Game/Gameplay/NamedPathMover.h"
#include "Game/Gameplay/SwingBase.h"
#include "Game/Gameplay/Wobbler.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// The struct has no member initialisers, so these defaults come from this method alone. Both
// fields are public and may be overwritten afterwards, so a change here reaches only objects whose
// values are not set later.
void HitChanceSettings::Ctor()
{
    chanceSide0 = 0.1f;
    // The two sides differ on purpose of the data: side 1 starts at three times the value of side
    // 0, 0.3 against 0.1.
    chanceSide1 = 0.3f;
}

// Ctor is registered under the name ".ctor", which is how the managed runtime knows a constructor.
// Without that entry, managed creation would not find it and the defaults above would not be
// applied. A new setting needs a member in the struct, a default in Ctor and a field line here.
ZELKO_BEGIN_MANAGED_CLASS(HitChanceSettings, GAME_ASSEMBLY, "", "HitChanceSettings", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(chanceSide0, kManagedFieldPublic)
    ZELKO_FIELD(chanceSide1, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
ZELKO_END_MANAGED_CLASS()
