/*
 * Start measures the collider and notes the position, Update turns the device's tilt into a force,
 * and LateUpdate turns the object by the distance covered since the last frame. The turn follows
 * the real movement, not the push, so a blocked ball does not spin.
 */
#include "Game/Services/AccelRollControl.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickCharacterControl.h"
#include "Game/Services/StickCharacterControlB.h"
#include "Game/Services/TiltCharacterControl.h"
#include "Game/Services/StickBounds.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

void AccelRollControl::Start()
{
    Collider* collider = Needed(get_gameObject()->GetComponent<Collider>());
    // Half the width is the ball's radius, times two pi: a radius of 0.5 gives about 3.14.
    circumference = collider->get_bounds().get_extents().x * 6.2831855f;
    lastPosition = get_transform()->get_position();
}

void AccelRollControl::Update()
{
    const Vector3 a = Input::get_acceleration();
    // Tilt along the device's x pushes along world z, and tilt along its y pushes against world x;
    // the push's own y is kept.
    push = Vector3{-a.y, push.y, a.x};
    Needed(get_gameObject()->GetComponent<Rigidbody>())->AddForce(Vector3::op_Multiply(push, pushScale * Time::get_deltaTime()));
}

void AccelRollControl::LateUpdate()
{
    Transform* own = get_transform();
    const Vector3 position = own->get_position();
    const Vector3 moved = Vector3::op_Subtraction(position, lastPosition);
    // A collider without extent rolls nothing instead of dividing by zero.
    if (circumference != 0.0f)
    {
        // With a circumference of 3.14 one unit of travel is about 114.6 degrees. Moving along +x
        // turns by -114.6 about z; height changes turn nothing. The turn is in world space because
        // the object's own axes roll with it.
        const float degreesPerUnit = 360.0f / circumference;
        own->Rotate(Vector3{moved.z * degreesPerUnit, 0.0f, -moved.x * degreesPerUnit}, Space::World);
    }
    lastPosition = position;
}

ZELKO_BEGIN_MANAGED_CLASS(AccelRollControl, GAME_ASSEMBLY, "", "AccelRollControl", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(push, kManagedFieldPrivate)
    ZELKO_FIELD(pushScale, kManagedFieldPublic)
    ZELKO_FIELD(circumference, kManagedFieldPrivate)
    ZELKO_FIELD(lastPosition, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
