/*
 * Slides a target object along y to a requested height with a linear tween lasting moveTime. Each
 * request stops the target's running tween before it starts a new one, so the latest call decides
 * where the target ends up.
 */
#include "Game/Gameplay/AxisMover.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorTypeTable.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/PathEntry.h"
#include "Game/Gameplay/PathFollower.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/QueuedAnimationPlayer.h"
#include "Game/Gameplay/RailMover.h"
#include "Game/Gameplay/Sinker.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SwingMover.h"
#include "Game/Gameplay/TextureScroller.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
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
    // Without the stop, an earlier move still under way would go on writing the position while the
    // new one runs, and the two would pull the target apart.
    Tween::Stop(target);
    // Only y is given as a destination. With linear easing the speed is constant: from y 0 to
    // value 6, the target passes 3 at half of moveTime. A longer distance is covered faster, not
    // later.
    Tween::MoveTo(target, Tween::Hash({{TweenKeys::Y, value}, {TweenKeys::Time, moveTime}, {TweenKeys::Loop, TweenLoop::None}, {TweenKeys::Easing, TweenEasing::Linear}}));
}

// MoveTo is not registered, so managed callers reach it by name through MoveToA and MoveToB.
ZELKO_BEGIN_MANAGED_CLASS(AxisMover, GAME_ASSEMBLY, "", "AxisMover", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(valueB, kManagedFieldPublic)
    ZELKO_FIELD(valueA, kManagedFieldPublic)
    ZELKO_FIELD(moveTime, kManagedFieldPublic)
    ZELKO_METHOD(MoveToA, kManagedMethodPublic)
    ZELKO_METHOD(MoveToB, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
