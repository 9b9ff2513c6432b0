/*
 * Supplies the per-frame movement steps as free functions over a velocity and a jump flag that the
 * calling control owns and passes by reference. JumpOrFall prepares movement and velocity, and
 * MoveAndSettle then applies them through the controller. That order matters, since the grounded
 * state tested before a move is the one the previous move left behind.
 */
#include "Game/Services/CharacterControls.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickCharacterControl.h"
#include "Game/Services/StickCharacterControlB.h"
#include "Game/Services/TiltCharacterControl.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace CharacterMotion
{
void PlaceAtSpawn(Transform* owner)
{
    GameObject* spawn = GameObject::Find(ScriptSupport::NameText(GameNames::CharacterSpawnObjectName));
    if (Object::op_Implicit(spawn))
        Needed(owner)->set_position(spawn->get_transform()->get_position());
}

void ApplyAir(Vector3& movement, Vector3& velocity, float airMultiplier, bool xOnly)
{
    velocity.y += Physics::get_gravity().y * Time::get_deltaTime();
    movement.x *= airMultiplier;
    if (!xOnly)
        movement.z *= airMultiplier;
}

bool MoveAndSettle(CharacterController* character, Vector3 movement, Vector3& velocity)
{
    // Gravity is added here as a constant downward speed, apart from what ApplyAir accumulates in
    // velocity, so the controller is pressed down even when it stands still.
    const Vector3 step = Vector3::op_Multiply(Vector3::op_Addition(Vector3::op_Addition(movement, velocity), Physics::get_gravity()),
                                              Time::get_deltaTime());
    Needed(character)->Move(step);
    const bool grounded = character->get_isGrounded();
    if (grounded)
        velocity = Vector3::get_zero();
    return grounded;
}

void Jump(CharacterController* character, Vector3& velocity, float jumpSpeed)
{
    // Starting from the controller's real velocity carries the run's horizontal speed into the
    // jump.
    velocity = Needed(character)->get_velocity();
    velocity.y = jumpSpeed;
}

bool JumpArmed(TouchStick* jumpStick, bool& canJump)
{
    if (!Needed(jumpStick)->IsHeld())
    {
        canJump = true;
        return false;
    }
    return canJump;
}

void JumpOrFall(CharacterController* character, TouchStick* jumpStick, bool (*acceptsTaps)(int32_t taps), bool& canJump, float jumpSpeed,
                Vector3& movement, Vector3& velocity, float airMultiplier, bool xOnly)
{
    // The early return means that releasing the stick in mid-air does not re-arm the jump here; it
    // must be seen released on a grounded frame.
    if (!Needed(character)->get_isGrounded())
    {
        ApplyAir(movement, velocity, airMultiplier, xOnly);
        return;
    }
    if (JumpArmed(jumpStick, canJump) && acceptsTaps(jumpStick->taps))
    {
        Jump(character, velocity, jumpSpeed);
        canJump = false;
    }
}

void FaceMovement(Transform* owner, CharacterController* character)
{
    Vector3 horizontal = Needed(character)->get_velocity();
    horizontal.y = 0.0f;
    if (horizontal.get_magnitude() > 0.1f)
        Needed(owner)->set_rotation(Quaternion::LookRotation(horizontal.get_normalized(), Vector3::get_up()));
}

Vector3 CharacterRelative(Transform* owner, Vector2 stick, float forward, float backward, float sideways)
{
    Vector3 direction = Needed(owner)->TransformDirection(Vector3{stick.x, 0.0f, stick.y});
    direction.y = 0.0f;
    // Normalizing after flattening keeps a tilted owner at full speed. Stick (0.6, 0.8) with
    // forward speed 5 gives length 0.8 * 5 = 4; a tie such as (0.5, -0.5) uses the sideways speed.
    direction = direction.get_normalized();
    if (std::fabs(stick.x) >= std::fabs(stick.y))
        return Vector3::op_Multiply(direction, std::fabs(stick.x) * sideways);
    return Vector3::op_Multiply(direction, std::fabs(stick.y) * (stick.y > 0.0f ? forward : backward));
}
}
