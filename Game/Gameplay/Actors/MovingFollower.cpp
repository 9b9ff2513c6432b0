/*
 * Slides an object along one axis after the nearest listed ball, and back toward its start when
 * the list is empty. Start records the start coordinate and picks the speed factor; AddBall and
 * RemoveBall, called by the child zone, maintain the list; Update does the moving. A dead zone
 * around the goal stops it from trembling, and a range around the start limits how far it follows.
 */
#include "Game/Gameplay/Actors/MovingFollower.h"
#include <algorithm>
#include "Game/Gameplay/Actors/ActorController.h"
#include "Game/Gameplay/Collectibles/ActorTypeTable.h"
#include "Game/Gameplay/GameObjectList.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/SaveManager.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Tween/TweenCurves.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"

using namespace ZelkoEngine;

namespace
{
// 2 for z, 0 for x, -1 for any other axis text.
int AxisIndex(ManagedString* axis)
{
    if (axis == nullptr)
        return -1;
    const std::u16string_view text = ManagedStringView(axis);
    if (text == ManagedStringView(Gameplay::Text(TweenKeys::Z)))
        return 2;
    if (text == ManagedStringView(Gameplay::Text(TweenKeys::X)))
        return 0;
    return -1;
}

// Returns a reference into v, so writing to it changes the vector. Every axis other than 2 means
// x, so callers must rule out -1 first.
float& Coordinate(Vector3& v, int axis)
{
    return axis == 2 ? v.z : v.x;
}
}

void MovingFollower::Ctor()
{
    range = 5.0f;
    deadZone = 0.5f;
    axis = Gameplay::Text(TweenKeys::Z);
    returnFactor = 1.4f;
    followFactor = 1.0f;
    lastLevelFactor = 1.35f;
    otherLevelFactor = 1.2f;
}

void MovingFollower::Start()
{
    registry = Gameplay::RequiredRegistry();
    Vector3 position = get_transform()->get_position();
    const int index = AxisIndex(axis);
    // Unknown axis text leaves the start coordinate unset; Update returns for the same text before
    // reading it.
    if (index >= 0)
        startCoordinate = Coordinate(position, index);
    balls = GameObjectList::New();
    followFactor = 1.0f;
    if (!Object::op_Implicit(actor))
        RaiseManagedNullReference();
    // Side 0 keeps the factor 1. With the constructor's values, side 1 follows at 1.35 on the
    // level whose number equals LevelsPerWorld and at 1.2 on the others. It is read once, so a
    // later change of side has no effect.
    if (actor->side == 1)
        followFactor = registry->GetLevelNumber() == SaveManager::LevelsPerWorld ? lastLevelFactor : otherLevelFactor;
}

void MovingFollower::Update()
{
    if (!Object::op_Implicit(actor))
        RaiseManagedNullReference();
    // In any other state nothing below runs, so destroyed balls also stay listed until the actor
    // is back in state 0.
    if (actor->state != 0)
        return;
    for (int32_t i = 0; i < balls->Count();)
    {
        if (Object::op_Implicit(balls->Get(i)))
            ++i;
        else
            balls->RemoveAt(i);
    }
    const int index = AxisIndex(axis);
    if (index < 0)
        return;
    Transform* own = get_transform();
    Vector3 position = own->get_position();
    // An alias into the local position: the changes below reach the object only through
    // set_position at the end.
    float& c = Coordinate(position, index);
    const float speed = ActorTypeTable::GetWalkSpeed(actor->walkType);
    const float dt = Time::get_deltaTime();
    if (balls->Count() == 0)
    {
        // Returns only to the edge of the dead zone. With a start of 10 and a dead zone of 0.5, an
        // object at 9 climbs until it reaches 9.5 and then rests. The step isn't cut to the gap,
        // but the band is 1 wide and takes in an ordinary step.
        if (c < startCoordinate - deadZone)
            c += dt * returnFactor * speed;
        else if (c > startCoordinate + deadZone)
            c -= dt * returnFactor * speed;
        else
            return;
    }
    else
    {
        GameObject* nearest = nullptr;
        float best = 0.0f;
        for (int32_t i = 0; i < balls->Count(); ++i)
        {
            // Nearness is the full distance in space, although the object moves along one axis
            // only.
            const float distance = Vector3::Distance(balls->Get(i)->get_transform()->get_position(), own->get_position());
            if (nearest == nullptr || distance < best)
            {
                nearest = balls->Get(i);
                best = distance;
            }
        }
        Vector3 ballPosition = nearest->get_transform()->get_position();
        const float b = Coordinate(ballPosition, index);
        // The step is cut so that the object stops a dead zone short of the ball. With c at 0, the
        // ball at 0.53 and a dead zone of 0.5, the gap is 0.03, so a step of 0.06 moves it by just
        // 0.03.
        const float step = dt * speed * followFactor;
        // The range test reads the coordinate before the move: one step may end past the range.
        if (b > c + deadZone && c < startCoordinate + range)
            c += std::min(step, b - (c + deadZone));
        else if (b < c - deadZone && c > startCoordinate - range)
            c -= std::min(step, (c - deadZone) - b);
        else
            return;
    }
    // Reached only when the coordinate changed; the resting cases return earlier and leave the
    // transform alone.
    own->set_position(position);
}

// Needs the list made in Start, so no ball may be reported before that.
void MovingFollower::AddBall(GameObject* ball)
{
    balls->Add(ball);
}

void MovingFollower::RemoveBall(GameObject* ball)
{
    // A ball may already have been dropped by Update, so not finding it is normal.
    const int32_t at = balls->IndexOf(ball);
    if (at >= 0)
        balls->RemoveAt(at);
}

ZELKO_BEGIN_MANAGED_CLASS(MovingFollower, GAME_ASSEMBLY, "", "MovingFollower", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(range, kManagedFieldPublic)
    ZELKO_FIELD(deadZone, kManagedFieldPublic)
    ZELKO_FIELD(axis, kManagedFieldPublic)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(startCoordinate, kManagedFieldPrivate)
    ZELKO_FIELD(returnFactor, kManagedFieldPublic)
    ZELKO_FIELD(followFactor, kManagedFieldPrivate)
    ZELKO_FIELD(lastLevelFactor, kManagedFieldPublic)
    ZELKO_FIELD(otherLevelFactor, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(AddBall, kManagedMethodPublic)
    ZELKO_METHOD(RemoveBall, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
