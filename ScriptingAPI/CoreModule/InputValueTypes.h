#pragma once
// The input classes' value types: the touch record and the on-screen keyboard's settings, which
// the engine reads and writes by address with exactly these layouts. Plain data, any thread.
#include "ScriptingAPI/CoreModuleValueTypes.h"

namespace ZelkoEngine
{
    // The engine's touch record byte for byte; its accessors are plain field reads.
    struct Touch
    {
        int32_t m_FingerId;
        Vector2 m_Position;
        Vector2 m_RawPosition;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int32_t m_TapCount;
        int32_t m_Phase;
        int32_t m_Type;
        float m_Pressure;
        float m_maximumPossiblePressure;
        float m_Radius;
        float m_RadiusVariance;
        float m_AltitudeAngle;
        float m_AzimuthAngle;

        int32_t get_id() const { return m_FingerId; }
        Vector2 get_position() const { return m_Position; }
        Vector2 get_positionDelta() const { return m_PositionDelta; }
        float get_timeDelta() const { return m_TimeDelta; }
        int32_t get_tapCount() const { return m_TapCount; }
        int32_t get_phase() const { return m_Phase; }
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(Touch) == 68, "Touch keeps the engine's 68-byte layout");
    static_assert(ZELKO_MANAGED_OFFSET_OF(Touch, m_Phase) == 36 && ZELKO_MANAGED_OFFSET_OF(Touch, m_AzimuthAngle) == 64,
                  "Touch keeps the engine's field offsets");

    // The keyboard's settings as the engine receives them, by address.
    struct TouchScreenKeyboard_InternalConstructorHelperArguments
    {
        uint32_t keyboardType;
        uint32_t autocorrection;
        uint32_t multiline;
        uint32_t secure;
        uint32_t alert;
        int32_t characterLimit;
        ZELKO_MANAGED_CLASS();
    };
}
