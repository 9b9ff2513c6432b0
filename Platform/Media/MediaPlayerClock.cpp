/*
 * Runs one thread that ticks the registered items with the current media time. Callers raise
 * m_Requested and signal m_Wake; Run records in m_Handled the request number its finished pass
 * covers, which is what Sync waits for. The first Register starts the thread, and Stop ends it in
 * a state from which Register can start it again.
 */
#include "Platform/Media/MediaPlayerClock.h"
#include <chrono>
#include <pthread.h>
#include "Platform/Media/AVPlayerItem.h"
#include "Platform/Media/MediaTimeSource.h"

namespace mediasw
{
namespace
{
// How often the steady clock is looked at: well below a frame.
const std::chrono::milliseconds kSteadyClockPeriod(4);
}

namespace
{
std::mutex& ClockSlotMutex()
{
    static std::mutex mutex;
    return mutex;
}
// Created by the first Get and deleted by Destroy, after which references from Get are no longer
// valid.
MediaPlayerClock* s_Clock = nullptr;
}

MediaPlayerClock& MediaPlayerClock::Get()
{
    std::lock_guard<std::mutex> lock(ClockSlotMutex());
    if (s_Clock == nullptr)
        s_Clock = new MediaPlayerClock();
    return *s_Clock;
}

MediaPlayerClock* MediaPlayerClock::Existing()
{
    std::lock_guard<std::mutex> lock(ClockSlotMutex());
    return s_Clock;
}

void MediaPlayerClock::Destroy()
{
    MediaPlayerClock* clock = nullptr;
    {
        std::lock_guard<std::mutex> lock(ClockSlotMutex());
        clock = s_Clock;
        s_Clock = nullptr;
    }
    // Done outside the slot lock: the destructor joins the clock thread, and a tick that calls Get
    // or Existing would otherwise block it.
    delete clock;
}

MediaPlayerClock::~MediaPlayerClock()
{
    Stop();
}

void MediaPlayerClock::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        // Moved out so that the join can happen without m_Mutex, which Run needs in order to
        // finish.
        worker = std::move(m_Worker);
    }
    m_Wake.notify_all();
    m_Done.notify_all();
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Items.clear();
    m_Stopping = false;
    // Leaves no request open, so a Sync that wakes only after m_Stopping is reset still finds its
    // number handled.
    m_Handled = m_Requested;
}

void MediaPlayerClock::Register(const std::shared_ptr<AVPlayerItem>& item)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::weak_ptr<AVPlayerItem>& known : m_Items)
            if (known.lock() == item)
                return;
        // Held weakly: registering does not keep an item alive, and Run removes expired entries.
        m_Items.push_back(item);
        if (!m_Worker.joinable())
            m_Worker = std::thread(&MediaPlayerClock::Run, this);
        ++m_Requested;
    }
    m_Wake.notify_all();
}

void MediaPlayerClock::Moved()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Requested;
    }
    m_Wake.notify_all();
}

void MediaPlayerClock::SourceChanged()
{
    Moved();
}

// Waits for a pass that began after this call; without a thread it returns at once. It must not be
// called from a tick, which would wait for its own pass.
void MediaPlayerClock::Sync()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Worker.joinable())
        return;
    const uint64_t wanted = ++m_Requested;
    m_Wake.notify_all();
    m_Done.wait(lock, [this, wanted] { return m_Handled >= wanted || m_Stopping; });
}

void MediaPlayerClock::Run()
{
    pthread_setname_np(pthread_self(), "MediaClock");
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stopping)
    {
        // Asked anew on each pass. A source that moves in steps lets the thread sleep until a
        // request; otherwise it wakes every 4 ms.
        const bool steps = GetMediaTimeSource()->MovesInSteps();
        if (m_Handled == m_Requested)
        {
            if (steps)
                m_Wake.wait(lock, [this] { return m_Stopping || m_Handled != m_Requested; });
            else
                m_Wake.wait_for(lock, kSteadyClockPeriod);
        }
        if (m_Stopping)
            break;
        // Read before the ticks: if it is 5 and two requests arrive meanwhile, m_Handled becomes 5
        // against 7 and another pass follows without waiting.
        const uint64_t handling = m_Requested;
        std::vector<std::shared_ptr<AVPlayerItem>> items;
        for (size_t i = 0; i < m_Items.size();)
        {
            std::shared_ptr<AVPlayerItem> item = m_Items[i].lock();
            if (!item)
            {
                m_Items.erase(m_Items.begin() + std::ptrdiff_t(i));
                continue;
            }
            items.push_back(std::move(item));
            ++i;
        }
        // Ticks run unlocked, so an item may call Register or Moved from within one.
        lock.unlock();
        const double now = MediaTimeNow();
        for (const std::shared_ptr<AVPlayerItem>& item : items)
            item->ClockTick(now);
        // May drop the last reference to an item, so it comes before the lock is taken again and
        // no item is destroyed under it.
        items.clear();
        lock.lock();
        m_Handled = handling;
        m_Done.notify_all();
    }
    m_Done.notify_all();
}
}
