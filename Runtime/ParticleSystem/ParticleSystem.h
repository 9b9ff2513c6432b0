#pragma once
// The particle system component, as far as scripts drive it before the simulation exists: it is
// played and stopped (with its child systems when asked), and its main module keeps the start
// speed and start size multipliers and the start colour that scripts set. Nothing is emitted or
// drawn yet; the values are kept so that callers and tests read back what was set. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Color.h"

// The start colour: mode 0 is one colour (the maximum colour), the other modes need gradients,
// which nothing here holds yet.
struct MinMaxGradientColors
{
    int32_t mode = 0;
    ColorRGBAf minColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf maxColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class ParticleSystem : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(ParticleSystem, Zelko::Component)
public:
    // 0 stops emitting and clears the live particles, 1 lets them finish.
    enum StopBehavior : int32_t
    {
        kStopEmittingAndClear = 0,
        kStopEmitting = 1
    };

    ParticleSystem(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}

    void Play();
    void Stop(int32_t stopBehavior);
    bool IsPlaying() const { return m_Playing; }
    // Counts every Play and Stop, so a caller can tell a repeated call from none.
    int32_t GetPlayCount() const { return m_PlayCount; }
    int32_t GetStopCount() const { return m_StopCount; }
    int32_t GetLastStopBehavior() const { return m_LastStopBehavior; }

    // The system of the transform and, with children, of every descendant (depth first).
    static void PlayWithChildren(Transform& transform, bool withChildren);
    static void StopWithChildren(Transform& transform, bool withChildren, int32_t stopBehavior);

    // The main module's values as scripts set them. A non-finite multiplier is refused (the
    // previous value stays); start speed is kept within [-100000, 100000], start size within
    // [0, 100000].
    float GetStartSpeedMultiplier() const { return m_StartSpeedMultiplier; }
    void SetStartSpeedMultiplier(float value);
    float GetStartSizeMultiplier() const { return m_StartSizeMultiplier; }
    void SetStartSizeMultiplier(float value);
    const MinMaxGradientColors& GetStartColor() const { return m_StartColor; }
    void SetStartColor(const MinMaxGradientColors& value) { m_StartColor = value; }

private:
    bool m_Playing = false;
    int32_t m_PlayCount = 0;
    int32_t m_StopCount = 0;
    int32_t m_LastStopBehavior = kStopEmitting;
    float m_StartSpeedMultiplier = 5.0f;
    float m_StartSizeMultiplier = 1.0f;
    MinMaxGradientColors m_StartColor;
};
