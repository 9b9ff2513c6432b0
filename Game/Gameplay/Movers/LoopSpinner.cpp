/*
 * Starts one endless turn-by tween about the axis named in axisKey, and keeps in running whether
 * it was started. Start goes through the same Spin that other code may call, so the flag guards
 * both ways in. Stop clears it, after which Spin can begin afresh.
 */
#include "Game/Gameplay/Movers/LoopSpinner.h"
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

void LoopSpinner::Ctor()
{
    axisKey = Gameplay::Text(GameNames::AxisYName);
    amount = 1.0f;
    easing = int32_t(TweenEasing::Linear);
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
    // This local string keeps the characters behind key.c_str() alive through the whole RotateBy
    // call. A null axisKey becomes an empty key instead of a null pointer.
    const std::string key = axisKey != nullptr ? ManagedStringToUtf8(axisKey) : std::string();
    Tween::RotateBy(get_gameObject(), Tween::Hash({{key.c_str(), amount}, {TweenKeys::Time, 1.0f}, {TweenKeys::Loop, TweenLoop::Repeat}, {TweenKeys::Easing, easing}}));
    running = true;
}

void LoopSpinner::Stop()
{
    // A Stop without a spin of ours leaves the object's tweens alone, since Tween::Stop is given
    // the object and not one tween.
    if (!running)
        return;
    Tween::Stop(get_gameObject());
    running = false;
}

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
