/*
 * Each behaviour here builds a hash of tween settings and hands it to the tweening kit with its
 * own game object; the kit then carries out the motion. StartSwing, Spin and
 * DelayedAxisMove::Update first check a flag, so that repeated calls do not start a second tween
 * over the first. DelayedAxisMove does nothing until Arm has switched it on, while Wobbler starts
 * by itself and LoopSpinner does so if autoStart is set.
 */
#include "Game/Gameplay/TweenMovers.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

namespace
{
// Null matches no name; otherwise the match is exact, including case.
bool IsText(ManagedString* text, const char* name)
{
    return text != nullptr && ManagedStringToUtf8(text) == name;
}

// 0 x, 1 y, 2 z, -1 none: either name of an axis.
int AxisOf(ManagedString* text)
{
    if (IsText(text, GameNames::AxisXName) || IsText(text, GameNames::AxisXAltName))
        return 0;
    if (IsText(text, GameNames::AxisYName) || IsText(text, GameNames::AxisYAltName))
        return 1;
    if (IsText(text, GameNames::AxisZName) || IsText(text, GameNames::AxisZAltName))
        return 2;
    return -1;
}
}

// ---- NamedPathMover

void NamedPathMover::MoveAlong(ManagedString* pathName, int32_t loop, int32_t easing, bool flag, float time, float delay)
{
    if (pathName == nullptr || pathName->length == 0)
        return;
    ManagedArray* path = Tween::GetPath(pathName);
    if (path == nullptr)
        RaiseManagedNullReference();
    // A path needs at least one point, because the object is about to be put at its start.
    if (path->length == 0)
        RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
    // Done before the tween is made, so the object already stands at the start of the path while
    // the tween's delay runs.
    Tween::PutOnPath(get_gameObject(), path, 0.0f);
    Tween::MoveTo(get_gameObject(), Tween::Hash({{TweenKeys::Path, path},
                                                 {TweenKeys::Time, time},
                                                 {TweenKeys::Loop, loop},
                                                 {TweenKeys::Easing, easing},
                                                 {TweenKeys::Delay, delay},
                                                 {GameNames::PathMoverFlagKey, flag}}));
}

// ---- SwingBase

void SwingBase::Start()
{
    // Gives ResetRotation a rotation to return to even when TurnTo is used before any StartSwing.
    storedRotation = get_transform()->get_rotation();
}

void SwingBase::StartSwing(float time)
{
    // A second call in mid-swing would store a half-turned rotation below, and ResetRotation would
    // then restore that instead of the resting one.
    if (swinging)
        return;
    swinging = true;
    storedRotation = get_transform()->get_rotation();
    // The amount is in whole turns, so -1.0f ends where it began. The completion message is what
    // leads to ResetRotation and frees the base for another swing.
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::X, -1.0f},
                                                   {TweenKeys::Time, time},
                                                   {TweenKeys::Loop, 0},
                                                   {TweenKeys::Easing, 21},
                                                   {TweenKeys::OnComplete, GameNames::SwingDoneMessage}}));
}

// Turns to a given angle rather than by an amount, and does so even during a swing. No completion
// message is set and the rotation is not stored, so swinging stays true, and StartSwing does
// nothing, until ResetRotation is called. That call goes back to the rotation stored by Start or
// the last StartSwing.
void SwingBase::TurnTo(float angle, float time)
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::X, angle}, {TweenKeys::Time, time}, {TweenKeys::Loop, 0}, {TweenKeys::Easing, 21}}));
    swinging = true;
}

void SwingBase::ResetRotation()
{
    get_transform()->set_rotation(storedRotation);
    swinging = false;
}

// ---- LoopSpinner

void LoopSpinner::Ctor()
{
    axisKey = Gameplay::Text(GameNames::AxisYName);
    amount = 1.0f;
    easing = 21;
    autoStart = true;
}

void LoopSpinner::Start()
{
    if (autoStart)
        Spin();
}

void LoopSpinner::Spin()
{
    if (running)
        return;
    // The text is kept in a local because the hash is given a bare pointer into it, which must
    // stay valid while Hash reads it.
    const std::string key = axisKey != nullptr ? ManagedStringToUtf8(axisKey) : std::string();
    // Each round turns by amount in a time of 1: 1.0 is a whole turn a second, 0.5 half a turn.
    Tween::RotateBy(get_gameObject(), Tween::Hash({{key.c_str(), amount}, {TweenKeys::Time, 1.0f}, {TweenKeys::Loop, 1}, {TweenKeys::Easing, easing}}));
    running = true;
}

void LoopSpinner::Stop()
{
    // Tween::Stop is given the object, not a particular tween, so it is called only when this
    // spinner has started one. Clearing running lets Spin start again.
    if (!running)
        return;
    Tween::Stop(get_gameObject());
    running = false;
}

// ---- Wobbler

void Wobbler::Start()
{
    // A quarter turn on x, by the same measure as the whole turn in StartSwing. Easing and loop
    // are given by name here, where the other behaviours pass numbers.
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::X, 0.25f},
                                                   {TweenKeys::Easing, GameNames::WobbleEasingName},
                                                   {TweenKeys::Loop, GameNames::WobbleLoopName},
                                                   {TweenKeys::Delay, 0.4f}}));
}

// ---- DelayedAxisMove

void DelayedAxisMove::Ctor()
{
    axis = Gameplay::Text(GameNames::AxisZAltName);
}

// Replaces all the settings, including the default axis from Ctor, and restarts the countdown from
// wait. Passing false for armedNow holds the move back. It does not clear done, so arming again
// after the countdown has run out has no effect.
void DelayedAxisMove::Arm(bool armedNow, float moveTime, Transform* moveTarget, ManagedString* axisName, float wait)
{
    armed = armedNow;
    time = moveTime;
    target = moveTarget;
    axis = axisName;
    delay = wait;
    countdown = wait;
}

void DelayedAxisMove::Update()
{
    if (!armed || done)
        return;
    // With a wait of 0.05 and frames of 0.02 the countdown goes 0.03, 0.01, -0.01, and the move
    // starts on the third frame. A wait of 0 starts it on the first.
    countdown -= Time::get_deltaTime();
    if (countdown > 0.0f)
        return;
    // Set before the checks below, so a bad axis or a missing target ends the matter after one try
    // instead of raising an error every frame.
    done = true;
    const int which = AxisOf(axis);
    if (which < 0)
        return;
    // Tested after the axis, so an unknown axis returns quietly even when there is no target.
    if (!Object::op_Implicit(target))
        RaiseManagedNullReference();
    // The position is in world space and is read once; the move does not follow a target that
    // shifts later.
    const Vector3 at = target->get_position();
    const float value = which == 0 ? at.x : which == 1 ? at.y : at.z;
    // Whichever of the two names the axis was given by, the tween gets the first one as its key.
    // Only that coordinate is passed.
    const char* key = which == 0 ? GameNames::AxisXName : which == 1 ? GameNames::AxisYName : GameNames::AxisZName;
    Tween::MoveTo(get_gameObject(), Tween::Hash({{key, value}, {TweenKeys::Time, time}, {TweenKeys::Loop, 1}, {TweenKeys::Easing, 21}}));
}

// The tables from here on tell the managed runtime which fields and methods each class has.
// OnSwingDone is listed although no code here calls it, because the swing's completion message
// reaches it by name.
ZELKO_BEGIN_MANAGED_CLASS(NamedPathMover, GAME_ASSEMBLY, "", "NamedPathMover", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(MoveAlong, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(SwingBase, GAME_ASSEMBLY, "", "SwingBase", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(storedRotation, kManagedFieldPrivate)
    ZELKO_FIELD(swinging, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(StartSwing, kManagedMethodPublic)
    ZELKO_METHOD(TurnTo, kManagedMethodPublic)
    ZELKO_METHOD(ResetRotation, kManagedMethodPublic)
    ZELKO_METHOD(OnSwingDone, kManagedMethodPrivate)
    ZELKO_METHOD(IsSwinging, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(LoopSpinner, GAME_ASSEMBLY, "", "LoopSpinner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axisKey, kManagedFieldPublic)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(autoStart, kManagedFieldPublic)
    ZELKO_FIELD(running, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&LoopSpinner::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Spin, kManagedMethodPublic)
    ZELKO_METHOD(Stop, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Wobbler, GAME_ASSEMBLY, "", "Wobbler", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(DelayedAxisMove, GAME_ASSEMBLY, "", "DelayedAxisMove", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(axis, kManagedFieldPublic)
    ZELKO_FIELD(countdown, kManagedFieldPrivate)
    ZELKO_FIELD(done, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&DelayedAxisMove::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Arm, kManagedMethodPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
