/*
 * Starts and stops an endless rotation tween on the object, with the spinning flag making repeated
 * calls to either method harmless.
 */
#include "Game/Gameplay/Collectibles/TweenSpinner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void TweenSpinner::StartSpin()
{
    // OnOffCycler calls this every frame near the end of its off period; without the test each
    // call would start another tween.
    if (spinning)
        return;
    Tween::RotateBy(get_gameObject(), Tween::Hash({{TweenKeys::Amount, amount}, {TweenKeys::Time, 1.0f}, {TweenKeys::Loop, TweenLoop::Repeat}, {TweenKeys::Easing, TweenEasing::Linear}}));
    spinning = true;
}

void TweenSpinner::StopSpin()
{
    // Tween::Stop is given the whole object, not one tween, so it is called only if StartSpin has
    // run since the last stop.
    if (!spinning)
        return;
    Tween::Stop(get_gameObject());
    spinning = false;
}

ZELKO_BEGIN_MANAGED_CLASS(TweenSpinner, GAME_ASSEMBLY, "", "TweenSpinner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(amount, kManagedFieldPublic)
    ZELKO_FIELD(spinning, kManagedFieldPrivate)
    ZELKO_METHOD(StartSpin, kManagedMethodPublic)
    ZELKO_METHOD(StopSpin, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
