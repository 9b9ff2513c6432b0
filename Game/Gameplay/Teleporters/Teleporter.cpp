/*
 * Sends an entering ball to the partner object and keeps the partner from sending it back at once.
 * OnTriggerEnter locks the partner before placing the ball, and the partner's Update counts the
 * lock down until it is ready again.
 */
#include "Game/Gameplay/Teleporters/Teleporter.h"
#include "Game/Gameplay/Balls/BallBody.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

void Teleporter::Ctor()
{
    cooldown = 2.0f;
    ready = true;
}

void Teleporter::Update()
{
    if (ready)
        return;
    // The frame that brings the timer to 0 does not unlock; the next one does. With a cooldown of
    // 2 s and frames of 0.5 s, the fifth frame sets ready.
    if (timer > 0.0f)
        timer -= Time::get_deltaTime();
    else
    {
        ready = true;
        timer = cooldown;
    }
}

void Teleporter::Lock()
{
    timer = cooldown;
    ready = false;
}

void Teleporter::OnTriggerEnter(Collider* other)
{
    if (!ready || !Gameplay::HasTag(other, GameNames::BallTag) || !Object::op_Implicit(partner))
        return;
    // Locked before the ball arrives, as the ball appears inside the partner's trigger. A partner
    // without a Teleporter is simply a destination.
    if (Teleporter* arrival = partner->GetComponent<Teleporter>())
        arrival->Lock();
    Transform* place = partner->get_transform();
    const Vector3 position = Vector3::op_Addition(place->get_position(), Vector3{0.0f, 0.5f, 0.0f});
    Gameplay::RequiredComponentOf<BallBody>(other)->Replace(true, position, place->get_rotation());
}

ZELKO_BEGIN_MANAGED_CLASS(Teleporter, GAME_ASSEMBLY, "", "Teleporter", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(partner, kManagedFieldPublic)
    ZELKO_FIELD(cooldown, kManagedFieldPublic)
    ZELKO_FIELD(timer, kManagedFieldPrivate)
    ZELKO_FIELD(ready, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Lock, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
