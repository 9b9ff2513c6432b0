/*
 * Reports a pickup to the level's counter when a ball touches it, then removes the pickup. Init
 * looks up the registry and, through it, the counter and the sounds; it runs from Start or from an
 * earlier outside call. The trigger callback relies on those stored pointers and does no lookup of
 * its own, so Init has to come before the first touch.
 */
#include "Game/Gameplay/CountedPickup.h"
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
using namespace PickupsHelpers;

void CountedPickup::Start()
{
    // Init is public and may already have been called, for instance by code that creates the
    // pickup; the flag then spares a second lookup.
    if (!initialized)
        Init();
}

void CountedPickup::Init()
{
    // Set before the lookups, so if one of them raises an error, Start will not try again.
    initialized = true;
    // The registry comes first because both the counter object and the sounds are reached through
    // it.
    registry = Gameplay::RequiredRegistry();
    // The result is not tested here; OnTriggerEnter does that before using it, so a level without
    // the counter component shows the error at the first touch and not at start.
    counter = Gameplay::ComponentOf<ChildCounter>(registry->GetCounterObject());
    sounds = SoundsOf(registry);
}

void CountedPickup::OnTriggerEnter(Collider* other)
{
    // Other bodies pass through without effect: no sound, no count, and the pickup stays.
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(sounds)->PlayCoin();
    // A tween may still be moving this object; it is stopped before the object is destroyed so
    // that it does not go on driving something that is gone.
    Tween::Stop(get_gameObject());
    // Tested after the sound and the tween stop, so with no counter the coin is heard and the
    // motion ends, but the error leaves the pickup uncounted and in place.
    if (counter == nullptr)
        RaiseManagedNullReference();
    // Counting comes before the removal, so the pickup is not destroyed unless the counter has
    // been told.
    counter->Collect();
    Object::Destroy(get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(CountedPickup, GAME_ASSEMBLY, "", "CountedPickup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(counter, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
