#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// The clock the engine reads: the fixed-step time, the frame time, the current time and the frame
// count. The player's stepping comes later; until then the owner sets the values. Main thread only.
class TimeManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
public:
    TimeManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    double GetFixedTime() const { return m_FixedTime; }
    double GetFrameTime() const { return m_FrameTime; }
    // The fixed-step time while a fixed step runs, otherwise the frame time.
    double GetCurTime() const { return m_IsInFixedStep ? m_FixedTime : m_FrameTime; }
    int GetFrameCount() const { return m_FrameCount; }
    bool IsInFixedStep() const { return m_IsInFixedStep; }

    void SetFixedTime(double time) { m_FixedTime = time; }
    void SetFrameTime(double time) { m_FrameTime = time; }
    void SetFrameCount(int count) { m_FrameCount = count; }
    void SetIsInFixedStep(bool fixedStep) { m_IsInFixedStep = fixedStep; }

private:
    double m_FixedTime = 0.0;
    double m_FrameTime = 0.0;
    int m_FrameCount = 0;
    bool m_IsInFixedStep = false;
};

// The manager of table slot 7.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();
