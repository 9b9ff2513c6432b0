/*
 * Builds the routine that stops a ball and an actor from colliding for a limited time. Collisions
 * are switched off during the call itself, and the returned routine only has to wait and switch
 * them on again. The routine therefore has to be run to its end, or the pair keeps ignoring each
 * other.
 */
#include "Game/Gameplay/ActorHitResolverSupport.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorHitResolver.h"
#include "Game/Gameplay/ActorHitResolverHelpers.h"
#include "Game/Gameplay/BallBody.h"
#include "Game/Gameplay/BallBoundsBox.h"
#include "Game/Gameplay/TiltRoller.h"
#include "Game/Gameplay/ActorTypeTable.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/EmptyBehaviour.h"
#include "Game/Gameplay/ImpactSoundProp.h"
#include "Game/Gameplay/LevelValueList.h"
#include "Game/Gameplay/OnOffCycler.h"
#include "Game/Gameplay/ShrinkOnContact.h"
#include "Game/Gameplay/TweenSpinner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/HitChanceSettings.h"
#include "Game/Gameplay/HitForceInput.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Gameplay/SwingTrigger.h"
#include "Game/Gameplay/DelayedAxisMove.h"
#include "Game/Gameplay/LoopSpinner.h"
#include "Game/Gameplay/NamedPathMover.h"
#include "Game/Gameplay/SwingBase.h"
#include "Game/Gameplay/Wobbler.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorHitResolverHelpers;

// The actor's transform becomes the routine's owner and the ball its stored value; the step
// function captures nothing and reads both back from the routine.
System::Collections::IEnumerator* MakeCollisionPause(MonoBehaviour*, Transform* actor, GameObject* ball)
{
    if (!Object::op_Implicit(ball))
        RaiseManagedNullReference();
    // Done before the routine is made, so the pause holds from this call on and not from the
    // routine's first step.
    SetIgnored(ball, actor, true);
    return GameRoutine::Make(actor, [](GameRoutine& r) {
        // State 0 is the first step and only starts the wait; the step after it restores the
        // collisions.
        if (r.m_State == 0)
            return r.Wait(kCollisionPause);
        GameObject* pausedBall = static_cast<GameObject*>(r.m_Value);
        // Either object may have been destroyed during the wait, and then there is no pair left to
        // restore.
        if (Object::op_Implicit(pausedBall) && Object::op_Implicit(r.Owner<Transform>()))
            SetIgnored(pausedBall, r.Owner<Transform>(), false);
        // False ends the routine.
        return false;
    }, ball);
}
