/*
 * Builds the arguments of a relative rotation and starts it on the target.
 */
#include "Game/Gameplay/Movers/Spinners.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void StartTurns(GameObject* target, ManagedString* axisKey, float turns, float seconds, int32_t loop, int32_t easing, const char* onComplete)
{
    // Checked first, so a missing axis fails before any tween is started.
    if (axisKey == nullptr)
        RaiseManagedArgumentNull("key");
    TweenArgs* args = Tween::Hash({{TweenKeys::Time, seconds}, {TweenKeys::Loop, loop}, {TweenKeys::Easing, easing}});
    const float amount = turns;
    // The axis name is known only at run time, so its entry is added after the fixed ones, and the
    // float is boxed to be stored as an object.
    args->set_Item(axisKey, BoxManagedValue(ManagedClassOf<float>::Get(), &amount));
    if (onComplete != nullptr)
        args->set_Item(Gameplay::Text(TweenKeys::OnComplete), Gameplay::Text(onComplete));
    Tween::RotateBy(target, args);
}
