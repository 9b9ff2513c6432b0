/*
 * Holds the process's one installed time source behind a mutex and answers every time read from
 * it, beginning with the steady clock. A read copies the shared pointer under the lock and calls
 * the source after releasing it. Installing a source, or setting a manual one, first puts the new
 * value in place and then tells the player clock, if one exists.
 */
#include "Platform/Media/MediaTimeSource.h"
#include <chrono>
#include <mutex>
#include "Platform/Media/MediaPlayerClock.h"

namespace mediasw
{
namespace
{
class SteadyMediaTimeSource : public MediaTimeSource
{
public:
    double Now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool MovesInSteps() const override { return false; }
};

std::mutex& TimeSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The steady clock is a static object held without ownership, so that the default needs no
// memory (nothing is left to free at the process's end).
std::shared_ptr<MediaTimeSource> SteadySource()
{
    static SteadyMediaTimeSource steady;
    return std::shared_ptr<MediaTimeSource>(std::shared_ptr<MediaTimeSource>(), &steady);
}

std::shared_ptr<MediaTimeSource>& InstalledTimeSource()
{
    static std::shared_ptr<MediaTimeSource> source = SteadySource();
    return source;
}
}

MediaTimeSource::~MediaTimeSource() = default;

double ManualMediaTimeSource::Now() const
{
    return m_Now.load();
}

void ManualMediaTimeSource::Set(double seconds)
{
    // Stored before the notice, so a clock that looks at once reads the new time.
    m_Now.store(seconds);
    MediaTimeSourceMoved();
}

void ManualMediaTimeSource::Advance(double seconds)
{
    Set(m_Now.load() + seconds);
}

void SetMediaTimeSource(const std::shared_ptr<MediaTimeSource>& source)
{
    {
        // The scope releases the mutex before the clock is told, so reading the time from
        // SourceChanged cannot deadlock here.
        std::lock_guard<std::mutex> lock(TimeSourceMutex());
        InstalledTimeSource() = source ? source : SteadySource();
    }
    if (MediaPlayerClock* clock = MediaPlayerClock::Existing())
        clock->SourceChanged();
}

std::shared_ptr<MediaTimeSource> GetMediaTimeSource()
{
    std::lock_guard<std::mutex> lock(TimeSourceMutex());
    return InstalledTimeSource();
}

double MediaTimeNow()
{
    return GetMediaTimeSource()->Now();
}

void MediaTimeSourceMoved()
{
    if (MediaPlayerClock* clock = MediaPlayerClock::Existing())
        clock->Moved();
}
}
