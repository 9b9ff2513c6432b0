#pragma once
// The animation module's state snapshots for the network layer: one 12-byte record a state of a
// legacy Animation component, in its state order (byte 0 the enabled flag, bytes 1 to 3 left
// unwritten, then the weight and the time as floats). Reached through
// GetAnimationStateNetworkProvider, null while no animation module is loaded. Main thread only.
#include <cstdint>

class Animation;

class IAnimationStateNetworkProvider
{
public:
    static constexpr int kStateRecordSize = 12;

    virtual ~IAnimationStateNetworkProvider() {}
    // The component's states (built first) and their number.
    virtual int GetStateCount(Animation& animation) = 0;
    // Writes the first count states into buffer (count records); a count above the state count
    // writes only the states there are.
    virtual void WriteStates(Animation& animation, uint8_t* buffer, int count) = 0;
    // Sets the first count states from buffer, clamped as WriteStates is.
    virtual void ReadStates(Animation& animation, const uint8_t* buffer, int count) = 0;
};
