/*
 * Moves its object up or down by a set amount, waits, and moves again, playing a sound and
 * spinning two lists of spinners with each move. Update counts timer down and calls Fire once it
 * has run out; Fire sets done, which holds Update still. Arm is the way back: it clears done and
 * refills timer. Start must come first, since Fire uses the clip and the amount set there.
 */
#include "Game/Gameplay/TimedLift.h"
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
#include "Game/Gameplay/Spinner.h"
#include "Game/Gameplay/StartPulse.h"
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
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

// Defaults for the settings; invert and loopMode are not set here. The value given to amount lasts
// only until Start replaces it with liftAmount.
void TimedLift::Ctor()
{
    liftAmount = 0.25f;
    liftTime = 1.0f;
    delay = 3.0f;
    easing = int32_t(TweenEasing::Linear);
    amount = 1.0f;
}

void TimedLift::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    // Fire works on amount and may flip its sign, so the public liftAmount keeps its configured
    // value.
    amount = liftAmount;
    // The timer is not set here, so unless Arm has already run, the first Update finds it at zero
    // and fires without waiting for delay.
    done = false;
    Gameplay::RequiredComponentOf<AudioSource>(this)->set_clip(Required(sounds)->GetSourceClipB());
}

void TimedLift::Arm()
{
    // Arming again during the countdown starts the full wait over.
    timer = delay;
    done = false;
}

void TimedLift::Update()
{
    if (done)
        return;
    // The frame that takes timer to zero or below does not fire; the next one does. With 0.01 left
    // and a frame of 0.02, timer becomes -0.01 and Fire runs on the following Update.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
        Fire();
}

void TimedLift::Fire()
{
    Gameplay::RequiredComponentOf<AudioSource>(this)->Play();
    // The sign flips before the move, so with invert set and a liftAmount of 0.25 the first move
    // is -0.25 and the next +0.25. Without invert each move has the same sign.
    if (invert)
        amount = -amount;
    ManagedString* axis = Gameplay::Text(GameNames::AxisYName);
    // The two lists get opposite directions, both following the sign of this move. An amount of
    // exactly zero counts as not positive: false for turnForwardList, true for turnBackList.
    Spinner::SpinAll(turnForwardList, amount > 0.0f, axis);
    Spinner::SpinAll(turnBackList, !(amount > 0.0f), axis);
    // Without this, Update would fire again on the next frame, because timer is still at or below
    // zero.
    done = true;
    // The target is a coordinate, not a distance: the local y read now plus amount, so from 2.0 an
    // amount of -0.25 goes to 1.75. TweenKeys::Local has to go with get_localPosition, or a parent
    // away from the origin would shift the target. The completion message is given by name, so the
    // text of LiftArmMethod has to match a registered method.
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Y, get_transform()->get_localPosition().y + amount},
                                                 {TweenKeys::Time, liftTime},
                                                 {TweenKeys::Loop, loopMode},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Local, true},
                                                 {TweenKeys::OnComplete, GameNames::LiftArmMethod}}));
}

ZELKO_BEGIN_MANAGED_CLASS(TimedLift, GAME_ASSEMBLY, "", "TimedLift", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(liftAmount, kManagedFieldPublic)
    ZELKO_FIELD(liftTime, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(invert, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loopMode, kManagedFieldPublic)
    ZELKO_FIELD(turnForwardList, kManagedFieldPublic)
    ZELKO_FIELD(turnBackList, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(done, kManagedFieldPrivate)
    ZELKO_FIELD(amount, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Arm, kManagedMethodPublic)
    ZELKO_METHOD(Fire, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
