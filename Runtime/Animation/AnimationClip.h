#pragma once
// Motion is the base of the assets an animation plays; AnimationClip is the legacy clip as the
// animation component needs it before curves are sampled: its name, whether it is marked legacy,
// its wrap mode and its time range. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"

class Motion : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    Motion(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

class AnimationClip : public Motion
{
    ZELKO_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AnimationClip(MemLabelId label, ObjectCreationMode mode) : Motion(label, mode) {}

    bool IsLegacy() const { return m_Legacy; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    float GetStartTime() const { return m_StartTime; }
    float GetStopTime() const { return m_StopTime; }
    float GetLength() const { return m_StopTime - m_StartTime; }
    // A range that does not run forward (or is not finite) becomes the empty range at start.
    void SetRange(float start, float stop);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_Legacy = true;
    int32_t m_WrapMode = 0;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
};
