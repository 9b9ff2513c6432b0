#pragma once
// The managed classes of the physics module ("ZelkoEngine.PhysicsModule.dll"): the wrappers of
// the physics components, the scene queries of Physics and the records they return. Every method
// that needs the engine is one internal call; the query overloads fill in the defaults (distance
// +infinity, layer mask -5 for rays and -1 for spheres, trigger interaction 0) and answer a zero
// direction with no hit without calling the engine. Managed objects follow the runtime's rules
// (collected heap, no C++ virtual functions); plain data otherwise. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleValueTypes.h"

namespace ZelkoEngine
{
    enum class ForceMode : int32_t
    {
        Force = 0,
        Impulse = 1,
        VelocityChange = 2,
        Acceleration = 5
    };

    struct Rigidbody : Component
    {
        Vector3 get_velocity();
        void set_velocity(Vector3 value);
        Vector3 get_angularVelocity();
        float get_mass();
        void set_maxAngularVelocity(float value);
        void MovePosition(Vector3 position);
        void MoveRotation(Quaternion rotation);
        void AddForce(Vector3 force, ForceMode mode);
        void AddForce(Vector3 force) { AddForce(force, ForceMode::Force); }
        void AddTorque(Vector3 torque, ForceMode mode);
        void AddTorque(Vector3 torque) { AddTorque(torque, ForceMode::Force); }
        void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier, ForceMode mode);
        void AddExplosionForce(float force, Vector3 position, float radius, float upwardsModifier)
        {
            AddExplosionForce(force, position, radius, upwardsModifier, ForceMode::Force);
        }
        void AddExplosionForce(float force, Vector3 position, float radius) { AddExplosionForce(force, position, radius, 0.0f, ForceMode::Force); }
        ZELKO_MANAGED_CLASS();
    };
    struct Collider : Component
    {
        Bounds get_bounds();
        ZELKO_MANAGED_CLASS();
    };
    struct CharacterController : Collider
    {
        int32_t Move(Vector3 motion);
        Vector3 get_velocity();
        bool get_isGrounded();
        ZELKO_MANAGED_CLASS();
    };

    // A contact reported to one side: the other side's body and collider, and the points.
    struct Collision : ManagedObject
    {
        Vector3 m_Impulse;
        Vector3 m_RelativeVelocity;
        Rigidbody* m_Rigidbody;
        Collider* m_Collider;
        ManagedArray* m_Contacts;
        Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
        Rigidbody* get_rigidbody() { return m_Rigidbody; }
        ManagedArray* get_contacts() { return m_Contacts; }
        // The other body's game object, or the other collider's when there is no live body.
        GameObject* get_gameObject();
        ZELKO_MANAGED_CLASS();
    };

    // One obstacle a character controller touched during a move, handed to
    // "OnControllerColliderHit": the moving controller, the touched collider, the contact point and
    // normal, and the direction and length of the motion that touched.
    struct ControllerColliderHit : ManagedObject
    {
        CharacterController* m_Controller;
        Collider* m_Collider;
        Vector3 m_Point;
        Vector3 m_Normal;
        Vector3 m_MoveDirection;
        float m_MoveLength;
        int32_t m_Push;
        CharacterController* get_controller() { return m_Controller; }
        Collider* get_collider() { return m_Collider; }
        Vector3 get_point() { return m_Point; }
        Vector3 get_normal() { return m_Normal; }
        Vector3 get_moveDirection() { return m_MoveDirection; }
        float get_moveLength() { return m_MoveLength; }
        ZELKO_MANAGED_CLASS();
    };

    enum class QueryTriggerInteraction : int32_t
    {
        UseGlobal = 0,
        Ignore = 1,
        Collide = 2
    };

    struct Physics : ManagedObject
    {
        static constexpr int32_t kDefaultRaycastLayers = -5;
        static constexpr int32_t kAllLayers = -1;

        static Vector3 get_gravity();
        static void IgnoreCollision(Collider* a, Collider* b, bool ignore);
        static void IgnoreCollision(Collider* a, Collider* b) { IgnoreCollision(a, b, true); }

        static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
        static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask);
        static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance);
        static bool Raycast(Vector3 origin, Vector3 direction);
        static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask,
                            QueryTriggerInteraction interaction);
        static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int32_t layerMask);
        static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance);
        static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit);
        static bool Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
        static bool Raycast(Ray ray, float maxDistance, int32_t layerMask);
        static bool Raycast(Ray ray, float maxDistance);
        static bool Raycast(Ray ray);
        static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
        static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask);
        static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance);
        static bool Raycast(Ray ray, RaycastHit& hit);

        static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask, QueryTriggerInteraction interaction);
        static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int32_t layerMask);

        static ManagedArray* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                        QueryTriggerInteraction interaction);
        static ManagedArray* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask);
        static ManagedArray* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance);
        static ManagedArray* RaycastAll(Vector3 origin, Vector3 direction);
        static ManagedArray* RaycastAll(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction interaction);
        static ManagedArray* RaycastAll(Ray ray, float maxDistance, int32_t layerMask);
        static ManagedArray* RaycastAll(Ray ray, float maxDistance);
        static ManagedArray* RaycastAll(Ray ray);

        static ManagedArray* OverlapSphere(Vector3 position, float radius, int32_t layerMask, QueryTriggerInteraction interaction);
        static ManagedArray* OverlapSphere(Vector3 position, float radius);
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Collision, m_Impulse) == 16 && ZELKO_MANAGED_OFFSET_OF(Collision, m_RelativeVelocity) == 28 &&
                      ZELKO_MANAGED_OFFSET_OF(Collision, m_Rigidbody) == 40 && ZELKO_MANAGED_OFFSET_OF(Collision, m_Contacts) == 56,
                  "Collision keeps its fields in the order the physics side fills them");
    static_assert(ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Distance) == 28 && ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_UV) == 32 &&
                      ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Collider) == 40,
                  "RaycastHit keeps the engine's hit-record layout");
}
