/*
 * Waits out a countdown, then starts one tween that takes this object to the target's coordinate
 * on a single axis. Arm stores the settings and starts the wait, Update counts it down and fires,
 * and done keeps it from firing again.
 */
#include "Game/Gameplay/Movers/DelayedAxisMove.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

namespace
{
// A null text matches no name; the comparison is exact, letter case included.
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

void DelayedAxisMove::Ctor()
{
    axis = Gameplay::Text(GameNames::AxisZAltName);
}

void DelayedAxisMove::Arm(bool armedNow, float moveTime, Transform* moveTarget, ManagedString* axisName, float wait)
{
    // Arming again restarts the wait but leaves done as it is, so once the wait has run out a new
    // Arm starts nothing.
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
    // With a wait of 1 s and frames of 0.4 s this goes 0.6, 0.2, -0.2 and fires on the third
    // frame.
    countdown -= Time::get_deltaTime();
    if (countdown > 0.0f)
        return;
    // Set before the checks, so an unknown axis or a missing target ends the matter and is not
    // tried again each frame.
    done = true;
    const int which = AxisOf(axis);
    if (which < 0)
        return;
    if (!Object::op_Implicit(target))
        RaiseManagedNullReference();
    // Read now, not in Arm, so a target that moved during the wait is met at its new place.
    const Vector3 at = target->get_position();
    const float value = which == 0 ? at.x : which == 1 ? at.y : at.z;
    const char* key = which == 0 ? GameNames::AxisXName : which == 1 ? GameNames::AxisYName : GameNames::AxisZName;
    Tween::MoveTo(get_gameObject(), Tween::Hash({{key, value}, {TweenKeys::Time, time}, {TweenKeys::Loop, TweenLoop::Repeat}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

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
