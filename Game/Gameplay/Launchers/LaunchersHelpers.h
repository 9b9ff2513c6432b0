#pragma once
// What the classes of this family share in their sources; include it only from them.
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;

namespace LaunchersHelpers
{
// The push every physics step a ball stays inside an active launcher.
constexpr float kStayPush = 10.0f;

using Gameplay::Required;

using Gameplay::SoundsOf;

// The other's rigid body pushed along the launcher's forward axis.
inline void Push(Component* launcher, Collider* other, float amount)
{
    Rigidbody* body = other->GetComponent<Rigidbody>();
    if (body == nullptr)
        RaiseManagedNullReference();
    body->AddForce(Vector3::op_Multiply(launcher->get_transform()->get_forward(), amount), ForceMode::Force);
}

inline BallBody* BallOf(Collider* other)
{
    BallBody* ball = other->GetComponent<BallBody>();
    if (ball == nullptr)
        RaiseManagedNullReference();
    return ball;
}
}
