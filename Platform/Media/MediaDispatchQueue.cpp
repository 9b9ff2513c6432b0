#include "Platform/Media/MediaDispatchQueue.h"
#include <pthread.h>
#include <string>

namespace mediasw
{
MediaDispatchQueue::MediaDispatchQueue(const char* name) : m_Name(name)
{
}

MediaDispatchQueue::~MediaDispatchQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
    }
    m_Wake.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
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
