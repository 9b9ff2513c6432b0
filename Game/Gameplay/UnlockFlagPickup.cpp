/*
 * Ties a pickup in the scene to one of the player's unlock flags. Start finds the progress service
 * through the registry and keeps its unlock record; the shared flag-pickup helpers then do the
 * work, both at start and when something enters the trigger. This class supplies what is
 * particular to it: which flags to use, which popup object, and how to hand the record back.
 */
#include "Game/Gameplay/UnlockFlagPickup.h"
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
#include "Game/Gameplay/PickupsHelpers.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/RegistryProbe.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SpinLoop.h"
#include "Game/Gameplay/Spinner.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Gameplay/SwingSpinner.h"
#include "Game/Gameplay/StartPulse.h"
#include "Game/Gameplay/TimedLift.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/UnlockFlagsRecord.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void UnlockFlagPickup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    // ComponentOf can come back empty, so the result is checked before the record is asked for.
    if (progress == nullptr)
        RaiseManagedNullReference();
    flags = progress->GetUnlockFlags();
    // The helper gets the Flags inside the record, the same ones OnTriggerEnter passes later, so
    // both work on one set.
    StartFlagPickup(this, flags->Flags, registry->GetScreenPopupObjectB());
}

void UnlockFlagPickup::OnTriggerEnter(Collider* other)
{
    // The record is filled in by Start; a trigger without it raises the managed null-reference
    // error before the helper is called.
    if (flags == nullptr)
        RaiseManagedNullReference();
    // The helper decides whether and when to run the callback, which gives the whole record, not
    // just the one flag, back to the progress service. It captures this, so progress and flags are
    // read when it runs.
    TakeFlagPickup(this, other, flags->Flags, [this] { progress->SetUnlockFlags(flags); });
}
