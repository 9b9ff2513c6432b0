/*
 * Drives the three switching launchers from one base, with the kind passed into each call instead
 * of virtual methods. StartAs and UpdateAs decide when to switch, TurnOnAs and TurnOffAs keep
 * isOn, the timer, the sound and the particles in step, and EnterAs and StayAs act only while isOn
 * is set. A ball gets the full push and its state on entry and a small push while it stays;
 * pickups and actors are handled only while they stay.
 */
#include "Game/Gameplay/Launchers/SwitchingLauncherBase.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Collectibles/Collectible.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Launchers/LaunchersHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace LaunchersHelpers;

namespace
{
// Pickups get their own push in place of the one for balls, and the strong kind's is nearly twice
// this.
constexpr float kSlowingPropPush = 8.0f;

constexpr float kStrongPropPush = 15.0f;

ParticleSystem* EffectOf(GameObject* effect)
{
    return Gameplay::RequiredComponentOf<ParticleSystem>(effect);
}
}

// Only defaults: the force and both times are public managed fields, so an instance can have its
// own values.
void SwitchingLauncherBase::Construct(float pushForce)
{
    force = pushForce;
    onTime = 5.0f;
    offTime = 3.0f;
}

void SwitchingLauncherBase::StartAs(Kind kind)
{
    registry = Gameplay::RequiredRegistry();
    sounds = SoundsOf(registry);
    // The clip must be in place before the switch below, because TurnOnAs plays it.
    Gameplay::RequiredComponentOf<AudioSource>(this)->set_clip(
        kind == Kind::Throwing ? Required(sounds)->GetClip8() : Required(sounds)->GetClip12());
    // Mode 0 goes on here and UpdateAs never touches it, so it stays on unless TurnOffAs is called
    // from outside.
    if (switchMode == 0)
        TurnOnAs(kind);
}

void SwitchingLauncherBase::TurnOnAs(Kind kind)
{
    // Loads the length of the phase now starting, so in mode 1 an outside call while already on
    // restarts the full on time.
    timer = onTime;
    isOn = true;
    Gameplay::RequiredComponentOf<AudioSource>(this)->Play();
    EffectOf(effect)->Play();
    // The light is optional. It changes only at a switch, so a launcher that has not switched yet
    // keeps the light's own intensity.
    if (kind == Kind::Throwing && Object::op_Implicit(light))
        light->set_intensity(2.0f);
}

void SwitchingLauncherBase::TurnOffAs(Kind kind)
{
    timer = offTime;
    isOn = false;
    Gameplay::RequiredComponentOf<AudioSource>(this)->Stop();
    EffectOf(effect)->Stop();
    if (kind == Kind::Throwing && Object::op_Implicit(light))
        light->set_intensity(0.5f);
}

// Counts the current phase down and flips at the first update that finds the timer used up. The
// flipping update subtracts nothing and any overshoot is dropped, so phases run a little long:
// with updates of 0.5 s, an on time of 5 reaches 0 after ten updates and ends on the eleventh, at
// 5.5 s.
void SwitchingLauncherBase::UpdateAs(Kind kind)
{
    if (switchMode != 1)
        return;
    // With the timer at 0 and the launcher off, the first update in mode 1 lands here and turns it
    // on without waiting.
    if (timer <= 0.0f)
    {
        if (isOn)
            TurnOffAs(kind);
        else
            TurnOnAs(kind);
    }
    else
        timer -= Time::get_deltaTime();
}

void SwitchingLauncherBase::EnterAs(Kind kind, Collider* other)
{
    // A ball that enters while the launcher is off gets neither the full push nor a state, even if
    // the launcher turns on around it; it then gets only the stay push.
    if (!isOn || !Gameplay::HasTag(other, GameNames::BallTag))
        return;
    Push(this, other, force);
    // The strong kind matches neither branch, so the ball keeps the state it had.
    if (kind == Kind::Throwing)
        BallOf(other)->SetState1();
    else if (kind == Kind::Slowing)
        BallOf(other)->SetState2();
}

// Sorts what stays inside as ball, pickup or actor, in that order, and the first match ends the
// call.
void SwitchingLauncherBase::StayAs(Kind kind, Collider* other)
{
    if (!isOn)
        return;
    if (Gameplay::HasTag(other, GameNames::BallTag))
    {
        Push(this, other, kStayPush);
        return;
    }
    // Pickups are recognised by object name, not by tag, so a renamed one would no longer be
    // collected or pushed.
    if (Gameplay::HasName(other->get_gameObject(), GameNames::CollectibleObjectName))
    {
        if (kind == Kind::Throwing)
            Gameplay::RequiredComponentOf<Collectible>(other)->Collect(0.0f);
        else
            Push(this, other, kind == Kind::Slowing ? kSlowingPropPush : kStrongPropPush);
        return;
    }
    // The strong kind leaves actors alone, so below this line the kind is either throwing or
    // slowing.
    if (kind == Kind::Strong || !Gameplay::HasTag(other, GameNames::ActorTag))
        return;
    // The actor is told again on every call while it stays inside, not just once on entry.
    ActorController* actor = Gameplay::RequiredComponentOf<ActorController>(other);
    if (kind == Kind::Throwing)
        actor->OnBallState1();
    else
        actor->OnBallState2();
}

// The shared fields are registered here once; the three kinds below name this class as their base
// and add only methods.
ZELKO_BEGIN_MANAGED_CLASS(SwitchingLauncherBase, GAME_ASSEMBLY, "", "SwitchingLauncherBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effect, kManagedFieldPublic)
    ZELKO_FIELD(switchMode, kManagedFieldPublic)
    ZELKO_FIELD(force, kManagedFieldPublic)
    ZELKO_FIELD(light, kManagedFieldPublic)
    ZELKO_FIELD(isOn, kManagedFieldPrivate)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(onTime, kManagedFieldPublic)
    ZELKO_FIELD(offTime, kManagedFieldPublic)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

#define ZELKO_SWITCHING_LAUNCHER_CLASS(NAME)                                                      \
    ZELKO_BEGIN_MANAGED_CLASS(NAME, GAME_ASSEMBLY, "", #NAME, SwitchingLauncherBase)               \
        ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName) \
        ZELKO_METHOD(Start, kManagedMethodPrivate)                                                 \
        ZELKO_METHOD(Update, kManagedMethodPrivate)                                                \
        ZELKO_METHOD(TurnOn, kManagedMethodPublic)                                                 \
        ZELKO_METHOD(TurnOff, kManagedMethodPublic)                                                \
        ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)                                        \
        ZELKO_METHOD(OnTriggerStay, kManagedMethodPrivate)                                         \
    ZELKO_END_MANAGED_CLASS()

ZELKO_SWITCHING_LAUNCHER_CLASS(ThrowingLauncher)

ZELKO_SWITCHING_LAUNCHER_CLASS(SlowingLauncher)

ZELKO_SWITCHING_LAUNCHER_CLASS(StrongLauncher)

#undef ZELKO_SWITCHING_LAUNCHER_CLASS
