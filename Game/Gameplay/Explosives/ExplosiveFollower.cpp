/*
 * Keeps an object at a set height above a ball, catching up smoothly, and lights that ball when a
 * prop with the right tag enters its trigger. The ball has to be assigned before the first Update,
 * which raises without it.
 */
#include "Game/Gameplay/Explosives/ExplosiveFollower.h"
#include <cmath>
#include "Game/Gameplay/Explosives/ExplosiveBall.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "ScriptingAPI/AudioModule/AudioScriptingApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/ParticleSystemModule/ParticleSystemModuleClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::HasTag;
using Gameplay::RequiredComponentOf;
using Gameplay::Text;

void ExplosiveFollower::Ctor()
{
    followRate = 2.0f;
    heightOffset = 2.0f;
}

void ExplosiveFollower::Update()
{
    if (ball == nullptr || !Object::op_Implicit(ball))
        RaiseManagedNullReference();
    Transform* self = get_transform();
    const Vector3 at = self->get_position();
    // Each frame closes a share of the gap equal to the frame time times followRate. With 0.02
    // seconds and a rate of 2 the share is 0.04: from y 1 towards a ball at y 4, whose target is
    // 6, the step is 0.2, to y 1.2.
    const float y = Mathf::Lerp(at.y, ball->get_transform()->get_position().y + heightOffset, Time::get_deltaTime() * followRate);
    self->set_position(Vector3{at.x, y, at.z});
}

void ExplosiveFollower::OnTriggerEnter(Collider* other)
{
    if (!HasTag(other, GameNames::PropETag))
        return;
    if (ball == nullptr)
        RaiseManagedNullReference();
    // This lights the ball and arms its zone but gives no kick.
    ball->Ignite();
}

ZELKO_BEGIN_MANAGED_CLASS(ExplosiveFollower, GAME_ASSEMBLY, "", "ExplosiveFollower", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(ball, kManagedFieldPublic)
    ZELKO_FIELD(followRate, kManagedFieldPublic)
    ZELKO_FIELD(heightOffset, kManagedFieldPublic)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SetBall, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
