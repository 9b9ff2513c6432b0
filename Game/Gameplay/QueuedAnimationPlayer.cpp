/*
 * Queues one named clip on the Animation component of its own object each time Play is called. The
 * clip name is a public field that no code here assigns, so it has to be filled in on the object.
 * There is no start or per-frame step: nothing plays until something else calls Play.
 */
#include "Game/Gameplay/QueuedAnimationPlayer.h"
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
#include "Game/Gameplay/RailMover.h"
#include "Game/Gameplay/Sinker.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/SwingMover.h"
#include "Game/Gameplay/TextureScroller.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenArgument.h"
#include "Game/Tween/TweenDriver.h"
#include "Game/Tween/TweenPath.h"
#include "Game/Tween/TweenRecord.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

void QueuedAnimationPlayer::Play()
{
    // PlayQueued lets the clips already playing finish first, where a plain Play would cut in, so
    // repeated calls line up one after another. The component is looked up on each call and not
    // kept, so one that is added or replaced later is the one used.
    Gameplay::RequiredComponentOf<Animation>(get_gameObject())->PlayQueued(clipName);
}

ZELKO_BEGIN_MANAGED_CLASS(QueuedAnimationPlayer, GAME_ASSEMBLY, "", "QueuedAnimationPlayer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(clipName, kManagedFieldPublic)
    ZELKO_METHOD(Play, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
