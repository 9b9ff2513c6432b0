/*
 * Runs a repeating cycle of waiting and lifting. Update counts timer down and calls Fire, which
 * plays the clip, turns the spinners and starts a move tween. Setting done keeps Update idle
 * during the move, and the tween's completion calls Arm by name to begin the next wait. The sign
 * of amount carries the direction from one cycle to the next.
 */
#include "Game/Gameplay/Pickups/TimedLift.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Pickups/PickupsHelpers.h"
#include "Game/Gameplay/Movers/Spinner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PickupsHelpers;

void TimedLift::Ctor()
{
    // Defaults of a new lift: a quarter unit in one second, after waits of three seconds.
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
    // Replaces the constructor's 1.0 with the configured height; from here on Fire may flip the
    // sign, so liftAmount itself stays unchanged.
    amount = liftAmount;
    done = false;
    // The clip is set once here, so Fire only has to play it.
    Gameplay::RequiredComponentOf<AudioSource>(this)->set_clip(Required(sounds)->GetSourceClipB());
}

void TimedLift::Arm()
{
    // Reloads the full wait; Start does not do this, so a timer still at zero fires on the first
    // Update.
    timer = delay;
    done = false;
}

void TimedLift::Update()
{
    if (done)
        return;
    // The frame that brings the timer to zero or below does not fire; the next one does.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
        Fire();
}

void TimedLift::Fire()
{
    Gameplay::RequiredComponentOf<AudioSource>(this)->Play();
    // Flipped before use, so with liftAmount 0.25 an inverted lift moves by -0.25 first, then by
    // 0.25, then by -0.25 again. Without invert every move adds 0.25.
    if (invert)
        amount = -amount;
    ManagedString* axis = Gameplay::Text(GameNames::AxisYName);
    // The two lists always receive opposite flags, chosen from the sign after the flip.
    Spinner::SpinAll(turnForwardList, amount > 0.0f, axis);
    Spinner::SpinAll(turnBackList, !(amount > 0.0f), axis);
    done = true;
    // The target is the current local height plus amount, so Local must stay true to match it:
    // from 1.0 with amount 0.25 the lift goes to 1.25.
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Y, get_transform()->get_localPosition().y + amount},
                                                 {TweenKeys::Time, liftTime},
                                                 {TweenKeys::Loop, loopMode},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Local, true},
                                                 {TweenKeys::OnComplete, GameNames::LiftArmMethod}}));
}

// Arm must stay registered, since the tween's completion finds it by name rather than by a
// pointer.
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
