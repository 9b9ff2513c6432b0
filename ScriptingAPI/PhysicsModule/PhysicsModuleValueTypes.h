#pragma once
// The physics module's value types: the records the engine fills by address and copies as bytes
// into managed arrays, with exactly the engine's layouts. Plain data, any thread.
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    // The engine's hit record, byte for byte: arrays of hits are filled by copying.
    struct RaycastHit
    {
        Vector3 m_Point;
        Vector3 m_Normal;
        int32_t m_FaceID;
        float m_Distance;
        Vector2 m_UV;
        int32_t m_Collider;
        Vector3 get_point() const { return m_Point; }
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
        Vector3 get_normal() const { return m_Normal; }
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(ContactPoint) == 36, "ContactPoint is stored in 36 bytes");
    static_assert(ZELKO_MANAGED_OFFSET_OF(ContactPoint, m_Normal) == 12 && ZELKO_MANAGED_OFFSET_OF(ContactPoint, m_Separation) == 32,
                  "ContactPoint keeps the engine's contact layout");
}
