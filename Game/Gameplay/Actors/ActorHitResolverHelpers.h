#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Gameplay/GameplaySupport.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

namespace ActorHitResolverHelpers
{
// Null raises NullReferenceException, as using it would.
template<class T> T* Required(T* value)
{
    return ManagedNonNull(value);
}

constexpr float kCollisionPause = 1.5f;

inline void SetIgnored(GameObject* ball, Transform* actor, bool ignore)
{
    Collider* ballCollider = Required(ball->GetComponent<Collider>());
    Collider* actorCollider = Required(Required(actor)->GetComponent<Collider>());
    Physics::IgnoreCollision(ballCollider, actorCollider, ignore);
}
}
