/*
 * Keeps a list of callbacks by name and tells them of changes, either at once or through the
 * notification queue. Both ways end in Deliver, which holds the recursive mutex while callbacks
 * run; that makes removal from another thread wait and lets a callback remove entries itself. Ids
 * rise with each registration, and Post uses them to leave out late observers.
 */
#include "Platform/Media/MediaObservers.h"
#include <algorithm>
#include "Platform/Media/MediaDispatchQueue.h"

namespace mediasw
{
const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";

uint64_t MediaObservers::Add(const std::string& name, void* context, Callback callback)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Ids start at 1 and are not reused; 0 is kept free because Deliver reads it as no
    // restriction.
    const uint64_t id = m_NextId++;
    m_Entries.push_back(Entry{ id, name, context, std::move(callback) });
    return id;
}

void MediaObservers::Remove(uint64_t id)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(), [id](const Entry& entry) { return entry.id == id; }), m_Entries.end());
}

void MediaObservers::Remove(const std::string& name, void* context)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&name, context](const Entry& entry) { return entry.name == name && entry.context == context; }),
                    m_Entries.end());
}

void MediaObservers::DeliverNow(uint64_t id, const MediaChange& change)
{
    // The largest possible bound, so the id alone selects the observer.
    Deliver(change, id, ~uint64_t(0));
}

void MediaObservers::Post(const std::weak_ptr<const void>& owner, const MediaChange& change)
{
    // Only the observers registered when the change happened hear of it: one that registers
    // later learns the value from its initial delivery, not from a change before its time.
    uint64_t registeredBefore = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        // With ids 1 and 2 registered this is 3; an observer added before the queue runs gets 3
        // and fails the test for ids below 3.
        registeredBefore = m_NextId;
    }
    MediaDispatchQueue::NotificationQueue().Async([this, owner, change, registeredBefore]() {
        // Must come before any use of this, which lives only as long as the owner; held then keeps
        // it alive through the delivery.
        const std::shared_ptr<const void> held = owner.lock();
        if (held)
            Deliver(change, 0, registeredBefore);
    });
}

size_t MediaObservers::Count(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return size_t(std::count_if(m_Entries.begin(), m_Entries.end(), [&name](const Entry& entry) { return entry.name == name; }));
}

void MediaObservers::Deliver(const MediaChange& change, uint64_t onlyId, uint64_t registeredBefore)
{
    // Held through the callbacks, so one that waits for another thread which needs this mutex
    // would never return.
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // By id, since a callback may remove entries.
    std::vector<uint64_t> ids;
    for (const Entry& entry : m_Entries)
        if (entry.name == change.name && (onlyId == 0 || entry.id == onlyId) && entry.id < registeredBefore)
            ids.push_back(entry.id);
    for (uint64_t id : ids)
    {
        const std::vector<Entry>::iterator found = std::find_if(m_Entries.begin(), m_Entries.end(), [id](const Entry& entry) { return entry.id == id; });
        // An earlier callback of this round removed the entry, so it must hear nothing more.
        if (found == m_Entries.end())
            continue;
        MediaChange delivered = change;
        delivered.context = found->context;
        // A copy, since a callback that removes its own entry would otherwise destroy the function
        // it is running in.
        const Callback callback = found->callback;
        callback(delivered);
    }
}
}
