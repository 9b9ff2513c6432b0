#pragma once
#include <cstdint>
#include "Runtime/Utilities/FrameTimingRecord.h"

// What the shell says of a present where the present is asked for (the main thread): the number
// of the frame it shows, which a capture names its file by (-1: a frame of no number, such as the
// start's own), and whether the shell holds the present back. A device that makes the present on
// another thread carries the tag there, so a present means what it meant when it was asked for in
// every threading mode. A tag the shell never gave (no source installed, or a device that hands
// the shell no record) is not `given`: the shell then answers for itself when the present arrives.
struct ZelkoPresentTag
{
    int64_t frame = -1;
    bool suppressed = false;
    bool given = false;
    // The player loop's timing of the frame, when the thread that asked for the present took it
    // (a device that makes the present later on another thread); otherwise the device reads it.
    bool timed = false;
    FrameTimingRecord frameTiming = {};
};

// The shell's answer, installed by the shell; called on the thread that asks for a present.
using ZelkoPresentTagSource = ZelkoPresentTag (*)();
void SetZelkoPresentTagSource(ZelkoPresentTagSource source);

// The tag of a present the calling thread asks for or makes: the one carried to this thread while
// a ZelkoCarriedPresentTag lives on it, else the shell's answer now (a default tag without a source).
ZelkoPresentTag TakeZelkoPresentTag();

// While alive, the presents the calling thread makes carry this tag instead of asking the shell:
// the thread that executes a present recorded on another. Scopes do not nest.
class ZelkoCarriedPresentTag
{
public:
    explicit ZelkoCarriedPresentTag(const ZelkoPresentTag& tag);
    ~ZelkoCarriedPresentTag();
    ZelkoCarriedPresentTag(const ZelkoCarriedPresentTag&) = delete;
    ZelkoCarriedPresentTag& operator=(const ZelkoCarriedPresentTag&) = delete;
};
