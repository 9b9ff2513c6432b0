/*
 * Destroys the object of an entering collider when it carries either of two tags; balls and other
 * objects pass through untouched.
 */
#include "Game/Gameplay/LevelProps/KillZone.h"
#include <string>
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/AnimationModule/AnimationModuleClasses.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

void KillZone::OnTriggerEnter(Collider* other)
{
    // Destruction applies to the object that holds the collider, not to its parent. The zero delay
    // adds no waiting time.
    if (Gameplay::HasTag(other, GameNames::PropATag) || Gameplay::HasTag(other, GameNames::PropDTag))
        Object::Destroy(other->get_gameObject(), 0.0f);
}

ZELKO_BEGIN_MANAGED_CLASS(KillZone, GAME_ASSEMBLY, "", "KillZone", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
