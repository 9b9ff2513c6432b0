/*
 * Counts a timer down each frame and, when it runs out, draws an entry, creates its prefab above
 * the spawner and hands the new object to the tag scanner. Start must run first, since it sets the
 * timer and finds the scanner. The started flag separates the first expiry, which also animates
 * the guards, from the later ones.
 */
#include "Game/Gameplay/LevelProps/CollectibleSpawner.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/LevelProps/LevelProps.h"
#include "Game/Gameplay/LevelProps/SpawnEntry.h"
#include "Game/Gameplay/LevelEffects/TagScanner.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void CollectibleSpawner::Ctor()
{
    // With these defaults the spawns fall at about 8, 10 and 12 seconds after start.
    interval = 2.0f;
    firstDelay = 8.0f;
}

void CollectibleSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    root = Gameplay::ComponentOf<TagScanner>(registry->GetTagScannerObject());
    timer = firstDelay;
}

void CollectibleSpawner::Update()
{
    timer -= Time::get_deltaTime();
    if (timer > 0.0f)
        return;
    // The flag is set once and not cleared here, so the guards' clip is played at the first expiry
    // only, even if that draw picks nothing.
    if (!started)
    {
        started = true;
        for (GameObject* guard : {guardA, guardB})
            Gameplay::RequiredComponentOf<Animation>(guard)->Play(Gameplay::Text(GameNames::GuardStartClip));
    }
    const int32_t picked = PickSpawnEntry(entries, Random::get_value());
    // A negative index means that the draw picked no entry; the spawn is skipped, but the timer
    // still restarts below.
    if (picked >= 0)
    {
        Transform* self = get_transform();
        Vector3 at = self->get_position();
        // The copy of the position is raised, so the spawner itself does not move.
        at.y += 1.0f;
        GameObject* spawned = Object::Instantiate<GameObject>(Item(entries, picked)->prefab, at, self->get_rotation());
        Collider* own = spawned->GetComponent<Collider>();
        // The pickup appears between the guards, and without this it could strike their colliders
        // on its way out.
        for (GameObject* guard : {guardA, guardB})
            Physics::IgnoreCollision(own, guard->GetComponent<Collider>(), true);
        if (root == nullptr)
            RaiseManagedNullReference();
        root->Adopt(spawned);
    }
    // The timer is set, not added to, so a frame's overshoot is dropped: expiring at -0.01 still
    // gives a full interval.
    timer = interval;
}

ZELKO_BEGIN_MANAGED_CLASS(CollectibleSpawner, GAME_ASSEMBLY, "", "CollectibleSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_FIELD(interval, kManagedFieldPublic)
    ZELKO_FIELD(firstDelay, kManagedFieldPublic)
    ZELKO_FIELD(guardA, kManagedFieldPublic)
    ZELKO_FIELD(guardB, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(started, kManagedFieldPrivate)
    ZELKO_FIELD(root, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
