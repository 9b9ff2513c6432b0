// Mixer routing over the running kit: mute and solo, mixers into each other's groups, the
// listener-path fallback, output loops, the per-frame update, sinks, and release at the kit's
// close, with kit channels played directly into mixer groups; then audio sources routed into a
// mixer's groups as the capture hears them: the fader, a snapshot transition, ducking keyed by a
// send, a receive, suspension and waking, and a sample provider played through a source.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Modules/Audio/Tests/AudioMixerTestConstant.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/TimeManager.h"

using namespace audiokit;

namespace
{
// Parameters: 0 master volume, 1 pitch, 2 and 3 the child groups' volumes; group 1 ("A") has an
// embedded fader at -6 dB.
TestMixerDescription Tree()
{
    TestMixerDescription d;
    d.groups = {{"Master", -1, 0, 1}, {"A", 0, 2, 1}, {"B", 0, 3, 1}};
    TestMixerEffect fader;
    fader.type = kAudioMixerEmbeddedFader;
    fader.group = 1;
    d.effects = {fader};
    TestMixerSnapshot snapshot;
    snapshot.values = {0, 1, -6, 0};
    d.snapshots = {snapshot};
    return d;
}

// A mixer made in code over a test constant, with one engine group per constant group.
class TestMixer : public AudioMixer
{
public:
    TestMixer(const char* name, const TestMixerDescription& description) : AudioMixer(name), m_Block(description)
    {
        for (uint32_t g = 0; g < description.groups.size(); ++g)
            m_Groups.push_back(std::make_unique<AudioMixerGroup>(this, AudioMixerTestConstant::GroupGUID(g)));
    }
    ~TestMixer() override { ReleaseMixerRuntime(*this); }
    void BuildConstant() override
    {
        ++builds;
        if (!canStart)
            return;
        m_Constant = m_Block.Get();
        m_ConstantSize = m_Block.Size();
    }
    void OnRuntimeCreated() override { ++created; }
    AudioMixerGroup& Group(uint32_t g) { return *m_Groups[g]; }
    ChannelGroup* ChannelGroupOf(uint32_t g) { return GetMixerGroupChannelGroup(*this, Group(g).m_GUID); }

    bool canStart = true;
    int builds = 0, created = 0;

private:
    AudioMixerTestConstant m_Block;
    std::vector<std::unique_ptr<AudioMixerGroup> > m_Groups;
};

constexpr float kFaderGain = 0.50106f;
} // namespace

TEST(AudioMixerRouting, MuteAndSoloSilenceExactlyTheirGroups)
{
    // 0 master; 1 and 3 below it; 2 below 1.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> mute, solo;
        std::vector<bool> silenced;
    };
    const Case cases[] = {
        {"nothing", {0, 0, 0, 0}, {0, 0, 0, 0}, {false, false, false, false}},
        {"a muted parent", {0, 1, 0, 0}, {0, 0, 0, 0}, {false, true, true, false}},
        {"a muted master", {1, 0, 0, 0}, {0, 0, 0, 0}, {true, true, true, true}},
        {"a soloed child", {0, 0, 0, 0}, {0, 0, 1, 0}, {true, true, false, true}},
        {"solo wins over mute", {0, 0, 1, 1}, {0, 1, 0, 0}, {true, false, false, true}},
        {"two soloed", {0, 0, 0, 0}, {0, 0, 1, 1}, {true, true, false, false}},
    };
    for (const Case& c : cases)
    {
        TestMixerDescription d;
        d.groups = {{"M", -1, 0, 0}, {"1", 0, 0, 0}, {"2", 1, 0, 0}, {"3", 0, 0, 0}};
        for (size_t g = 0; g < 4; ++g)
        {
            d.groups[g].mute = c.mute[g] != 0;
            d.groups[g].solo = c.solo[g] != 0;
        }
        TestMixerSnapshot snapshot;
        snapshot.values = {0};
        d.snapshots = {snapshot};
        AudioMixerTestConstant constant(d);
        ASSERT_TRUE(CheckAudioMixerConstant(constant.Get(), constant.Size()));
        EXPECT_EQ(ComputeSilencedGroups(*constant.Get()), c.silenced) << c.what;
    }
}

TEST(AudioMixerRouting, TheThresholdIsThePowerRatioByTheFastExponential)
{
    for (float dB : {-200.0f, -80.0f, -10.0f, 0.0f, 6.0f})
    {
        const float b = std::max(3.3229959f * (dB * 0.1f), -127.0f);
        const float c = std::floor(b), f = b - c;
        EXPECT_FLOAT_EQ(MixerThresholdPowerRatio(dB), (1 + 0.6822701f * f + 0.31772992f * f * f) * std::ldexp(1.0f, int(c))) << dB;
    }
    // -200 dB is 2^-66.46 by the formula; the clamp at -127 takes over only below about -382 dB.
    EXPECT_GT(MixerThresholdPowerRatio(-200.0f), 1e-21f);
    EXPECT_EQ(MixerThresholdPowerRatio(-400.0f), 0.0f);
    EXPECT_NEAR(MixerThresholdPowerRatio(-10.0f), 0.1f, 1e-3f);
}

class AudioMixerRoutingTest : public RunningAudioFixture
{
};

TEST_F(AudioMixerRoutingTest, WhileAudioIsOffNothingRuns)
{
    TestMixer mixer("Off", Tree());
    m_Manager->SetDisableAudio(true);
    LogCapture log;
    EXPECT_FALSE(EnsureMixerInitialized(mixer));
    EXPECT_EQ(mixer.ChannelGroupOf(0), nullptr);
    UpdateMixer(mixer, 0.1f);
    RouteMixer(mixer);
    ApplyMuteSolo(mixer);
    PropagateMixerChain(mixer);
    EXPECT_EQ(mixer.builds, 0);
    EXPECT_TRUE(log.Entries().empty());
    m_Manager->SetDisableAudio(false);
}

TEST_F(AudioMixerRoutingTest, AnUnroutedMixerIsHeardThroughTheListenerPath)
{
    TestMixer mixer("Music", Tree());
    ConstantSource source;
    source.Play(m_System, mixer.ChannelGroupOf(1));
    EXPECT_EQ(mixer.created, 1);
    AdvanceBlocks(3);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f * DecibelsToLinear(-6.0f)) << "through A's fader onto FX_UseVol";
    EXPECT_NEAR(DecibelsToLinear(-6.0f), kFaderGain, 1e-5f);
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(mixer.m_Runtime->groupChannelGroups[0]->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    // The listener volume applies to it.
    m_Manager->SetVolume(0.5f);
    AdvanceBlocks(2);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f * DecibelsToLinear(-6.0f));
}

TEST_F(AudioMixerRoutingTest, MutedGroupsHandTheirChannelsTheMuteGroup)
{
    TestMixerDescription d = Tree();
    d.groups[2].mute = true;
    TestMixer mixer("Muted", d);
    ASSERT_TRUE(EnsureMixerInitialized(mixer));
    EXPECT_EQ(mixer.ChannelGroupOf(2), mixer.m_Runtime->muteGroup);
    EXPECT_EQ(mixer.ChannelGroupOf(1), mixer.m_Runtime->groupChannelGroups[1]);
    ConstantSource muted, heard(0.25f);
    muted.Play(m_System, mixer.ChannelGroupOf(2));
    heard.Play(m_System, mixer.ChannelGroupOf(0));
    AdvanceBlocks(3);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f);
}

TEST_F(AudioMixerRoutingTest, AMixerOutputsIntoAnotherMixersGroup)
{
    TestMixer outer("Outer", Tree());
    TestMixer inner("Inner", Tree());
    inner.m_OutputGroup = outer.Group(1).GetInstanceID();
    ASSERT_TRUE(EnsureMixerInitialized(inner));
    ConstantSource source;
    source.Play(m_System, inner.ChannelGroupOf(2));
    AdvanceBlocks(3);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f * DecibelsToLinear(-6.0f)) << "through the outer mixer's fader";
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(inner.m_Runtime->groupChannelGroups[0]->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, outer.m_Runtime->groupChannelGroups[1]);

    // A suspended chain wakes as a source starts into its start.
    SetMixerSuspended(*inner.m_Runtime, true);
    SetMixerSuspended(*outer.m_Runtime, true);
    PropagateMixerChain(inner);
    EXPECT_FALSE(IsMixerSuspended(*inner.m_Runtime));
    EXPECT_FALSE(IsMixerSuspended(*outer.m_Runtime));
}

TEST_F(AudioMixerRoutingTest, AnOutputIntoAMixerThatCannotStartFallsBackToTheListenerPath)
{
    TestMixer broken("Broken", Tree());
    broken.canStart = false;
    TestMixer mixer("Sound", Tree());
    mixer.m_OutputGroup = broken.Group(1).GetInstanceID();
    LogCapture log;
    ASSERT_TRUE(EnsureMixerInitialized(mixer));
    const std::string text = log.Text();
    EXPECT_GE(CountOccurrences(text, "Mixer is not initialized"), 1) << text;
    EXPECT_GE(CountOccurrences(text, "Invalid AudioMixerGroup output for mixer: Sound, routing directly to device output."), 1) << text;
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(mixer.m_Runtime->groupChannelGroups[0]->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    LogCapture again;
    UpdateMixer(broken, 0.1f);
    EXPECT_EQ(CountOccurrences(again.Text(), "Mixer is not initialized"), 1);
}

TEST_F(AudioMixerRoutingTest, OutputsThatLeadBackRoundAreRefusedAndWalkedOnce)
{
    TestMixer first("First", Tree());
    TestMixer second("Second", Tree());
    first.m_OutputGroup = second.Group(1).GetInstanceID();
    second.m_OutputGroup = first.Group(2).GetInstanceID();
    LogCapture log;
    ASSERT_TRUE(EnsureMixerInitialized(first));
    ASSERT_TRUE(EnsureMixerInitialized(second));
    RouteMixer(first);
    RouteMixer(second);
    EXPECT_GE(CountOccurrences(log.Text(), "Invalid AudioMixerGroup output for mixer: "), 1) << log.Text();
    // Whichever was refused sits on the listener path; the graph has no loop, and both are heard.
    ConstantSource a, b(0.25f);
    a.Play(m_System, first.ChannelGroupOf(0));
    b.Play(m_System, second.ChannelGroupOf(0));
    AdvanceBlocks(3);
    EXPECT_GT(LastLeft(), 0.0f);
    SetMixerSuspended(*first.m_Runtime, true);
    SetMixerSuspended(*second.m_Runtime, true);
    PropagateMixerChain(first); // ends after each mixer once
    EXPECT_FALSE(IsMixerSuspended(*first.m_Runtime));
    EXPECT_FALSE(IsMixerSuspended(*second.m_Runtime));
    // A mixer may not output into its own group either.
    TestMixer self("Self", Tree());
    self.m_OutputGroup = self.Group(1).GetInstanceID();
    LogCapture own;
    ASSERT_TRUE(EnsureMixerInitialized(self));
    EXPECT_GE(CountOccurrences(own.Text(), "Invalid AudioMixerGroup output for mixer: Self, routing directly to device output."), 1);
}

TEST_F(AudioMixerRoutingTest, TheManagersFrameUpdatesMixersByScaledOrRealTime)
{
    TestMixer real("Real", Tree());
    real.m_UseUnscaledTime = true;
    TestMixer scaled("Scaled", Tree());
    for (TestMixer* mixer : {&real, &scaled})
    {
        ASSERT_TRUE(EnsureMixerInitialized(*mixer));
        mixer->m_Runtime->duration = 10.0f;
        mixer->m_Runtime->progress = 0.0f;
    }
    m_Time->SetTimeScale(0.0f);
    m_Time->AdvanceFrame();
    s_Now += 0.5;
    m_Time->AdvanceFrame();
    const float unscaled = m_Time->GetFrameChannel().unscaledDeltaTime;
    ASSERT_GT(unscaled, 0.0f);
    m_Manager->Update();
    EXPECT_FLOAT_EQ(real.m_Runtime->progress, unscaled / 10.0f);
    EXPECT_EQ(scaled.m_Runtime->progress, 0.0f) << "time stands still for it";
    // Directly: the step given.
    UpdateMixer(scaled, 2.5f);
    EXPECT_FLOAT_EQ(scaled.m_Runtime->progress, 0.25f);
}

TEST_F(AudioMixerRoutingTest, SinksTapAGroupUpToTheirCapacityAndDeadOnesGo)
{
    TestMixer mixer("Tapped", Tree());
    std::vector<float> kept(3000, -1.0f);
    MixerSink* dead = mixer.AddSink(&mixer.Group(2), nullptr, 0, false);
    MixerSink* live = mixer.AddSink(&mixer.Group(2), kept.data(), uint32_t(kept.size()), false);
    mixer.AddSink(&mixer.Group(2), nullptr, 0, false);
    (void)dead;
    ASSERT_TRUE(EnsureMixerInitialized(mixer));
    ASSERT_EQ(mixer.m_Sinks.size(), 1u) << "both dead sinks went, the moved one looked at again";
    EXPECT_EQ(mixer.m_Sinks[0], live);
    ASSERT_NE(live->m_DSP, nullptr);
    ConstantSource source;
    source.Play(m_System, mixer.ChannelGroupOf(2));
    AdvanceBlocks(4);
    EXPECT_EQ(live->written.load(), 3000u) << "full: nothing more is stored";
    for (float v : kept)
        ASSERT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f) << "a full sink still passes the audio";
    live->muteOutput.store(1);
    AdvanceBlocks(2);
    EXPECT_EQ(LastLeft(), 0.0f) << "a muting sink silences its group";
}

TEST_F(AudioMixerRoutingTest, TheKitsCloseReleasesRuntimesThatTheNextUseRebuilds)
{
    TestMixer mixer("Reset", Tree());
    std::vector<float> kept(16);
    mixer.AddSink(&mixer.Group(1), kept.data(), 16, false);
    ASSERT_TRUE(EnsureMixerInitialized(mixer));
    m_Manager->CloseFMOD();
    EXPECT_EQ(mixer.m_Runtime, nullptr);
    EXPECT_NE(mixer.m_Constant, nullptr) << "the constant stays";
    EXPECT_TRUE(mixer.m_Sinks.empty());
    ASSERT_TRUE(m_Manager->InitFMOD(0));
    ConstantSource source;
    source.Play(m_Manager->GetFMODSystem(), mixer.ChannelGroupOf(0));
    EXPECT_EQ(mixer.created, 2);
    EXPECT_EQ(mixer.builds, 1);
}

// ---- Audio sources routed into mixer groups ----

namespace
{
// Parameters: 0 master volume, 1 pitch, 2 Music's volume (-6 dB, -12 dB in snapshot 1), 3 Voice's
// volume (-80 dB: Voice is heard only through its sends), 4 the level of Voice's send into the
// ducking, 5 the ducking threshold, 6 its ratio, 7 its attack time (0: the envelope follows at
// once), 8 the level of Voice's send into the master's receive (exposed). Music has an embedded
// fader and the "Duck Volume" keyed by Voice's first send; the master has the "Receive".
TestMixerDescription Ducking()
{
    TestMixerDescription d;
    d.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 1}, {"Voice", 0, 3, 1}};
    TestMixerEffect fader, duck, receive, toDuck, toReceive;
    fader.type = kAudioMixerEmbeddedFader;
    fader.group = 1;
    duck.type = kAudioMixerDuckVolume;
    duck.group = 1;
    duck.parameters = {5, 6, 7};
    receive.type = kAudioMixerReceive;
    receive.group = 0;
    toDuck.type = kAudioMixerSend;
    toDuck.group = 2;
    toDuck.sendTarget = 1;
    toDuck.wetLevel = 4;
    toReceive.type = kAudioMixerSend;
    toReceive.group = 2;
    toReceive.sendTarget = 2;
    toReceive.wetLevel = 8;
    d.effects = {fader, duck, receive, toDuck, toReceive};
    d.sideChainBuffers = 2;
    TestMixerSnapshot start, quieter;
    start.values = {0, 1, -6, -80, 0, -40, 10, 0, -80};
    quieter.values = start.values;
    quieter.values[2] = -12;
    d.snapshots = {start, quieter};
    d.exposed = {8};
    return d;
}

class AudioMixerSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        m_Time->Reset(); // real time at scale 1, as the player's settings give it
        Start();
        // A stereo clip of one constant level, looped.
        m_Clip = MakeClip(std::vector<int16_t>(2 * 48000, 8192), 48000, 2);
        ASSERT_TRUE(m_Clip->LoadAudioData());
    }
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        m_Objects.clear();
        SoundTest::TearDown();
    }
    AudioSource& MakeSource(int32_t outputGroup)
    {
        GameObject* object = CreateGameObject("Source", false, "Transform", "AudioSource", nullptr);
        m_Objects.push_back(object);
        AudioSource& source = *object->QueryComponent<AudioSource>();
        source.Reset();
        source.SetPlayOnAwake(false);
        source.SetAudioClip(m_Clip);
        source.SetLoop(true);
        source.SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(outputGroup));
        object->Activate();
        return source;
    }
    // One frame as the player runs it: the clock, the time manager, then the audio.
    void Step(int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
        {
            ++m_Frames;
            s_Now = (double(m_Frames) + 0.5) * 1024.0 / 48000.0;
            m_Time->AdvanceFrame();
            m_Manager->Update();
            Sounds().Update();
        }
    }
    // The left channel of the last n blocks captured.
    std::vector<float> LastBlocks(int n) const
    {
        const std::vector<float> left = m_Capture.Channel(0);
        const size_t count = std::min(left.size(), size_t(n) * 1024);
        return std::vector<float>(left.end() - long(count), left.end());
    }
    float Last() const
    {
        const std::vector<float> left = m_Capture.Channel(0);
        return left.empty() ? 0.0f : left.back();
    }
    static float Rms(const std::vector<float>& samples)
    {
        double sum = 0;
        for (float s : samples)
            sum += double(s) * double(s);
        return samples.empty() ? 0.0f : float(std::sqrt(sum / double(samples.size())));
    }
    // The level one looping source gives on the listener path, measured once it has settled.
    float DirectLevel()
    {
        AudioSource& direct = MakeSource(0);
        direct.Play();
        Step(4);
        const float level = Last();
        direct.Stop(true);
        Step(2);
        return level;
    }

    AudioClip* m_Clip = nullptr;
    std::vector<GameObject*> m_Objects;
};

// The Music fader's applied target after the last update.
float MusicFaderTarget(const AudioMixer& mixer)
{
    return mixer.m_Runtime->faderStates[1].GetFloat(MixerMeterState::kTargetVolume);
}
} // namespace

TEST_F(AudioMixerSourceTest, ASourceInAChildGroupIsHeardThroughTheFaderAndItsSnapshotTransition)
{
    const float level = DirectLevel();
    ASSERT_GT(level, 0.0f) << "the source is heard on the listener path";
    TestMixer mixer("Music mixer", Ducking());
    AudioSource& music = MakeSource(mixer.Group(1).GetInstanceID());
    music.Play();
    ASSERT_NE(mixer.m_Runtime, nullptr) << "the source's routing started the mixer";
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(music.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, mixer.m_Runtime->groupChannelGroups[1]);
    // Below the "MuteGroup", as a new runtime hangs, the mixer is silent.
    ASSERT_EQ(ConnectMixerOutput(*mixer.m_Runtime, mixer.m_Runtime->muteGroup), FMOD_OK);
    Step(4);
    for (float v : LastBlocks(3))
        ASSERT_EQ(v, 0.0f) << "not connected: silent";
    RouteMixer(mixer);
    Step(4);
    const float faded = level * DecibelsToLinear(-6.0f);
    for (float v : LastBlocks(2))
        ASSERT_FLOAT_EQ(v, faded) << "connected to FX_UseVol: through Music's -6 dB fader";

    // A linear transition to snapshot 1 over eight frames' time: each block ramps the fader from
    // the last update's target to this one's, which follows the transition's progress.
    mixer.m_Runtime->snapshotIndex = 1;
    mixer.m_Runtime->duration = 8.0f * 1024.0f / 48000.0f;
    mixer.m_Runtime->progress = 0.0f;
    m_Capture.Clear();
    std::vector<float> targets{MusicFaderTarget(mixer)}, progress;
    for (int k = 0; k < 10; ++k)
    {
        Step();
        targets.push_back(MusicFaderTarget(mixer));
        progress.push_back(mixer.m_Runtime->progress);
    }
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_GT(progress.front(), 0.0f);
    std::vector<float> expected;
    for (size_t k = 0; k < progress.size(); ++k)
    {
        EXPECT_FLOAT_EQ(targets[k + 1], DecibelsToLinear(-6.0f + progress[k] * (-12.0f + 6.0f))) << k;
        const float from = targets[k], to = targets[k + 1], step = (to - from) / 1024.0f;
        for (int j = 0; j < 1024; ++j)
            expected.push_back(level * (j == 1023 ? to : from + step * float(j + 1)));
    }
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(m_Capture.Channel(0), expected, 1e-6f));
    EXPECT_NEAR(Last(), level * 0.2512f, 1e-3f * level) << "-12 dB at the end";
}

TEST_F(AudioMixerSourceTest, ASecondSourceSendingIntoTheSideChainDucksTheFirst)
{
    const float level = DirectLevel();
    ASSERT_GT(level, 0.0f);
    TestMixer mixer("Ducking mixer", Ducking());
    AudioSource& music = MakeSource(mixer.Group(1).GetInstanceID());
    music.Play();
    Step(6);
    const std::vector<float> unducked = LastBlocks(4);
    const float alone = level * DecibelsToLinear(-6.0f);
    EXPECT_FLOAT_EQ(unducked.back(), alone);

    // Voice is silent itself (-80 dB) but keys the ducking through its send at 0 dB. Past the knee
    // the compressor's gain is e^((1/ratio - 1) / 2) with e = level^2 x 10^(40/10).
    AudioSource& voice = MakeSource(mixer.Group(2).GetInstanceID());
    voice.Play();
    Step(6);
    const std::vector<float> ducked = LastBlocks(4);
    const float e = level * level * 1e4f;
    ASSERT_GE(e, 10.0f) << "past the knee";
    const float gain = std::pow(e, (1.0f / 10.0f - 1.0f) * 0.5f);
    for (float v : ducked)
        ASSERT_NEAR(v, alone * gain, 1e-5f * alone);
    // The same seen from the capture alone: the ducked stretch is quieter by the gain in dB.
    const float droppedDecibels = 20.0f * std::log10(Rms(ducked) / Rms(unducked));
    EXPECT_NEAR(droppedDecibels, 20.0f * std::log10(gain), 0.1f);
    EXPECT_LT(droppedDecibels, -20.0f);

    // Voice's other send raised to -6 dB: the master's receive adds it to what the master hears.
    mixer.m_Runtime->exposedValues[0] = -6.0f;
    Step(4);
    EXPECT_NEAR(Last(), alone * gain + level * DecibelsToLinear(-6.0f), 1e-5f);
    // Voice stops: the ducking releases (over its release time) and Music comes back.
    voice.Stop(true);
    mixer.m_Runtime->exposedValues[0] = -80.0f;
    Step(60);
    EXPECT_NEAR(Last(), alone, 1e-3f * alone);
}

TEST_F(AudioMixerSourceTest, AMixerNothingPlaysIntoSuspendsAfterASecondAndASourceStartingWakesIt)
{
    TestMixerDescription d = Ducking();
    TestMixer mixer("Idle mixer", d);
    mixer.m_SuspendEnabled = true;
    mixer.m_ThresholdDecibels = -60.0f;
    AudioSource& music = MakeSource(mixer.Group(1).GetInstanceID());
    music.Play();
    Step(4);
    ASSERT_NE(mixer.m_Runtime, nullptr);
    EXPECT_FALSE(IsMixerSuspended(*mixer.m_Runtime));
    music.Stop(true);
    // 45 blocks are under a second at 48000 Hz: the countdown has not run out.
    Step(45);
    EXPECT_FALSE(IsMixerSuspended(*mixer.m_Runtime));
    Step(4);
    EXPECT_TRUE(IsMixerSuspended(*mixer.m_Runtime)) << "a second without channels and under the threshold";
    m_Capture.Clear();
    Step(2);
    for (float v : m_Capture.Channel(0))
        ASSERT_EQ(v, 0.0f);
    // Starting wakes it at once, before any update.
    music.Play();
    EXPECT_FALSE(IsMixerSuspended(*mixer.m_Runtime));
    Step(4);
    EXPECT_GT(Last(), 0.0f);
}

TEST_F(AudioMixerSourceTest, RoutingFollowsTheGroupsMuteSoloAndTheMixersEnd)
{
    auto mixer = std::make_unique<TestMixer>("Rerouted", Ducking());
    AudioSource& music = MakeSource(mixer->Group(1).GetInstanceID());
    music.Play();
    Step(2);
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(music.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, mixer->m_Runtime->groupChannelGroups[1]);
    // Music muted: its sources move into the "MuteGroup" when the mixer applies mute and solo.
    const_cast<AudioMixerGroupConstant*>(mixer->m_Constant->groups.Get())[1].mute = 1;
    ApplyMuteSolo(*mixer);
    ASSERT_EQ(music.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, mixer->m_Runtime->muteGroup);
    Step(2);
    EXPECT_EQ(Last(), 0.0f);
    const_cast<AudioMixerGroupConstant*>(mixer->m_Constant->groups.Get())[1].mute = 0;
    ApplyMuteSolo(*mixer);
    ASSERT_EQ(music.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, mixer->m_Runtime->groupChannelGroups[1]);
    // The mixer goes: its source is heard on the listener path again.
    mixer.reset();
    ASSERT_EQ(music.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    Step(3);
    EXPECT_GT(Last(), 0.0f);
    // An output naming no live group, or a group of a mixer that cannot start, routes as no
    // output does (the second with the mixer's error).
    TestMixer broken("Broken", Ducking());
    broken.canStart = false;
    AudioSource& stray = MakeSource(0x7FFFFFF0);
    AudioSource& lost = MakeSource(broken.Group(1).GetInstanceID());
    lost.SetBypassListenerEffects(true);
    LogCapture log;
    stray.Play();
    lost.Play();
    ASSERT_EQ(stray.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    ASSERT_EQ(lost.GetWetGroup()->getParentGroup(&parent), FMOD_OK);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_NoFX_UseVolume());
    EXPECT_GE(log.CountLines("Mixer is not initialized"), 1) << log.Text();
}

TEST_F(AudioMixerSourceTest, AProviderPlayedThroughASourceIsHeardAfterItsLeadInAndFade)
{
    TestMixer mixer("Provider mixer", Ducking());
    AudioSource& source = MakeSource(mixer.Group(1).GetInstanceID());
    source.SetAudioClip(nullptr);
    // The fader starts from silence: it has reached its volume after its first block.
    ASSERT_TRUE(EnsureMixerInitialized(mixer));
    Step(2);
    AudioSampleProviderRef provider;
    ASSERT_TRUE(AcquireAudioSampleProvider(CreateAudioSampleProvider(2, 48000), provider));
    constexpr uint32_t kFrames = 8 * 1024;
    std::vector<float> tone(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        tone[2 * i] = tone[2 * i + 1] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(i) / 48000.0));
    ASSERT_EQ(provider->QueueSampleFrames(tone.data(), kFrames), kFrames);
    AudioSampleProviderChannel* channel = CreateAudioSampleProviderChannel(provider->GetId());
    ASSERT_NE(channel, nullptr);
    m_Capture.Clear();
    AudioSource::PlaySampleProviderChannel(source, channel);
    ASSERT_EQ(source.GetExternalChannels().size(), 1u);
    Channel* played = nullptr;
    ASSERT_EQ(source.GetDryGroup()->getChannel(0, &played), FMOD_OK);
    EXPECT_EQ(played, channel->GetSoundChannel()->GetFMODChannel()) << "the provider's channel plays in the source's dry group";
    Step(4);
    const std::vector<float> left = m_Capture.Channel(0);
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    ASSERT_LT(first, left.size()) << "the provider is heard through the source";
    const size_t start = first / 1024 * 1024;
    EXPECT_GE(first - start, 64u) << "a silent lead-in of 64 frames";
    // Then the tone faded in and as queued, through Music's -6 dB fader.
    const float gain = DecibelsToLinear(-6.0f);
    std::vector<float> expected;
    for (size_t j = 0; j + start < left.size(); ++j)
    {
        if (j < 64)
            expected.push_back(0.0f);
        else
        {
            const size_t i = j - 64;
            expected.push_back(gain * tone[2 * i] * (i < 64 ? AudioSampleProvider::FadeWindowAt(float(i)) : 1.0f));
        }
    }
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(std::vector<float>(left.begin() + long(start), left.end()), expected, 1e-6f));
    DestroyAudioSampleProviderChannel(channel);
}
