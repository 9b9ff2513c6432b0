/*
 * Runs an actor's state machine. Ball contacts, zones and the match call in from outside; a
 * reaction leaves idle, and EndTimedState brings the actor back to it. Slowed, stunned and
 * celebrating are counted down by Update through the shared timer, while the thrown state is
 * driven by tween callbacks instead. Movement and turning are applied to the parent base, whereas
 * sounds, animations and callbacks belong to the actor's own object. The hit mode and the alert
 * flags are kept apart from the state, so they can change during a reaction.
 */
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Movers/SwingBase.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Required;
using Gameplay::Text;

namespace
{
constexpr Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Color kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
constexpr Color kBlue{0.0f, 0.0f, 1.0f, 1.0f};

// Tolerates an effect that was not assigned, so an actor may go without its slowed or stunned
// effect.
void Show(GameObject* effect, bool shown)
{
    if (Object::op_Implicit(effect))
        effect->SetActive(shown);
}
}

// Durations are in seconds, since Update takes the frame time off the timer they are copied to.
void ActorController::Ctor()
{
    state3Duration = 3.0f;
    state2Duration = 5.0f;
    celebrationDuration = 4.0f;
}

// The actor must have a parent: the base carries its position and rotation, and the SwingBase that
// EndTimedState needs.
Transform* ActorController::Base()
{
    return Required(get_transform()->get_parent());
}

// Looks two levels above the actor, so it is called only when onPath says that a path mover is
// there.
GameObject* ActorController::PathMover()
{
    return Required(Base()->get_parent())->get_gameObject();
}

Quaternion ActorController::GetBaseRotation()
{
    return Base()->get_rotation();
}

void ActorController::SetAimType(int32_t value)
{
    aimType = value;
    aimsAtTarget = true;
}

// Records the base's current place and rotation as home and aim. WalkToward, Hold, ReturnHome and
// the throw all restore from these values, so the base has to stand in its proper pose by now.
void ActorController::Start()
{
    Show(state2Effect, false);
    Show(state3Effect, false);
    mode = 0;
    Show(modeEffect, false);
    registry = Gameplay::RequiredRegistry();
    sounds = Gameplay::RequiredComponentOf<SoundEffects>(registry->GetSoundObject());
    Transform* base = Base();
    startPosition = base->get_position();
    aimRotation = base->get_rotation();
    startHeight = startPosition.y;
    state = kIdle;
    QueueClips(GameNames::ActorIdleAClip, GameNames::ActorIdleBClip);
    alert = false;
    canPushProps = false;
    atHome = true;
}

// Turns the base to the goal and steps along its own forward axis, so the step must follow LookAt.
// With keepAim the old aim is put back afterwards, and the actor slides sideways or backwards
// without appearing to turn.
void ActorController::WalkToward(Vector3 goal, bool keepAim)
{
    Transform* base = Base();
    walkGoal = goal;
    base->LookAt(walkGoal);
    base->Translate(Vector3{0.0f, 0.0f, Time::get_deltaTime() * ActorTypeTable::GetWalkSpeed(walkType)});
    if (keepAim)
        base->set_rotation(aimRotation);
}

void ActorController::Update()
{
    if (state == kSlowed || state == kStunned || state == kCelebrating)
    {
        // The state ends on the frame after the timer runs out: with 0.01 left and a frame of 0.02
        // it drops to -0.01, and the next Update calls EndTimedState. The thrown state is not
        // handled here because its tween chain ends it.
        if (timer > 0.0f)
            timer -= Time::get_deltaTime();
        else
            EndTimedState();
        return;
    }
    if (state != kIdle || walkMode == 0)
        return;
    Transform* base = Base();
    SwingBase* swing = base->GetComponent<SwingBase>();
    // Walking would overwrite the rotation of a base that is in mid-swing.
    if (swing != nullptr && swing->IsSwinging())
        return;
    const float height = base->get_position().y;
    if (followTarget && Object::op_Implicit(followObject))
    {
        Vector3 goal = followObject->get_transform()->get_position();
        // Taking the base's own height keeps LookAt level, so the actor neither tilts nor climbs
        // towards the followed object.
        goal.y = height;
        WalkToward(goal, walkMode == 1);
        // Clearing this makes the actor walk back once following stops, until ReturnHome places
        // it.
        atHome = false;
        return;
    }
    if (atHome)
        return;
    // No arrival test: the home zone's ReturnHome places the actor.
    WalkToward(Vector3{startPosition.x, height, startPosition.z}, false);
}

void ActorController::OnCollisionEnter(Collision* collision)
{
    if (collision == nullptr)
        RaiseManagedNullReference();
    GameObject* other = collision->get_gameObject();
    if (!Gameplay::HasName(other, GameNames::BallName))
        return;
    BallBody* ball = other->GetComponent<BallBody>();
    if (ball == nullptr)
        return;
    switch (ball->GetState())
    {
        case 1: OnBallState1(); break;
        case 2: OnBallState2(); break;
        case 3: OnBallState3(); break;
        // States 4 and 5 are used up by the contact. Were the ball to keep its state, a second
        // contact would step the mode again, from 1 to 2 or from 3 to 4.
        case 4:
            OnBallState4();
            ball->SetNormalState();
            break;
        case 5:
            OnBallState5();
            ball->SetNormalState();
            break;
        default: break;
    }
}

void ActorController::PlayOwnClip(AudioClip* clip)
{
    AudioSource* source = Required(GetComponent<AudioSource>());
    source->Stop();
    source->set_clip(clip);
    source->Play();
}

void ActorController::StopOwnSound()
{
    Required(GetComponent<AudioSource>())->Stop();
}

void ActorController::PlayClip(const char* clip)
{
    Required(GetComponent<Animation>())->Play(Text(clip));
}

// Queued clips wait for what is already playing, so callers that want an immediate change call
// StopAnimation first.
void ActorController::QueueClips(const char* first, const char* second)
{
    Animation* animation = Required(GetComponent<Animation>());
    animation->PlayQueued(Text(first));
    animation->PlayQueued(Text(second));
}

void ActorController::StopAnimation()
{
    Required(GetComponent<Animation>())->Stop();
}

void ActorController::Hold()
{
    if (onPath)
        Tween::Pause(PathMover());
    Tween::Stop(Base()->get_gameObject());
    // A tween stopped halfway leaves the base partly turned, so the aim is set again after the
    // stop.
    Base()->set_rotation(aimRotation);
}

// Starts the throw: the base tilts for 0.25 seconds while it rises for 1 second, then LaunchFall
// takes 1.5 seconds and LaunchRecover 0.25, about 2.75 seconds in all before EndTimedState. The
// state stays kThrown throughout, which keeps Update from moving the base and blocks other
// reactions that need idle.
void ActorController::OnBallState1()
{
    if (immuneState1 || state != kIdle)
        return;
    state = kThrown;
    if (onPath)
        Tween::Pause(PathMover());
    GameObject* base = Base()->get_gameObject();
    Tween::Stop(base);
    Tween::RotateTo(base, Tween::Hash({{TweenKeys::X, -90.0f}, {TweenKeys::Time, 0.25f}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
    Tween::MoveTo(base, Tween::Hash({{TweenKeys::Y, startHeight + 10.0f},
                                     {TweenKeys::Time, 1.0f},
                                     {TweenKeys::Loop, TweenLoop::None},
                                     {TweenKeys::Easing, TweenEasing::OutCubic},
                                     {TweenKeys::OnComplete, GameNames::ActorFallMessage},
                                     {TweenKeys::OnCompleteTarget, get_gameObject()}}));
    PlayClip(GameNames::ActorAlertBClip);
    if (Required(sounds)->IsSoundOn())
        PlayOwnClip(sounds->GetActorClipB());
}

void ActorController::LaunchFall()
{
    // The goal is the recorded start height and not a relative drop, so the actor lands level
    // however far it rose.
    Tween::MoveTo(Base()->get_gameObject(), Tween::Hash({{TweenKeys::Y, startHeight},
                                                         {TweenKeys::Time, 1.5f},
                                                         {TweenKeys::Loop, TweenLoop::None},
                                                         {TweenKeys::Easing, TweenEasing::OutBounce},
                                                         {TweenKeys::OnComplete, GameNames::ActorRecoverMessage},
                                                         {TweenKeys::OnCompleteTarget, get_gameObject()}}));
}

void ActorController::LaunchRecover()
{
    Tween::RotateTo(Base()->get_gameObject(), Tween::Hash({{TweenKeys::X, 0.0f},
                                                           {TweenKeys::Time, 0.25f},
                                                           {TweenKeys::Loop, TweenLoop::None},
                                                           {TweenKeys::Easing, TweenEasing::Linear},
                                                           {TweenKeys::OnComplete, GameNames::ActorEndStateMessage},
                                                           {TweenKeys::OnCompleteTarget, get_gameObject()}}));
}

void ActorController::OnBallState3()
{
    // An actor that gives this state to balls is itself immune to it.
    if (givesState3 || state != kIdle)
        return;
    state = kStunned;
    Hold();
    PlayClip(GameNames::ActorStunnedClip);
    Show(state3Effect, true);
    timer = state3Duration;
    if (Required(sounds)->IsSoundOn())
        PlayOwnClip(sounds->GetActorClipC());
}

void ActorController::OnBallState2()
{
    if (givesState2 || state != kIdle)
        return;
    Required(sounds)->PlayActorStateB();
    state = kSlowed;
    Hold();
    PlayClip(GameNames::ActorSlowedClip);
    Show(state2Effect, true);
    // Actors of any side but 0 recover in half the time: 2.5 seconds instead of the default 5.
    timer = side != 0 ? state2Duration * 0.5f : state2Duration;
    StopOwnSound();
}

// Unlike Show, this insists on an assigned effect that has a particle system, and raises an
// exception otherwise.
void ActorController::ShowModeEffect(float speed, Color colour, float size)
{
    if (!Object::op_Implicit(modeEffect))
        RaiseManagedNullReference();
    modeEffect->SetActive(true);
    ParticleSystem::MainModule main = Required(modeEffect->GetComponent<ParticleSystem>())->get_main();
    main.set_startSpeedMultiplier(speed);
    main.set_startColor(colour);
    main.set_startSizeMultiplier(size);
}

// Steps the mode up whatever the state: 0, 3 or 4 becomes 1, 1 becomes 2, and 2 stays 2. A lowered
// mode is therefore replaced at once and not stepped back through 0. ActorHitResolver turns the
// mode into extra force.
void ActorController::OnBallState4()
{
    const bool raised = mode == 1 || mode == 2;
    mode = raised ? 2 : 1;
    Required(sounds)->PlayActorStateA();
    if (raised)
        ShowModeEffect(3.0f, kYellow, 2.5f);
    else
        ShowModeEffect(1.0f, kGreen, 1.0f);
}

// Mirror of OnBallState4: 0, 1 or 2 becomes 3, and 3 or 4 becomes 4.
void ActorController::OnBallState5()
{
    const bool lowered = mode == 3 || mode == 4;
    mode = lowered ? 4 : 3;
    Required(sounds)->PlayActorStateB();
    if (lowered)
        ShowModeEffect(3.0f, kBlue, 2.5f);
    else
        ShowModeEffect(1.0f, kBlue, 1.0f);
}

// Common end of all four non-idle states. It resumes the path that Hold or OnBallState1 paused and
// hides both effects, whichever state was active. The base must carry a SwingBase.
void ActorController::EndTimedState()
{
    if (onPath)
        Tween::Resume(PathMover());
    StopOwnSound();
    StopAnimation();
    Show(state2Effect, false);
    Show(state3Effect, false);
    state = kIdle;
    Required(Base()->GetComponent<SwingBase>())->ResetRotation();
    QueueClips(GameNames::ActorIdleAClip, GameNames::ActorIdleBClip);
    // EnterAlert only sets its flags during a reaction, so the alert clips are queued here, behind
    // the idle ones.
    if (alert)
        QueueClips(GameNames::ActorAlertAClip, GameNames::ActorAlertBClip);
}

// Does not call Hold, so an actor on a path keeps moving while it celebrates.
void ActorController::Celebrate()
{
    if (state != kIdle)
        return;
    StopOwnSound();
    state = kCelebrating;
    PlayClip(GameNames::ActorCelebrationClip);
    timer = celebrationDuration;
}

void ActorController::EnterAlert()
{
    // The flags are set before the state test so that an alert raised during a reaction is
    // remembered; only the sound and the clips depend on idle.
    alert = true;
    canPushProps = true;
    if (state != kIdle)
        return;
    if (Required(sounds)->IsSoundOn())
        PlayOwnClip(sounds->GetActorLoopClip());
    StopAnimation();
    QueueClips(GameNames::ActorAlertAClip, GameNames::ActorAlertBClip);
}

void ActorController::LeaveAlert()
{
    alert = false;
    canPushProps = false;
    if (state != kIdle)
        return;
    StopOwnSound();
    StopAnimation();
    QueueClips(GameNames::ActorIdleAClip, GameNames::ActorIdleBClip);
}

// Jumps the base straight to its start pose. An actor that is still following is left alone, and
// so is one already home.
void ActorController::ReturnHome()
{
    if (followTarget || atHome)
        return;
    Transform* base = Base();
    base->set_position(startPosition);
    base->set_rotation(aimRotation);
    atHome = true;
}

// Tween callbacks find their methods by name, so LaunchFall, LaunchRecover and EndTimedState have
// to stay registered here.
ZELKO_BEGIN_MANAGED_CLASS(ActorController, GAME_ASSEMBLY, "", "ActorController", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(side, kManagedFieldPublic)
    ZELKO_FIELD(outfitVariant, kManagedFieldPublic)
    ZELKO_FIELD(walkMode, kManagedFieldPublic)
    ZELKO_FIELD(actorType, kManagedFieldPublic)
    ZELKO_FIELD(walkType, kManagedFieldPublic)
    ZELKO_FIELD(aimType, kManagedFieldPublic)
    ZELKO_FIELD(aimsAtTarget, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(state2Effect, kManagedFieldPublic)
    ZELKO_FIELD(state3Effect, kManagedFieldPublic)
    ZELKO_FIELD(modeEffect, kManagedFieldPublic)
    ZELKO_FIELD(givesState2, kManagedFieldPublic)
    ZELKO_FIELD(givesState3, kManagedFieldPublic)
    ZELKO_FIELD(immuneState1, kManagedFieldPublic)
    ZELKO_FIELD(givesState1, kManagedFieldPublic)
    ZELKO_FIELD(aimRotation, kManagedFieldPrivate)
    ZELKO_FIELD(startHeight, kManagedFieldPrivate)
    ZELKO_FIELD(state, kManagedFieldPrivate)
    ZELKO_FIELD(state3Duration, kManagedFieldPublic)
    ZELKO_FIELD(state2Duration, kManagedFieldPublic)
    ZELKO_FIELD(celebrationDuration, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(alert, kManagedFieldPrivate)
    ZELKO_FIELD(followTarget, kManagedFieldPrivate)
    ZELKO_FIELD(walkGoal, kManagedFieldPrivate)
    ZELKO_FIELD(followObject, kManagedFieldPrivate)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_FIELD(atHome, kManagedFieldPrivate)
    ZELKO_FIELD(sounds, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(onPath, kManagedFieldPrivate)
    ZELKO_FIELD(canPushProps, kManagedFieldPrivate)
    ZELKO_FIELD(mode, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnCollisionEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnBallState1, kManagedMethodPublic)
    ZELKO_METHOD(OnBallState2, kManagedMethodPublic)
    ZELKO_METHOD(OnBallState3, kManagedMethodPublic)
    ZELKO_METHOD(OnBallState4, kManagedMethodPublic)
    ZELKO_METHOD(OnBallState5, kManagedMethodPublic)
    ZELKO_METHOD(Celebrate, kManagedMethodPublic)
    ZELKO_METHOD(EnterAlert, kManagedMethodPublic)
    ZELKO_METHOD(LeaveAlert, kManagedMethodPublic)
    ZELKO_METHOD(ReturnHome, kManagedMethodPublic)
    ZELKO_METHOD(LaunchFall, kManagedMethodPublic)
    ZELKO_METHOD(LaunchRecover, kManagedMethodPublic)
    ZELKO_METHOD(EndTimedState, kManagedMethodPublic)
    ZELKO_METHOD(GetSide, kManagedMethodPublic)
    ZELKO_METHOD(GetState, kManagedMethodPublic)
    ZELKO_METHOD(GetMode, kManagedMethodPublic)
    ZELKO_METHOD(GetAimRotation, kManagedMethodPublic)
    ZELKO_METHOD(GetBaseRotation, kManagedMethodPublic)
    ZELKO_METHOD(GetActorType, kManagedMethodPublic)
    ZELKO_METHOD(GetWalkType, kManagedMethodPublic)
    ZELKO_METHOD(GetAimType, kManagedMethodPublic)
    ZELKO_METHOD(CanPushProps, kManagedMethodPublic)
    ZELKO_METHOD(SetFollowTarget, kManagedMethodPublic)
    ZELKO_METHOD(SetFollowObject, kManagedMethodPublic)
    ZELKO_METHOD(SetAtHome, kManagedMethodPublic)
    ZELKO_METHOD(SetOnPath, kManagedMethodPublic)
    ZELKO_METHOD(SetAimType, kManagedMethodPublic)
    ZELKO_METHOD(SetTarget, kManagedMethodPublic)
    ZELKO_METHOD(SetActorType, kManagedMethodPublic)
    ZELKO_METHOD(SetWalkType, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
