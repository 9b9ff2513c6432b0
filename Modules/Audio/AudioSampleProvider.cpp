/*
 * Carries audio samples from a producing thread to a consuming one through a ring buffer, and
 * keeps the providers in a registry by id. QueueSampleFrames fills the ring, reports low free
 * space and overflow to native and scripting handlers, and drops what does not fit.
 * ConsumeSampleFrames drains it, applying pending discards, the speed and the fades that soften
 * starts, stops and jumps. The write index is moved by the producing side and the read index by
 * the consuming side, so the ring needs no lock but allows one thread on each side. Providers are
 * reference counted, and a spinning reader-writer word guards the registry.
 */
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include "Modules/Audio/Public/AudioScriptingClasses.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/StlAllocator.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// ---- Registry ----

// The reader-writer word: 0 free, kWriter held by a writer, n > 0 held by n readers.
constexpr int32_t kWriter = -15;

struct ProviderRegistry
{
    typedef std::map<uint32_t, AudioSampleProvider*, std::less<uint32_t>,
                     StlAllocator<std::pair<const uint32_t, AudioSampleProvider*>, kMemAudioId> >
        Map;
    Map providers; // each entry holds one counted reference
    std::atomic<int32_t> word{0};
    // The last id tried; creation adds 1 to get the next.
    std::atomic<uint32_t> counter{0};
};

// Null until first use and again after cleanup; a later GetRegistry then builds an empty registry
// whose ids start from 1.
std::atomic<ProviderRegistry*> s_Registry{nullptr};

ProviderRegistry& GetRegistry()
{
    ProviderRegistry* registry = s_Registry.load(std::memory_order_acquire);
    if (registry != nullptr)
        return *registry;
    ProviderRegistry* made = ZELKO_NEW(ProviderRegistry, kMemAudio)();
    // Threads may race to here. The exchange lets one pointer in, and on failure it loads the
    // winner's pointer into registry, which is returned below.
    if (s_Registry.compare_exchange_strong(registry, made, std::memory_order_acq_rel))
        return *made;
    ZELKO_DELETE(made, kMemAudio); // another thread made it first
    return *registry;
}

// Spins until no reader or writer holds the word. It is not recursive: a thread that already holds
// the word in either way would wait for itself forever.
void LockWriter(ProviderRegistry& registry)
{
    int32_t expected = 0;
    while (!registry.word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // A failed exchange puts the value it found into expected. Without the reset, a found
        // count of 3 readers would be matched on the next try and the writer would enter beside
        // them.
        expected = 0;
        std::this_thread::yield();
    }
}

void UnlockWriter(ProviderRegistry& registry)
{
    registry.word.store(0, std::memory_order_release);
}

void LockReader(ProviderRegistry& registry)
{
    int32_t seen = registry.word.load(std::memory_order_relaxed);
    for (;;)
    {
        if (seen == kWriter)
        {
            std::this_thread::yield();
            seen = registry.word.load(std::memory_order_relaxed);
            continue;
        }
        // On failure seen is refreshed, so the loop tests for a writer again before counting
        // itself in, for example from 2 to 3.
        if (registry.word.compare_exchange_weak(seen, seen + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
}

void UnlockReader(ProviderRegistry& registry)
{
    registry.word.fetch_sub(1, std::memory_order_release);
}

// At engine cleanup every entry lets go of its reference; holders left keep their providers.
void DestroyRegistry(void*)
{
    // The pointer is cleared first, so that references released from now on find no registry and
    // are simply let go.
    ProviderRegistry* registry = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    for (auto& entry : registry->providers)
        entry.second->Release();
    ZELKO_DELETE(registry, kMemAudio);
}

InitCleanupRegistry::Node s_RegistryNode;
// No init function is given, because GetRegistry builds the registry on demand.
RegisterInitCleanup s_RegistryRegistration(s_RegistryNode, nullptr, &DestroyRegistry, 0);

// ---- Fade window ----

struct FadeWindow
{
    float values[AudioSampleProvider::kFadeFrames + 1];
    FadeWindow()
    {
        // The window rises from 0 at k = 0 along a cosine, so a gain taken from it has no sudden
        // step at the silent end.
        for (uint32_t k = 0; k < AudioSampleProvider::kFadeFrames; ++k)
            values[k] = 0.5f - 0.5f * std::cos(float(k) * 0.049087387f);
        values[AudioSampleProvider::kFadeFrames] = 1.0f; // the window's end, for the last step's neighbour
    }
};

const FadeWindow& GetFadeWindow()
{
    static const FadeWindow window; // constant once built: nothing to reset
    return window;
}

// The samples the block of frames holds, in 64 bits.
inline uint64_t Samples(uint64_t frames, uint16_t channels)
{
    // A 32-bit frame count times a 16-bit channel count needs at most 48 bits, so such a product
    // cannot wrap.
    return frames * uint64_t(channels);
}
} // namespace

// ---- Provider ----

AudioSampleProvider::AudioSampleProvider(uint32_t id, uint16_t channelCount, uint32_t sampleRate)
    : ThreadSharedObject<AudioSampleProvider>(kMemAudio), m_Id(id), m_ChannelCount(channelCount), m_SampleRate(sampleRate)
{
    // The ring holds one second: 48000 Hz with 2 channels gives 96000 samples.
    // CreateAudioSampleProvider refuses zero for either value, which keeps the modulo by
    // m_Capacity valid.
    m_Capacity = Samples(sampleRate, channelCount);
    m_Buffer = static_cast<float*>(ZELKO_MALLOC_ALIGNED(kMemAudio, size_t(m_Capacity) * sizeof(float), 4));
    m_Fader.channelCount = channelCount;
    // Starting as faded out makes the first block that is read fade in.
    m_Fader.fadedOut.store(true, std::memory_order_relaxed);
}

AudioSampleProvider::~AudioSampleProvider()
{
    // Frees the scripting handle, which would otherwise outlive the provider.
    SetScriptingOwner(nullptr);
    ZELKO_FREE(kMemAudio, m_Buffer);
}

// Reads the window between its entries by linear interpolation: position 2.25 gives entry 2 plus a
// quarter of the step to entry 3. Positions outside the window are clamped to its ends.
float AudioSampleProvider::FadeWindowAt(float position)
{
    const FadeWindow& window = GetFadeWindow();
    // Written as a negation so that NaN also ends here and does not reach the conversion to an
    // index.
    if (!(position > 0.0f))
        return window.values[0];
    if (position >= float(kFadeFrames))
        return window.values[kFadeFrames];
    const uint32_t k = uint32_t(position);
    const float f = position - float(k);
    return window.values[k] + (window.values[k + 1] - window.values[k]) * f;
}

void AudioSampleProvider::FadeIn(float* frames, uint32_t frameCount)
{
    const uint32_t n = std::min(frameCount, kFadeFrames);
    if (n == 0)
        return; // no frame: nothing to fade, the fader as it was
    // A block shorter than the window still runs through the whole curve in larger steps. With n =
    // 4 the frames sit at 0, 1/4, 1/2 and 3/4 of the window.
    const float step = float(kFadeFrames) / float(n);
    for (uint32_t j = 0; j < n; ++j)
    {
        const float gain = FadeWindowAt(float(j) * step);
        for (uint16_t c = 0; c < m_ChannelCount; ++c)
            frames[Samples(j, m_ChannelCount) + c] *= gain;
    }
    m_Fader.fadedOut.store(false, std::memory_order_relaxed);
}

void AudioSampleProvider::FadeOut(float* frames, uint32_t frameCount)
{
    const uint32_t n = std::min(frameCount, kFadeFrames);
    // Set even for an empty block, unlike in FadeIn: with no frames to shape, the output still
    // counts as silent and the next sound fades in.
    m_Fader.fadedOut.store(true, std::memory_order_relaxed);
    if (n == 0)
        return;
    const float step = float(kFadeFrames) / float(n);
    float* last = frames + Samples(frameCount - n, m_ChannelCount);
    for (uint32_t j = 0; j < n; ++j)
    {
        // The curve runs backwards over the last n frames. With n = 4 the positions are 3/4, 1/2,
        // 1/4 and 0 of the window, so the final frame is silent.
        const float gain = FadeWindowAt(float(n - 1 - j) * step);
        for (uint16_t c = 0; c < m_ChannelCount; ++c)
            last[Samples(j, m_ChannelCount) + c] *= gain;
    }
}

uint32_t AudioSampleProvider::GetBufferedFrames() const
{
    if (m_ChannelCount == 0)
        return 0;
    const uint64_t w = m_WriteIndex.load(std::memory_order_acquire);
    const uint64_t r = m_ReadIndex.load(std::memory_order_acquire);
    // Both indices count samples and keep growing; they are reduced to a ring position only on
    // access. With w = 1000, r = 400 and 2 channels, 300 frames are buffered.
    return uint32_t((w - r) / m_ChannelCount);
}

uint32_t AudioSampleProvider::GetAvailableFrameCount() const
{
    // Frames marked for discarding are still in the ring but will not be played normally. The
    // signed type lets the result drop below zero before it is clamped.
    int64_t available = int64_t(GetBufferedFrames()) - std::max<int32_t>(m_SkipFrames.load(std::memory_order_acquire), 0);
    // While sound is on, the length of a full fade-out is held back from the count.
    if (!IsFadedOut())
        available -= int64_t(kFadeFrames);
    return uint32_t(std::max<int64_t>(available, 0));
}

uint64_t AudioSampleProvider::ReadableSamples() const
{
    // For the consuming side, which moves the read index itself and can therefore load it relaxed;
    // the acquire makes the written samples visible.
    return m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load(std::memory_order_relaxed);
}

// Copies up to count samples and stops when the ring is full, returning what fitted. Take a
// capacity of 8, w = 14, r = 10 and count 5: two samples go to slots 6 and 7, two more to slots 0
// and 1, then no space is left and 4 is returned.
uint64_t AudioSampleProvider::WriteSamples(const float* samples, uint64_t count)
{
    uint64_t written = 0;
    while (written < count)
    {
        const uint64_t w = m_WriteIndex.load(std::memory_order_relaxed);
        const uint64_t r = m_ReadIndex.load(std::memory_order_acquire);
        const uint64_t position = w % m_Capacity;
        const uint64_t chunk = std::min(std::min(m_Capacity - position, m_Capacity + r - w), count - written);
        if (chunk == 0)
            break;
        memcpy(m_Buffer + position, samples + written, size_t(chunk) * sizeof(float));
        // Published after the copy: a reader that acquires the new index also sees the samples
        // behind it.
        m_WriteIndex.fetch_add(chunk, std::memory_order_release);
        written += chunk;
    }
    return written;
}

// The mirror of WriteSamples: each chunk ends at the ring's edge, at the write index or at the
// count, and a short return means that the ring ran empty.
uint64_t AudioSampleProvider::ReadSamples(float* samples, uint64_t count)
{
    uint64_t read = 0;
    while (read < count)
    {
        const uint64_t r = m_ReadIndex.load(std::memory_order_relaxed);
        const uint64_t w = m_WriteIndex.load(std::memory_order_acquire);
        const uint64_t position = r % m_Capacity;
        const uint64_t chunk = std::min(std::min(m_Capacity - position, w - r), count - read);
        if (chunk == 0)
            break;
        memcpy(samples + read, m_Buffer + position, size_t(chunk) * sizeof(float));
        // Moved after the copy, since the writer may overwrite these slots as soon as it sees the
        // new index.
        m_ReadIndex.fetch_add(chunk, std::memory_order_release);
        read += chunk;
    }
    return read;
}

uint64_t AudioSampleProvider::SkipSamples(uint64_t count)
{
    uint64_t skipped = 0;
    while (skipped < count)
    {
        const uint64_t r = m_ReadIndex.load(std::memory_order_relaxed);
        const uint64_t w = m_WriteIndex.load(std::memory_order_acquire);
        const uint64_t chunk = std::min(std::min(m_Capacity - r % m_Capacity, w - r), count - skipped);
        if (chunk == 0)
            break;
        m_ReadIndex.fetch_add(chunk, std::memory_order_release);
        skipped += chunk;
    }
    return skipped;
}

// Handler and user data are plain fields that QueueSampleFrames reads without a lock, so set them
// while no thread is queuing. The same holds for the overflow pair.
void AudioSampleProvider::SetFramesAvailableHandler(SampleFramesHandler handler, void* userData)
{
    m_FramesAvailableHandler = handler;
    m_FramesAvailableUserData = userData;
}

void AudioSampleProvider::SetOverflowHandler(SampleFramesHandler handler, void* userData)
{
    m_OverflowHandler = handler;
    m_OverflowUserData = userData;
}

void AudioSampleProvider::SetScriptingOwner(ScriptingObjectPtr owner)
{
    // Minus 1 means no owner. The exchange hands the old handle to one caller only, so two threads
    // cannot free it twice.
    const int64_t previous = m_ScriptingOwner.exchange(-1, std::memory_order_acq_rel);
    if (previous >= 0)
        FreeScriptingGCHandle(uint32_t(previous));
    if (owner == nullptr)
        return;
    m_ScriptingDomain.store(GetScriptingDomain(), std::memory_order_relaxed);
    // The handle is weak, so the provider does not keep its owner alive. It is stored after the
    // domain with release order, so a Notify that acquires it also sees the matching domain.
    m_ScriptingOwner.store(int64_t(NewScriptingWeakGCHandle(owner)), std::memory_order_release);
}

// Calls the native handler first, then the scripting owner if there is one. The event switch holds
// back only the frames-available call to scripting; overflow and the native handler ignore it.
void AudioSampleProvider::Notify(SampleFramesHandler handler, void* userData, uint32_t count, bool overflow, bool& attached)
{
    if (handler != nullptr)
        handler(userData, m_Id, count);
    if (!overflow && !m_EnableFramesAvailableEvents.load(std::memory_order_relaxed))
        return;
    const int64_t handle = m_ScriptingOwner.load(std::memory_order_acquire);
    if (handle < 0)
        return;
    if (!attached)
    {
        ScopedThreadAttach attach(m_ScriptingDomain.load(std::memory_order_relaxed));
        attached = true;
    }
    ScriptingObjectPtr owner = GetScriptingGCHandleTarget(uint32_t(handle));
    if (owner == nullptr)
        return; // collected
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    ScriptingMethodPtr method =
        overflow ? classes.audioSampleProvider_InvokeSampleFramesOverflow : classes.audioSampleProvider_InvokeSampleFramesAvailable;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(owner, method);
    invocation.AddInt(int32_t(count));
    InvokeScriptingRecordMethod(invocation, nullptr);
}

// Returns the frames stored, which may be fewer than offered: when the ring is full the end of the
// block is lost, not older samples.
uint32_t AudioSampleProvider::QueueSampleFrames(const float* samples, uint32_t frameCount)
{
    if (samples == nullptr || !m_AcceptsSamples.load(std::memory_order_relaxed) || m_ChannelCount == 0)
        return 0;
    const uint64_t n = Samples(frameCount, m_ChannelCount);
    if (n == 0)
        return 0;
    const uint64_t w = m_WriteIndex.load(std::memory_order_relaxed);
    const uint64_t r = m_ReadIndex.load(std::memory_order_acquire);
    // Taken before the write, so that the test below can see this call cross the threshold.
    const uint64_t freeBefore = (m_Capacity + r - w) / m_ChannelCount;
    const uint64_t stored = WriteSamples(samples, n) / m_ChannelCount;
    bool attached = false;

    const uint64_t threshold = m_FreeFramesThreshold.load(std::memory_order_relaxed);
    const uint64_t freeAfter = freeBefore - stored;
    // Notifies when free space falls to the threshold, not on every call below it. With a
    // threshold of 10000, going from 12000 free to 9000 notifies and going on to 8000 does not.
    // Raising the threshold to 20000 then notifies once more, because the last one notified was
    // lower.
    const bool notify = threshold < freeBefore ? freeAfter <= threshold : (m_NotifiedThreshold < threshold && freeAfter <= threshold);
    if (notify)
    {
        m_NotifiedThreshold = uint32_t(threshold);
        Notify(m_FramesAvailableHandler, m_FramesAvailableUserData, GetAvailableFrameCount(), false, attached);
    }
    if (Samples(stored, m_ChannelCount) < n)
    {
        // The loss is settled before the handlers run: one that drains the ring now does not bring
        // these frames back.
        const uint64_t dropped = (n - Samples(stored, m_ChannelCount)) / m_ChannelCount;
        Notify(m_OverflowHandler, m_OverflowUserData, uint32_t(dropped), true, attached);
        WarningString(Format("AudioSampleProvider buffer overflow. %u sample frames discarded.", unsigned(dropped)).c_str());
    }
    return uint32_t(stored);
}

// Does not move the read index, which belongs to the consuming side; it leaves a count that
// ConsumeSampleFrames works off. Frames queued afterwards are kept.
void AudioSampleProvider::DiscardBufferedFrames()
{
    int32_t expected = m_SkipFrames.load(std::memory_order_relaxed);
    // The count is replaced, not added to: with 300 buffered and 100 already pending the result is
    // 300, as those 100 are among the buffered. If the consumer changes the count meanwhile, the
    // loop measures again.
    while (!m_SkipFrames.compare_exchange_weak(expected, int32_t(GetBufferedFrames()), std::memory_order_acq_rel, std::memory_order_relaxed))
    {
    }
}

// Changes speed by cutting or repeating whole blocks, not by resampling. At speed 1 it is a plain
// read that leaves the tail untouched when the ring runs short.
uint32_t AudioSampleProvider::ReadWithSpeed(float* samples, uint32_t frameCount)
{
    const float speed = m_Speed.load(std::memory_order_relaxed);
    const uint64_t n = Samples(frameCount, m_ChannelCount);
    // A negative or non-finite speed has no meaning: it reads nothing, as 0 does.
    if (!(speed > 0.0f) || !std::isfinite(speed))
        return 0;
    if (speed == 1.0f)
        return uint32_t(ReadSamples(samples, n) / m_ChannelCount);
    if (speed > 1.0f)
    {
        const uint32_t read = uint32_t(ReadSamples(samples, n) / m_ChannelCount);
        // At speed 1.5, 512 frames are read and 256 more are skipped, so 768 leave the ring. The
        // fades below soften the cut.
        const double wanted = std::trunc(double(speed) * double(frameCount)) - double(read);
        if (wanted > 0)
        {
            const uint64_t buffered = ReadableSamples() / m_ChannelCount;
            // The cap keeps the conversion to an integer defined for huge speeds; the buffered
            // count then limits the skip.
            SkipSamples(Samples(std::min<uint64_t>(uint64_t(std::min(wanted, 1e18)), buffered), m_ChannelCount));
        }
        FadeIn(samples, read);
        FadeOut(samples, read);
        memset(samples + Samples(read, m_ChannelCount), 0, size_t(n - Samples(read, m_ChannelCount)) * sizeof(float));
        return read;
    }
    // Below 1 a shorter block is read and repeated. At 0.5 a request for 512 reads 256 and plays
    // them twice; at 0.75 it reads 384, a second copy does not fit, and the last 128 frames stay
    // silent.
    const uint32_t block = uint32_t(std::trunc(double(speed) * double(frameCount)));
    const uint32_t read = uint32_t(ReadSamples(samples, Samples(block, m_ChannelCount)) / m_ChannelCount);
    FadeIn(samples, read);
    FadeOut(samples, read);
    memset(samples + Samples(read, m_ChannelCount), 0, size_t(n - Samples(read, m_ChannelCount)) * sizeof(float));
    // With nothing read the loop would advance by 0 and not end.
    if (read > 0)
        for (uint64_t at = read; at + read <= frameCount; at += read)
            memcpy(samples + Samples(at, m_ChannelCount), samples, size_t(Samples(read, m_ChannelCount)) * sizeof(float));
    // The output is filled to the end, with silence if need be, so the full count is returned even
    // when nothing was read.
    return frameCount;
}

// Fills output in stages: pending discards or a silent lead-in first, then the samples at the set
// speed, then fade-out and padding. It returns the frames produced. Samples beyond the last whole
// frame of output are left untouched.
uint32_t AudioSampleProvider::ConsumeSampleFrames(float* output, size_t sampleCount)
{
    if (m_ChannelCount == 0 || output == nullptr)
        return 0;
    const uint32_t frames = uint32_t(std::min<uint64_t>(sampleCount / m_ChannelCount, UINT32_MAX));
    if (frames == 0)
        return 0;
    const bool pad = m_PadWithSilence.load(std::memory_order_relaxed);
    if (ReadableSamples() / m_ChannelCount == 0)
    {
        if (!pad)
            return 0;
        memset(output, 0, size_t(Samples(frames, m_ChannelCount)) * sizeof(float));
        return frames;
    }
    // The view is the part of output still to fill; each stage moves it past what it wrote.
    float* view = output;
    uint32_t viewFrames = frames;
    const bool readEnabled = m_ReadEnabled.load(std::memory_order_relaxed);
    const int32_t skip = m_SkipFrames.load(std::memory_order_acquire);
    if (skip > 0)
    {
        uint32_t read = 0;
        // If sound is on, the first discarded frames are still played, as a fade-out, so that the
        // jump does not click. The new samples after them fade in, because the fader now counts as
        // faded out.
        if (!IsFadedOut())
        {
            const uint32_t n = std::min(std::min(uint32_t(skip), kFadeFrames), viewFrames);
            read = uint32_t(ReadSamples(view, Samples(n, m_ChannelCount)) / m_ChannelCount);
            FadeOut(view, read);
            view += Samples(read, m_ChannelCount);
            viewFrames -= read;
        }
        const uint64_t rest = uint64_t(skip) - read;
        const uint64_t dropped = SkipSamples(Samples(std::min<uint64_t>(rest, ReadableSamples() / m_ChannelCount), m_ChannelCount)) / m_ChannelCount;
        // Only what left the ring is taken off, so any remainder stays pending for the next call.
        m_SkipFrames.fetch_sub(int32_t(read + dropped), std::memory_order_acq_rel);
    }
    else if (readEnabled && IsFadedOut())
    {
        // A silent lead-in before the fade-in.
        const uint32_t lead = std::min(kFadeFrames, viewFrames);
        memset(view, 0, size_t(Samples(lead, m_ChannelCount)) * sizeof(float));
        view += Samples(lead, m_ChannelCount);
        viewFrames -= lead;
    }
    const uint32_t read = ReadWithSpeed(view, viewFrames);
    // Tested after the read: a block that empties the ring has nothing after it and must end in
    // silence.
    const bool starved = !readEnabled || ReadableSamples() / m_ChannelCount == 0;
    // A read at speed 1 does not touch the fader, so the first block after silence gets its
    // fade-in here.
    if (read > 0 && IsFadedOut())
        FadeIn(view, read);
    uint32_t end = viewFrames;
    if (read < viewFrames || starved)
    {
        FadeOut(view, read);
        if (read < viewFrames)
        {
            // Without padding the unfilled tail is left out of the result. With 100 frames ahead
            // of the view, 412 wanted and 300 read, the return is 400; with padding it is 512.
            if (pad)
                memset(view + Samples(read, m_ChannelCount), 0, size_t(Samples(viewFrames - read, m_ChannelCount)) * sizeof(float));
            else
                end = read;
        }
    }
    return uint32_t((view - output) / m_ChannelCount) + end;
}

// ---- References and the registry ----

AudioSampleProviderRef::AudioSampleProviderRef(const AudioSampleProviderRef& other) : m_Provider(nullptr)
{
    Set(other.m_Provider);
}

AudioSampleProviderRef& AudioSampleProviderRef::operator=(const AudioSampleProviderRef& other)
{
    Set(other.m_Provider);
    return *this;
}

void AudioSampleProviderRef::Set(AudioSampleProvider* provider)
{
    // The new reference is taken before the old one is dropped. Otherwise setting the same
    // provider again, held just here and by the registry, would free it in between.
    if (provider != nullptr)
        provider->AddRef();
    AudioSampleProvider* previous = m_Provider;
    m_Provider = provider;
    if (previous != nullptr)
        ReleaseAudioSampleProviderReference(previous);
}

void AudioSampleProviderRef::Reset()
{
    Set(nullptr);
}

void ReleaseAudioSampleProviderReference(AudioSampleProvider* provider)
{
    const uint32_t id = provider->m_Id; // before letting go: another holder may free it after
    ProviderRegistry* registry = s_Registry.load(std::memory_order_acquire);
    // The registry's reference alone must not keep the provider: the entry goes with the last
    // other holder. Readers take references only under the reader word, so with the writer word
    // held a count of 1 is final.
    if (registry == nullptr)
    {
        provider->Release();
        return;
    }
    LockWriter(*registry);
    ProviderRegistry::Map::iterator it = registry->providers.find(id);
    // The id may be gone, or belong to another provider after the registry was rebuilt and its ids
    // started over. This provider then has no registry reference to drop.
    if (it == registry->providers.end() || it->second != provider)
    {
        UnlockWriter(*registry);
        provider->Release();
        return;
    }
    // Registered providers change their count under the writer word (or, copying, from a holder
    // that keeps it above 2), so a count of 2 here is this holder's and the registry's only.
    if (provider->GetRefCount() == 2)
    {
        // The entry goes while the word is held, so no reader can find it anymore. The two
        // releases, this holder's and the registry's, follow the unlock so that other threads do
        // not spin through the destructor.
        registry->providers.erase(it);
        UnlockWriter(*registry);
        provider->Release();
        provider->Release();
        return;
    }
    // Released before the unlock. If two holders and the registry make 3, both holders could
    // otherwise see 3 and leave an entry that nobody removes; this way the second one sees 2.
    provider->Release();
    UnlockWriter(*registry);
}

// Returns an id, not a reference, and 0 for a zero argument. The registry keeps the provider until
// a holder that acquired it lets go as the last one, or until cleanup.
uint32_t CreateAudioSampleProvider(uint16_t channelCount, uint32_t sampleRate)
{
    if (channelCount == 0 || sampleRate == 0)
        return 0;
    ProviderRegistry& registry = GetRegistry();
    LockWriter(registry);
    // Never 0; past the counter's wrap, never an id still registered.
    uint32_t id = 0;
    // From a counter of 4294967295 the sum wraps to 0 and is passed over; 1 is tried next, then 2
    // if 1 is still registered.
    while (id == 0 || registry.providers.count(id) != 0)
        id = registry.counter.fetch_add(1, std::memory_order_relaxed) + 1;
    AudioSampleProvider* provider = ZELKO_NEW_ALIGNED(AudioSampleProvider, kMemAudio, alignof(AudioSampleProvider))(id, channelCount, sampleRate);
    registry.providers[id] = provider; // the creation's reference
    UnlockWriter(registry);
    return id;
}

bool AcquireAudioSampleProvider(uint32_t id, AudioSampleProviderRef& reference)
{
    ProviderRegistry& registry = GetRegistry();
    AudioSampleProvider* found = nullptr;
    LockReader(registry);
    ProviderRegistry::Map::const_iterator it = registry.providers.find(id);
    if (it != registry.providers.end())
    {
        found = it->second;
        found->AddRef(); // the registry's reference keeps it while the reader word is held
    }
    // Unlocked before Set and the release below, which may need the writer word: this thread would
    // wait for its own reader forever. An unknown id leaves reference unchanged.
    UnlockReader(registry);
    if (found == nullptr)
        return false;
    reference.Set(found);
    // Drops the temporary reference from the lookup. For a new provider the count goes from 1 to 2
    // at the lookup, to 3 in Set and back to 2 here.
    ReleaseAudioSampleProviderReference(found);
    return true;
}

void SetNextAudioSampleProviderIdForTests(uint32_t id)
{
    // Creation adds 1 before use, hence the subtraction. An id of 0 wraps the counter, and
    // creation then goes on to 1.
    GetRegistry().counter.store(id - 1, std::memory_order_relaxed);
}

bool IsAudioSystemEnabled()
{
    IAudio* audio = GetIAudio();
    return audio != nullptr && !audio->IsAudioDisabled();
}

// ---- Internal call ----

namespace
{
void AudioSampleProvider_InternalSetScriptingPtr(uint32_t id, ScriptingObjectPtr owner)
{
    // Keeps the provider alive during the call. An unknown id is ignored, and a null owner just
    // clears the old handle.
    AudioSampleProviderRef provider;
    if (AcquireAudioSampleProvider(id, provider))
        provider->SetScriptingOwner(owner);
}
} // namespace

void Register_AudioSampleProvider_InternalSetScriptingPtr()
{
    RegisterInternalCall("ZelkoEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr",
                         &AudioSampleProvider_InternalSetScriptingPtr);
}
