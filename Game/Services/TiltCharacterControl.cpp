/*
 * Turns stick input and device tilt into movement, jumps and turning for one character. Each
 * Update works in a fixed order: it builds the movement from the move stick, lets a jump or fall
 * change it, moves the character, and then turns. The velocity field carries over between frames,
 * and the shared helpers do the actual moving and turning.
 */
#include "Game/Services/TiltCharacterControl.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/CharacterControlsHelpers.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickCharacterControl.h"
#include "Game/Services/StickCharacterControlB.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;
using namespace CharacterControlsHelpers;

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

// Leans between tiltLow and tiltHigh leave y at 0, a rest zone in which the pitch holds still.
Vector2 TiltCharacterControl::TiltTurn(Vector3 a) const
{
    Vector2 turn{0.0f, 0.0f};
    if (a.z < 0.0f && a.x < 0.0f)
    {
        // With the default marks 0.6 and 0.4, a lean of 0.8 gives (0.8 - 0.6) / 0.4 = 0.5 and a
        // lean of 0.2 gives -(0.4 - 0.2) / 0.4 = -0.5. Both start from 0 at their mark, so the
        // turn sets in without a jump. The divisions need tiltHigh below 1 and tiltLow above 0.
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
    // Without a rotate stick the move stick's taps trigger the jump.
    TouchStick* jumpStick = hasRotateStick ? rotateStick : moveStick;
    CharacterMotion::JumpOrFall(character, jumpStick, [](int32_t taps) { return taps > 1; }, canJump, jumpSpeed, movement, velocity,
                                airMultiplier, false);
    // A false result ends the frame here, before any turning.
    if (!CharacterMotion::MoveAndSettle(character, movement, velocity))
        return;
    // The accelerometer is read only when there is no rotate stick.
    const Vector2 turn = ScaledTurn(hasRotateStick ? rotateStick->value : TiltTurn(Input::get_acceleration()), turnRate);
    TurnAboutUpThenPitch(ownTransform, turn.x, cameraPivot, -turn.y);
}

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
