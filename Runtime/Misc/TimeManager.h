#pragma once
#include "Runtime/BaseClasses/GameManager.h"

// One clock as its readers see it: the time of the current step, of the previous one, unscaled
// real time, and the deltas derived from them. Plain data.
struct TimeChannel
{
    double curTime;
    double prevTime;
    double realTime;
    float deltaTime;
    float unscaledDeltaTime;
    float smoothDeltaTime;
    float smoothingWeight;
    float invDeltaTime;
};

// The engine's time (manager-table slot 7): the frame clock advanced once per frame, the fixed
// clock stepped while the fixed-update phase catches up with it, and the active channel that
// every reader of the current time reads (the fixed channel during a fixed step, otherwise the
// frame channel). Game time never runs backwards, one frame never advances it by more than the
// maximum allowed timestep times the time scale, and fixed time never passes frame time. Main
// thread only, no locks.
class TimeManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    typedef double (*TimeSource)();

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The per-frame update, run by "Initialization/PlayerUpdateTime".
    virtual void AdvanceFrame();
    // The fixed-update phase's condition: true when one more fixed step runs, with the fixed
    // channel active; false once fixed time has caught up, with the frame channel active again.
    bool TryFixedStep();
    bool IsFixedStepPending() const;
    void RestartClocks();
    void OnSceneLoaded();
    void MarkResumeFromPause() { m_StepAfterPause = true; }
    // Refuses a negative or NaN scale with an error and keeps the old one.
    void SetTimeScale(float scale);
    double GetRealtimeSinceStart() const;

    // The clock every real-time measurement reads: seconds since start-up by default; a headless
    // frame pump or a test gives a virtual one. Call RestartClocks after changing it.
    void SetTimeSource(TimeSource source) { m_TimeSource = source; }
    TimeSource GetTimeSource() const { return m_TimeSource; }
    // The time source's reading now (the audio output mixes by it).
    double Now() const { return m_TimeSource(); }

    const TimeChannel& GetActiveChannel() const { return m_ActiveChannel; }
    const TimeChannel& GetFrameChannel() const { return m_FrameChannel; }
    const TimeChannel& GetFixedChannel() const { return m_FixedChannel; }
    double GetCurTime() const { return m_ActiveChannel.curTime; }
    float GetDeltaTime() const { return m_ActiveChannel.deltaTime; }
    double GetFixedTime() const { return m_FixedChannel.curTime; }
    float GetFixedDeltaTime() const { return m_FixedChannel.deltaTime; }
    double GetFrameTime() const { return m_FrameChannel.curTime; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetFrameStamp() const { return m_FrameStamp; }
    double GetSceneLoadOffset() const { return m_SceneLoadOffset; }
    bool IsInFixedStep() const { return m_InFixedStep; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumAllowedTimestep() const { return m_MaximumAllowedTimestep; }
    float GetMaximumParticleTimestep() const { return m_MaximumParticleTimestep; }

    // Direct settings for owners that drive time themselves (tests of time readers); the active
    // channel follows the clock it copies.
    void SetFixedTime(double time);
    void SetFrameTime(double time);
    void SetFrameCount(int count) { m_FrameCount = count; }
    void SetIsInFixedStep(bool fixedStep);

private:
    TimeChannel m_FixedChannel;
    TimeChannel m_FrameChannel;
    TimeChannel m_ActiveChannel;
    bool m_HoldNextFrame;
    bool m_StepAfterPause;
    bool m_ForceFirstFixedStep;
    int32_t m_FrameCount;
    int32_t m_FrameStamp;
    double m_FrameTimeOrigin;
    double m_RealtimeOrigin;
    double m_SceneLoadOffset;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumAllowedTimestep;
    float m_MaximumParticleTimestep;
    TimeSource m_TimeSource;
};

// The manager of table slot 7.
TimeManager& GetTimeManager();
TimeManager* GetTimeManagerPtr();

// Makes the time manager read the shell's headless clock from zero. The shell installs it before
// the engine's first timed step (the launch screen's start), so that every headless run counts the
// same frames however long the start-up took in real time, and again when its headless display
// link starts.
void InstallHeadlessClock();
