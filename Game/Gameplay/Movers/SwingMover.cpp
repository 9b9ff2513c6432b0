/*
 * Rotates the object about z to one of three fixed angles, each with its own half-second linear
 * tween. No state is kept between calls but swingAmount, which is read when a swing starts.
 */
#include "Game/Gameplay/Movers/SwingMover.h"
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

// The angle is a target and not a step: with the default 40 a second call still ends at -40, not
// -80.
void SwingMover::SwingNegative()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, -swingAmount}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

// The time is fixed, not the speed: going from -40 to 40 covers 80 degrees in the same 0.5 s that
// 40 degrees take from the centre.
void SwingMover::SwingPositive()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, swingAmount}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

// The centre is a z angle of 0, whatever angle the object had at the start.
void SwingMover::SwingCenter()
{
    Tween::RotateTo(get_gameObject(), Tween::Hash({{TweenKeys::Z, 0}, {TweenKeys::Time, 0.5f}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

ZELKO_BEGIN_MANAGED_CLASS(SwingMover, GAME_ASSEMBLY, "", "SwingMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(swingAmount, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SwingNegative, kManagedMethodPublic)
    ZELKO_METHOD(SwingPositive, kManagedMethodPublic)
    ZELKO_METHOD(SwingCenter, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
