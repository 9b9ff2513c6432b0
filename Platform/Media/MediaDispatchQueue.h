#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace mediasw
{
// A serial queue of the layer's own: blocks run one after another, in the order they were added,
// on the queue's one worker thread, started with the first block. Asset loading, completions and
// resource-loader requests arrive through these, never on the caller's thread. The destructor
// runs what is queued and joins the worker. Any thread may add blocks.
class MediaDispatchQueue
{
public:
    explicit MediaDispatchQueue(const char* name);
    ~MediaDispatchQueue();
    MediaDispatchQueue(const MediaDispatchQueue&) = delete;
    MediaDispatchQueue& operator=(const MediaDispatchQueue&) = delete;

    void Async(std::function<void()> block);
    // Returns once every block queued before the call has run (at once on the queue's own worker).
    void Sync();
    // Runs what is queued and joins the worker; the next block starts it again.
    void Stop();
    // Whether the calling thread is this queue's worker.
    bool IsCurrent() const;

    // The layer's queue for loading keys of assets (process-wide, made on first use until
    // MediaLayerStopThreads).
    static MediaDispatchQueue& LoadingQueue();
    // The layer's queue for key-value observations, notifications and seek completions.
    static MediaDispatchQueue& NotificationQueue();
    // The high-priority queue that resource-loader delegates answer on.
    static MediaDispatchQueue& HighPriorityQueue();

private:
    void Run();

    const char* m_Name;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Blocks;
    bool m_Stopping = false;
    std::thread m_Worker;
};

// Stops the layer's own threads and frees what its process-wide state holds (the shared queues,
// the players' clock, the installed time source, pooled picture storage), all made again when next
// needed: the engine calls it at its end, so that nothing of the layer runs or frees memory after
// the engine's memory is torn down. Call it with no asset loading and no player playing.
void MediaLayerStopThreads();
}
