#include "Game/Gameplay/Pickups.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelEffects.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/PropSupport.h"
#include "Game/Gameplay/Spinners.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SaveRecords.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Modules/Audio/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
SoundEffects* SoundsOf(SceneRegistry* registry)
{
    return Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
}

SoundEffects* Required(SoundEffects* sounds)
{
    if (sounds == nullptr)
        RaiseManagedNullReference();
    return sounds;
}

// The shared start of the two flag pickups over their record's flags.
template<class Pickup> void StartFlagPickup(Pickup* self, ManagedArrayOf<bool>* flags, GameObject* hintObject)
{
    self->flagSlot = self->flagIndex;
    // The hint is optional: a scene without the popup object shows none.
    if (!Object::op_Implicit(self->hintPopup) && Object::op_Implicit(hintObject))
        self->hintPopup = hintObject->GetComponent<HintPopup>();
    if (Gameplay::FlagAt(flags, self->flagSlot))
        Object::Destroy(self->get_gameObject(), 0.0f);
}

// Sets the flag, saves the record through save, shows the hint and removes the pickup.
template<class Pickup, class Save> void TakeFlagPickup(Pickup* self, Collider* other, ManagedArrayOf<bool>* flags, Save save)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(self->sounds)->PlayBonusProp();
    Gameplay::FlagAt(flags, self->flagSlot) = true;
    save();
    if (Object::op_Implicit(self->hintPopup))
        self->hintPopup->Show(true);
    Object::Destroy(self->get_gameObject(), 0.0f);
}
}

// ---- ActorBooster

void ActorBooster::BoostAll()
{
    for (int32_t i = 0; actors != nullptr && i < actors->length; ++i)
        if (ActorController* actor = actors->At<ActorController*>(i); Object::op_Implicit(actor))
            actor->OnBallState4();
}

// ---- LevelCollectible

void LevelCollectible::Start()
{
    if (!initialized)
        Init();
}

void LevelCollectible::Init()
{
    initialized = true;
    registry = Gameplay::RequiredRegistry();
    tracker = Gameplay::ComponentOf<ChildCounterA>(registry->GetItemCounterObject());
    sounds = SoundsOf(registry);
    itemNumber = Gameplay::NumberAfterDash(get_gameObject());
    if (tracker == nullptr)
        RaiseManagedNullReference();
    if (tracker->IsItemCollected(itemNumber))
        Collect();
    else if (Object::op_Implicit(linkedCollectible))
    {
        linkedCollectible->SetLinked(get_gameObject());
        Hide();
    }
}

void LevelCollectible::Hide()
{
    if (!initialized)
        Init();
    get_gameObject()->SetActive(false);
}

void LevelCollectible::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(sounds)->PlayCoin();
    Collect();
}

void LevelCollectible::Collect()
{
    Tween::Stop(get_gameObject());
    if (tracker == nullptr)
        RaiseManagedNullReference();
    tracker->SetItemCollected(itemNumber, true);
    tracker->Collect();
    Object::Destroy(get_gameObject(), 0.0f);
}

// ---- CountedPickup

void CountedPickup::Start()
{
    if (!initialized)
        Init();
}

void CountedPickup::Init()
{
    initialized = true;
    registry = Gameplay::RequiredRegistry();
    counter = Gameplay::ComponentOf<ChildCounter>(registry->GetCounterObject());
    sounds = SoundsOf(registry);
}

void CountedPickup::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Required(sounds)->PlayCoin();
    Tween::Stop(get_gameObject());
    if (counter == nullptr)
        RaiseManagedNullReference();
    counter->Collect();
    Object::Destroy(get_gameObject(), 0.0f);
}

// ---- FlagPickup, UnlockFlagPickup

void FlagPickup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    flags = progress->GetNamedFlags();
    StartFlagPickup(this, flags->Flags, registry->GetScreenPopupObjectA());
}

void FlagPickup::OnTriggerEnter(Collider* other)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    TakeFlagPickup(this, other, flags->Flags, [this] { progress->SetNamedFlags(flags); });
}

void UnlockFlagPickup::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    flags = progress->GetUnlockFlags();
    StartFlagPickup(this, flags->Flags, registry->GetScreenPopupObjectB());
}

void UnlockFlagPickup::OnTriggerEnter(Collider* other)
{
    if (flags == nullptr)
        RaiseManagedNullReference();
    TakeFlagPickup(this, other, flags->Flags, [this] { progress->SetUnlockFlags(flags); });
}

// ---- TimedLift

void TimedLift::Ctor()
{
    liftAmount = 0.25f;
    liftTime = 1.0f;
    delay = 3.0f;
    easing = 21;
    amount = 1.0f;
}

void TimedLift::Start()
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    amount = liftAmount;
    done = false;
    Gameplay::RequiredComponentOf<AudioSource>(this)->set_clip(Required(sounds)->GetSourceClipB());
}

void TimedLift::Arm()
{
    timer = delay;
    done = false;
}

void TimedLift::Update()
{
    if (done)
        return;
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
        Fire();
}

void TimedLift::Fire()
{
    Gameplay::RequiredComponentOf<AudioSource>(this)->Play();
    if (invert)
        amount = -amount;
    ManagedString* axis = Gameplay::Text(GameNames::AxisYName);
    Spinner::SpinAll(turnForwardList, amount > 0.0f, axis);
    Spinner::SpinAll(turnBackList, !(amount > 0.0f), axis);
    done = true;
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Y, get_transform()->get_localPosition().y + amount},
                                                 {TweenKeys::Time, liftTime},
                                                 {TweenKeys::Loop, loopMode},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Local, true},
                                                 {TweenKeys::OnComplete, GameNames::LiftArmMethod}}));
}

// ---- the small ones

void GizmoMarker::OnDrawGizmos()
{
    Gizmos::set_color(Color{1.0f, 0.0f, 1.0f, 1.0f});
    Gizmos::DrawWireSphere(get_transform()->get_position(), 1.0f);
}

void StartPulse::Start()
{
    registry = Gameplay::RequiredRegistry();
    Tween::ScaleAdd(get_gameObject(), Tween::Hash({{TweenKeys::Time, 2},
                                                   {TweenKeys::Loop, GameNames::WobbleLoopName},
                                                   {TweenKeys::Easing, GameNames::WobbleEasingName},
                                                   {TweenKeys::Amount, 0.1f}}));
}

void AudioOnStart::Start()
{
    registry = Gameplay::RequiredRegistry();
    ProgressFacade* progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    if (progress->GetSettings()->SoundOn)
        Gameplay::RequiredComponentOf<AudioSource>(this)->Play();
}

void RegistryProbe::Start()
{
    registry = Gameplay::RequiredRegistry();
    cameraRigObject = registry->GetCameraRigObject();
}

// ---- managed classes

ZELKO_BEGIN_MANAGED_CLASS(ActorBooster, GAME_ASSEMBLY, "", "ActorBooster", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actors, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(BoostAll, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LevelCollectible, GAME_ASSEMBLY, "", "LevelCollectible", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(linkedCollectible, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(tracker, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(itemNumber, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Hide, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Collect, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(CountedPickup, GAME_ASSEMBLY, "", "CountedPickup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(counter, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(initialized, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_FLAG_PICKUP_CLASS(CLASS)                                                                               \
    ZELKO_BEGIN_MANAGED_CLASS(CLASS, GAME_ASSEMBLY, "", #CLASS, ZelkoEngine::MonoBehaviour)                         \
        ZELKO_FIELD(flagIndex, kManagedFieldPublic)                                                                 \
        ZELKO_FIELD(hintPopup, kManagedFieldPublic)                                                                 \
        ZELKO_FIELD(registry, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(sounds, kManagedFieldPrivate)                                                                   \
        ZELKO_FIELD(progress, kManagedFieldPrivate)                                                                 \
        ZELKO_FIELD(flags, kManagedFieldPrivate)                                                                    \
        ZELKO_FIELD(flagSlot, kManagedFieldPrivate)                                                                 \
        ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                  \
        ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)                                                         \
    ZELKO_END_MANAGED_CLASS()
ZELKO_FLAG_PICKUP_CLASS(FlagPickup)
ZELKO_FLAG_PICKUP_CLASS(UnlockFlagPickup)
#undef ZELKO_FLAG_PICKUP_CLASS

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

ZELKO_BEGIN_MANAGED_CLASS(GizmoMarker, GAME_ASSEMBLY, "", "GizmoMarker", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnDrawGizmos, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StartPulse, GAME_ASSEMBLY, "", "StartPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AudioOnStart, GAME_ASSEMBLY, "", "AudioOnStart", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(RegistryProbe, GAME_ASSEMBLY, "", "RegistryProbe", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(cameraRigObject, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
