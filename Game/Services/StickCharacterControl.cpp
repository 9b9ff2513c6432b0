/*
 * Each frame turns the move stick into horizontal movement relative to the camera, passes it
 * through the shared jump and move steps, then faces the character and turns the camera pivot.
 * Setup and shutdown go through helpers shared with the other character controls.
 */
#include "Game/Services/StickCharacterControl.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/CharacterControlsHelpers.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickCharacterControlB.h"
#include "Game/Services/TiltCharacterControl.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;
using namespace CharacterControlsHelpers;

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
    // The stick's y becomes z, so pushing it up means away from the camera.
    Vector3 direction = Needed(cameraTransform)->TransformDirection(Vector3{stick.x, 0.0f, stick.y});
    // Dropping the height before normalizing keeps a camera that looks down from slowing the walk
    // or pushing the character into the ground.
    direction.y = 0.0f;
    // The larger axis sets the pace, not the stick's length: (0.6, 0.8) gives 5 * 0.8 = 4, and a
    // full diagonal (1, 1) gives 5 instead of about 7.
    Vector3 movement = Vector3::op_Multiply(direction.get_normalized(), speed * Mathf::Max(std::fabs(stick.x), std::fabs(stick.y)));
    // Exactly two taps pass, so a count of three does not jump.
    CharacterMotion::JumpOrFall(character, rotateStick, [](int32_t taps) { return taps == 2; }, canJump, jumpSpeed, movement, velocity,
                                airMultiplier, false);
    CharacterMotion::MoveAndSettle(character, movement, velocity);
    FaceMovement();
    const Vector2 turn = ScaledTurn(Needed(rotateStick)->value, turnRate);
    // Yaw and pitch both go to the one pivot; the character is not turned by this stick.
    TurnAboutUpThenPitch(cameraPivot, turn.x, cameraPivot, turn.y);
}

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
