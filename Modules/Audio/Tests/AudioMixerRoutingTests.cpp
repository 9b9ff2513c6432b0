// Mixer routing over the running kit: mute and solo, mixers into each other's groups, the
// listener-path fallback, output loops, the per-frame update, sinks, and release at the kit's
// close, with kit channels played directly into mixer groups.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Tests/AudioMixerTestSupport.h"
#include "Modules/Audio/Tests/AudioMixerTestConstant.h"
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
