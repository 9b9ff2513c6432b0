/*
 * Starts a scale tween on its own object as soon as the component starts, and leaves the motion to
 * the tween kit from then on. There is no Update and no stop method here, so the component neither
 * follows the tween nor ends it. The scene registry is looked up before the tween begins and kept
 * in a private field.
 */
#include "Game/Gameplay/StartPulse.h"
#include "Game/Gameplay/ActorBooster.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/AudioOnStart.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/CountedPickup.h"
#include "Game/Gameplay/FlagPickup.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GizmoMarker.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelCollectible.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/RegistryProbe.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SpinLoop.h"
#include "Game/Gameplay/Spinner.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/SwingSpinner.h"
#include "Game/Gameplay/TimedLift.h"
#include "Game/Gameplay/UnlockFlagPickup.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/MenuState.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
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
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

// The scene's registry has to exist by the time this runs, because the lookup comes before the
// tween. The settings are fixed in the code and not held in fields, so every object with this
// component gets the same tween.
void StartPulse::Start()
{
    registry = Gameplay::RequiredRegistry();
    // Loop and easing are passed here as names, while StartTurns in the spinners' source passes
    // numbers for the same keys, so the tween arguments have to accept both forms. The time is
    // likewise an integer here and a float there. The amount is a single float, 0.1, and ScaleAdd
    // treats it as an addition to the object's scale, not as a target size.
    Tween::ScaleAdd(get_gameObject(), Tween::Hash({{TweenKeys::Time, 2},
                                                   {TweenKeys::Loop, GameNames::WobbleLoopName},
                                                   {TweenKeys::Easing, GameNames::WobbleEasingName},
                                                   {TweenKeys::Amount, 0.1f}}));
}

// Only the registry field and Start are registered, so the tween's settings cannot be changed
// through this class's managed fields.
ZELKO_BEGIN_MANAGED_CLASS(StartPulse, GAME_ASSEMBLY, "", "StartPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
