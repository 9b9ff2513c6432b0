/*
 * Places short-lived effect prefabs, some freely and some through a cooldown shared by the limited
 * ones. A limited call places its effect, clears limitReady and starts a delayed routine, which
 * sets the flag again after limitCooldown seconds.
 */
#include "Game/Gameplay/LevelEffects/EffectSpawner.h"
#include "Game/Gameplay/GameRoutine.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/ScriptSupport.h"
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
    // Without this the first limited effect would be refused, and with it the cooldown that sets
    // the flag.
    limitReady = true;
}

void EffectSpawner::Place(GameObject* prefab, float x, float y, float z)
{
    GameObject* effect = Object::Instantiate<GameObject>(prefab, Vector3{x, y, z}, get_transform()->get_rotation());
    // The delay counts from placing, so each effect has its own 3 s by default, however many
    // overlap.
    Object::Destroy(effect, effectLifetime);
}

void EffectSpawner::PlaceLimited(GameObject* prefab, float x, float y, float z)
{
    // A refused call returns before any change, so it neither places an effect nor lengthens the
    // running cooldown.
    if (!limitReady)
        return;
    Place(prefab, x, y, z);
    limitReady = false;
    StartCoroutine(Text(GameNames::EffectCooldownMessage));
}

System::Collections::IEnumerator* EffectSpawner::CooldownRoutine()
{
    return MakeDelayedRoutine(this, limitCooldown, [](GameRoutine& r) {
        // The flag is set through the routine's owner, as the lambda has no access to this.
        r.Owner<EffectSpawner>()->limitReady = true;
        return false;
    });
}

// CooldownRoutine is listed although it is private, because it is started by name and not by a
// direct call.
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
