// Internal calls of the managed Rigidbody, Collider, CharacterController and Physics. Instance
// calls check their component first (an empty NullReferenceException for a null or destroyed
// one); vectors, quaternions, rays and hits pass by reference and every pointer is checked
// before it is used. The static Physics calls work on the physics manager; without one there is
// no scene: gravity reads as zero and every query finds nothing. Main thread.
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Export/BindingValues.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleValueTypes.h"

#include <cstring>

namespace
{
using ZelkoEngine::Bounds;
using ZelkoEngine::Quaternion;
using ZelkoEngine::Vector3;

// Shared by the two queries that return arrays. It is passed as an argument to a "%s" format, so
// its text is never itself read as a format.
const char* const kNoElementClass = "Cannot unmarshal. No scripting class type for element!";

// ---- Rigidbody ----

void Rigidbody_get_velocity_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    // Resolving the component comes first here and in the other instance calls: a dead body is
    // reported before a bad result or value pointer is looked at.
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    WriteBindingResult(ret, ToManaged(body.GetVelocity()));
}

void Rigidbody_set_velocity_Injected(ScriptingObjectPtr self, const Vector3* value)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    body.SetVelocity(::ToNative(ReadBindingValue(value, "value")));
}

void Rigidbody_get_angularVelocity_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    WriteBindingResult(ret, ToManaged(body.GetAngularVelocity()));
}

float Rigidbody_get_mass(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<Rigidbody>(self).GetMass();
}

void Rigidbody_set_maxAngularVelocity(ScriptingObjectPtr self, float value)
{
    GetScriptingObjectSelf<Rigidbody>(self).SetMaxAngularVelocity(value);
}

void Rigidbody_MovePosition_Injected(ScriptingObjectPtr self, const Vector3* position)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    body.MovePosition(::ToNative(ReadBindingValue(position, "position")));
}

void Rigidbody_MoveRotation_Injected(ScriptingObjectPtr self, const Quaternion* rotation)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    body.MoveRotation(::ToNative(ReadBindingValue(rotation, "rot")));
}

// The mode goes on as the plain integer the script sent. Its range is not checked here, nor in the
// torque and explosion calls; giving it a meaning is left to the body.
void Rigidbody_AddForce_Injected(ScriptingObjectPtr self, const Vector3* force, int32_t mode)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    body.AddForce(::ToNative(ReadBindingValue(force, "force")), mode);
}

void Rigidbody_AddTorque_Injected(ScriptingObjectPtr self, const Vector3* torque, int32_t mode)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    body.AddTorque(::ToNative(ReadBindingValue(torque, "torque")), mode);
}

void Rigidbody_AddExplosionForce_Injected(ScriptingObjectPtr self, float explosionForce, const Vector3* explosionPosition,
                                          float explosionRadius, float upwardsModifier, int32_t mode)
{
    Rigidbody& body = GetScriptingObjectSelf<Rigidbody>(self);
    // Only the position comes by address and needs a check; the force, radius and upwards modifier
    // are plain values and pass through unchanged.
    const Vector3f position = ::ToNative(ReadBindingValue(explosionPosition, "explosionPosition"));
    body.AddExplosionForce(explosionForce, position, explosionRadius, upwardsModifier, mode);
}

// ---- Collider and CharacterController ----

void Collider_get_bounds_Injected(ScriptingObjectPtr self, Bounds* ret)
{
    Collider& collider = GetScriptingObjectSelf<Collider>(self);
    // The result pointer is checked before the bounds are worked out, so a bad one raises before
    // any work is done, and the write below can go straight through the reference.
    Bounds& result = CheckBindingResult(ret);
    const AABB bounds = collider.GetWorldBounds();
    // Centre and extent are copied across with no halving or doubling: centre (1, 2, 3) with
    // extent (0.5, 1, 1.5) reaches the script as those same numbers.
    result = Bounds{ToManaged(bounds.m_Center), ToManaged(bounds.m_Extent)};
}

// The integer is the controller's own result of the move, returned to the script unchanged.
int32_t CharacterController_Move_Injected(ScriptingObjectPtr self, const Vector3* motion)
{
    CharacterController& controller = GetScriptingObjectSelf<CharacterController>(self);
    return controller.Move(::ToNative(ReadBindingValue(motion, "motion")));
}

void CharacterController_get_velocity_Injected(ScriptingObjectPtr self, Vector3* ret)
{
    CharacterController& controller = GetScriptingObjectSelf<CharacterController>(self);
    WriteBindingResult(ret, ToManaged(controller.GetVelocity()));
}

bool CharacterController_get_isGrounded(ScriptingObjectPtr self)
{
    return GetScriptingObjectSelf<CharacterController>(self).IsGrounded();
}

// ---- Physics ----

void Physics_get_gravity_Injected(Vector3* ret)
{
    PhysicsManager* manager = GetPhysicsManager();
    // The result is written with or without a manager, so the script's variable never keeps an old
    // value.
    WriteBindingResult(ret, ToManaged(manager != nullptr ? manager->GetGravity() : Vector3f::zero));
}

// Neither collider is a self, so both go through the argument lookup, which yields null instead of
// raising. One test then covers both, and the exception does not tell which of them was missing.
void Physics_IgnoreCollision(ScriptingObjectPtr collider1, ScriptingObjectPtr collider2, int32_t ignore)
{
    Collider* a = GetScriptingObjectArgument<Collider>(collider1);
    Collider* b = GetScriptingObjectArgument<Collider>(collider2);
    if (a == nullptr || b == nullptr)
        RaiseEmptyNullReferenceException();
    // Comes after the null test, so a missing collider raises even without a scene; with good
    // colliders and no manager the request is dropped. The flag arrives as a 32-bit integer, and
    // any value but 0 means ignore.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreCollision(*a, *b, ignore != 0);
}

bool Physics_Query_RaycastTest_Injected(const ZelkoEngine::Ray* ray, float maxDistance, int32_t layerMask,
                                        int32_t queryTriggerInteraction)
{
    // Read before the manager is fetched, so a null ray raises even when there is no scene to
    // query.
    const Ray nativeRay = ToNative(ReadBindingValue(ray, "ray"));
    PhysicsManager* manager = GetPhysicsManager();
    // The manager test must stay on the left: the short circuit keeps the query from being reached
    // through a null pointer.
    return manager != nullptr &&
           manager->GetSceneQuery().RaycastTest(nativeRay, maxDistance, layerMask, queryTriggerInteraction);
}

// A miss leaves the managed hit as it was.
bool Physics_Internal_Raycast_Injected(const ZelkoEngine::Ray* ray, float maxDistance, ZelkoEngine::RaycastHit* hitInfo,
                                       int32_t layerMask, int32_t queryTriggerInteraction)
{
    const Ray nativeRay = ToNative(ReadBindingValue(ray, "ray"));
    // Checked before the query and not just on a hit; otherwise a bad pointer would go unnoticed
    // until a ray happened to strike something.
    CheckBindingPointer(hitInfo, "hitInfo");
    PhysicsManager* manager = GetPhysicsManager();
    // The query fills this local record, and only a hit is copied out, which is what keeps the
    // managed record untouched on a miss.
    RaycastHit hit;
    if (manager == nullptr || !manager->GetSceneQuery().Raycast(nativeRay, hit, maxDistance, layerMask, queryTriggerInteraction))
        return false;
    // The byte copy below relies on both records having the same layout. The assertion catches a
    // change in size, but not two fields of equal size that swap places, so field order has to be
    // kept in step by hand.
    static_assert(sizeof(hit) == sizeof(*hitInfo), "the managed hit is the engine's hit record");
    std::memcpy(static_cast<void*>(hitInfo), &hit, sizeof(hit));
    return true;
}

// Gathers the hits in a native list, then finds and checks the managed class, then copies. The
// class is needed even when nothing was hit, because a miss returns an array of length 0, not
// null; a missing class therefore raises with no hits too.
ScriptingArrayPtr Physics_Internal_RaycastAll_Injected(const ZelkoEngine::Ray* ray, float maxDistance, int32_t layerMask,
                                                       int32_t queryTriggerInteraction)
{
    const Ray nativeRay = ToNative(ReadBindingValue(ray, "ray"));
    // Temporary memory for this call alone: the hits are copied into the managed array before the
    // list goes away.
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->GetSceneQuery().RaycastAll(nativeRay, maxDistance, layerMask, queryTriggerInteraction, hits);

    // Looked up by text, so moving or renaming the managed struct still compiles here and shows
    // only at run time, as the exception below.
    ScriptingClassPtr hitClass = FindScriptingClass("ZelkoEngine.PhysicsModule.dll", "ZelkoEngine", "RaycastHit");
    if (hitClass == nullptr)
        RaiseArgumentException("%s", kNoElementClass);
    // The hits are copied byte for byte: a class of another element size would be overrun.
    if (GetScriptingArrayElementSizeOfClass(hitClass) != int32_t(sizeof(RaycastHit)))
        RaiseArgumentException("Cannot unmarshal. The element size of RaycastHit is %d bytes, not %d.",
                               GetScriptingArrayElementSizeOfClass(hitClass), int32_t(sizeof(RaycastHit)));
    const int32_t count = int32_t(hits.size());
    ScriptingArrayPtr array = NewScriptingArray(hitClass, int32_t(sizeof(RaycastHit)), count);
    // An empty array has no element 0 to take the address of, so the copy is skipped. Otherwise
    // one copy moves the whole block: 3 hits take 3 times the record size.
    if (count > 0)
        std::memcpy(GetScriptingArrayElementPtr(array, 0, int32_t(sizeof(RaycastHit))), hits.data(), hits.size() * sizeof(RaycastHit));
    return array;
}

// Works like the ray query above, but returns an array of object references, not of records, so
// its elements cannot be copied as bytes.
ScriptingArrayPtr Physics_OverlapSphere_Injected(const Vector3* position, float radius, int32_t layerMask,
                                                 int32_t queryTriggerInteraction)
{
    const Vector3f center = ::ToNative(ReadBindingValue(position, "position"));
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->GetSceneQuery().OverlapSphere(center, radius, layerMask, queryTriggerInteraction, colliders);

    MonoManager* scripts = GetMonoManager();
    // The class is found from the engine type through the script manager, not by name. No script
    // manager counts as no class and raises, even if the sphere touched nothing.
    ScriptingClassPtr colliderClass = scripts != nullptr ? scripts->GetClassForEngineType(Collider::GetTypeStatic()) : nullptr;
    if (colliderClass == nullptr)
        RaiseArgumentException("%s", kNoElementClass);
    const int32_t count = int32_t(colliders.size());
    // The element size is that of one reference, whatever the size of a collider.
    ScriptingArrayPtr array = NewScriptingArray(colliderClass, int32_t(sizeof(ScriptingObjectPtr)), count);
    // Each native pointer has to be exchanged for its wrapper, so the elements are set one at a
    // time through the runtime. Order is kept: collider i becomes element i.
    for (int32_t i = 0; i < count; ++i)
        SetScriptingArrayObjectElement(array, i, GetOrCreateScriptingWrapper(colliders[i]));
    return array;
}
}

// Instance and static calls are registered in the same form; the difference lies in the functions,
// where an instance call takes self as its first parameter and a Physics call has none.
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, get_velocity_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, set_velocity_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, get_angularVelocity_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, get_mass)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, set_maxAngularVelocity)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, MovePosition_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, MoveRotation_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, AddForce_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, AddTorque_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Rigidbody, AddExplosionForce_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Collider, get_bounds_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", CharacterController, Move_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", CharacterController, get_velocity_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", CharacterController, get_isGrounded)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, get_gravity_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, IgnoreCollision)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, Query_RaycastTest_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, Internal_Raycast_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, Internal_RaycastAll_Injected)
ZELKO_REGISTER_INTERNAL_CALL("ZelkoEngine", Physics, OverlapSphere_Injected)
