/*
 * Collects balls from the trigger messages and, each frame, points the actor at the closest one.
 * Start also gives the same actor to the home zone, so that both act on one actor. The list it
 * creates must exist before the triggers and Update use it.
 */
#include "Game/Gameplay/Actors/BallChaser.h"
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Actors/ActorsHelpers.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Actors/HomeZone.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;
using namespace ActorsHelpers;

void BallChaser::Start()
{
    // Replaces whatever actor the home zone held before.
    Required(homeZone)->SetActor(actor);
    balls = GameObjectList::New();
}

void BallChaser::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        Required(balls)->Add(other->get_gameObject());
}

void BallChaser::OnTriggerExit(Collider* other)
{
    if (IsBall(other))
        RemoveObject(balls, other->get_gameObject());
}

void BallChaser::Update()
{
    // Destroyed balls go first, since the search below reads the position of every listed ball.
    RemoveDestroyed(balls);
    if (balls->Count() == 0)
    {
        Required(actor)->SetFollowTarget(false);
        return;
    }
    const Vector3 here = get_transform()->get_position();
    GameObject* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < balls->Count(); ++i)
    {
        GameObject* ball = balls->Get(i);
        const float distance = Vector3::Distance(here, ball->get_transform()->get_position());
        // The first ball is taken whatever its distance, so best needs no large starting value. A
        // tie keeps the earlier ball: distances 4, 2, 2 choose the second.
        if (nearest == nullptr || distance < best)
        {
            nearest = ball;
            best = distance;
        }
    }
    // The object is set before following is switched on, so the actor doesn't start with an old
    // target.
    Required(actor)->SetFollowObject(nearest);
    actor->SetFollowTarget(true);
}

ZELKO_BEGIN_MANAGED_CLASS(BallChaser, GAME_ASSEMBLY, "", "BallChaser", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(homeZone, kManagedFieldPublic)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
