/*
 * Each frame turns the move stick's x into movement along the world x axis, then hands it to the
 * shared jump step and the shared move step, in that order. The camera plays no part and the
 * character is not turned to face its way. Velocity is a field because it carries over from frame
 * to frame.
 */
#include "Game/Services/StickCharacterControlB.h"
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AccelRollControl.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/CharacterControlsHelpers.h"
#include "Game/Services/PivotRelativeControl.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickCharacterControl.h"
#include "Game/Services/TiltCharacterControl.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;
using namespace CharacterControlsHelpers;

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
    // The stick's y is ignored.
    const float x = Needed(moveStick)->value.x;
    // The sign of x picks the speed and stays in the product: -0.5 gives -0.5 * 4 = -2. At exactly
    // 0 the backward speed is picked, which does no harm as the product is 0.
    Vector3 movement{x * (x > 0.0f ? speedForward : speedBackward), 0.0f, 0.0f};
    // Holding the stick is the whole rule: any tap count jumps.
    CharacterMotion::JumpOrFall(character, jumpStick, [](int32_t) { return true; }, canJump, jumpSpeed, movement, velocity, airMultiplier,
                                true);
    CharacterMotion::MoveAndSettle(character, movement, velocity);
}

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
