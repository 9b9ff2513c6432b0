#include "Game/Gameplay/Movers/Wobbler.h"
#include <string>
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void Wobbler::Start()
{
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::X, 0.25f},
                                                   {TweenKeys::Easing, GameNames::WobbleEasingName},
                                                   {TweenKeys::Loop, GameNames::WobbleLoopName},
                                                   {TweenKeys::Delay, 0.4f}}));
}

ZELKO_BEGIN_MANAGED_CLASS(Wobbler, GAME_ASSEMBLY, "", "Wobbler", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
