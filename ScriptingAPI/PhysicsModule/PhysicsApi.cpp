/*
 * Carries the scripts' physics calls to the engine. Rigidbody, collider and character-controller
 * members forward straight to internal calls, passing vectors by address and reading struct
 * results back through a local. The ray queries are families of overloads that fill in a default
 * distance, layer mask and trigger handling, then meet in one of three full versions: a plain
 * test, a test that reports its hit, and a query that returns an array of hits. Those three share
 * MakeRay, which normalises the direction and ends the query without an engine call when there is
 * none. A linecast is a hit-reporting ray as long as the distance between its ends.
 */
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace ZelkoEngine
{
    namespace
    {
        typedef ManagedObject* Ptr;
        // The getters for structs deliver their result through the pointer in the last argument
        // instead of returning it, so each wrapper below supplies a local to be filled.
        ManagedInternalCall<void(Ptr, Vector3*)> s_GetVelocity("ZelkoEngine.Rigidbody::get_velocity_Injected(ZelkoEngine.Vector3&)");
        // The managed signature shows the same & for inputs and outputs; the const here is what
        // tells that the vector is an input.
        ManagedInternalCall<void(Ptr, const Vector3*)> s_SetVelocity("ZelkoEngine.Rigidbody::set_velocity_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, Vector3*)> s_GetAngularVelocity(
            "ZelkoEngine.Rigidbody::get_angularVelocity_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<float(Ptr)> s_GetMass("ZelkoEngine.Rigidbody::get_mass()");
        ManagedInternalCall<void(Ptr, float)> s_SetMaxAngularVelocity("ZelkoEngine.Rigidbody::set_maxAngularVelocity(System.Single)");
        ManagedInternalCall<void(Ptr, const Vector3*)> s_MovePosition("ZelkoEngine.Rigidbody::MovePosition_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, const Quaternion*)> s_MoveRotation(
            "ZelkoEngine.Rigidbody::MoveRotation_Injected(ZelkoEngine.Quaternion&)");
        ManagedInternalCall<void(Ptr, const Vector3*, int32_t)> s_AddForce(
            "ZelkoEngine.Rigidbody::AddForce_Injected(ZelkoEngine.Vector3&,ZelkoEngine.ForceMode)");
        ManagedInternalCall<void(Ptr, const Vector3*, int32_t)> s_AddTorque(
            "ZelkoEngine.Rigidbody::AddTorque_Injected(ZelkoEngine.Vector3&,ZelkoEngine.ForceMode)");
        ManagedInternalCall<void(Ptr, float, const Vector3*, float, float, int32_t)> s_AddExplosionForce(
            "ZelkoEngine.Rigidbody::AddExplosionForce_Injected(System.Single,ZelkoEngine.Vector3&,System.Single,System.Single,"
            "ZelkoEngine.ForceMode)");
        ManagedInternalCall<void(Ptr, Bounds*)> s_GetBounds("ZelkoEngine.Collider::get_bounds_Injected(ZelkoEngine.Bounds&)");
        ManagedInternalCall<int32_t(Ptr, const Vector3*)> s_Move("ZelkoEngine.CharacterController::Move_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<void(Ptr, Vector3*)> s_GetControllerVelocity(
            "ZelkoEngine.CharacterController::get_velocity_Injected(ZelkoEngine.Vector3&)");
        ManagedInternalCall<bool(Ptr)> s_IsGrounded("ZelkoEngine.CharacterController::get_isGrounded()");
        ManagedInternalCall<void(Vector3*)> s_GetGravity("ZelkoEngine.Physics::get_gravity_Injected(ZelkoEngine.Vector3&)");
        // The Boolean of the signature is passed as a 32-bit integer, which is why IgnoreCollision
        // turns its flag into 1 or 0.
        ManagedInternalCall<void(Ptr, Ptr, int32_t)> s_IgnoreCollision(
            "ZelkoEngine.Physics::IgnoreCollision(ZelkoEngine.Collider,ZelkoEngine.Collider,System.Boolean)");
        ManagedInternalCall<bool(const Ray*, float, int32_t, int32_t)> s_RaycastTest(
            "ZelkoEngine.Physics::Query_RaycastTest_Injected(ZelkoEngine.Ray&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");
        // The hit pointer sits between the distance and the layer mask, so the argument order
        // differs from the plain test above.
        ManagedInternalCall<bool(const Ray*, float, RaycastHit*, int32_t, int32_t)> s_Raycast(
            "ZelkoEngine.Physics::Internal_Raycast_Injected(ZelkoEngine.Ray&,System.Single,ZelkoEngine.RaycastHit&,System.Int32,"
            "ZelkoEngine.QueryTriggerInteraction)");
        ManagedInternalCall<Ptr(const Ray*, float, int32_t, int32_t)> s_RaycastAll(
            "ZelkoEngine.Physics::Internal_RaycastAll_Injected(ZelkoEngine.Ray&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");
        ManagedInternalCall<Ptr(const Vector3*, float, int32_t, int32_t)> s_OverlapSphere(
            "ZelkoEngine.Physics::OverlapSphere_Injected(ZelkoEngine.Vector3&,System.Single,System.Int32,ZelkoEngine.QueryTriggerInteraction)");

        // The ray along the unit direction; false for a direction too short to have one.
        bool MakeRay(Vector3 origin, Vector3 direction, Ray& ray)
        {
            // The limit is about the smallest positive float, so in effect this turns away a
            // length of zero. The test is written as "not greater" because a NaN length fails
            // every comparison and is then turned away too. On false the ray is left unwritten,
            // and callers must not read it.
            const float length = Vector3::Magnitude(direction);
            if (!(length > 1.4e-45f))
                return false;
            ray.m_Origin = origin;
            // Dividing by the length makes the maximum distance count in world units and not in
            // multiples of the caller's vector: {0, 0, 5} has length 5 and becomes {0, 0, 1}.
            ray.m_Direction = Vector3::op_Division(direction, length);
            return true;
        }
    }

    Vector3 Rigidbody::get_velocity()
    {
        // Zeroed first, so the getter returns a defined value even if the call writes nothing. The
        // other struct getters do the same.
        Vector3 value{};
        s_GetVelocity(this, &value);
        return value;
    }
    // The parameter is this method's own copy, so its address can be handed over without exposing
    // the caller's vector.
    void Rigidbody::set_velocity(Vector3 value) { s_SetVelocity(this, &value); }
    Vector3 Rigidbody::get_angularVelocity()
    {
        Vector3 value{};
        s_GetAngularVelocity(this, &value);
        return value;
    }
    float Rigidbody::get_mass() { return s_GetMass(this); }
    void Rigidbody::set_maxAngularVelocity(float value) { s_SetMaxAngularVelocity(this, value); }
    void Rigidbody::MovePosition(Vector3 position) { s_MovePosition(this, &position); }
    void Rigidbody::MoveRotation(Quaternion rotation) { s_MoveRotation(this, &rotation); }
    void Rigidbody::AddForce(Vector3 force, ForceMode mode) { s_AddForce(this, &force, int32_t(mode)); }
    void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) { s_AddTorque(this, &torque, int32_t(mode)); }
    void Rigidbody::AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier, ForceMode mode)
    {
        s_AddExplosionForce(this, force, &position, radius, upwardsModifier, int32_t(mode));
    }

    Bounds Collider::get_bounds()
    {
        Bounds value{};
        s_GetBounds(this, &value);
        return value;
    }

    int32_t CharacterController::Move(Vector3 motion) { return s_Move(this, &motion); }
    Vector3 CharacterController::get_velocity()
    {
        Vector3 value{};
        s_GetControllerVelocity(this, &value);
        return value;
    }
    bool CharacterController::get_isGrounded() { return s_IsGrounded(this); }

    GameObject* Collision::get_gameObject()
    {
        // When the collision has a rigidbody, its game object is the answer, even if the collider
        // that was touched sits on another object, such as a child. The collider's object is used
        // only for a collision without a body. The body goes through the engine object's own truth
        // test, while the collider below gets a plain pointer check.
        if (Object::op_Implicit(m_Rigidbody))
            return m_Rigidbody->get_gameObject();
        // Raises the managed exception that scripts expect from a null reference. The raise must
        // not return, since the collider is dereferenced next.
        if (m_Collider == nullptr)
            RaiseManagedExceptionByName("System", "NullReferenceException", "Object reference not set to an instance of an object");
        return m_Collider->get_gameObject();
    }

    Vector3 Physics::get_gravity()
    {
        Vector3 value{};
        s_GetGravity(&value);
        return value;
    }
    void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) { s_IgnoreCollision(a, b, ignore ? 1 : 0); }

    bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        Ray ray;
        // The order around && matters: if MakeRay fails, the ray is uninitialised, the engine call
        // is skipped and the result is false.
        return MakeRay(origin, direction, ray) && s_RaycastTest(&ray, maxDistance, layerMask, int32_t(interaction));
    }
    // The shorter overloads call the full version directly, each with its defaults written out. A
    // default that changes has to be changed in all of them.
    bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance)
    {
        return Raycast(origin, direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction)
    {
        // An infinite maximum distance leaves the ray without a length limit.
        return Raycast(origin, direction, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                          QueryTriggerInteraction interaction)
    {
        // Cleared before anything else, so a direction that MakeRay turns away leaves a zeroed hit
        // and not the caller's old contents. A hit struct reused across calls therefore loses its
        // last result each time. Clearing by bytes requires RaycastHit to stay plain data.
        std::memset(&hit, 0, sizeof(hit));
        Ray ray;
        return MakeRay(origin, direction, ray) && s_Raycast(&ray, maxDistance, &hit, layerMask, int32_t(interaction));
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return Raycast(origin, direction, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance)
    {
        return Raycast(origin, direction, hit, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit)
    {
        return Raycast(origin, direction, hit, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        // The ray is taken apart and normalised again on the way, so a direction written by hand
        // need not have unit length: {0, 2, 0} with a distance of 10 reaches 10 units, not 20.
        return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, interaction);
    }
    bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Ray ray, float maxDistance)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Ray ray) { return Raycast(ray.m_Origin, ray.m_Direction, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal); }
    bool Physics::Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        // The hit is passed on by reference, and the full version does the clearing.
        return Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, layerMask, interaction);
    }
    bool Physics::Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Ray ray, RaycastHit& hit, float maxDistance)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, hit, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    bool Physics::Raycast(Ray ray, RaycastHit& hit)
    {
        return Raycast(ray.m_Origin, ray.m_Direction, hit, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }

    bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        // The difference serves twice: it aims the ray and its length limits it. From {1, 0, 0} to
        // {4, 4, 0} it is {3, 4, 0}, so the ray runs along {0.6, 0.8, 0} for a distance of 5. When
        // both ends are equal the length is zero, MakeRay turns it away, and the result is false
        // with a cleared hit.
        const Vector3 direction = Vector3::op_Subtraction(end, start);
        return Raycast(start, direction, hit, Vector3::Magnitude(direction), layerMask, interaction);
    }
    bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask)
    {
        return Linecast(start, end, hit, layerMask, QueryTriggerInteraction::UseGlobal);
    }

    ManagedArray* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                      QueryTriggerInteraction interaction)
    {
        Ray ray;
        // A direction without length gives an empty array and not null, so a script can loop over
        // the result as usual. The array is created with the hit's class to have the same element
        // type as a normal result.
        if (!MakeRay(origin, direction, ray))
            return NewManagedArray(&RaycastHit::s_ManagedClass, 0);
        // The hits are returned as the engine delivers them. Nothing here sorts them, so a caller
        // that wants the nearest one has to compare distances.
        return static_cast<ManagedArray*>(s_RaycastAll(&ray, maxDistance, layerMask, int32_t(interaction)));
    }
    ManagedArray* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    ManagedArray* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
    {
        return RaycastAll(origin, direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    ManagedArray* Physics::RaycastAll(Vector3 origin, Vector3 direction)
    {
        return RaycastAll(origin, direction, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    ManagedArray* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        // As with the single-hit queries, the ray's direction is normalised again by the full
        // version.
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, interaction);
    }
    ManagedArray* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
    }
    ManagedArray* Physics::RaycastAll(Ray ray, float maxDistance)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }
    ManagedArray* Physics::RaycastAll(Ray ray)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, INFINITY, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
    }

    // A sphere has no direction, so there is no ray to build and no early exit: position, radius
    // and mask go to the engine unchanged.
    ManagedArray* Physics::OverlapSphere(Vector3 position, float radius, int32_t layerMask, QueryTriggerInteraction interaction)
    {
        return static_cast<ManagedArray*>(s_OverlapSphere(&position, radius, layerMask, int32_t(interaction)));
    }
    ManagedArray* Physics::OverlapSphere(Vector3 position, float radius)
    {
        // The default mask here is kAllLayers, whereas the ray queries use kDefaultRaycastLayers,
        // so the short forms of the two kinds of query need not consider the same colliders.
        return OverlapSphere(position, radius, kAllLayers, QueryTriggerInteraction::UseGlobal);
    }
}
