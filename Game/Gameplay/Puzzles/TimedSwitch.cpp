/*
 * Runs a two-state timed switch through one shared routine, Transition, to which the four state
 * methods pass their own clip and message. Start picks the first state from startMode, a ball in
 * the trigger leads to Activate, and Update counts remaining down and calls RunOut at the end.
 * Transition sets off and remaining together, and Update rests while off is true. The fill bar and
 * the hint popup are optional, whereas switchedBehaviour and target must exist.
 */
#include "Game/Gameplay/Puzzles/TimedSwitch.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/InLevelHud/FillBarHud.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// A transition: its clip, the behaviour enabled or disabled, the full duration or none left,
// target told, the bar shown or hidden.
void Transition(TimedSwitch* self, bool on, const char* clip, const char* message)
{
    // The steps run in a fixed order and each reference is tested just before its use, so a
    // missing target raises after the state and the behaviour have already changed.
    Gameplay::RequiredComponentOf<Animation>(self)->Play(Gameplay::Text(clip));
    self->off = !on;
    if (!Object::op_Implicit(self->switchedBehaviour))
        RaiseManagedNullReference();
    self->switchedBehaviour->set_enabled(on);
    // Turning on refills the time and does not add to it: a hit with 3 s left of 20 gives 20, not
    // 23.
    self->remaining = on ? self->duration : 0.0f;
    if (!Object::op_Implicit(self->target))
        RaiseManagedNullReference();
    self->target->SendMessage(Gameplay::Text(message));
    if (ObjectExists(self->fillBar))
        self->fillBar->SetVisible(on);
}
}

float TimedSwitch::FillOf(float left, float total)
{
    // A scene may hold a duration of 0: the bar is then empty rather than non-finite.
    if (!(total > 0.0f))
        return 0.0f;
    return left / total;
}

void TimedSwitch::Start()
{
    registry = Gameplay::RequiredRegistry();
    sound = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    if (startMode == kStartsOff)
        StartOff();
    else
        StartOn();
}

void TimedSwitch::StartOff()
{
    Transition(this, false, GameNames::SwitchStartOffClip, GameNames::SwitchStartOffMessage);
}

void TimedSwitch::StartOn()
{
    Transition(this, true, GameNames::SwitchStartOnClip, GameNames::SwitchStartOnMessage);
}

void TimedSwitch::RunOut()
{
    Transition(this, false, GameNames::SwitchRunOutClip, GameNames::SwitchRunOutMessage);
}

// Does not test off, so a hit while the switch is already on plays the clip, sends the message and
// shows the popup again. StartOn leaves the popup alone.
void TimedSwitch::Activate()
{
    Transition(this, true, GameNames::SwitchActivatedClip, GameNames::ActivateMessage);
    if (ObjectExists(hintPopup))
        hintPopup->Show(true);
}

void TimedSwitch::Update()
{
    if (off)
        return;
    // The frame that uses up the time does not turn the switch off. With 0.01 left and a frame of
    // 0.016 the value becomes -0.006, is clamped to 0 below and drawn as an empty bar; the next
    // Update takes the other branch and calls RunOut.
    if (remaining > 0.0f)
        remaining -= Time::get_deltaTime();
    else
        RunOut();
    // Keeps the overshoot of the last frame from giving the bar a negative share.
    if (remaining < 0.0f)
        remaining = 0.0f;
    // Also reached in the frame that called RunOut, where it writes 0 to the bar that was just
    // hidden.
    if (ObjectExists(fillBar))
        fillBar->SetFill(FillOf(remaining, duration));
}

void TimedSwitch::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (sound == nullptr)
        RaiseManagedNullReference();
    // The switch's sound is the slot of the prop that tells others when a ball touches it.
    sound->PlaySpawnerPropHit();
    Activate();
}

// Only builds the routine; it has to be started by whoever asks for it. When it fires it calls
// RunOut without looking at off or remaining, so it is independent of the countdown in Update.
System::Collections::IEnumerator* TimedSwitch::RunOutLater()
{
    return MakeDelayedRoutine(this, duration, [](GameRoutine& r) {
        r.Owner<TimedSwitch>()->RunOut();
        return false;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(TimedSwitch, GAME_ASSEMBLY, "", "TimedSwitch", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(startMode, kManagedFieldPublic)
    ZELKO_FIELD(switchedBehaviour, kManagedFieldPublic)
    ZELKO_FIELD(duration, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(fillBar, kManagedFieldPublic)
    ZELKO_FIELD(hintPopup, kManagedFieldPublic)
    ZELKO_FIELD(off, kManagedFieldPrivate)
    ZELKO_FIELD(remaining, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(StartOff, kManagedMethodPublic)
    ZELKO_METHOD(StartOn, kManagedMethodPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(RunOut, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Activate, kManagedMethodPublic)
    ZELKO_METHOD(RunOutLater, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
