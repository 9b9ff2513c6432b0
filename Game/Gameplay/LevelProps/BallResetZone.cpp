/*
 * Moves the object of an entering collider to one fixed point when it carries the ball tag, and
 * leaves anything else where it is.
 */
#include "Game/Gameplay/LevelProps/BallResetZone.h"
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

void BallResetZone::OnTriggerEnter(Collider* other)
{
    // Only the position is written: a ball that enters at speed 5 goes on at speed 5 from the
    // reset point, with its rotation unchanged.
    if (Gameplay::HasTag(other, GameNames::BallTag))
        other->get_transform()->set_position(Vector3{0.0f, 0.5f, 0.0f});
}

ZELKO_BEGIN_MANAGED_CLASS(BallResetZone, GAME_ASSEMBLY, "", "BallResetZone", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
