#pragma once
// The mixer under one state machine of a controller layer: inputs 0 and 1 are the blend trees of
// the current and the next state, and the input at mixerState holds the pose playable (2 at
// creation). The state machine rewires the three when a transition ends or is interrupted; each
// rewiring leaves the connections unreported. Main thread but for the passes, which are the mixer's.
#include <cstdint>
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    static constexpr int kInputCount = 3;

    // Brought into 0 .. 2 also for negative values.
    void SetMixerState(int value);
    int GetMixerState() const { return m_MixerState; }
    bool IsFrozen() const { return m_Frozen != 0; }
    Playable* GetBlendTreeInput(bool current) const { return GetInput(current ? 0 : 1); }
    Playable* GetPoseInput() const { return GetInput(m_MixerState); }

    // The next state's blend tree becomes the current one and the pose goes back to input 2.
    void EndTransition();
    // The current blend stands as the pose in input 0 while a new transition starts.
    void FreezeAsPose(bool reportedFlag, bool frozen);
    void UpdateInterruption(bool interrupt, bool reportedFlag);

private:
    void Reconnect(Playable* source, int input, int sourcePort);

    int32_t m_MixerState = 2;
    uint8_t m_Frozen = 0;
};
