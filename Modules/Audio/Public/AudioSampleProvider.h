#pragma once
#include <atomic>
#include <cstdint>

class Object;
class AudioSampleProviderRef;

// A queue of sample frames that a producer (a video's audio track) fills and a consumer reads,
// known to the audio system by a 32-bit ID. The ID map keeps one counted reference to each
// provider until the audio system is cleaned up; users hold further counted references. Create
// and Lookup take the map's lock and may run on any thread; the frame counters are atomic.
class AudioSampleProvider
{
public:
    // Registers a new provider under a new ID (never 0) and answers the ID.
    static uint32_t Create(uint16_t channelCount, uint32_t sampleRate);
    // Stores a counted reference to the provider of that ID in slot; false when there is none.
    static bool Lookup(uint32_t id, AudioSampleProviderRef& slot);
    // Publishes (frames written - frames read) / channel count as the available sample frames.
    static void RefreshAvailableFrames(AudioSampleProvider& provider);
    // While the flag is clear the consumer receives no samples.
    static void SetOutputFlag(AudioSampleProvider& provider, bool output);

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_ChannelCount; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    bool GetOutputFlag() const { return m_Output.load(); }
    uint64_t GetAvailableSampleFrames() const { return m_AvailableSampleFrames.load(); }
    // The producer's and the consumer's running counts of samples (frames times channels).
    void AddWrittenSamples(uint64_t count) { m_WrittenSamples.fetch_add(count); }
    void AddReadSamples(uint64_t count) { m_ReadSamples.fetch_add(count); }

private:
    friend class AudioSampleProviderRef;
    AudioSampleProvider(uint32_t id, uint16_t channelCount, uint32_t sampleRate);
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    uint32_t m_Id;
    uint16_t m_ChannelCount;
    uint32_t m_SampleRate;
    std::atomic<int32_t> m_RefCount;
    std::atomic<bool> m_Output;
    std::atomic<uint64_t> m_WrittenSamples;
    std::atomic<uint64_t> m_ReadSamples;
    std::atomic<uint64_t> m_AvailableSampleFrames;
};

// A counted reference to a provider; null when it holds none.
class AudioSampleProviderRef
{
public:
    AudioSampleProviderRef() : m_Provider(nullptr) {}
    AudioSampleProviderRef(const AudioSampleProviderRef& other);
    AudioSampleProviderRef& operator=(const AudioSampleProviderRef& other);
    ~AudioSampleProviderRef() { Reset(); }

    void Reset();
    void Set(AudioSampleProvider* provider);
    AudioSampleProvider* Get() const { return m_Provider; }
    AudioSampleProvider* operator->() const { return m_Provider; }
    explicit operator bool() const { return m_Provider != nullptr; }

private:
    AudioSampleProvider* m_Provider;
};

// A running voice of the mixer that plays one provider's samples. None can be started while the
// audio system is disabled, which it is until an audio manager and its mixer run.
class AudioSampleProviderChannel
{
public:
    // Null while the audio system is disabled or when the channel cannot be started.
    static AudioSampleProviderChannel* Create(uint32_t providerId);
};

// The audio source component, which the video playback plays its tracks through.
#include "Modules/Audio/Public/AudioSource.h"

// The audio system counts as enabled once an audio manager runs its mixer; none does yet.
bool IsAudioSystemEnabled();
