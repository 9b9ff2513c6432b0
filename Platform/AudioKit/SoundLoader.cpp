/*
 * Opens sounds on one worker thread fed by a queue. Queue adds a sound and wakes Run, which takes
 * the front one, opens it without holding m_Lock and publishes the result through the sound's
 * openState. m_Lock guards the queue, m_Current and m_Quit; m_Wake tells the worker of work or
 * quitting, m_Done tells Cancel that an open has finished.
 */
#include "Platform/AudioKit/SoundLoader.h"
#include <pthread.h>
#include <algorithm>
#include <cstring>
#include <system_error>

namespace audiokit
{
SoundLoader::~SoundLoader()
{
    {
        std::lock_guard<std::mutex> held(m_Lock);
        m_Quit = true;
        for (SoundImpl* sound : m_Queue)
            sound->openState.store(2);
        m_Queue.clear();
        if (m_Current != nullptr)
            m_Current->cancelOpen.store(true);
    }
    // Woken and joined after m_Lock is released: Run needs that lock to finish its open and see
    // m_Quit, so joining while holding it would deadlock.
    m_Wake.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

bool SoundLoader::Queue(SoundImpl* sound)
{
    std::lock_guard<std::mutex> held(m_Lock);
    if (!m_Thread.joinable())
    {
        try
        {
            m_Thread = std::thread([this] { Run(); });
        }
        catch (const std::system_error&)
        {
            return false;
        }
    }
    m_Queue.push_back(sound);
    m_Wake.notify_all();
    return true;
}

// A sound still queued is removed and marked failed at once. One being opened is asked to stop and
// waited for. One that is neither is left as it is.
void SoundLoader::Cancel(SoundImpl* sound)
{
    std::unique_lock<std::mutex> held(m_Lock);
    const auto queued = std::find(m_Queue.begin(), m_Queue.end(), sound);
    if (queued != m_Queue.end())
    {
        m_Queue.erase(queued);
        sound->openState.store(2);
        return;
    }
    if (m_Current != sound)
        return;
    sound->cancelOpen.store(true);
    m_Done.wait(held, [&] { return m_Current != sound; });
}

void SoundLoader::Run()
{
    // Named by itself before its first open (a thread starts with its creator's name), to the
    // 15 characters the kernel keeps, as the engine's threads are.
    char name[16];
    strncpy(name, "ZelkoAudioLoader", sizeof(name) - 1);
    name[sizeof(name) - 1] = 0;
    pthread_setname_np(pthread_self(), name);
    std::unique_lock<std::mutex> held(m_Lock);
    for (;;)
    {
        m_Wake.wait(held, [this] { return m_Quit || !m_Queue.empty(); });
        if (m_Quit)
            return;
        SoundImpl* sound = m_Queue.front();
        m_Queue.erase(m_Queue.begin());
        // Set under the same hold of the lock that took the sound off the queue, so Cancel finds
        // it in one place or the other.
        m_Current = sound;
        held.unlock();

        const FMOD_CREATESOUNDEXINFO* info = sound->pendingHasInfo ? &sound->pendingInfo : nullptr;
        const FMOD_RESULT result = OpenSound(m_System, sound->pendingName.data(), sound->mode & ~FMOD_NONBLOCKING, info, sound);
        if (result == FMOD_OK)
        {
            std::lock_guard<std::mutex> system(m_System->lock);
            if (sound->subSound != nullptr)
                m_System->sounds.push_back(sound->subSound);
        }
        else
            DiscardSoundData(sound);
        // Stored before openState, so a thread that sees the new state also reads this result.
        sound->openResult = result;
        // Release ordering: whoever sees the state also sees the decoded sound.
        sound->openState.store(result == FMOD_OK ? 0 : 2, std::memory_order_release);

        held.lock();
        m_Current = nullptr;
        m_Done.notify_all();
    }
}
} // namespace audiokit
