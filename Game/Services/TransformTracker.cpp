/*
 * Copies a target's position, and on request its facing, onto its own object. Start stores the
 * object's transform, which LateUpdate then writes to in each frame.
 */
#include "Game/Services/TransformTracker.h"
#include <limits>
#include "Game/Names/GameAssembly.h"
#include "Game/Services/AxisClamp.h"
#include "Game/Services/Camera2DTracker.h"
#include "Game/Services/CameraZoomer.h"
#include "Game/Services/NearPlaneSkew.h"
#include "Game/Services/ScriptSupport.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/Mathf.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using ScriptSupport::Needed;

void TransformTracker::Start()
{
    ownTransform = get_transform();
}

void TransformTracker::LateUpdate()
{
    // Needed guards both pointers here, so the facing step below can use them directly.
    Needed(ownTransform)->set_position(Needed(target)->get_position());
    // The rotation is rebuilt from the forward direction and the world's up, so the target's roll
    // is not copied.
    if (copyFacing)
        ownTransform->set_rotation(Quaternion::LookRotation(target->get_forward(), Vector3::get_up()));
}

ZELKO_BEGIN_MANAGED_CLASS(TransformTracker, GAME_ASSEMBLY, "", "TransformTracker", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(copyFacing, kManagedFieldPublic)
    ZELKO_FIELD(ownTransform, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(LateUpdate, kManagedMethodPrivate)
    ZELKO_METHOD(Placeholder, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
