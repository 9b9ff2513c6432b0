/*
 * Starts one looping scale tween on its own object at start and then leaves all further motion to
 * the tween system; there is no per-frame code here.
 */
#include "Game/Gameplay/Pickups/StartPulse.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenCurves.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void StartPulse::Start()
{
    registry = Gameplay::RequiredRegistry();
    // The arguments travel as key and value pairs, so their order does not matter but each value
    // must have the type its key expects: 2 is a whole number of seconds, 0.1f the amount of scale
    // to add.
    Tween::ScaleAdd(get_gameObject(), Tween::Hash({{TweenKeys::Time, 2},
                                                   {TweenKeys::Loop, GameNames::WobbleLoopName},
                                                   {TweenKeys::Easing, GameNames::WobbleEasingName},
                                                   {TweenKeys::Amount, 0.1f}}));
}

ZELKO_BEGIN_MANAGED_CLASS(StartPulse, GAME_ASSEMBLY, "", "StartPulse", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
