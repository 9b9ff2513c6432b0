/*
 * Starts one tween that carries the target to a y value in moveTime seconds; MoveToA and MoveToB
 * pass in the value, and the tween does the rest.
 */
#include "Game/Gameplay/Movers/AxisMover.h"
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

void AxisMover::MoveTo(float value)
{
    if (!Object::op_Implicit(target))
        RaiseManagedNullReference();
    // The old move is stopped before the new one begins, so a message arriving halfway turns the
    // target round without two tweens writing its y.
    Tween::Stop(target);
    Tween::MoveTo(target, Tween::Hash({{TweenKeys::Y, value}, {TweenKeys::Time, moveTime}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

ZELKO_BEGIN_MANAGED_CLASS(AxisMover, GAME_ASSEMBLY, "", "AxisMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(valueB, kManagedFieldPublic)
    ZELKO_FIELD(valueA, kManagedFieldPublic)
    ZELKO_FIELD(moveTime, kManagedFieldPublic)
    ZELKO_METHOD(MoveToA, kManagedMethodPublic)
    ZELKO_METHOD(MoveToB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
