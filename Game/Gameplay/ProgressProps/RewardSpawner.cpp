/*
 * Decides once, at scene start, what stands at each of two reward points. Start takes the progress
 * component from the scene registry and runs the same routine for pair A and then pair B, each
 * with its own flag and unlock number. Nothing is re-evaluated later, so a flag or unlock that
 * changes during the scene shows only at the next start.
 */
#include "Game/Gameplay/ProgressProps/RewardSpawner.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace
{
// One pair of the reward spawner: the placeholder goes when the reward was claimed, else the
// reward appears at its point while its unlock holds.
void SpawnReward(ProgressFacade* progress, int32_t flag, int32_t unlock, GameObject* placeholder, GameObject* prefab, Transform* point)
{
    // The claimed flag wins over the unlock: with flag 6 set, placeholderA is destroyed and unlock
    // 14 is not even asked. With the flag clear and the unlock not held, nothing happens and the
    // placeholder stays.
    if (Gameplay::FlagAt(progress->GetNamedFlags()->Flags, flag))
        Object::Destroy(placeholder, 0.0f);
    else if (progress->IsUnlocked(unlock))
    {
        // Tested only in this branch, so a pair without a point raises only when its reward is
        // due.
        if (!Object::op_Implicit(point))
            RaiseManagedNullReference();
        Object::Instantiate<GameObject>(prefab, point->get_position(), point->get_rotation());
    }
}
}

void RewardSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = Gameplay::ComponentOf<ProgressFacade>(registry->GetProgressObject());
    // SpawnReward uses progress without a test of its own, so it must be known to exist before the
    // first pair.
    if (progress == nullptr)
        RaiseManagedNullReference();
    SpawnReward(progress, kFlagA, kUnlockA, placeholderA, prefabA, pointA);
    SpawnReward(progress, kFlagB, kUnlockB, placeholderB, prefabB, pointB);
}

ZELKO_BEGIN_MANAGED_CLASS(RewardSpawner, GAME_ASSEMBLY, "", "RewardSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(prefabA, kManagedFieldPublic)
    ZELKO_FIELD(pointA, kManagedFieldPublic)
    ZELKO_FIELD(placeholderA, kManagedFieldPublic)
    ZELKO_FIELD(placeholderB, kManagedFieldPublic)
    ZELKO_FIELD(prefabB, kManagedFieldPublic)
    ZELKO_FIELD(pointB, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
