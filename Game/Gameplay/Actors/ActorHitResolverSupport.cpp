/*
 * Stops one ball and one actor from colliding at the moment of the call, then returns a routine
 * that undoes it after a wait. The actor's transform travels as the routine's owner and the ball
 * as its value.
 */
#include "Game/Gameplay/Actors/ActorHitResolverSupport.h"
#include <cmath>
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

System::Collections::IEnumerator* MakeCollisionPause(MonoBehaviour*, Transform* actor, GameObject* ball)
{
    if (!Object::op_Implicit(ball))
        RaiseManagedNullReference();
    // Runs before the routine's first step, so the routine must be started or the pair stays
    // ignored.
    SetIgnored(ball, actor, true);
    return GameRoutine::Make(actor, [](GameRoutine& r) {
        if (r.m_State == 0)
            return r.Wait(kCollisionPause);
        GameObject* pausedBall = static_cast<GameObject*>(r.m_Value);
        // Either object may have been destroyed during the wait.
        if (Object::op_Implicit(pausedBall) && Object::op_Implicit(r.Owner<Transform>()))
            SetIgnored(pausedBall, r.Owner<Transform>(), false);
        return false;
    }, ball);
}
