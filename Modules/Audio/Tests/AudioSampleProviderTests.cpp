// Sample providers: the ring, its fades, lead-ins, padding, discards, speeds and notifications on
// the test's thread; producer, consumer and registry readers on threads of their own; the provider
// channel over the running kit, its failures, and what the capture hears: a tone queued from a
// producer thread, an underrun and a discard.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <cmath>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Platform/AudioKit/Tests/KitCallRecorder.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "ScriptingAPI/AudioModule/AudioModuleClasses.h"

using namespace audiokit;

void Register_AudioSampleProvider_InternalSetScriptingPtr();

namespace ProviderTests
{
// A script's handlers of a provider's events: each notes the count it heard.
struct Listener : ManagedObject
{
    static std::vector<std::string> s_Heard;
    static void OnAvailable(ZelkoEngine::Experimental::Audio::AudioSampleProvider*, uint32_t count)
    {
        s_Heard.push_back("available " + std::to_string(count));
    }
    static void OnOverflow(ZelkoEngine::Experimental::Audio::AudioSampleProvider*, uint32_t count)
    {
        s_Heard.push_back("overflow " + std::to_string(count));
    }
    ZELKO_MANAGED_CLASS();
};
std::vector<std::string> Listener::s_Heard;
} // namespace ProviderTests

ZELKO_BEGIN_MANAGED_CLASS(ProviderTests::Listener, "Assembly-CSharp.dll", "ProviderTests", "Listener", ManagedObject)
    ZELKO_METHOD(OnAvailable, kManagedMethodPublic)
    ZELKO_METHOD(OnOverflow, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

namespace
{
constexpr uint32_t kFade = AudioSampleProvider::kFadeFrames;

// A provider held by the test (the registry alone would not keep it).
AudioSampleProviderRef MakeProvider(uint16_t channels, uint32_t rate)
{
    AudioSampleProviderRef provider;
    EXPECT_TRUE(AcquireAudioSampleProvider(CreateAudioSampleProvider(channels, rate), provider));
    return provider;
}

// Mono frames 1, 2, 3, ... from first on: every value is its frame's number.
std::vector<float> Ramp(uint32_t first, uint32_t frames)
{
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = float(first + i);
    return samples;
}

float Window(uint32_t k)
{
    return 0.5f - 0.5f * std::cos(float(k) * 0.049087387f);
}

struct Heard
{
    std::vector<uint32_t> counts;
    uint32_t id = 0;
    static void Note(void* self, uint32_t id, uint32_t count)
    {
        static_cast<Heard*>(self)->counts.push_back(count);
        static_cast<Heard*>(self)->id = id;
    }
};
} // namespace

TEST(AudioSampleProvider, FadeWindowIsTheRaisedCosineWithLinearSteps)
{
    for (uint32_t k : {0u, 1u, 16u, 32u, 63u})
        EXPECT_FLOAT_EQ(AudioSampleProvider::FadeWindowAt(float(k)), Window(k)) << k;
    EXPECT_EQ(AudioSampleProvider::FadeWindowAt(0), 0.0f);
    EXPECT_NEAR(AudioSampleProvider::FadeWindowAt(32), 0.5f, 1e-7f);
    // Between neighbours linearly; past the last entry towards the window's end, 1.
    EXPECT_FLOAT_EQ(AudioSampleProvider::FadeWindowAt(10.25f), Window(10) + (Window(11) - Window(10)) * 0.25f);
    EXPECT_FLOAT_EQ(AudioSampleProvider::FadeWindowAt(63.5f), Window(63) + (1.0f - Window(63)) * 0.5f);
    EXPECT_EQ(AudioSampleProvider::FadeWindowAt(64), 1.0f);
}

TEST(AudioSampleProvider, FirstReadHasASilentLeadInThenAFadeInThenTheSamples)
{
    AudioSampleProviderRef provider = MakeProvider(2, 1000);
    EXPECT_EQ(provider->GetCapacitySamples(), 2000u);
    std::vector<float> stereo(2 * 300);
    for (uint32_t i = 0; i < 300; ++i)
    {
        stereo[2 * i] = float(i + 1);
        stereo[2 * i + 1] = -float(i + 1);
    }
    ASSERT_EQ(provider->QueueSampleFrames(stereo.data(), 300), 300u);
    std::vector<float> out(2 * 256, 7.0f);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 256u);
    for (uint32_t i = 0; i < kFade; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    for (uint32_t j = 0; j < 256 - kFade; ++j)
    {
        const float gain = j < kFade ? Window(j) : 1.0f;
        ASSERT_FLOAT_EQ(out[2 * (kFade + j)], float(j + 1) * gain) << j;
        ASSERT_FLOAT_EQ(out[2 * (kFade + j) + 1], -float(j + 1) * gain) << j;
    }
    EXPECT_FALSE(provider->IsFadedOut());
    EXPECT_EQ(provider->GetBufferedFrames(), 300u - 192u);
}

TEST(AudioSampleProvider, UnderrunFadesOutPadsAndLeadsInAgain)
{
    AudioSampleProviderRef provider = MakeProvider(1, 1000);
    provider->SetPadWithSilence(true);
    std::vector<float> out(128);
    // Empty and padding: silence, and the fader stays faded out.
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 128u);
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(provider->IsFadedOut());

    const std::vector<float> ramp = Ramp(1, 200);
    ASSERT_EQ(provider->QueueSampleFrames(ramp.data(), 200), 200u);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 128), 128u); // lead-in + fade-in
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 128), 128u); // 64 frames steady ... then fades out
    EXPECT_EQ(out[0], 65.0f);
    // 136 frames were left: the last 64 read fade out over the window backwards, the rest pads.
    std::vector<float> tail(128);
    ASSERT_EQ(provider->ConsumeSampleFrames(tail.data(), 128), 128u);
    EXPECT_TRUE(provider->IsFadedOut());
    for (uint32_t j = 0; j < 8; ++j)
        ASSERT_FLOAT_EQ(tail[j], float(193 + j) * AudioSampleProvider::FadeWindowAt(float(7 - j) * 8.0f)) << j;
    for (uint32_t j = 8; j < 128; ++j)
        ASSERT_EQ(tail[j], 0.0f) << j;

    // Audio again: 64 frames of silence before the fade-in.
    const std::vector<float> more = Ramp(1000, 200);
    ASSERT_EQ(provider->QueueSampleFrames(more.data(), 200), 200u);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 128), 128u);
    for (uint32_t j = 0; j < kFade; ++j)
        ASSERT_EQ(out[j], 0.0f) << j;
    for (uint32_t j = 0; j < kFade; ++j)
        ASSERT_FLOAT_EQ(out[kFade + j], float(1000 + j) * Window(j)) << j;
}

TEST(AudioSampleProvider, WithoutPaddingAStarvedBlockEndsAfterWhatWasRead)
{
    AudioSampleProviderRef provider = MakeProvider(1, 1000);
    std::vector<float> out(256, 5.0f);
    EXPECT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 0u) << "nothing readable, no padding";
    const std::vector<float> ramp = Ramp(1, 100);
    provider->QueueSampleFrames(ramp.data(), 100);
    // 64 frames of lead-in, then the 100 frames: faded in over the first 64, out over the last 64.
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), out.size()), 164u);
    EXPECT_TRUE(provider->IsFadedOut());
    EXPECT_EQ(out[164], 5.0f) << "the rest of the block is not the provider's";
    EXPECT_FLOAT_EQ(out[kFade + 99], 0.0f) << "the last frame read ends the fade-out";
}

TEST(AudioSampleProvider, DiscardFadesOutAtMost64FramesAndDropsTheRest)
{
    AudioSampleProviderRef provider = MakeProvider(1, 1000);
    provider->SetPadWithSilence(true);
    const std::vector<float> ramp = Ramp(1, 600);
    provider->QueueSampleFrames(ramp.data(), 600);
    std::vector<float> out(128);
    provider->ConsumeSampleFrames(out.data(), 128); // playing: 64 of lead-in, 64 read
    provider->DiscardBufferedFrames();
    EXPECT_EQ(provider->GetPendingSkipFrames(), 536);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 128), 128u);
    for (uint32_t j = 0; j < kFade; ++j)
        ASSERT_FLOAT_EQ(out[j], float(65 + j) * Window(kFade - 1 - j)) << j;
    EXPECT_EQ(provider->GetPendingSkipFrames(), 0);
    EXPECT_EQ(provider->GetBufferedFrames(), 0u);
    for (uint32_t j = kFade; j < 128; ++j)
        ASSERT_EQ(out[j], 0.0f) << "padded: nothing of the old audio is left";

    // A discard while faded out plays nothing of the old audio.
    provider->QueueSampleFrames(ramp.data(), 300);
    provider->DiscardBufferedFrames();
    const std::vector<float> fresh = Ramp(5000, 100);
    provider->QueueSampleFrames(fresh.data(), 100);
    ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 128), 128u);
    EXPECT_EQ(provider->GetPendingSkipFrames(), 0);
    EXPECT_EQ(provider->GetBufferedFrames(), 0u);
    EXPECT_FLOAT_EQ(out[1], 5001.0f * Window(1)) << "after a discard the new audio fades in without a lead-in";
}

TEST(AudioSampleProvider, OverflowStoresWhatFitsAndReportsTheRestOnce)
{
    AudioSampleProviderRef provider = MakeProvider(2, 48000);
    Heard overflow;
    provider->SetOverflowHandler(&Heard::Note, &overflow);
    const std::vector<float> samples(2 * 72000, 0.25f);
    LogCapture log;
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 72000), 48000u);
    EXPECT_EQ(overflow.counts, std::vector<uint32_t>{24000});
    EXPECT_EQ(overflow.id, provider->GetId());
    EXPECT_EQ(CountOccurrences(log.Text(), "AudioSampleProvider buffer overflow. 24000 sample frames discarded."), 1);

    // A request whose sample count passes 32 bits is counted in 64: nothing more fits, all of it is
    // reported, and no sample past what fits is read.
    overflow.counts.clear();
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 0x80000001u), 0u);
    EXPECT_EQ(overflow.counts, std::vector<uint32_t>{0x80000001u});
    EXPECT_EQ(provider->QueueSampleFrames(nullptr, 10), 0u);
    provider->SetAcceptsSamples(false);
    overflow.counts.clear();
    EXPECT_EQ(provider->QueueSampleFrames(samples.data(), 10), 0u);
    EXPECT_TRUE(overflow.counts.empty());
}

TEST(AudioSampleProvider, FramesAvailableFiresWhenTheFreeSpaceCrossesTheThreshold)
{
    // Capacity 100 frames (mono, 100 Hz); each case queues `first` frames, then sets the threshold
    // and queues `second`.
    struct Case
    {
        uint32_t threshold, first, second;
        std::vector<uint32_t> heard;
    };
    const Case cases[] = {
        {50, 0, 40, {}},   // free 100 -> 60: not yet
        {50, 0, 50, {50}}, // free 100 -> 50: crossed, 50 available
        {50, 60, 10, {70}}, // free 40 -> 30: below it already, but never notified of 50 yet
        {0, 0, 100, {100}},// threshold 0: fires when the buffer is full
        {0, 0, 99, {}},
        {20, 0, 150, {100}},
    };
    for (const Case& c : cases)
    {
        AudioSampleProviderRef provider = MakeProvider(1, 100);
        const std::vector<float> samples(200, 1.0f);
        provider->QueueSampleFrames(samples.data(), c.first);
        Heard heard;
        provider->SetFramesAvailableHandler(&Heard::Note, &heard);
        provider->SetFreeFramesThreshold(c.threshold);
        LogCapture log;
        provider->QueueSampleFrames(samples.data(), c.second);
        const std::vector<uint32_t>& expected = c.heard;
        EXPECT_EQ(heard.counts, expected) << c.threshold << " " << c.first << " " << c.second;
        // Once notified of that threshold, writes below it stay quiet.
        heard.counts.clear();
        provider->QueueSampleFrames(samples.data(), 0);
        provider->QueueSampleFrames(samples.data(), 1);
        if (!expected.empty())
        {
            EXPECT_TRUE(heard.counts.empty());
        }
    }
    // A playing fader holds back 64 frames of the count, and a pending discard all it will drop.
    AudioSampleProviderRef provider = MakeProvider(1, 1000);
    const std::vector<float> samples(1000, 1.0f);
    provider->QueueSampleFrames(samples.data(), 300);
    std::vector<float> out(128);
    provider->ConsumeSampleFrames(out.data(), 128);
    EXPECT_EQ(provider->GetAvailableFrameCount(), 300u - 64u - 64u);
    provider->DiscardBufferedFrames();
    EXPECT_EQ(provider->GetAvailableFrameCount(), 0u);
}

TEST(AudioSampleProvider, SpeedsRepeatOrSkipAndABadSpeedReadsNothing)
{
    const std::vector<float> ramp = Ramp(1, 1000);
    std::vector<float> out(256);
    {
        // 0.5: a half-length read, faded in and out, repeated to fill the request.
        AudioSampleProviderRef provider = MakeProvider(1, 1000);
        provider->QueueSampleFrames(ramp.data(), 1000);
        provider->SetPadWithSilence(true);
        provider->SetSpeed(0.5f);
        ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 256), 256u); // 64 lead-in, 192 asked: 96 read
        EXPECT_EQ(provider->GetBufferedFrames(), 1000u - 96u);
        // The second copy is the block as read and faded; the first also got the consumer's fade-in.
        std::vector<float> block(96);
        for (uint32_t j = 0; j < 96; ++j)
        {
            float v = float(j + 1);
            if (j < 64)
                v *= AudioSampleProvider::FadeWindowAt(float(j));
            if (j >= 32)
                v *= AudioSampleProvider::FadeWindowAt(float(95 - j));
            block[j] = v;
        }
        for (uint32_t j = 0; j < 96; ++j)
            ASSERT_EQ(out[kFade + 96 + j], block[j]) << j;
    }
    {
        // 2: a full read, and as many frames again dropped from the ring.
        AudioSampleProviderRef provider = MakeProvider(1, 1000);
        provider->QueueSampleFrames(ramp.data(), 1000);
        provider->SetSpeed(2.0f);
        ASSERT_EQ(provider->ConsumeSampleFrames(out.data(), 256), 256u);
        EXPECT_EQ(provider->GetBufferedFrames(), 1000u - 2u * 192u);
    }
    for (float bad : {0.0f, -1.0f, NAN, INFINITY, -INFINITY})
    {
        AudioSampleProviderRef provider = MakeProvider(1, 1000);
        provider->QueueSampleFrames(ramp.data(), 1000);
        provider->SetPadWithSilence(true);
        provider->SetSpeed(bad);
        std::vector<float> block(256, 3.0f);
        ASSERT_EQ(provider->ConsumeSampleFrames(block.data(), 256), 256u) << bad;
        EXPECT_EQ(provider->GetBufferedFrames(), 1000u) << bad;
        for (float v : block)
            ASSERT_EQ(v, 0.0f) << bad;
        EXPECT_TRUE(provider->IsFadedOut()) << "a fade over no frame only marks the fader";
    }
}

TEST(AudioSampleProvider, IdsSkipZeroAcrossTheCountersWrap)
{
    SetNextAudioSampleProviderIdForTests(0xFFFFFFFFu);
    AudioSampleProviderRef last, next;
    const uint32_t a = CreateAudioSampleProvider(1, 8000);
    const uint32_t b = CreateAudioSampleProvider(1, 8000);
    EXPECT_EQ(a, 0xFFFFFFFFu);
    EXPECT_EQ(b, 1u);
    ASSERT_TRUE(AcquireAudioSampleProvider(a, last));
    ASSERT_TRUE(AcquireAudioSampleProvider(b, next));
    EXPECT_EQ(next->GetChannelCount(), 1);
    EXPECT_EQ(CreateAudioSampleProvider(0, 8000), 0u);
    EXPECT_EQ(CreateAudioSampleProvider(2, 0), 0u);
    SetNextAudioSampleProviderIdForTests(0x40000000u); // away from the small ids other tests hold
}

TEST(AudioSampleProvider, TheRegistryLetsGoWithTheLastOtherHolder)
{
    const uint32_t id = CreateAudioSampleProvider(2, 100);
    AudioSampleProviderRef first;
    ASSERT_TRUE(AcquireAudioSampleProvider(id, first));
    EXPECT_EQ(first->GetRefCount(), 2);
    {
        AudioSampleProviderRef copy = first;
        AudioSampleProviderRef again;
        ASSERT_TRUE(AcquireAudioSampleProvider(id, again));
        EXPECT_EQ(again.Get(), first.Get());
        EXPECT_EQ(first->GetRefCount(), 4);
    }
    EXPECT_EQ(first->GetRefCount(), 2);
    first.Reset();
    AudioSampleProviderRef gone;
    EXPECT_FALSE(AcquireAudioSampleProvider(id, gone));
    EXPECT_FALSE(gone);
    EXPECT_FALSE(AcquireAudioSampleProvider(0, gone));
}

TEST(AudioSampleProvider, ProducerConsumerAndRegistryReadersRunTogether)
{
    AudioSampleProviderRef provider = MakeProvider(2, 4800);
    const uint32_t id = provider->GetId();
    constexpr uint32_t kTotal = 48000;
    std::atomic<bool> produced{false};
    std::atomic<uint32_t> stored{0};
    std::thread producer([&] {
        std::vector<float> block(2 * 480, 0.5f);
        uint32_t left = kTotal;
        while (left > 0)
        {
            const uint32_t n = std::min<uint32_t>(480, left);
            const uint32_t took = provider->GetBufferedFrames() + n <= 4800 ? provider->QueueSampleFrames(block.data(), n) : 0;
            left -= took;
            stored.fetch_add(took);
            if (took == 0)
                std::this_thread::yield();
        }
        produced.store(true);
    });
    std::atomic<bool> readersDone{false};
    std::thread reader([&] {
        AudioSampleProviderRef mine;
        while (!readersDone.load())
        {
            EXPECT_TRUE(AcquireAudioSampleProvider(id, mine));
            mine.Reset();
        }
    });
    std::vector<float> out(2 * 1024);
    uint64_t frames = 0;
    bool sound = true;
    std::thread consumer([&] {
        while (!produced.load() || provider->GetBufferedFrames() > 0)
        {
            const uint32_t n = provider->ConsumeSampleFrames(out.data(), out.size());
            for (uint32_t i = 0; i < n; ++i)
                sound = sound && out[2 * i] == out[2 * i + 1] && out[2 * i] >= 0.0f && out[2 * i] <= 0.5f;
            frames += n;
            if (n == 0)
                std::this_thread::yield();
        }
    });
    producer.join();
    consumer.join();
    readersDone.store(true);
    reader.join();
    EXPECT_EQ(stored.load(), kTotal);
    EXPECT_EQ(provider->GetBufferedFrames(), 0u);
    EXPECT_GE(frames, uint64_t(kTotal));
    EXPECT_TRUE(sound) << "frames stay whole and within the signal";
}

TEST(AudioSampleProvider, TheInternalCallSetsTheScriptingOwner)
{
    Register_AudioSampleProvider_InternalSetScriptingPtr();
    typedef void (*SetScriptingPtr)(uint32_t, ScriptingObjectPtr);
    auto call = reinterpret_cast<SetScriptingPtr>(const_cast<void*>(
        ResolveManagedInternalCall("ZelkoEngine.Experimental.Audio.AudioSampleProvider::InternalSetScriptingPtr", 0)));
    ASSERT_NE(call, nullptr);
    AudioSampleProviderRef provider = MakeProvider(1, 100);
    EXPECT_FALSE(provider->HasScriptingOwner());
    call(provider->GetId(), nullptr);
    EXPECT_FALSE(provider->HasScriptingOwner());
    call(0x7FFFFFF0u, nullptr); // an unknown id is ignored
}

TEST(AudioSampleProvider, TheManagedOwnerHearsOverflowsAndAvailableFrames)
{
    namespace A = ZelkoEngine::Experimental::Audio;
    using Handler = A::AudioSampleProvider::SampleFramesHandler;
    using ProviderTests::Listener;
    Listener::s_Heard.clear();
    auto* owner = static_cast<A::AudioSampleProvider*>(AllocateManagedObject(&A::AudioSampleProvider::s_ManagedClass));
    owner->m_SampleFramesAvailable = static_cast<Handler*>(
        ::System::CreateManagedDelegateByName(&Handler::s_ManagedClass, nullptr, &Listener::s_ManagedClass, "OnAvailable"));
    owner->m_SampleFramesOverflow = static_cast<Handler*>(
        ::System::CreateManagedDelegateByName(&Handler::s_ManagedClass, nullptr, &Listener::s_ManagedClass, "OnOverflow"));
    AudioSampleProviderRef provider = MakeProvider(1, 100);
    provider->SetScriptingOwner(owner);
    EXPECT_TRUE(provider->HasScriptingOwner());
    const std::vector<float> samples(150, 1.0f);
    LogCapture log;
    // Without the event switch only the overflow reaches the owner; on a thread of its own.
    std::thread producer([&] { provider->QueueSampleFrames(samples.data(), 150); });
    producer.join();
    EXPECT_EQ(Listener::s_Heard, std::vector<std::string>{"overflow 50"});
    Listener::s_Heard.clear();
    AudioSampleProviderRef second = MakeProvider(1, 100);
    second->SetScriptingOwner(owner);
    second->SetFramesAvailableEventsEnabled(true);
    second->SetFreeFramesThreshold(40);
    second->QueueSampleFrames(samples.data(), 60);
    EXPECT_EQ(Listener::s_Heard, std::vector<std::string>{"available 60"});
    second->SetScriptingOwner(nullptr);
    provider->SetScriptingOwner(nullptr);
    EXPECT_FALSE(provider->HasScriptingOwner());
}

// ---- Over the running kit ----

class AudioSampleProviderChannelTest : public RunningAudioFixture
{
};

TEST_F(AudioSampleProviderChannelTest, AToneFromAProducerThreadIsHeardFadedInAfterItsLeadIn)
{
    AudioSampleProviderRef provider = MakeProvider(2, 48000);
    constexpr uint32_t kFrames = 48000 / 2;
    std::vector<float> tone(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
    std::atomic<uint32_t> queued{0};
    std::thread producer([&] {
        for (uint32_t at = 0; at < kFrames; at += 480)
            queued.fetch_add(provider->QueueSampleFrames(tone.data() + 2 * at, 480));
    });
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(provider->GetId());
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(GetAudioSampleProviderChannelCount(), 1u);
    EXPECT_TRUE(provider->GetPadWithSilence());
    ASSERT_EQ(channel->GetSoundChannel()->GetFMODChannel()->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    // Mix only what the producer has queued, so that nothing underruns.
    uint32_t mixed = 0;
    while (mixed + 1024 + 64 <= kFrames)
    {
        while (queued.load() < mixed + 1024 + 64)
            std::this_thread::yield();
        AdvanceBlocks(1);
        mixed += 1024;
    }
    producer.join();
    const std::vector<float> left = m_Capture.Channel(0);
    const std::vector<float> right = m_Capture.Channel(1);
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    ASSERT_LT(first, left.size()) << "the tone is heard";
    const size_t start = (first - 65) / 1024 * 1024; // the block the channel started in
    std::vector<float> expected;
    for (uint32_t j = 0; j + start < left.size(); ++j)
    {
        if (j < kFade)
            expected.push_back(0.0f);
        else
        {
            const uint32_t i = j - kFade;
            expected.push_back(i < kFade ? tone[2 * i] * Window(i) : tone[2 * i]);
        }
    }
    const std::vector<float> heard(left.begin() + long(start), left.end());
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(heard, expected, 0.0f));
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(std::vector<float>(right.begin() + long(start), right.end()), expected, 0.0f));
    DestroyAudioSampleProviderChannel(channel);
    EXPECT_EQ(GetAudioSampleProviderChannelCount(), 0u);
}

TEST_F(AudioSampleProviderChannelTest, AnUnderrunAndADiscardAreHeardAsFadesSilenceAndALeadIn)
{
    AudioSampleProviderRef provider = MakeProvider(2, 48000);
    // Stereo frames whose value says where they came from: first + i on both channels.
    auto frames = [](float first, float step, uint32_t count) {
        std::vector<float> samples(2 * count);
        for (uint32_t i = 0; i < count; ++i)
            samples[2 * i] = samples[2 * i + 1] = first + step * float(i);
        return samples;
    };
    const std::vector<float> first = frames(0.001f, 0.0001f, 2000), second = frames(-0.002f, -0.0001f, 2000);
    ASSERT_EQ(provider->QueueSampleFrames(first.data(), 2000), 2000u);
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(provider->GetId());
    ASSERT_NE(channel, nullptr);
    ASSERT_EQ(channel->GetSoundChannel()->GetFMODChannel()->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    m_Capture.Clear();
    AdvanceBlocks(4); // the lead-in, 2000 frames and an underrun, then a block of padding
    ASSERT_EQ(provider->QueueSampleFrames(second.data(), 2000), 2000u);
    AdvanceBlocks(1); // a lead-in again and 960 frames
    provider->DiscardBufferedFrames();
    AdvanceBlocks(2); // 64 frames faded out, the rest dropped; then padding

    std::vector<float> expected;
    auto silence = [&](size_t n) { expected.resize(expected.size() + n, 0.0f); };
    auto play = [&](const std::vector<float>& from, uint32_t at, uint32_t n, bool fadeIn, uint32_t fadeOut) {
        for (uint32_t j = 0; j < n; ++j)
        {
            float v = from[2 * (at + j)];
            if (fadeIn && j < kFade)
                v *= Window(j);
            if (j + fadeOut >= n) // backwards through the window over the last fadeOut frames
                v *= AudioSampleProvider::FadeWindowAt(float(n - 1 - j) * float(kFade) / float(fadeOut));
            expected.push_back(v);
        }
    };
    silence(kFade);
    play(first, 0, 1024 - kFade, true, 0);
    play(first, 1024 - kFade, 1024, false, 0);
    play(first, 2048 - kFade, 16, false, 16); // the underrun: the last 16 frames fade out
    silence(1024 - 16 + 1024);
    silence(kFade);
    play(second, 0, 1024 - kFade, true, 0);
    play(second, 1024 - kFade, kFade, false, kFade); // the discard
    silence(1024 - kFade + 1024);
    EXPECT_EQ(provider->GetBufferedFrames(), 0u) << "the rest was dropped";
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Capture.Channel(0), expected, 0.0f));
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Capture.Channel(1), expected, 0.0f));
    DestroyAudioSampleProviderChannel(channel);
}

TEST_F(AudioSampleProviderChannelTest, KitFailuresFreeWhatWasMadeAndAreReported)
{
    AudioSampleProviderRef provider = MakeProvider(2, 48000);
    KitCallRecorder recorder(m_System);
    struct Case
    {
        const char* call;
        const char* report;
    };
    const Case cases[] = {
        {"System::createDSP", "system->createDSP(&dspDesc, &customDsp)"},
        {"System::playDSP", "system->playDSP(FMOD_CHANNEL_FREE, customDsp, true, &customChannel)"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        recorder.FailNext(c.call, FMOD_ERR_MEMORY, 1);
        EXPECT_EQ(CreateAudioSampleProviderChannel(provider->GetId()), nullptr) << c.call;
        EXPECT_EQ(GetAudioSampleProviderChannelCount(), 0u);
        EXPECT_EQ(provider->GetRefCount(), 2) << "the failed channel let go of the provider";
        EXPECT_EQ(CountOccurrences(log.Text(), std::string("Modules/Audio/Public/AudioSampleProviderChannel(")), 1) << log.Text();
        EXPECT_EQ(CountOccurrences(log.Text(), c.report), 1) << log.Text();
    }
    EXPECT_EQ(CreateAudioSampleProviderChannel(0x7FFFFFF1u), nullptr) << "no provider of that id";
    EXPECT_EQ(GetAudioSampleProviderChannelCount(), 0u);
    // The read callback refuses a unit without its channel.
    FMOD_DSP_STATE state{};
    DSP* dsp = nullptr;
    FMOD_DSP_DESCRIPTION description{};
    description.channels = 1;
    ASSERT_EQ(m_System->createDSP(&description, &dsp), FMOD_OK);
    state.instance = reinterpret_cast<FMOD_DSP*>(dsp);
    float block[4] = {};
    EXPECT_EQ(AudioSampleProviderChannel::Read(&state, block, block, 4, 1, 1), FMOD_ERR_INTERNAL);
    dsp->release();

    // A kit that closes detaches the live channels, which are destroyed without it afterwards.
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(provider->GetId());
    ASSERT_NE(channel, nullptr);
    m_Manager->CloseFMOD();
    EXPECT_TRUE(channel->GetSoundChannel().IsNull());
    EXPECT_EQ(channel->GetDSP(), nullptr);
    DestroyAudioSampleProviderChannel(channel);
    EXPECT_EQ(GetAudioSampleProviderChannelCount(), 0u);
}

TEST(AudioSampleProviderWithoutAudio, NoChannelIsMadeAndTheSystemCountsAsDisabled)
{
    AudioSampleProviderRef provider = MakeProvider(1, 100);
    if (GetAudioManagerPtr() == nullptr)
    {
        EXPECT_EQ(CreateAudioSampleProviderChannel(provider->GetId()), nullptr);
        EXPECT_FALSE(IsAudioSystemEnabled());
    }
}
