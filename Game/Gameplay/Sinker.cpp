/*
 * Lowers its object towards a point 3 units below where it stood at Start, once Arm has been
 * called. Start must run first, since both the sinking and the reset work from the position it
 * stores. While armed, Update hands the tweening kit the same target each frame.
 */
#include "Game/Gameplay/Sinker.h"
#include <cmath>
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/ActorTypeTable.h"
#include "Game/Gameplay/AxisMover.h"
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

void Sinker::Start()
{
    startPosition = get_transform()->get_position();
}

void Sinker::Update()
{
    // The target comes from the stored start and not from the current height, so repeated calls
    // don't push it lower: with a start at y = 5 it stays at 2, however far the object has sunk.
    if (armed)
        Tween::MoveUpdate(get_gameObject(), Tween::Hash({{TweenKeys::Y, startPosition.y - 3.0f}, {TweenKeys::Time, 8.0f}}));
}

void Sinker::ResetPosition()
{
    // armed isn't touched here, so an armed object is sent down again by the next Update.
    get_transform()->set_position(startPosition);
}

ZELKO_BEGIN_MANAGED_CLASS(Sinker, GAME_ASSEMBLY, "", "Sinker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(startPosition, kManagedFieldPrivate)
    ZELKO_FIELD(armed, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Arm, kManagedMethodPublic)
    ZELKO_METHOD(ResetPosition, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
