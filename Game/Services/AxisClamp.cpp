/*
 * Keeps an object's turn about one local axis between two limits. Start turns the limits into
 * rotations measured from the object's starting angle; LateUpdate compares the current angle with
 * both and, when it lies outside, puts it on the nearer one. The limits are worked out only once,
 * so later changes to minAngle or maxAngle have no effect.
 */
#include "Game/Services/AxisClamp.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/Camera2DTracker.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/NearPlaneSkew.h"
#include "Game/Services/ScriptSupport.h"
#include "Game/Services/TransformTracker.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

void AxisClamp::Start()
{
    ownTransform = get_transform();
    // The number picks x, y or z here and also indexes the Euler angles below, so both uses must
    // keep the same order.
    switch (axis)
    {
    case 0: axisVector = Vector3{1.0f, 0.0f, 0.0f}; break;
    case 1: axisVector = Vector3{0.0f, 1.0f, 0.0f}; break;
    case 2: axisVector = Vector3{0.0f, 0.0f, 1.0f}; break;
    default: break;
    }
    const float angle = ownTransform->get_localEulerDegrees().get_Item(axis);
    const Quaternion start = Quaternion::AngleAxis(angle, axisVector);
    // The limits are offsets from the starting angle: a start of 30 with -20 and 40 allows 10 to
    // 70.
    minRotation = Quaternion::op_Multiply(start, Quaternion::AngleAxis(minAngle, axisVector));
    maxRotation = Quaternion::op_Multiply(start, Quaternion::AngleAxis(maxAngle, axisVector));
    range = maxAngle - minAngle;
}

void AxisClamp::LateUpdate()
{
    Vector3 euler = Needed(ownTransform)->get_localEulerDegrees();
    const Quaternion now = Quaternion::AngleAxis(euler.get_Item(axis), axisVector);
    const float toMin = Quaternion::Angle(now, minRotation);
    const float toMax = Quaternion::Angle(now, maxRotation);
    // Between the limits neither distance exceeds range. With limits at -30 and 45, range is 75:
    // at 60 the distance to the minimum is 90, so the angle is set to 45.
    if (toMin > range || toMax > range)
    {
        const Quaternion limit = toMin <= toMax ? minRotation : maxRotation;
        euler.set_Item(axis, limit.get_eulerDegrees().get_Item(axis));
    }
    ownTransform->set_localEulerDegrees(euler);
}

ZELKO_BEGIN_MANAGED_CLASS(AxisClamp, GAME_ASSEMBLY, "", "AxisClamp", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(axis, kManagedFieldPublic)
    ZELKO_FIELD(minAngle, kManagedFieldPublic)
    ZELKO_FIELD(maxAngle, kManagedFieldPublic)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_FIELD(axisVector, kManagedFieldPrivate)
    ZELKO_FIELD(minRotation, kManagedFieldPrivate)
    ZELKO_FIELD(maxRotation, kManagedFieldPrivate)
    ZELKO_FIELD(range, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
