#include "Platform/Media/MediaDispatchQueue.h"
#include "Platform/Media/MediaPlayerClock.h"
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
        if (!m_Worker.joinable())
            m_Worker = std::thread(&MediaDispatchQueue::Run, this);
    }
    m_Wake.notify_one();
}

void MediaLayerStopThreads()
{
    MediaPlayerClock::Get().Stop();
    MediaDispatchQueue::HighPriorityQueue().Stop();
    MediaDispatchQueue::LoadingQueue().Stop();
    MediaDispatchQueue::NotificationQueue().Stop();
}

bool MediaDispatchQueue::IsCurrent() const
{
    return m_Worker.get_id() == std::this_thread::get_id();
}

MediaDispatchQueue& MediaDispatchQueue::LoadingQueue()
{
    static MediaDispatchQueue queue("MediaLoading");
    return queue;
}

MediaDispatchQueue& MediaDispatchQueue::NotificationQueue()
{
    static MediaDispatchQueue queue("MediaNotify");
    return queue;
}

MediaDispatchQueue& MediaDispatchQueue::HighPriorityQueue()
{
    static MediaDispatchQueue queue("MediaResource");
    return queue;
}

void MediaDispatchQueue::Run()
{
    // Thread names are at most 15 characters.
    pthread_setname_np(pthread_self(), std::string(m_Name).substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stopping || !m_Blocks.empty(); });
        if (m_Blocks.empty())
            return;
        std::function<void()> block = std::move(m_Blocks.front());
        m_Blocks.pop_front();
        lock.unlock();
        block();
        lock.lock();
    }
}
}
