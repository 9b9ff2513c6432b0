#include "Game/Gameplay/CollectionReward.h"
#include <string>
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/CameraRig.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/ExplosiveBallVariant.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Menus/HintDelayCoroutine.h"
#include "Game/Menus/HintPopup.h"
#include "Game/Menus/HintPopupScreen.h"
#include "Game/Menus/StringList.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/HintBuilder.h"
#include "Game/Services/OnceFlags.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Game/Tween/TweenSupport.h"
#include "Modules/Audio/Public/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void CollectionReward::Grant()
{
    SceneRegistry* registry = Gameplay::RequiredRegistry();
    OnceFlags* flags = Gameplay::RequiredComponentOf<OnceFlags>(registry->GetOnceFlagsObject());
    if (!flags->IsSet(0))
        flags->Set(0);
    grants += 1;
}

ZELKO_BEGIN_MANAGED_CLASS(CollectionReward, GAME_ASSEMBLY, "", "CollectionReward", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(grants, kManagedFieldPrivate)
    ZELKO_METHOD(Grant, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
