#pragma once

// Work handed to the main thread to run once at the end of a frame. The queue keeps the object,
// not a copy, and never frees it: its owner does, typically from Run.
class EndOfFrameCallback
{
public:
    virtual ~EndOfFrameCallback() = default;
    virtual void Run() = 0;
};

// Queues callback for the end of this frame, or of the next one when nextFrame is set. Any thread;
// the queues are lock-free and made on first use.
void RegisterEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame);
// The end-of-frame step: runs and dequeues every callback of the current side (including those
// queued onto it while it runs), then makes the other side current. Main thread.
void RunEndOfFrameCallbacks();
// At shutdown: runs both sides, then frees the queues. Main thread.
void DestroyEndOfFrameCallbacks();
