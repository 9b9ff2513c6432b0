// Script filters: a behaviour's OnAudioFilterRead as a DSP on the mixer thread, its capture
// against a computed expectation, exceptions, releasing while a block runs, the bypass that a
// reset keeps, a filter played as a clipless source's sound, and a filter a source and a listener
// of one object would share.
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Tests/AudioManagerTestSupport.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Utilities/BootConfigData.h"

using namespace audiokit;

namespace AudioFilterTests
{
// Halves every sample (or, generating, writes 0.25 into each); notes the thread it ran on; throws
// or holds the block when asked.
struct Halving : ZelkoEngine::MonoBehaviour
{
    static std::atomic<int> s_Calls;
    static std::atomic<bool> s_OnMixerThread;
    static std::atomic<bool> s_Throw;
    static std::atomic<bool> s_Generate;
    static std::atomic<bool> s_Hold, s_Held, s_ReleaseAsked, s_Finished;
    void OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels);
    ZELKO_MANAGED_CLASS();
};
std::atomic<int> Halving::s_Calls{0};
std::atomic<bool> Halving::s_OnMixerThread{false};
std::atomic<bool> Halving::s_Throw{false};
std::atomic<bool> Halving::s_Generate{false};
std::atomic<bool> Halving::s_Hold{false}, Halving::s_Held{false}, Halving::s_ReleaseAsked{false}, Halving::s_Finished{false};

void Halving::OnAudioFilterRead(ManagedArrayOf<float>* data, int32_t channels)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    s_OnMixerThread.store(std::string(name) == "ZelkoAudioMixer");
    ++s_Calls;
    if (s_Hold.load())
    {
        s_Held.store(true);
        // The test releases the filter now; the block keeps running a while after it asked.
        while (!s_ReleaseAsked.load())
            std::this_thread::yield();
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        s_Finished.store(true);
        return;
    }
    if (s_Throw.load())
        RaiseManagedExceptionByName("System", "InvalidOperationException", "the filter gave up");
    (void)channels;
    for (int32_t i = 0; i < data->length; ++i)
        data->At<float>(i) = s_Generate.load() ? 0.25f : data->At<float>(i) * 0.5f;
}
} // namespace AudioFilterTests

ZELKO_BEGIN_MANAGED_CLASS(AudioFilterTests::Halving, "Assembly-CSharp.dll", "AudioFilterTests", "Halving", ZelkoEngine::MonoBehaviour)
    ZELKO_METHOD(OnAudioFilterRead, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using AudioFilterTests::Halving;

class AudioCustomFilterTest : public AudioManagerFixture
{
protected:
    void SetUp() override
    {
        Halving::s_Calls = 0;
        Halving::s_Throw = Halving::s_Generate = Halving::s_Hold = Halving::s_Held = Halving::s_ReleaseAsked = Halving::s_Finished = false;
        AudioManagerFixture::SetUp();
        ASSERT_TRUE(m_Capture.Attach(AdoptSystem()));
        ASSERT_TRUE(m_Manager->InitFMOD(0));
        m_CreatedModule = GetIAudio() == nullptr;
        if (m_CreatedModule)
            CreateAudioModule();
        m_GameObject = &CreateActiveGameObject("Filtered");
        m_Behaviour = &AddScriptBehaviour(*m_GameObject, &Halving::s_ManagedClass);
    }
    void TearDown() override
    {
        if (m_GameObject != nullptr)
            DestroyObjectImmediately(m_GameObject);
        if (m_Sound != nullptr)
            m_Sound->release();
        AudioManagerFixture::TearDown();
        if (m_CreatedModule)
            DestroyAudioModule();
    }
    // A stereo tone playing below FX_UseVol; its left channel's samples.
    std::vector<float> PlayTone(size_t frames)
    {
        const std::vector<int16_t> tone = SineSamples(330.0, 48000, uint32_t(frames), 0.5, 2);
        EXPECT_EQ(OpenSoundBytes(m_Manager->GetFMODSystem(), m_Folder, SoundBankBytes(tone, 48000, 2), FMOD_SOUND_TYPE_FSB,
                                 FMOD_LOOP_OFF | FMOD_CREATESAMPLE, &m_Sound),
                  FMOD_OK);
        Channel* channel = nullptr;
        EXPECT_EQ(m_Manager->GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &channel), FMOD_OK);
        EXPECT_EQ(channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        std::vector<float> left;
        for (size_t i = 0; i < frames; ++i)
            left.push_back(float(tone[2 * i]) / 32768.0f);
        return left;
    }
    // The filter's DSP on FX_IgnoreVol, unbypassed.
    DSP* AttachFilter()
    {
        auto* dsp = static_cast<DSP*>(m_Behaviour->GetOrCreateAudioCustomFilterDSP());
        EXPECT_NE(dsp, nullptr);
        bool bypass = false;
        dsp->getBypass(&bypass);
        EXPECT_TRUE(bypass) << "a new filter starts bypassed";
        EXPECT_EQ(m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr), FMOD_OK);
        m_Behaviour->SetAudioFilterBypass(false);
        return dsp;
    }

    RecordingAudioOutput m_Capture;
    Sound* m_Sound = nullptr;
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    bool m_CreatedModule = false;
};

std::vector<float> Slice(const std::vector<float>& samples, size_t from, size_t count)
{
    return std::vector<float>(samples.begin() + long(from), samples.begin() + long(from + count));
}
} // namespace

// The script halves the tone sample for sample on the mixer thread; an exception leaves its block
// as it came and is logged with the behaviour's instance ID; a disabled behaviour's filter is
// bypassed.
TEST_F(AudioCustomFilterTest, TheScriptFiltersEveryBlockOnTheMixerThread)
{
    AttachFilter();
    const std::vector<float> tone = PlayTone(8 * 1024);
    AdvanceBlocks(2);
    std::vector<float> half;
    for (float sample : Slice(tone, 0, 2048))
        half.push_back(sample * 0.5f);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Capture.Channel(0), half, 0.0f));
    EXPECT_EQ(Halving::s_Calls.load(), 2);
    EXPECT_TRUE(Halving::s_OnMixerThread.load());

    Halving::s_Throw = true;
    LogCapture log;
    AdvanceBlocks(1);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Slice(m_Capture.Channel(0), 2048, 1024), Slice(tone, 2048, 1024), 0.0f));
    ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
    EXPECT_NE(log.Entries()[0].message.find("InvalidOperationException: the filter gave up"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Entries()[0].instanceID, m_Behaviour->GetInstanceID());

    Halving::s_Throw = false;
    m_Behaviour->SetEnabled(false);
    const int calls = Halving::s_Calls.load();
    AdvanceBlocks(1);
    EXPECT_EQ(Halving::s_Calls.load(), calls) << "a bypassed filter is not called";
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Slice(m_Capture.Channel(0), 3072, 1024), Slice(tone, 3072, 1024), 0.0f));
}

// Releasing the filter while its block runs waits for that block; later blocks find no filter.
TEST_F(AudioCustomFilterTest, ReleasingWaitsForTheBlockInProgress)
{
    AttachFilter();
    PlayTone(8 * 1024);
    Halving::s_Hold = true;
    // The frame's kit update runs on a helper thread, so that this one can release meanwhile.
    s_Now = (double(++m_Blocks) + 0.5) * 1024.0 / 48000.0;
    audiokit::System* system = m_Manager->GetFMODSystem();
    std::thread frame([system] { system->update(); });
    while (!Halving::s_Held.load())
        std::this_thread::yield();
    Halving::s_ReleaseAsked = true;
    IAudio* audio = GetIAudio();
    // The behaviour's filter goes with it: destroying the game object releases the DSP.
    DestroyObjectImmediately(m_GameObject);
    m_GameObject = nullptr;
    EXPECT_TRUE(Halving::s_Finished.load()) << "the release returned while the block still ran";
    frame.join();
    const int calls = Halving::s_Calls.load();
    AdvanceBlocks(2);
    EXPECT_EQ(Halving::s_Calls.load(), calls);
    EXPECT_NE(audio, nullptr);
}

// A reset keeps each filter's bypass: the DSP is made again, as bypassed as it was.
TEST_F(AudioCustomFilterTest, AResetKeepsTheFiltersBypass)
{
    AttachFilter();
    for (bool bypassed : {true, false, true})
    {
        auto* dsp = static_cast<DSP*>(m_Behaviour->GetAudioCustomFilterDSPIfCreated());
        ASSERT_NE(dsp, nullptr);
        dsp->setBypass(bypassed);
        m_Manager->ResetSoundSystem();
        auto* again = static_cast<DSP*>(m_Behaviour->GetAudioCustomFilterDSPIfCreated());
        ASSERT_NE(again, nullptr) << "made again after the reset";
        bool bypass = !bypassed;
        again->getBypass(&bypass);
        EXPECT_EQ(bypass, bypassed);
    }
}

// Without a clip a source plays its object's script filter as its sound: the filter's DSP is the
// channel, in the output's two channels, so what the script writes is heard as it is at the 2D
// source's centre; the filter is the source's while it plays, and Stop silences it and gives the
// filter back.
TEST_F(AudioCustomFilterTest, ASourceWithoutAClipPlaysItsScriptFilterAsItsSound)
{
    Halving::s_Generate = true;
    // Set up while the object is inactive, so that its awake does not play on its own.
    m_GameObject->Deactivate(0);
    core::string error;
    AudioSource* source = static_cast<AudioSource*>(AddComponentByName(*m_GameObject, "AudioSource", &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    source->Reset(); // 2D
    source->SetPlayOnAwake(false);
    m_GameObject->Activate();
    source->Play();
    m_Behaviour->SetAudioFilterBypass(false);
    AudioCustomFilter* filter = m_Behaviour->GetAudioCustomFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->m_OwnerSource, source);
    EXPECT_TRUE(source->IsPlaying());
    AdvanceBlocks(3);
    const std::vector<float> left = m_Capture.Channel(0), right = m_Capture.Channel(1);
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    ASSERT_LT(first, left.size()) << "the filter's sound is heard";
    ASSERT_EQ(first % 1024, 0u) << "from a block's start";
    ASSERT_GE(left.size(), first + 1024);
    for (size_t i = first; i < first + 1024; ++i)
    {
        ASSERT_EQ(left[i], 0.25f) << "frame " << i;
        ASSERT_EQ(right[i], 0.25f) << "frame " << i;
    }
    EXPECT_GT(Halving::s_Calls.load(), 0);

    source->Stop(true);
    EXPECT_EQ(filter->m_OwnerSource, nullptr);
    EXPECT_FALSE(source->IsPlaying());
    const size_t stopped = m_Capture.Frames();
    AdvanceBlocks(2);
    const std::vector<float> after = m_Capture.Channel(0);
    for (size_t i = stopped; i < after.size(); ++i)
        ASSERT_EQ(after[i], 0.0f) << "silent after Stop, frame " << i;
}

// A filter the object's source already holds stays on the source: each ApplyFilters of a listener
// on the same object warns once, naming the listener, and leaves the filter where it is.
TEST_F(AudioCustomFilterTest, AListenerBesideASourceLeavesItsFilterAndWarnsOncePerApply)
{
    core::string error;
    AudioSource* source = static_cast<AudioSource*>(AddComponentByName(*m_GameObject, "AudioSource", &error));
    ASSERT_NE(source, nullptr) << error.c_str();
    source->Reset();
    source->SetPlayOnAwake(false);
    source->Play(); // no clip: the filter becomes the source's sound
    AudioCustomFilter* filter = m_Behaviour->GetAudioCustomFilter();
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->m_OwnerSource, source);
    LogCapture log;
    AudioListener* listener = static_cast<AudioListener*>(AddComponentByName(*m_GameObject, "AudioListener", &error));
    ASSERT_NE(listener, nullptr) << error.c_str();
    const std::string warning = "GameObject has both an AudioSource and an AudioListener attached.";
    auto warnings = [&] {
        size_t count = 0;
        for (const auto& entry : log.Entries())
            if (entry.message.find(warning) != std::string::npos)
            {
                ++count;
                EXPECT_EQ(entry.instanceID, listener->GetInstanceID());
            }
        return count;
    };
    // Adding the listener applies its filters (as the new component and as it joins the manager).
    const size_t added = warnings();
    EXPECT_GE(added, 1u) << log.Text();
    listener->ApplyFilters();
    EXPECT_EQ(warnings(), added + 1) << log.Text();
    EXPECT_EQ(filter->m_OwnerSource, source);
    EXPECT_EQ(filter->m_OwnerListener, nullptr);
    source->Stop(true);
}
