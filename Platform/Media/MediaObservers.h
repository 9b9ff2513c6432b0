#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mediasw
{
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;
extern const char* const AVPlayerItemPlaybackStalledNotification;

enum NSKeyValueObservingOptions : uint32_t
{
    NSKeyValueObservingOptionNew = 1,
    NSKeyValueObservingOptionOld = 2,
    NSKeyValueObservingOptionInitial = 4,
};

// What an observer is told: the key path or notification name, the new value of an observed
// property (an integer: a status, a rate times 1000, or an object's presence) and whether that
// value is the null object, and the context the observer registered with.
struct MediaChange
{
    std::string name;
    int64_t newValue = 0;
    bool newIsNull = false;
    void* context = nullptr;
};

// The observers of one object's properties and notifications. Changes are posted to the layer's
// notification queue and delivered there in order; an initial value is delivered at once on the
// registering thread. Remove returns only when no delivery to that observer is running any more,
// so an observer may go away right after removing itself. Any thread; a delivery may remove
// observers of the same object.
class MediaObservers
{
public:
    typedef std::function<void(const MediaChange&)> Callback;

    MediaObservers() = default;
    MediaObservers(const MediaObservers&) = delete;
    MediaObservers& operator=(const MediaObservers&) = delete;

    // An id for Remove; the callback sees the changes named name.
    uint64_t Add(const std::string& name, void* context, Callback callback);
    void Remove(uint64_t id);
    // Removes every registration of name with that context (the key-value form of removal).
    void Remove(const std::string& name, void* context);
    // Delivers to the observer of id now, on this thread (the initial value).
    void DeliverNow(uint64_t id, const MediaChange& change);
    // Queues the change for every observer of its name; owner is the object these observers belong
    // to, kept alive while the change is delivered and skipped once gone.
    void Post(const std::weak_ptr<const void>& owner, const MediaChange& change);
    size_t Count(const std::string& name) const;

private:
    struct Entry
    {
        uint64_t id;
        std::string name;
        void* context;
        Callback callback;
    };
    // To the observers of the change's name (only the one of onlyId unless 0) whose ids are below
    // registeredBefore.
    void Deliver(const MediaChange& change, uint64_t onlyId, uint64_t registeredBefore);

    // Held while a delivery runs and while entries change: removal waits for deliveries.
    mutable std::recursive_mutex m_Mutex;
    std::vector<Entry> m_Entries;
    uint64_t m_NextId = 1;
};
}
