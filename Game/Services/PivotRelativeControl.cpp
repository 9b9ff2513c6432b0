/*
 * Each frame turns the move stick into a motion relative to the character, adds a jump or the
 * airborne handling, and moves the controller. It then eases the camera pivot towards an offset
 * chosen from the same stick and, when grounded, applies the rotate stick. The two velocity fields
 * carry their state from one frame to the next.
 */
#include "Game/Services/PivotRelativeControl.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/CharacterControlsHelpers.h"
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
using namespace CharacterControlsHelpers;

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
    // Only the stronger axis shifts the pivot, and a tie counts as sideways. Stick (0.6, 0.4)
    // gives a target x of -0.3, (0.2, -0.8) gives a target y of -0.6, and (0.2, 0.8) leaves the
    // target at zero.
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
        // Replaces any backward offset chosen above but keeps the sideways one; the default jump
        // speed of 8 gives -2.
        pivotTarget.y = jumpSpeed * -0.25f;
    }
    const bool grounded = CharacterMotion::MoveAndSettle(character, movement, velocity);

    const float dt = Time::get_deltaTime();
    const float noLimit = INFINITY;
    Vector3 pivot = Needed(cameraPivot)->get_localPosition();
    // SmoothDamp updates the velocity it is given, so it must persist between frames. The target's
    // y drives the pivot's z, and the pivot's height is left alone.
    pivot.x = Mathf::SmoothDamp(pivot.x, pivotTarget.x, pivotVelocity.x, 0.3f, noLimit, dt);
    pivot.z = Mathf::SmoothDamp(pivot.z, pivotTarget.y, pivotVelocity.y, 0.5f, noLimit, dt);
    cameraPivot->set_localPosition(pivot);
    // Uses the state after this frame's move, not the one tested above. The pivot has already been
    // eased by now, so only turning stops in the air.
    if (!grounded)
        return;
    const Vector2 turn = ScaledTurn(Needed(rotateStick)->value, turnRate);
    TurnAboutUpThenPitch(ownTransform, turn.x, cameraPivot, turn.y);
}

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
