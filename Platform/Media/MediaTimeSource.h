#pragma once
#include <atomic>
#include <memory>

namespace mediasw
{
// Where the layer's players read the time: seconds on a monotonic line. One source is installed
// process-wide (the steady clock until something else is); the shell installs its frame clock so
// that headless runs reproduce, tests a manual one they move themselves. A source that moves in
// steps calls MediaTimeSourceMoved after each step so the players' clock thread looks at the new
// time; the steady clock is looked at every few milliseconds. Any thread.
class MediaTimeSource
{
public:
    virtual ~MediaTimeSource();
    virtual double Now() const = 0;
    // Whether the source only moves when told (the clock thread then waits for MediaTimeSourceMoved
    // instead of looking at it on its own).
    virtual bool MovesInSteps() const { return true; }
};

// A source a test or a frame pump moves: starts at 0 and moves only through Set and Advance, each
// of which wakes the clock thread.
class ManualMediaTimeSource : public MediaTimeSource
{
public:
    double Now() const override;
    void Set(double seconds);
    void Advance(double seconds);

private:
    std::atomic<double> m_Now{ 0.0 };
};

// Null restores the steady clock.
void SetMediaTimeSource(const std::shared_ptr<MediaTimeSource>& source);
std::shared_ptr<MediaTimeSource> GetMediaTimeSource();
double MediaTimeNow();
void MediaTimeSourceMoved();
}
