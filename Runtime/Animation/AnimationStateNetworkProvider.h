#pragma once
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"

// The legacy component's state snapshots: enabled flag, weight and time of each state, read back
// with the time wrapped by the state's mode and the event cursor resynchronised. Holds nothing;
// the Animation class creates it at class initialisation and frees it at cleanup. Main thread.
class AnimationStateNetworkProvider : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Animation& animation) override;
    void WriteStates(Animation& animation, uint8_t* buffer, int count) override;
    void ReadStates(Animation& animation, const uint8_t* buffer, int count) override;

    // Creates the provider into its global slot, or frees it and clears the slot.
    static void StaticInitialize();
    static void StaticDestroy();
};
