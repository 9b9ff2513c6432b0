#pragma once
#include <cstdint>

// The player loop's timing of the frame being presented, as the present hands it to the shell:
// seven 64-bit values and one 32-bit value, 64 bytes. Times are nanoseconds of the monotonic
// clock. The player loop fills it (GetFrameTimingRecord); the shell only carries it.
struct FrameTimingRecord
{
    // Frames the player loop has begun, this one included (0 before the first).
    uint64_t frameIndex;
    uint64_t frameStartNs;
    uint64_t previousFrameStartNs;
    // From the previous frame's start to this one's.
    uint64_t previousFrameNs;
    // What the last finished frame spent inside the player loop.
    uint64_t previousLoopNs;
    // From this frame's start to the moment the record was read (the present).
    uint64_t sinceFrameStartNs;
    uint64_t reserved;
    // 1 when read inside a player-loop frame; 0 for frames presented outside it (start-up frames).
    uint32_t insideLoop;
    uint32_t padding;
};
static_assert(sizeof(FrameTimingRecord) == 64, "seven 64-bit values and one 32-bit value");
