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
    static_assert(ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Distance) == 28 && ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_UV) == 32 &&
                      ZELKO_MANAGED_OFFSET_OF(RaycastHit, m_Collider) == 40,
                  "RaycastHit keeps the engine's hit-record layout");
}
