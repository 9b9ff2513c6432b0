/*
 * Walks a list of colliders at start and turns off collisions between each of them and the
 * object's own collider. Colliders put in the list later are not covered.
 */
#include "Game/Gameplay/LevelProps/CollisionIgnorer.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void CollisionIgnorer::Start()
{
    Collider* own = GetComponent<Collider>();
    // The null test in the loop condition makes an unset list behave like an empty one. Empty or
    // destroyed slots are skipped one by one, so a gap does not stop the rest.
    for (int32_t i = 0; colliders != nullptr && i < colliders->length; ++i)
        if (Object::op_Implicit(Item(colliders, i)))
            Physics::IgnoreCollision(Item(colliders, i), own, true);
}

ZELKO_BEGIN_MANAGED_CLASS(CollisionIgnorer, GAME_ASSEMBLY, "", "CollisionIgnorer", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(colliders, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
