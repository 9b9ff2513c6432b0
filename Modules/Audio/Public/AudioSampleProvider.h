#pragma once
// A single-producer, single-consumer queue of interleaved float sample frames: one second of audio
// in a ring whose two sample counters only grow. One producer thread queues frames and asks for
// discards; one consumer (the kit's mixer thread, through a provider channel) reads them, with a
// 64-frame raised-cosine fade wherever the stream starts, stops or jumps, a silent lead-in before
// every fade-in, silence padding on request and a playback-speed factor. Neither side allocates
// or locks. Overflow is reported to a native handler, to the managed owner and as a warning; a
// frames-available notification fires when the free space crosses the threshold.
//
// Providers are found by id through a process-wide registry under a spinning reader-writer word.
// The registry's own reference does not keep a provider alive: when every other holder has let go
// the entry goes, and the id is not found again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/SharedObject.h"

class AudioSampleProviderRef;

class AudioSampleProvider : public ThreadSharedObject<AudioSampleProvider>
{
public:
    // (user data, provider id, frame count): available frames, or frames dropped by an overflow.
    typedef void (*SampleFramesHandler)(void* userData, uint32_t providerId, uint32_t sampleFrameCount);

    static constexpr uint32_t kFadeFrames = 64;

    AudioSampleProvider(uint32_t id, uint16_t channelCount, uint32_t sampleRate);
    ~AudioSampleProvider() override;

    uint32_t GetId() const { return m_Id; }
    uint16_t GetChannelCount() const { return m_ChannelCount; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    // The ring's size in samples (one second) and the whole frames waiting in it.
    uint64_t GetCapacitySamples() const { return m_Capacity; }
    uint32_t GetBufferedFrames() const;
    // What the frames-available notification reports: the buffered frames less a pending discard,
    // less the 64 frames a playing fader still holds back, never below 0.
    uint32_t GetAvailableFrameCount() const;
    // Frames still to be dropped by the consumer after a discard.
    int32_t GetPendingSkipFrames() const { return m_SkipFrames.load(std::memory_order_acquire); }
    bool IsFadedOut() const { return m_Fader.fadedOut.load(std::memory_order_relaxed); }
    bool GetReadEnabled() const { return m_ReadEnabled.load(std::memory_order_relaxed); }
    bool GetPadWithSilence() const { return m_PadWithSilence.load(std::memory_order_relaxed); }

    // ---- Producer side ----

    // Frames stored; null samples, a provider that accepts none or no whole sample give 0.
    uint32_t QueueSampleFrames(const float* samples, uint32_t frameCount);
    // The consumer drops everything buffered now (fading out what it plays of it first).
    void DiscardBufferedFrames();

    // ---- Consumer side ----

    // Fills the output block (sampleCount floats, whole frames of the provider's channels) and
    // answers the frames written from its start.
    uint32_t ConsumeSampleFrames(float* output, size_t sampleCount);

    // ---- Settings (from the provider's owner) ----

    void SetReadEnabled(bool enabled) { m_ReadEnabled.store(enabled, std::memory_order_relaxed); }
    // Before a consumer starts: the next frames read fade in after the silent lead-in.
    void MarkFadedOut() { m_Fader.fadedOut.store(true, std::memory_order_relaxed); }
    void SetPadWithSilence(bool pad) { m_PadWithSilence.store(pad, std::memory_order_relaxed); }
    void SetAcceptsSamples(bool accepts) { m_AcceptsSamples.store(accepts, std::memory_order_relaxed); }
    // A negative or non-finite speed reads nothing, as 0 does.
    void SetSpeed(float speed) { m_Speed.store(speed, std::memory_order_relaxed); }
    float GetSpeed() const { return m_Speed.load(std::memory_order_relaxed); }
    void SetFreeFramesThreshold(uint32_t frames) { m_FreeFramesThreshold.store(frames, std::memory_order_relaxed); }
    void SetFramesAvailableEventsEnabled(bool enabled) { m_EnableFramesAvailableEvents.store(enabled, std::memory_order_relaxed); }
    // Set before the producer starts: the producer reads them without a lock.
    void SetFramesAvailableHandler(SampleFramesHandler handler, void* userData);
    void SetOverflowHandler(SampleFramesHandler handler, void* userData);
    // The managed provider object notified on the producer thread (weakly held), or none; the
    // current scripting domain is kept for attaching that thread.
    void SetScriptingOwner(ScriptingObjectPtr owner);
    bool HasScriptingOwner() const { return m_ScriptingOwner.load(std::memory_order_acquire) >= 0; }

    // The raised-cosine window value at a position from 0 to 64 (1 at 64).
    static float FadeWindowAt(float position);

private:
    friend class AudioSampleProviderRef;
    friend void ReleaseAudioSampleProviderReference(AudioSampleProvider* provider);

    uint64_t WriteSamples(const float* samples, uint64_t count);
    uint64_t ReadSamples(float* samples, uint64_t count);
    uint64_t SkipSamples(uint64_t count);
    uint64_t ReadableSamples() const;
    // Fades over the first (in) or last (out) min(frames, 64) frames of the block; a fade over no
    // frame changes no sample.
    void FadeIn(float* frames, uint32_t frameCount);
    void FadeOut(float* frames, uint32_t frameCount);
    uint32_t ReadWithSpeed(float* samples, uint32_t frameCount);
    void Notify(SampleFramesHandler handler, void* userData, uint32_t count, bool overflow, bool& attached);

    uint32_t m_Id;
    uint16_t m_ChannelCount;
    uint32_t m_SampleRate;
    std::atomic<int64_t> m_ScriptingOwner{-1}; // weak handle
    std::atomic<ScriptingDomainPtr> m_ScriptingDomain{nullptr};
    std::atomic<uint32_t> m_FreeFramesThreshold{0};
    uint32_t m_NotifiedThreshold = 0; // producer only
    std::atomic<bool> m_EnableFramesAvailableEvents{false};
    SampleFramesHandler m_FramesAvailableHandler = nullptr;
    void* m_FramesAvailableUserData = nullptr;
    SampleFramesHandler m_OverflowHandler = nullptr;
    void* m_OverflowUserData = nullptr;
    std::atomic<int32_t> m_SkipFrames{0};
    alignas(64) std::atomic<uint64_t> m_ReadIndex{0};
    alignas(64) std::atomic<uint64_t> m_WriteIndex{0};
    alignas(64) float* m_Buffer = nullptr;
    uint64_t m_Capacity = 0;
    std::atomic<bool> m_PadWithSilence{false};
    struct Fader
    {
        uint16_t channelCount;
        std::atomic<bool> fadedOut; // written by the consumer; the producer's notification reads it
    } m_Fader;
    std::atomic<bool> m_AcceptsSamples{true};
    std::atomic<bool> m_ReadEnabled{true};
    std::atomic<float> m_Speed{1.0f};
};

// A counted reference to a provider; null when it holds none. Not shared between threads: each
// thread keeps its own reference.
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

// A new provider (one second of buffer) under a new id, never 0; 0 without channels or rate.
// The caller acquires it to hold it; until then only the registry knows it.
uint32_t CreateAudioSampleProvider(uint16_t channelCount, uint32_t sampleRate);
// Assigns the provider of that id to the reference (counted); false for an id not registered.
bool AcquireAudioSampleProvider(uint32_t id, AudioSampleProviderRef& reference);
// Drops one counted reference: the last one besides the registry's takes the entry out.
void ReleaseAudioSampleProviderReference(AudioSampleProvider* provider);
// The id counter's next value (tests: the wrap past 0).
void SetNextAudioSampleProviderIdForTests(uint32_t id);

// Whether the audio manager runs with audio on.
bool IsAudioSystemEnabled();
