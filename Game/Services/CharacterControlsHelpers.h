#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <cmath>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/CharacterControls.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/StickBounds.h"
#include "Game/Services/TouchStick.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

namespace CharacterControlsHelpers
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
inline void TurnAboutUpThenPitch(Transform* yawed, float yaw, Transform* pitched, float pitch)
{
    Needed(yawed)->Rotate(0.0f, yaw, 0.0f, Space::World);
    Needed(pitched)->Rotate(pitch, 0.0f, 0.0f, Space::Self);
}

// Disables the sticks (the second only when present, if it may be missing) and the control.
inline void ShutDown(MonoBehaviour& control, TouchStick* first, TouchStick* second, bool secondOptional)
{
    Needed(first)->Disable();
    if (!secondOptional || Object::op_Implicit(second))
        Needed(second)->Disable();
    control.set_enabled(false);
}

inline Vector2 ScaledTurn(Vector2 turn, Vector2 rate)
{
    const float dt = Time::get_deltaTime();
    return Vector2{turn.x * rate.x * dt, turn.y * rate.y * dt};
}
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
