#pragma once
// The thread "ZelkoAudioLoader" that opens the sounds created with FMOD_NONBLOCKING, one at a time
// in the order they were asked for, through the same file hooks and decoders as a blocking open.
// A sound is opening (state 1) from its queueing until the loader sets it ready (0) or failed (2);
// Cancel returns once the loader no longer touches the sound, so it may be freed. Started on the
// first queued sound; the destructor cancels what is left and joins the thread.
#include <condition_variable>
#include <mutex>
#include <thread>
#include "Platform/AudioKit/KitInternal.h"

namespace audiokit
{
class SoundLoader
{
public:
    explicit SoundLoader(SystemImpl* system) : m_System(system) {}
    ~SoundLoader();
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;

    // The sound holds its name, mode and extended info; false when the thread could not start.
    bool Queue(SoundImpl* sound);
    void Cancel(SoundImpl* sound);

private:
    void Run();

    SystemImpl* m_System;
    std::mutex m_Lock;
    std::condition_variable m_Wake, m_Done;
    KitVector<SoundImpl*> m_Queue;
    SoundImpl* m_Current = nullptr;
    bool m_Quit = false;
    std::thread m_Thread;
};
} // namespace audiokit
