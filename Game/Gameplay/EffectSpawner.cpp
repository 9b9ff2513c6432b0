/*
 * Creates short-lived effect objects at given positions and limits how often some of them may
 * appear. Place creates the object and schedules its removal; PlaceLimited goes through Place but
 * first checks a flag, which it then clears. A coroutine sets the flag again after the cooldown.
 * The flag belongs to the spawner and not to a prefab, so one limited effect holds back the next
 * even if that uses another prefab.
 */
#include "Game/Gameplay/EffectSpawner.h"
#include "Game/Gameplay/BallSpawner.h"
#include "Game/Gameplay/ChildCounter.h"
#include "Game/Gameplay/ChildCounterA.h"
#include "Game/Gameplay/Collectible.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/GoalCounter.h"
#include "Game/Gameplay/BallResetZone.h"
#include "Game/Gameplay/BonusPrize.h"
#include "Game/Gameplay/ChildRevealer.h"
#include "Game/Gameplay/CollectibleGroup.h"
#include "Game/Gameplay/CollectibleSpawner.h"
#include "Game/Gameplay/CollectionReward.h"
#include "Game/Gameplay/CollisionIgnorer.h"
#include "Game/Gameplay/ImpactSound.h"
#include "Game/Gameplay/KillZone.h"
#include "Game/Gameplay/LevelProps.h"
#include "Game/Gameplay/MarkerBehaviour.h"
#include "Game/Gameplay/ProfileBadge.h"
#include "Game/Gameplay/SpawnEntry.h"
#include "Game/Gameplay/ObjectToggler.h"
#include "Game/Gameplay/SceneDecorations.h"
#include "Game/Gameplay/TagScanner.h"
#include "Game/Menus/LeaveLevelCoroutine.h"
#include "Game/Menus/LevelLostScreen.h"
#include "Game/Menus/LevelResultScreen.h"
#include "Game/Menus/LevelHud.h"
#include "Game/Menus/PointsDisplay.h"
#include "Game/Menus/ProfileDisplay.h"
#include "Game/Menus/BonusHudScreen.h"
#include "Game/Menus/CollectCounterScreen.h"
#include "Game/Menus/ItemConfirmScreen.h"
#include "Game/Menus/NoticePanelScreen.h"
#include "Game/Menus/NoticeWidgets.h"
#include "Game/Menus/TextCounter.h"
#include "Game/Menus/TimedNoticeScreen.h"
#include "Game/Menus/TipLinkCoroutine.h"
#include "Game/Menus/TipNoticeDelay.h"
#include "Game/Menus/TipNoticeScreen.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/LevelResults.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void EffectSpawner::Ctor()
{
    effectLifetime = 3.0f;
    limitCooldown = 1.0f;
    // Must start as true: PlaceLimited is what starts the cooldown, and it returns early while
    // this is false, so with a false start no limited effect would ever appear.
    limitReady = true;
}

void EffectSpawner::Place(GameObject* prefab, float x, float y, float z)
{
    // The position is the caller's, but the rotation is the spawner's own, so turning the spawner
    // turns the effects it creates.
    GameObject* effect = Object::Instantiate<GameObject>(prefab, Vector3{x, y, z}, get_transform()->get_rotation());
    // Removal is scheduled at once, so callers need not keep or clean up the effect.
    Object::Destroy(effect, effectLifetime);
}

void EffectSpawner::PlaceLimited(GameObject* prefab, float x, float y, float z)
{
    // A request during the cooldown is dropped, not queued. With the default of 1 second, calls at
    // 0, 0.4 and 1.2 seconds place effects for the first and the last.
    if (!limitReady)
        return;
    Place(prefab, x, y, z);
    // Cleared after Place, so if creating the effect raises an error the limiter stays open.
    limitReady = false;
    // The routine is started by its name as text and not by a direct call, so that text has to
    // match a method registered in the table below.
    StartCoroutine(Text(GameNames::EffectCooldownMessage));
}

System::Collections::IEnumerator* EffectSpawner::CooldownRoutine()
{
    // The cooldown is separate from effectLifetime: by default the next limited effect may come
    // after 1 second while the earlier one lasts 3, so several can be visible together.
    return MakeDelayedRoutine(this, limitCooldown, [](GameRoutine& r) {
        // The spawner is reached through the routine's owner, as the lambda captures nothing.
        r.Owner<EffectSpawner>()->limitReady = true;
        return false;
    });
}

ZELKO_BEGIN_MANAGED_CLASS(EffectSpawner, GAME_ASSEMBLY, "", "EffectSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(effectPrefab1, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab2, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab3, kManagedFieldPublic)
    ZELKO_FIELD(effectPrefab4, kManagedFieldPublic)
    ZELKO_FIELD(limitedPrefab1, kManagedFieldPublic)
    ZELKO_FIELD(limitedPrefab2, kManagedFieldPublic)
    ZELKO_FIELD(effectLifetime, kManagedFieldPublic)
    ZELKO_FIELD(limitCooldown, kManagedFieldPublic)
    ZELKO_FIELD(limitReady, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(SpawnEffect1, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect2, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect3, kManagedMethodPublic)
    ZELKO_METHOD(SpawnEffect4, kManagedMethodPublic)
    ZELKO_METHOD(SpawnLimited1, kManagedMethodPublic)
    ZELKO_METHOD(SpawnLimited2, kManagedMethodPublic)
    ZELKO_METHOD(CooldownRoutine, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
