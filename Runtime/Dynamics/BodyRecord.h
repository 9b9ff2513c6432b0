#pragma once
// The dynamic actor of one Rigidbody as the physics kit holds it. Until the kit is part of the
// program the engine keeps this record itself: it stores what the body's operations set and
// logs every force and torque in the kit's own modes, so callers can see what reached the kit.
// No simulation moves it. Owned by its Rigidbody; main thread only.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

// The kit's force modes.
enum KitForceMode
{
    kKitForce = 0,
    kKitImpulse = 1,
    kKitVelocityChange = 2,
    kKitAcceleration = 3
};

enum BodyPushKind
{
    kBodyPushForce,
    kBodyPushTorque,
    kBodyPushForceAtPosition
};

// One push as the kit received it; the position is the world point of a force at a position.
struct BodyPush
{
    BodyPushKind kind;
    KitForceMode mode;
    Vector3f vector;
    Vector3f position;
};

struct BodyRecord
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f linearVelocity;
    Vector3f angularVelocity;
    float mass = 1.0f;
    // The kit's default limit of the angular speed, in radians per second.
    float maxAngularVelocity = 7.0f;
    bool kinematic = false;
    bool awake = true;
    bool hasKinematicTarget = false;
    Vector3f targetPosition;
    Quaternionf targetRotation;
    dynamic_array<BodyPush> pushes{kMemPhysics};
};
