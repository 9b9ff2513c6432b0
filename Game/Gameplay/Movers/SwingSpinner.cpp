/*
 * Repeats a turn with a pause after each one. Update counts timer down and calls Spin, which sets
 * busy and starts the turn; the tween's completion message leads to Rearm, which sets the pause
 * and clears busy so that Update counts again.
 */
#include "Game/Gameplay/Movers/SwingSpinner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Movers/Spinners.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void SwingSpinner::Ctor()
{
    axisKey = Gameplay::Text(TweenKeys::Y);
    amount = 1.0f;
    time = 1.0f;
    delay = 3.0f;
    easing = int32_t(TweenEasing::Linear);
    current = 1.0f;
}

void SwingSpinner::Start()
{
    current = amount;
    busy = false;
}

void SwingSpinner::Update()
{
    if (busy)
        return;
    // With timer still at 0 the first turn starts on the first Update, without the delay.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
        Spin();
}

void SwingSpinner::Spin()
{
    // The sign flips before the turn, so with invert set and an amount of 1 the first turn is -1,
    // the next 1, and so on.
    if (invert)
        current = -current;
    busy = true;
    StartTurns(get_gameObject(), axisKey, current, time, loop, easing, GameNames::SwingRearmMethod);
}

// The pause counts from the end of a turn: with the defaults, turns begin about 1 + 3 = 4 s apart.
void SwingSpinner::Rearm()
{
    timer = delay;
    busy = false;
}

ZELKO_BEGIN_MANAGED_CLASS(SwingSpinner, GAME_ASSEMBLY, "", "SwingSpinner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axisKey, kManagedFieldPublic)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(delay, kManagedFieldPublic)
    ZELKO_FIELD(invert, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loop, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(busy, kManagedFieldPrivate)
    ZELKO_FIELD(current, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Spin, kManagedMethodPrivate)
    ZELKO_METHOD(Rearm, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
