/*
 * Plays one track's float samples through SDL2's queued audio: each slice is scaled by the volume,
 * interleaved and added to the device's queue. The device opens when the first usable slice
 * arrives, and a failed open is remembered, so later slices are dropped without another try or
 * message. A process-wide atomic flag, kept apart from the device objects, holds whether direct
 * output is wanted; the objects themselves do not consult it.
 */
#include "Platform/Media/MediaAudioDevice.h"
#include <SDL2/SDL.h>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace mediasw
{
namespace
{
std::atomic<bool> s_DirectOutput{false};

// SDL's audio stays up once started: devices of later items open on it.
bool StartAudioSubsystem()
{
    static std::mutex mutex;
    static bool started = false;
    std::lock_guard<std::mutex> lock(mutex);
    // A failed start leaves the flag false, so the next device to open tries again.
    if (!started)
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return started;
}
}

void SetMediaDirectAudioOutput(bool enabled)
{
    s_DirectOutput.store(enabled);
}

bool IsMediaDirectAudioOutputEnabled()
{
    return s_DirectOutput.load();
}

MediaAudioDevice::MediaAudioDevice(int sampleRate, uint32_t channels) : m_SampleRate(sampleRate), m_Channels(channels)
{
}

MediaAudioDevice::~MediaAudioDevice()
{
    if (m_Device != 0)
        SDL_CloseAudioDevice(m_Device);
}

bool MediaAudioDevice::Open()
{
    if (m_Device != 0 || m_Failed)
        return m_Device != 0;
    if (m_SampleRate <= 0 || m_Channels == 0 || m_Channels > 8 || !StartAudioSubsystem())
    {
        m_Failed = true;
        fprintf(stderr, "The media layer's audio device cannot be opened: %s\n", SDL_GetError());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = m_SampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = Uint8(m_Channels);
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // With no callback in the wanted format, SDL takes samples from SDL_QueueAudio. The last 0
    // allows no format changes, so SDL converts for the hardware and the queued layout stays as
    // asked.
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_Device == 0)
    {
        m_Failed = true;
        fprintf(stderr, "The media layer's audio device cannot be opened: %s\n", SDL_GetError());
        return false;
    }
    // SDL opens a device paused; without this the queue would grow and nothing would sound.
    SDL_PauseAudioDevice(m_Device, 0);
    return true;
}

void MediaAudioDevice::Queue(const std::vector<std::vector<float>>& channels, int64_t frames, float volume)
{
    if (frames <= 0 || channels.size() < m_Channels || !Open())
        return;
    // With two channels, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
    m_Interleaved.resize(size_t(frames) * m_Channels);
    for (int64_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < m_Channels; ++c)
            m_Interleaved[size_t(i) * m_Channels + c] = channels[c][size_t(i)] * volume;
    SDL_QueueAudio(m_Device, m_Interleaved.data(), Uint32(m_Interleaved.size() * sizeof(float)));
}

void MediaAudioDevice::Clear()
{
    if (m_Device != 0)
        SDL_ClearQueuedAudio(m_Device);
}

uint32_t MediaAudioDevice::QueuedBytes() const
{
    return m_Device != 0 ? SDL_GetQueuedAudioSize(m_Device) : 0;
}
}
