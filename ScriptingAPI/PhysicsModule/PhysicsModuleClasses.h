#pragma once
// The managed classes of the physics module ("ZelkoEngine.PhysicsModule.dll"): the wrappers of
// the physics components and the ray-hit record the queries return. Managed objects follow the
// runtime's rules (collected heap, no C++ virtual functions); plain data otherwise.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    struct Rigidbody : Component
    {
        ZELKO_MANAGED_CLASS();
    };
    struct Collider : Component
    {
        ZELKO_MANAGED_CLASS();
    };
    struct CharacterController : Collider
    {
        ZELKO_MANAGED_CLASS();
    };

    // The engine's hit record, byte for byte: arrays of hits are filled by copying.
    struct RaycastHit
    {
        Vector3 m_Point;
        Vector3 m_Normal;
        int32_t m_FaceID;
        float m_Distance;
        Vector2 m_UV;
        int32_t m_Collider;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(RaycastHit) == 44, "RaycastHit is stored in 44 bytes");

    // One point of a contact as the receiving side sees it.
    struct ContactPoint
    {
        Vector3 m_Point;
        Vector3 m_Normal;
        int32_t m_ThisColliderInstanceID;
        int32_t m_OtherColliderInstanceID;
        float m_Separation;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(ContactPoint) == 36, "ContactPoint is stored in 36 bytes");
    static_assert(ZELKO_MANAGED_OFFSET_OF(ContactPoint, m_Normal) == 12 && ZELKO_MANAGED_OFFSET_OF(ContactPoint, m_Separation) == 32,
                  "ContactPoint keeps the engine's contact layout");

    // A contact reported to one side: the other side's body and collider, and the points.
    struct Collision : ManagedObject
    {
        Vector3 m_Impulse;
        Vector3 m_RelativeVelocity;
        Rigidbody* m_Rigidbody;
        Collider* m_Collider;
        ManagedArray* m_Contacts;
        ZELKO_MANAGED_CLASS();
    };
    static_assert(ZELKO_MANAGED_OFFSET_OF(Collision, m_Impulse) == 16 && ZELKO_MANAGED_OFFSET_OF(Collision, m_RelativeVelocity) == 28 &&
                      ZELKO_MANAGED_OFFSET_OF(Collision, m_Rigidbody) == 40 && ZELKO_MANAGED_OFFSET_OF(Collision, m_Contacts) == 56,
                  "Collision keeps its fields in the order the physics side fills them");
    static_assert(ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Distance) == 28 && ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_UV) == 32 &&
                      ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Collider) == 40,
                  "RaycastHit keeps the engine's hit-record layout");
}
