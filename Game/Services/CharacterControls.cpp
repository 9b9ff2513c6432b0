#include "Game/Services/CharacterControls.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ScriptSupport.h"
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
    direction = direction.get_normalized();
    if (std::fabs(stick.x) >= std::fabs(stick.y))
        return Vector3::op_Multiply(direction, std::fabs(stick.x) * sideways);
    return Vector3::op_Multiply(direction, std::fabs(stick.y) * (stick.y > 0.0f ? forward : backward));
}
}

namespace
{
// The owner's transform and controller, then the spawn placement.
template<class Control>
void StartControl(Control& control)
{
    control.ownTransform = control.get_transform();
    control.character = control.get_gameObject()->template GetComponent<CharacterController>();
    CharacterMotion::PlaceAtSpawn(control.ownTransform);
}

// Turns the pivot about the world's up axis by the first angle and about its own x axis by the
// second.
void TurnAboutUpThenPitch(Transform* yawed, float yaw, Transform* pitched, float pitch)
{
    Needed(yawed)->Rotate(0.0f, yaw, 0.0f, Space::World);
    Needed(pitched)->Rotate(pitch, 0.0f, 0.0f, Space::Self);
}

// Disables the sticks (the second only when present, if it may be missing) and the control.
void ShutDown(MonoBehaviour& control, TouchStick* first, TouchStick* second, bool secondOptional)
{
    Needed(first)->Disable();
    if (!secondOptional || Object::op_Implicit(second))
        Needed(second)->Disable();
    control.set_enabled(false);
}

Vector2 ScaledTurn(Vector2 turn, Vector2 rate)
{
    const float dt = Time::get_deltaTime();
    return Vector2{turn.x * rate.x * dt, turn.y * rate.y * dt};
}
}

void StickCharacterControl::Ctor()
{
    speed = 5.0f;
    jumpSpeed = 8.0f;
    airMultiplier = 0.25f;
    turnRate = Vector2{50.0f, 25.0f};
    canJump = true;
}

void StickCharacterControl::Start()
{
    StartControl(*this);
}

void StickCharacterControl::Shutdown()
{
    ShutDown(*this, moveStick, rotateStick, false);
}

void StickCharacterControl::FaceMovement()
{
    CharacterMotion::FaceMovement(ownTransform, character);
}

void StickCharacterControl::Update()
{
    const Vector2 stick = Needed(moveStick)->value;
    Vector3 direction = Needed(cameraTransform)->TransformDirection(Vector3{stick.x, 0.0f, stick.y});
    direction.y = 0.0f;
    Vector3 movement = Vector3::op_Multiply(direction.get_normalized(), speed * Mathf::Max(std::fabs(stick.x), std::fabs(stick.y)));
    CharacterMotion::JumpOrFall(character, rotateStick, [](int32_t taps) { return taps == 2; }, canJump, jumpSpeed, movement, velocity,
                                airMultiplier, false);
    CharacterMotion::MoveAndSettle(character, movement, velocity);
    FaceMovement();
    const Vector2 turn = ScaledTurn(Needed(rotateStick)->value, turnRate);
    TurnAboutUpThenPitch(cameraPivot, turn.x, cameraPivot, turn.y);
}

void TiltCharacterControl::Ctor()
{
    speedForward = 4.0f;
    speedBackward = 1.0f;
    speedSideways = 1.0f;
    jumpSpeed = 8.0f;
    airMultiplier = 0.25f;
    turnRate = Vector2{50.0f, 25.0f};
    tiltHigh = 0.6f;
    tiltLow = 0.4f;
    tiltMinimum = 0.1f;
    canJump = true;
}

void TiltCharacterControl::Start()
{
    StartControl(*this);
}

void TiltCharacterControl::Shutdown()
{
    ShutDown(*this, moveStick, rotateStick, true);
}

Vector2 TiltCharacterControl::TiltTurn(Vector3 a) const
{
    Vector2 turn{0.0f, 0.0f};
    if (a.z < 0.0f && a.x < 0.0f)
    {
        const float h = std::fabs(a.x);
        if (h >= tiltHigh)
            turn.y = (h - tiltHigh) / (1.0f - tiltHigh);
        else if (h <= tiltLow)
            turn.y = -(tiltLow - h) / tiltLow;
    }
    if (std::fabs(a.y) >= tiltMinimum)
        turn.x = -(a.y - tiltMinimum) / (1.0f - tiltMinimum);
    return turn;
}

void TiltCharacterControl::Update()
{
    Vector3 movement = CharacterMotion::CharacterRelative(ownTransform, Needed(moveStick)->value, speedForward, speedBackward, speedSideways);
    const bool hasRotateStick = Object::op_Implicit(rotateStick);
    TouchStick* jumpStick = hasRotateStick ? rotateStick : moveStick;
    CharacterMotion::JumpOrFall(character, jumpStick, [](int32_t taps) { return taps > 1; }, canJump, jumpSpeed, movement, velocity,
                                airMultiplier, false);
    if (!CharacterMotion::MoveAndSettle(character, movement, velocity))
        return;
    const Vector2 turn = ScaledTurn(hasRotateStick ? rotateStick->value : TiltTurn(Input::get_acceleration()), turnRate);
    TurnAboutUpThenPitch(ownTransform, turn.x, cameraPivot, -turn.y);
}

void PivotRelativeControl::Ctor()
{
    speedForward = 4.0f;
    speedBackward = 1.0f;
    speedSideways = 1.0f;
    jumpSpeed = 8.0f;
    airMultiplier = 0.25f;
    turnRate = Vector2{50.0f, 25.0f};
}

void PivotRelativeControl::Start()
{
    StartControl(*this);
}

void PivotRelativeControl::Shutdown()
{
    ShutDown(*this, moveStick, rotateStick, false);
}

void PivotRelativeControl::Update()
{
    const Vector2 stick = Needed(moveStick)->value;
    Vector3 movement = CharacterMotion::CharacterRelative(ownTransform, stick, speedForward, speedBackward, speedSideways);
    Vector2 pivotTarget{0.0f, 0.0f};
    if (std::fabs(stick.x) >= std::fabs(stick.y))
        pivotTarget.x = stick.x * -0.5f;
    else if (stick.y <= 0.0f)
        pivotTarget.y = stick.y * 0.75f;
    if (Needed(character)->get_isGrounded())
    {
        if (Needed(rotateStick)->taps == 2)
            CharacterMotion::Jump(character, velocity, jumpSpeed);
    }
    else
    {
        CharacterMotion::ApplyAir(movement, velocity, airMultiplier, false);
        pivotTarget.y = jumpSpeed * -0.25f;
    }
    const bool grounded = CharacterMotion::MoveAndSettle(character, movement, velocity);

    const float dt = Time::get_deltaTime();
    const float noLimit = INFINITY;
    Vector3 pivot = Needed(cameraPivot)->get_localPosition();
    pivot.x = Mathf::SmoothDamp(pivot.x, pivotTarget.x, pivotVelocity.x, 0.3f, noLimit, dt);
    pivot.z = Mathf::SmoothDamp(pivot.z, pivotTarget.y, pivotVelocity.y, 0.5f, noLimit, dt);
    cameraPivot->set_localPosition(pivot);
    if (!grounded)
        return;
    const Vector2 turn = ScaledTurn(Needed(rotateStick)->value, turnRate);
    TurnAboutUpThenPitch(ownTransform, turn.x, cameraPivot, turn.y);
}

void StickCharacterControlB::Ctor()
{
    speedForward = 4.0f;
    speedBackward = 4.0f;
    jumpSpeed = 16.0f;
    airMultiplier = 0.25f;
    canJump = true;
}

void StickCharacterControlB::Start()
{
    StartControl(*this);
}

void StickCharacterControlB::Shutdown()
{
    ShutDown(*this, moveStick, jumpStick, false);
}

void StickCharacterControlB::Update()
{
    const float x = Needed(moveStick)->value.x;
    Vector3 movement{x * (x > 0.0f ? speedForward : speedBackward), 0.0f, 0.0f};
    // Holding the stick is the whole rule: any tap count jumps.
    CharacterMotion::JumpOrFall(character, jumpStick, [](int32_t) { return true; }, canJump, jumpSpeed, movement, velocity, airMultiplier,
                                true);
    CharacterMotion::MoveAndSettle(character, movement, velocity);
}

void AccelRollControl::Start()
{
    Collider* collider = Needed(get_gameObject()->GetComponent<Collider>());
    circumference = collider->get_bounds().get_extents().x * 6.2831855f;
    lastPosition = get_transform()->get_position();
}

void AccelRollControl::Update()
{
    const Vector3 a = Input::get_acceleration();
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
        const float degreesPerUnit = 360.0f / circumference;
        own->Rotate(Vector3{moved.z * degreesPerUnit, 0.0f, -moved.x * degreesPerUnit}, Space::World);
    }
    lastPosition = position;
}

#define ZELKO_CHARACTER_CONTROL_TAIL()                                                                                 \
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)                                                                    \
    ZELKO_FIELD(character, kManagedFieldPrivate)                                                                       \
    ZELKO_FIELD(velocity, kManagedFieldPrivate)                                                                        \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)                         \
    ZELKO_METHOD(Start, kManagedMethodPrivate)                                                                         \
    ZELKO_METHOD(Update, kManagedMethodPrivate)                                                                        \
    ZELKO_METHOD(Shutdown, kManagedMethodPublic)                                                                       \
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)

ZELKO_BEGIN_MANAGED_CLASS(StickCharacterControl, GAME_ASSEMBLY, "", "StickCharacterControl", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(moveStick, kManagedFieldPublic)
    ZELKO_FIELD(rotateStick, kManagedFieldPublic)
    ZELKO_FIELD(cameraPivot, kManagedFieldPublic)
    ZELKO_FIELD(cameraTransform, kManagedFieldPublic)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(jumpSpeed, kManagedFieldPublic)
    ZELKO_FIELD(airMultiplier, kManagedFieldPublic)
    ZELKO_FIELD(turnRate, kManagedFieldPublic)
    ZELKO_FIELD(canJump, kManagedFieldPrivate)
    ZELKO_CHARACTER_CONTROL_TAIL()
    ZELKO_METHOD(FaceMovement, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(TiltCharacterControl, GAME_ASSEMBLY, "", "TiltCharacterControl", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(moveStick, kManagedFieldPublic)
    ZELKO_FIELD(rotateStick, kManagedFieldPublic)
    ZELKO_FIELD(cameraPivot, kManagedFieldPublic)
    ZELKO_FIELD(speedForward, kManagedFieldPublic)
    ZELKO_FIELD(speedBackward, kManagedFieldPublic)
    ZELKO_FIELD(speedSideways, kManagedFieldPublic)
    ZELKO_FIELD(jumpSpeed, kManagedFieldPublic)
    ZELKO_FIELD(airMultiplier, kManagedFieldPublic)
    ZELKO_FIELD(turnRate, kManagedFieldPublic)
    ZELKO_FIELD(tiltHigh, kManagedFieldPublic)
    ZELKO_FIELD(tiltLow, kManagedFieldPublic)
    ZELKO_FIELD(tiltMinimum, kManagedFieldPublic)
    ZELKO_FIELD(canJump, kManagedFieldPrivate)
    ZELKO_CHARACTER_CONTROL_TAIL()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PivotRelativeControl, GAME_ASSEMBLY, "", "PivotRelativeControl", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(moveStick, kManagedFieldPublic)
    ZELKO_FIELD(rotateStick, kManagedFieldPublic)
    ZELKO_FIELD(cameraPivot, kManagedFieldPublic)
    ZELKO_FIELD(speedForward, kManagedFieldPublic)
    ZELKO_FIELD(speedBackward, kManagedFieldPublic)
    ZELKO_FIELD(speedSideways, kManagedFieldPublic)
    ZELKO_FIELD(jumpSpeed, kManagedFieldPublic)
    ZELKO_FIELD(airMultiplier, kManagedFieldPublic)
    ZELKO_FIELD(turnRate, kManagedFieldPublic)
    ZELKO_FIELD(pivotVelocity, kManagedFieldPrivate)
    ZELKO_CHARACTER_CONTROL_TAIL()
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(StickCharacterControlB, GAME_ASSEMBLY, "", "StickCharacterControlB", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(moveStick, kManagedFieldPublic)
    ZELKO_FIELD(jumpStick, kManagedFieldPublic)
    ZELKO_FIELD(speedForward, kManagedFieldPublic)
    ZELKO_FIELD(speedBackward, kManagedFieldPublic)
    ZELKO_FIELD(jumpSpeed, kManagedFieldPublic)
    ZELKO_FIELD(airMultiplier, kManagedFieldPublic)
    ZELKO_FIELD(canJump, kManagedFieldPrivate)
    ZELKO_CHARACTER_CONTROL_TAIL()
ZELKO_END_MANAGED_CLASS()
#undef ZELKO_CHARACTER_CONTROL_TAIL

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
