#include "Game/Gameplay/PathEntry.h"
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
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"

using namespace ZelkoEngine;
using Gameplay::Text;

ZELKO_BEGIN_MANAGED_CLASS(PathEntry, GAME_ASSEMBLY, "", "PathEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(pathName, kManagedFieldPublic)
    ZELKO_FIELD(time, kManagedFieldPublic)
    ZELKO_FIELD(loopKind, kManagedFieldPublic)
    ZELKO_FIELD(easeKind, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(mover, kManagedFieldPublic)
    ZELKO_FIELD(completionTarget, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
