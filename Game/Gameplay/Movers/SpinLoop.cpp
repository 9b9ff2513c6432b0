/*
 * Hands its fields once, at start, to the shared StartTurns, which builds the tween; a later
 * change to a field does not reach the running turn.
 */
#include "Game/Gameplay/Movers/SpinLoop.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Movers/Spinners.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

// The speed is amount over time: the defaults give one turn in 1 s, while an amount of 2 with a
// time of 4 gives half a turn a second. A null axisKey at start makes StartTurns raise.
void SpinLoop::Ctor()
{
    axisKey = Gameplay::Text(TweenKeys::Y);
    amount = 1.0f;
    time = 1.0f;
    easing = int32_t(TweenEasing::Linear);
    loop = int32_t(TweenLoop::Repeat);
}

void SpinLoop::Start()
{
    StartTurns(get_gameObject(), axisKey, amount, time, loop, easing);
}

ZELKO_BEGIN_MANAGED_CLASS(SpinLoop, GAME_ASSEMBLY, "", "SpinLoop", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axisKey, kManagedFieldPublic)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(easing, kManagedFieldPublic)
    ZELKO_FIELD(loop, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
