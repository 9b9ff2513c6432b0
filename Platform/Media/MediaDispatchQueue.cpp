/*
 * Runs posted blocks in order on a worker thread that starts with the first block and sleeps on a
 * condition variable while there are none. One mutex guards the blocks, the stopping flag and the
 * starting of the worker, and it is released while a block runs so that the block can post more.
 * Three process-wide queues are made from the same class on demand, and MediaLayerStopThreads
 * takes them down in an order set by who posts to whom.
 */
#include "Platform/Media/MediaDispatchQueue.h"
#include <future>
#include "Platform/Media/CVPixelBuffer.h"
#include "Platform/Media/MediaPlayerClock.h"
#include "Platform/Media/MediaTimeSource.h"
#include <pthread.h>
#include <string>

namespace mediasw
{
MediaDispatchQueue::MediaDispatchQueue(const char* name) : m_Name(name)
{
}

MediaDispatchQueue::~MediaDispatchQueue()
{
    Stop();
}

void MediaDispatchQueue::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        // The handle is moved out so that the join happens without the mutex, which the worker
        // needs to finish its blocks. The emptied member lets a later Async start a new worker.
        worker = std::move(m_Worker);
    }
    m_Wake.notify_all();
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stopping = false;
}

void MediaDispatchQueue::Async(std::function<void()> block)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Blocks.push_back(std::move(block));
        // Checked and started under the lock, so two threads adding first blocks at once cannot
        // start two workers.
        if (!m_Worker.joinable())
            m_Worker = std::thread(&MediaDispatchQueue::Run, this);
    }
    m_Wake.notify_one();
}

void MediaDispatchQueue::Sync()
{
    // The worker would wait for ever here, as the block below could not run until the current one
    // returned.
    if (IsCurrent())
        return;
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    Async([&reached] { reached.set_value(); });
    done.wait();
}

bool MediaDispatchQueue::IsCurrent() const
{
    // Without a worker this is the empty id, which matches no running thread.
    return m_Worker.get_id() == std::this_thread::get_id();
}

namespace
{
// The layer's shared queues: made on first use, destroyed by MediaLayerStopThreads (so that what
// they hold goes while the engine's memory is still there).
std::mutex& SharedQueuesMutex()
{
    static std::mutex mutex;
    return mutex;
}
MediaDispatchQueue* s_LoadingQueue = nullptr;
MediaDispatchQueue* s_NotificationQueue = nullptr;
MediaDispatchQueue* s_HighPriorityQueue = nullptr;

MediaDispatchQueue& SharedQueue(MediaDispatchQueue*& slot, const char* name)
{
    std::lock_guard<std::mutex> lock(SharedQueuesMutex());
    if (slot == nullptr)
        slot = new MediaDispatchQueue(name);
    return *slot;
}

void DestroySharedQueue(MediaDispatchQueue*& slot)
{
    MediaDispatchQueue* queue = nullptr;
    {
        // The slot is emptied under the lock and the queue deleted outside it. A last block may
        // ask for a shared queue, and would wait for this mutex while the delete waits for the
        // block.
        std::lock_guard<std::mutex> lock(SharedQueuesMutex());
        queue = slot;
        slot = nullptr;
    }
    // Runs what is queued and joins the worker.
    delete queue;
}
}

MediaDispatchQueue& MediaDispatchQueue::LoadingQueue()
{
    return SharedQueue(s_LoadingQueue, "MediaLoading");
}

MediaDispatchQueue& MediaDispatchQueue::NotificationQueue()
{
    return SharedQueue(s_NotificationQueue, "MediaNotify");
}

MediaDispatchQueue& MediaDispatchQueue::HighPriorityQueue()
{
    return SharedQueue(s_HighPriorityQueue, "MediaResource");
}

void MediaDispatchQueue::Run()
{
    // Thread names are at most 15 characters.
    pthread_setname_np(pthread_self(), std::string(m_Name).substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stopping || !m_Blocks.empty(); });
        // A stop does not cut the queue short: the worker leaves once no block is left.
        if (m_Blocks.empty())
            return;
        std::function<void()> block = std::move(m_Blocks.front());
        m_Blocks.pop_front();
        lock.unlock();
        block();
        lock.lock();
    }
}

void MediaLayerStopThreads()
{
    // The clock posts to the notification queue and resource answers may finish loads: the
    // notification queue goes last.
    MediaPlayerClock::Destroy();
    DestroySharedQueue(s_HighPriorityQueue);
    DestroySharedQueue(s_LoadingQueue);
    DestroySharedQueue(s_NotificationQueue);
    // The workers are joined by now, so no block on these queues can still be using the time
    // source or the pool.
    SetMediaTimeSource(nullptr);
    CVPixelBuffer::ReleasePooledStorage();
}
}
