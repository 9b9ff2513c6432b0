// What the mixer renders, captured on the silent output and checked against samples the tests
// compute with the mixer's stated operation order: gains, pan laws, resampling, loops, delays,
// and whole scenes against their reference renders.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/WavFile.h"

using namespace audiokit;

namespace
{
constexpr float kQuarterPi = 0.785398163397448309616f;
constexpr size_t kBlock = 1024;

float Centre() { return std::cos(kQuarterPi); }
float CentreRight() { return std::sin(kQuarterPi); }

// The source's decoded value at a frame, as the mixer decodes it.
float Decoded(const std::vector<int16_t>& samples, size_t i) { return float(samples[i]) / 32768.0f; }

size_t FirstNonZero(const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return i;
    return samples.size();
}

size_t LastNonZero(const std::vector<float>& samples)
{
    for (size_t i = samples.size(); i-- > 0;)
        if (samples[i] != 0.0f)
            return i;
    return samples.size();
}
} // namespace

// The kit's promise in one check: 1 s of a 2 s, 1 kHz tone at volume 0.5 in a child group is 46
// whole blocks whose samples are the source's decoded samples x 0.5 x the centre gains, exactly,
// through the WAV file the capture writes and reads back.
TEST_F(SilentOutputTest, OneSecondOfAToneIsItsSamplesAtTheCentreGains)
{
    const std::vector<int16_t> tone = SineSamples(1000, 48000, 96000);
    Sound* sound = Bank(tone, 48000);
    ChannelGroup* group = Group("Effects");
    Channel* channel = Play(sound, group, true);
    ASSERT_EQ(channel->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(channel->setPan(0.0f), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    Advance(1.0);

    unsigned int hi = 1, lo = 0;
    ASSERT_EQ(m_System->getDSPClock(&hi, &lo), FMOD_OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 47104u);
    ASSERT_EQ(m_Recorder.Frames(), 47104u);
    const std::vector<unsigned long long> clocks = m_Recorder.BlockClocks();
    ASSERT_EQ(clocks.size(), 46u);
    for (size_t b = 0; b < clocks.size(); ++b)
        ASSERT_EQ(clocks[b], b * kBlock);

    const std::string path = m_Folder.PathOf("capture.wav");
    std::string error;
    ASSERT_TRUE(m_Recorder.WriteWav(path, error)) << error;
    WavFile read;
    ASSERT_TRUE(WavFile::Load(path, read, error)) << error;
    EXPECT_EQ(read.channels, 2u);
    EXPECT_EQ(read.sampleRate, 48000u);
    EXPECT_EQ(read.format, FMOD_SOUND_FORMAT_PCMFLOAT);
    std::vector<float> expected;
    for (size_t i = 0; i < 47104; ++i)
    {
        const float v = Decoded(tone, i) * 0.5f;
        expected.push_back(v * Centre());
        expected.push_back(v * CentreRight());
    }
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(read.samples, expected, 0.0f));
}

// From a 22050 Hz container the output is the test's own linear interpolation, same formula and
// order: s[i] + (s[i+1] - s[i]) x f, then volume, then pan gain.
TEST_F(SilentOutputTest, ASlowerRateIsInterpolatedLinearly)
{
    const std::vector<int16_t> tone = SineSamples(1000, 22050, 44100);
    Play(Bank(tone, 22050));
    Advance(1.0);
    std::vector<float> expected;
    const double step = 22050.0 / 48000.0;
    double position = 0;
    for (size_t k = 0; k < 47104; ++k)
    {
        const size_t i = size_t(position);
        const float f = float(position - double(i));
        const float s0 = Decoded(tone, i), s1 = Decoded(tone, i + 1);
        expected.push_back((s0 + (s1 - s0) * f) * 1.0f * Centre());
        position += step;
    }
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Left(), expected, 0.0f));
}

// Each gain acts where the graph says: the factor on the plain centre-panned channel.
TEST_F(SilentOutputTest, GainsActWhereTheGraphPutsThem)
{
    struct Case
    {
        const char* name;
        std::function<void(System*, ChannelGroup*, Channel*)> arrange;
        float factor;
        bool channelAdvances;
    };
    const Case cases[] = {
        {"channel volume", [](System*, ChannelGroup*, Channel* c) { c->setVolume(0.25f); }, 0.25f, true},
        {"group volume", [](System*, ChannelGroup* g, Channel*) { g->setVolume(0.5f); }, 0.5f, true},
        {"group mute", [](System*, ChannelGroup* g, Channel*) { g->setMute(true); }, 0.0f, true},
        {"channel mute", [](System*, ChannelGroup*, Channel* c) { c->setMute(true); }, 0.0f, true},
        {"connection mix",
         [](System*, ChannelGroup* g, Channel*) {
             DSP* head = nullptr;
             DSPConnection* connection = nullptr;
             g->getDSPHead(&head);
             ASSERT_EQ(head->getOutput(0, nullptr, &connection), FMOD_OK);
             connection->setMix(0.75f);
         },
         0.75f, true},
        {"custom unit doubling", [](System* s, ChannelGroup* g, Channel*) { g->addDSP(Doubler(s), nullptr); }, 2.0f, true},
        {"bypassed unit",
         [](System* s, ChannelGroup* g, Channel*) {
             DSP* dsp = Doubler(s);
             dsp->setBypass(true);
             g->addDSP(dsp, nullptr);
         },
         1.0f, true},
        {"inactive unit",
         [](System* s, ChannelGroup* g, Channel*) {
             DSP* dsp = Doubler(s);
             dsp->setActive(false);
             g->addDSP(dsp, nullptr);
         },
         0.0f, false},
        {"unit on the channel", [](System* s, ChannelGroup*, Channel* c) { c->addDSP(Doubler(s), nullptr); }, 2.0f, true},
    };
    const std::vector<int16_t> tone = SineSamples(440, 48000, 48000);
    Sound* sound = Bank(tone, 48000);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        m_Recorder.Clear();
        ChannelGroup* group = Group(test.name);
        Channel* channel = Play(sound, group, true);
        test.arrange(m_System, group, channel);
        channel->setPaused(false);
        AdvanceBlocks(2);
        const std::vector<float> left = Left();
        ASSERT_GE(left.size(), kBlock);
        std::vector<float> expected;
        for (size_t i = 0; i < left.size(); ++i)
            expected.push_back((Decoded(tone, i) * 1.0f * Centre()) * test.factor);
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(left, expected, 0.0f));
        if (!test.channelAdvances)
        {
            // Pulled nothing: once the unit is active again, the channel starts from its first frame.
            DSP* head = nullptr;
            DSP* unit = nullptr;
            group->getDSPHead(&head);
            ASSERT_EQ(head->getInput(0, &unit, nullptr), FMOD_OK);
            unit->setActive(true);
            m_Recorder.Clear();
            AdvanceBlocks(1);
            const std::vector<float> resumed = Left();
            for (size_t i = 0; i < resumed.size(); ++i)
                ASSERT_EQ(resumed[i], (Decoded(tone, i) * 1.0f * Centre()) * 2.0f) << i;
        }
        StopAndFade(channel);
        group->release();
    }
}

TEST_F(SilentOutputTest, PanLawsAtTheEdgesAndTheCentre)
{
    const std::vector<int16_t> tone = SineSamples(300, 48000, 4096, 0.9);
    Sound* sound = Bank(tone, 48000);
    for (const float pan : {-1.0f, 0.0f, 1.0f})
    {
        SCOPED_TRACE(pan);
        m_Recorder.Clear();
        Channel* channel = Play(sound, nullptr, true);
        channel->setPan(pan);
        channel->setPaused(false);
        AdvanceBlocks(1);
        const std::vector<float> left = Left(), right = Right();
        const float angle = (pan + 1.0f) * kQuarterPi;
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ(left[i], Decoded(tone, i) * 1.0f * std::cos(angle)) << i;
            ASSERT_EQ(right[i], Decoded(tone, i) * 1.0f * std::sin(angle)) << i;
            if (pan == -1.0f)
            {
                ASSERT_EQ(right[i], 0.0f) << "the silent side is silent";
            }
            if (pan == 1.0f)
            {
                ASSERT_LT(std::fabs(left[i]), 1e-7f);
            }
        }
        StopAndFade(channel);
    }

    // A stereo source keeps its channels; the pan is a balance.
    m_Recorder.Clear();
    std::vector<int16_t> stereo;
    for (int i = 0; i < 2048; ++i)
    {
        stereo.push_back(int16_t(i * 7));
        stereo.push_back(int16_t(-i * 5));
    }
    Channel* channel = Play(Bank(stereo, 48000, 2), nullptr, true);
    channel->setPan(-0.5f);
    channel->setPaused(false);
    AdvanceBlocks(1);
    const std::vector<float> left = Left(), right = Right();
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], Decoded(stereo, 2 * i) * 1.0f * 1.0f);
        ASSERT_EQ(right[i], Decoded(stereo, 2 * i + 1) * 1.0f * 0.5f);
    }
}

// Pitch 2 (by frequency or by group pitch) plays a sound in exactly half its length; a negative
// frequency plays it backwards.
TEST_F(SilentOutputTest, ResamplingByFrequencyGroupPitchAndBackwards)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 4000; ++i)
        ramp.push_back(int16_t(100 + i * 8));
    Sound* sound = Bank(ramp, 48000);
    const auto played = [&](std::function<void(Channel*, ChannelGroup*)> arrange) {
        m_Recorder.Clear();
        ChannelGroup* group = Group("pitch");
        Channel* channel = Play(sound, group, true);
        arrange(channel, group);
        channel->setPaused(false);
        AdvanceBlocks(4);
        group->release();
        return Left();
    };
    for (const bool byGroup : {false, true})
    {
        SCOPED_TRACE(byGroup ? "group pitch" : "frequency");
        const std::vector<float> left = played([&](Channel* c, ChannelGroup* g) { byGroup ? (void)g->setPitch(2.0f) : (void)c->setFrequency(96000); });
        EXPECT_EQ(LastNonZero(left), 1999u);
        for (size_t k = 0; k < 2000; ++k)
            ASSERT_EQ(left[k], Decoded(ramp, 2 * k) * 1.0f * Centre()) << k;
    }
    const std::vector<float> backwards = played([&](Channel* c, ChannelGroup*) {
        c->setPosition(3999, FMOD_TIMEUNIT_PCM);
        c->setFrequency(-48000);
    });
    EXPECT_EQ(LastNonZero(backwards), 3999u);
    for (size_t k = 0; k < 4000; ++k)
        ASSERT_EQ(backwards[k], Decoded(ramp, 3999 - k) * 1.0f * Centre()) << k;
}

TEST_F(SilentOutputTest, LoopPointsRepeatTheirRegion)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(int16_t(1000 + i * 100));
    Sound* sound = Bank(ramp, 48000, 1, FMOD_LOOP_NORMAL);
    ASSERT_EQ(sound->setLoopPoints(20, FMOD_TIMEUNIT_PCM, 59, FMOD_TIMEUNIT_PCM), FMOD_OK);
    Play(sound);
    AdvanceBlocks(1);
    const std::vector<float> left = Left();
    ASSERT_EQ(left.size(), kBlock);
    for (size_t k = 0; k < left.size(); ++k)
    {
        const size_t i = k < 60 ? k : 20 + (k - 60) % 40;
        ASSERT_EQ(left[k], Decoded(ramp, i) * 1.0f * Centre()) << k;
    }
}

// Delays on the DSP clock act at their frame, inside a block; a pause continues where it stopped.
TEST_F(SilentOutputTest, DelaysStartAndEndAtTheirFrameAndPausesResumeTheWaveform)
{
    const std::vector<int16_t> tone = SineSamples(200, 48000, 48000, 0.5);
    Sound* sound = Bank(tone, 48000);
    Channel* channel = Play(sound, nullptr, true);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 5000), FMOD_OK);
    ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 9000), FMOD_OK);
    ASSERT_EQ(channel->setPosition(1, FMOD_TIMEUNIT_PCM), FMOD_OK); // the sine's first sample is 0
    channel->setPaused(false);
    AdvanceBlocks(12);
    const std::vector<float> left = Left();
    EXPECT_EQ(FirstNonZero(left), 5000u);
    EXPECT_EQ(LastNonZero(left), 8999u);
    EXPECT_EQ(left[5000], Decoded(tone, 1) * 1.0f * Centre());

    m_Recorder.Clear();
    channel = Play(sound);
    ASSERT_EQ(channel->setPosition(1, FMOD_TIMEUNIT_PCM), FMOD_OK);
    AdvanceBlocks(2);
    channel->setPaused(true);
    AdvanceBlocks(3);
    channel->setPaused(false);
    AdvanceBlocks(2);
    const std::vector<float> resumed = Left();
    ASSERT_EQ(resumed.size(), 7 * kBlock);
    std::vector<float> heard(resumed.begin(), resumed.begin() + 2 * kBlock);
    heard.insert(heard.end(), resumed.begin() + 5 * kBlock, resumed.end());
    for (size_t k = 2 * kBlock; k < 5 * kBlock; ++k)
        ASSERT_EQ(resumed[k], 0.0f) << "paused at " << k;
    for (size_t k = 0; k < heard.size(); ++k)
        ASSERT_EQ(heard[k], Decoded(tone, k + 1) * 1.0f * Centre()) << k;

    // A pause delay pauses at its frame; unpausing goes on from there.
    StopAndFade(channel);
    m_Recorder.Clear();
    unsigned int hi = 0, lo = 0;
    m_System->getDSPClock(&hi, &lo);
    channel = Play(sound, nullptr, true);
    channel->setPosition(1, FMOD_TIMEUNIT_PCM);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0, lo + 1500);
    channel->setPaused(false);
    AdvanceBlocks(2);
    EXPECT_EQ(LastNonZero(Left()), 1499u);
    m_Recorder.Clear();
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    AdvanceBlocks(1);
    EXPECT_EQ(Left()[0], Decoded(tone, 1501) * 1.0f * Centre()) << "resumed where the pause delay stopped it";
}

namespace
{
float g_Rolloff = 1.0f;
float AnswerRolloff(FMOD_CHANNEL*, float) { return g_Rolloff; }
} // namespace

// 3D placement against listener 0, computed here from the documented law: pan (1 - L) p2D + L p3
// with p3 the x of the unit direction in listener space times (1 - min(spread, 180) / 180), and
// the gain 1 - L + L x the rolloff answer.
// A channel stopped while it sounds does not step to silence (a click): the next block carries
// what it would have played, faded linearly to zero over 256 frames, through its group's volume,
// then silence. The fade is made at the stop, so the sound may be released at once; a group
// released at once hands the fade on to the master group at the level it was heard at.
// A paused channel, or one stopped before it was ever mixed, has nothing to fade.
TEST_F(SilentOutputTest, AStoppedChannelFadesOutOverItsNextQuarterThousandFrames)
{
    const std::vector<int16_t> tone = SineSamples(440, 48000, 48000, 0.8);
    for (const bool released : {false, true})
    {
        SCOPED_TRACE(released ? "sound and group released at the stop" : "kept");
        ChannelGroup* group = Group("Fading");
        ASSERT_EQ(group->setVolume(0.5f), FMOD_OK);
        Sound* sound = Bank(tone, 48000);
        Channel* channel = Play(sound, group);
        ASSERT_EQ(channel->setVolume(0.9f), FMOD_OK);
        AdvanceBlocks(2);
        const float lastPlayed = Left().back();
        m_Recorder.Clear();
        ASSERT_EQ(channel->stop(), FMOD_OK);
        if (released)
        {
            EXPECT_EQ(sound->release(), FMOD_OK);
            EXPECT_EQ(group->release(), FMOD_OK);
        }
        AdvanceBlocks(2);
        const std::vector<float> left = Left();
        ASSERT_EQ(left.size(), 2 * kBlock);
        for (size_t k = 0; k < left.size(); ++k)
        {
            const float fade = k < 256 ? float(256 - k) / 257.0f : 0.0f;
            const float heard = (Decoded(tone, 2 * kBlock + k) * 0.9f * Centre()) * fade;
            ASSERT_NEAR(left[k], heard * 0.5f, 1e-6f) << k;
        }
        float largestStep = std::fabs(left[0] - lastPlayed);
        for (size_t k = 1; k < left.size(); ++k)
            largestStep = std::max(largestStep, std::fabs(left[k] - left[k - 1]));
        EXPECT_LT(largestStep, 0.05f) << "no click";
        if (!released)
        {
            EXPECT_EQ(sound->release(), FMOD_OK);
            EXPECT_EQ(group->release(), FMOD_OK);
        }
    }

    Sound* sound = Bank(tone, 48000);
    Channel* paused = Play(sound);
    AdvanceBlocks(1);
    ASSERT_EQ(paused->setPaused(true), FMOD_OK);
    AdvanceBlocks(1);
    Channel* fresh = Play(sound);
    m_Recorder.Clear();
    ASSERT_EQ(paused->stop(), FMOD_OK);
    ASSERT_EQ(fresh->stop(), FMOD_OK);
    AdvanceBlocks(1);
    for (const float v : Left())
        ASSERT_EQ(v, 0.0f) << "a paused or never mixed channel stops in silence";
}

// A gain held for a block steps the wave where it changes (a listener flying past a loud source,
// a mute): a change of volume or pan is taken frame by frame across the next block, from the gains
// the last block ended on, g = from + (to - from) x (k + 1) / 1024 at its frame k. A fresh play
// starts on its own gains, and a block with no change is the plain one.
TEST_F(SilentOutputTest, AVolumeOrPanChangeIsRampedAcrossTheNextBlock)
{
    const std::vector<int16_t> tone = SineSamples(50, 48000, 48000, 0.8);
    Channel* channel = Play(Bank(tone, 48000), nullptr, true);
    ASSERT_EQ(channel->setVolume(0.25f), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    AdvanceBlocks(1);
    ASSERT_EQ(channel->setVolume(1.0f), FMOD_OK);
    ASSERT_EQ(channel->setPan(0.5f), FMOD_OK);
    AdvanceBlocks(2);
    const std::vector<float> left = Left(), right = Right();
    ASSERT_EQ(left.size(), 3 * kBlock);
    const float toLeft = std::cos(1.5f * kQuarterPi), toRight = std::sin(1.5f * kQuarterPi);
    for (size_t k = 0; k < left.size(); ++k)
    {
        float volume = k < kBlock ? 0.25f : 1.0f, gainLeft = k < kBlock ? Centre() : toLeft, gainRight = k < kBlock ? CentreRight() : toRight;
        if (k >= kBlock && k < 2 * kBlock)
        {
            const float t = float(k - kBlock + 1) / float(kBlock);
            volume = 0.25f + (1.0f - 0.25f) * t;
            gainLeft = Centre() + (toLeft - Centre()) * t;
            gainRight = CentreRight() + (toRight - CentreRight()) * t;
        }
        const float v = Decoded(tone, k) * volume;
        ASSERT_EQ(left[k], v * gainLeft) << k;
        ASSERT_EQ(right[k], v * gainRight) << k;
    }
    // Without the ramp the change would step the right channel by about 0.25 at the block's start.
    float largestStep = 0;
    for (size_t k = 1; k < right.size(); ++k)
        largestStep = std::max(largestStep, std::fabs(right[k] - right[k - 1]));
    EXPECT_LT(largestStep, 0.01f) << "no click";
}

TEST_F(SilentOutputTest, ThreeDSoundsArePlacedAgainstTheListener)
{
    struct Case
    {
        const char* name;
        FMOD_VECTOR position;
        float spread, level, pan2D;
        bool rolloff;
        float answer;
        float x; // the unit direction's x in listener space
    };
    const Case cases[] = {
        {"right", {4, 0, 0}, 0, 1, 0, false, 1, 1.0f},
        {"left", {-3, 0, 0}, 0, 1, 0, false, 1, -1.0f},
        {"ahead", {0, 0, 5}, 0, 1, 0.5f, false, 1, 0.0f},
        {"behind", {0, 0, -5}, 0, 1, 0, false, 1, 0.0f},
        {"at the listener", {0, 0, 0}, 0, 1, 0, false, 1, 0.0f},
        {"right, spread 90", {4, 0, 0}, 90, 1, 0, false, 1, 1.0f},
        {"right, spread 180", {4, 0, 0}, 180, 1, 0, false, 1, 1.0f},
        {"right, level 0.5", {4, 0, 0}, 0, 0.5f, -0.5f, false, 1, 1.0f},
        {"right, level 0", {4, 0, 0}, 0, 0, -0.5f, false, 1, 1.0f},
        {"rolloff 0.25", {0, 0, 2}, 0, 1, 0, true, 0.25f, 0.0f},
        {"rolloff 0", {0, 0, 2}, 0, 1, 0, true, 0.0f, 0.0f},
        {"rolloff 1, level 0.5", {0, 0, 2}, 0, 0.5f, 0, true, 1.0f, 0.0f},
        {"diagonal", {3, 0, 4}, 0, 1, 0, false, 1, 0.6f},
    };
    const std::vector<int16_t> tone = SineSamples(300, 48000, 4096, 0.8);
    Sound* sound = nullptr;
    ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, SoundBankBytes(tone, 48000, 1), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF | FMOD_3D, &sound), FMOD_OK);
    const FMOD_VECTOR origin{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
    ASSERT_EQ(m_System->set3DListenerAttributes(0, &origin, &origin, &forward, &up), FMOD_OK);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        g_Rolloff = test.answer;
        m_System->set3DRolloffCallback(test.rolloff ? AnswerRolloff : nullptr);
        m_Recorder.Clear();
        Channel* channel = Play(sound, nullptr, true);
        ASSERT_EQ(channel->set3DAttributes(&test.position, &origin), FMOD_OK);
        channel->set3DSpread(test.spread);
        channel->set3DPanLevel(test.level);
        channel->setPan(test.pan2D);
        channel->setPaused(false);
        AdvanceBlocks(1);
        const float level = test.level;
        const float p3 = test.x * (1.0f - std::min(test.spread, 180.0f) / 180.0f);
        const float pan = (1.0f - level) * test.pan2D + level * p3;
        const float gain = (1.0f - level) + level * (test.rolloff ? test.answer : 1.0f);
        const float angle = (pan + 1.0f) * kQuarterPi;
        const std::vector<float> left = Left(), right = Right();
        ASSERT_EQ(left.size(), kBlock);
        for (size_t i = 0; i < kBlock; ++i)
        {
            const float v = Decoded(tone, i) * (1.0f * gain);
            ASSERT_EQ(left[i], v * std::cos(angle)) << i;
            ASSERT_EQ(right[i], v * std::sin(angle)) << i;
        }
        if (std::string(test.name) == "right")
        {
            EXPECT_LT(std::fabs(left[100]), 1e-7f) << "silent on the left";
        }
        StopAndFade(channel);
    }
    m_System->set3DRolloffCallback(nullptr);
    // A 2D sound stays where its 2D pan puts it.
    m_Recorder.Clear();
    Channel* flat = Play(Bank(tone, 48000), nullptr, true);
    const FMOD_VECTOR far{100, 0, 0};
    flat->set3DAttributes(&far, nullptr);
    flat->setPaused(false);
    AdvanceBlocks(1);
    EXPECT_EQ(Left()[10], Decoded(tone, 10) * 1.0f * Centre());
}


TEST_F(SilentOutputTest, ASceneRendersAsItsReferenceAndTheSameEachRun)
{
    const auto bank = [this](const std::vector<int16_t>& samples, int rate, int channels, FMOD_MODE mode) {
        return Bank(samples, rate, channels, mode);
    };
    PlayReferenceScene(m_System, bank, [this](double s) { Advance(s); });
    const std::string first = m_Folder.PathOf("first.wav");
    std::string error;
    ASSERT_TRUE(m_Recorder.WriteWav(first, error)) << error;
    EXPECT_TRUE(m_Recorder.MatchesReference("FiveSoundsThreeGroups"));
    // Nothing plays before the first start delay; the first sample is the loop's first, computed.
    const std::vector<float> left = Left();
    EXPECT_EQ(FirstNonZero(left), 3001u); // the sine's sample 0 is 0
    const float angle = (-0.3f + 1.0f) * kQuarterPi;
    const float loopFirst = float(SineSamples(110, 22050, 2, 0.4)[1]) / 32768.0f;
    const double step = 22050.0 / 48000.0;
    const float f = float(step - 0.0);
    EXPECT_EQ(left[3001], ((0.0f + (loopFirst - 0.0f) * f) * 0.8f * std::cos(angle)) * 0.6f);

    // A second system, same scene: the same bytes.
    ASSERT_EQ(m_System->release(), FMOD_OK);
    m_System = nullptr;
    RecordingAudioOutput again;
    TestAudioClock clock;
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    system->setOutputClock(TestAudioClock::Read, &clock);
    ASSERT_TRUE(again.Attach(system));
    ASSERT_EQ(system->init(64, 0, nullptr), FMOD_OK);
    int files = 100;
    const auto bank2 = [&](const std::vector<int16_t>& samples, int rate, int channels, FMOD_MODE mode) {
        Sound* sound = nullptr;
        const std::string name = "again" + std::to_string(files++) + ".resS";
        EXPECT_EQ(OpenSoundBytes(system, m_Folder, SoundBankBytes(samples, rate, channels), FMOD_SOUND_TYPE_FSB, mode, &sound, name.c_str()),
                  FMOD_OK);
        return sound;
    };
    PlayReferenceScene(system, bank2, [&](double s) {
        clock.seconds += s;
        system->update();
    });
    const std::string second = m_Folder.PathOf("second.wav");
    ASSERT_TRUE(again.WriteWav(second, error)) << error;
    EXPECT_EQ(system->release(), FMOD_OK);
    WavFile a, b;
    ASSERT_TRUE(WavFile::Load(first, a, error) && WavFile::Load(second, b, error)) << error;
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(a.samples, b.samples, 0.0f));
    EXPECT_EQ(a.Encode(), b.Encode());
}

// Measured without our reader: sox's own view of a capture.
TEST_F(SilentOutputTest, SoxMeasuresACaptureAsWritten)
{
    const std::vector<int16_t> sine = SineSamples(1000, 48000, 96000, 1.0);
    Channel* channel = Play(Bank(sine, 48000), nullptr, true);
    channel->setVolume(0.5f);
    channel->setPan(-1.0f);
    channel->setPaused(false);
    Advance(1.0);
    const std::string path = m_Folder.PathOf("sine.wav");
    std::string error;
    ASSERT_TRUE(m_Recorder.WriteWav(path, error)) << error;
    const auto run = [](const std::string& command) {
        std::string output;
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr)
            return output;
        char line[512];
        while (fgets(line, sizeof(line), pipe) != nullptr)
            output += line;
        pclose(pipe);
        return output;
    };
    const std::string info = run("sox --i '" + path + "'");
    ASSERT_NE(info.find("Sample Rate    : 48000"), std::string::npos) << info << "(sox comes with Tools/install-dependencies.sh)";
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("32-bit Floating Point PCM"), std::string::npos) << info;
    EXPECT_NE(info.find("= 47104 samples"), std::string::npos) << info;
    const std::string stat = run("sox '" + path + "' -n remix 1 stat");
    const size_t at = stat.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    const double rms = atof(stat.c_str() + at + strlen("RMS     amplitude:"));
    EXPECT_NEAR(rms, 0.3536, 0.001) << stat;
}

namespace
{
// A system of its own for the voice tests: real and virtual voice counts set before init.
struct VoiceSystem
{
    VoiceSystem(int real, int channels)
    {
        EXPECT_EQ(System_Create(&system), FMOD_OK);
        system->setOutputClock(TestAudioClock::Read, &clock);
        EXPECT_EQ(system->setSoftwareChannels(real), FMOD_OK);
        recorder.Attach(system);
        EXPECT_EQ(system->init(channels, 0, nullptr), FMOD_OK);
    }
    ~VoiceSystem() { system->release(); }

    Channel* Play(Sound* sound, int priority, float volume, ChannelGroup* group = nullptr)
    {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        if (channel == nullptr)
            return nullptr;
        channel->setPriority(priority);
        channel->setVolume(volume);
        if (group != nullptr)
            channel->setChannelGroup(group);
        channel->setPaused(false);
        return channel;
    }

    void Blocks(int n)
    {
        blocks += n;
        clock.seconds = (double(blocks) + 0.5) * 1024.0 / 48000.0;
        system->update();
    }

    Sound* Open(const TemporaryFolder& folder, const std::vector<int16_t>& samples, const char* name)
    {
        Sound* sound = nullptr;
        EXPECT_EQ(OpenSoundBytes(system, folder, SoundBankBytes(samples, 48000, 1), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF, &sound, name), FMOD_OK);
        return sound;
    }

    System* system = nullptr;
    TestAudioClock clock;
    RecordingAudioOutput recorder;
    long blocks = 0;
};
} // namespace

// Two real voices of three: the capture is the render of the two most important alone; the
// third, virtual, goes on silently and is heard from its advanced position once a real one stops.
TEST(AudioKitVoices, OnlyTheMostImportantVoicesAreMixed)
{
    TemporaryFolder folder("voices");
    const std::vector<int16_t> a = SineSamples(300, 48000, 48000, 0.5), b = SineSamples(500, 48000, 48000, 0.5),
                               c = SineSamples(700, 48000, 48000, 0.5);
    std::vector<float> alone;
    {
        VoiceSystem two(8, 8);
        two.Play(two.Open(folder, a, "a.resS"), 0, 0.3f);
        two.Play(two.Open(folder, b, "b.resS"), 128, 0.6f);
        two.Blocks(3);
        alone = two.recorder.Samples();
    }
    VoiceSystem three(2, 8);
    Sound* soundC = three.Open(folder, c, "c.resS");
    Channel* first = three.Play(three.Open(folder, a, "a.resS"), 0, 0.3f);
    three.Play(three.Open(folder, b, "b.resS"), 128, 0.6f);
    Channel* quiet = three.Play(soundC, 128, 0.4f); // same priority, less audible
    three.Blocks(3);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(three.recorder.Samples(), alone, 0.0f));
    bool isVirtual = false;
    ASSERT_EQ(quiet->isVirtual(&isVirtual), FMOD_OK);
    EXPECT_TRUE(isVirtual);

    first->stop();
    three.recorder.Clear();
    three.Blocks(1);
    quiet->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    // The left channel now carries b and c, and the stopped a fading out over its first 256
    // frames; c alone is what the others' renders do not explain.
    const std::vector<float> left = three.recorder.Channel(0);
    for (size_t k = 0; k < kBlock; ++k)
    {
        const float heardB = Decoded(b, 3 * kBlock + k) * 0.6f * Centre();
        const float heardC = Decoded(c, 3 * kBlock + k) * 0.4f * Centre();
        const float fadingA = k < 256 ? (Decoded(a, 3 * kBlock + k) * 0.3f * Centre()) * (float(256 - k) / 257.0f) : 0.0f;
        ASSERT_EQ(left[k], ((0.0f + heardB) + heardC) + fadingA) << k;
    }
}

TEST(AudioKitVoices, TheAudibilityFactorRanksWithoutChangingTheGain)
{
    TemporaryFolder folder("voices");
    const std::vector<int16_t> a = SineSamples(300, 48000, 4800, 0.5), b = SineSamples(500, 48000, 4800, 0.5);
    VoiceSystem one(1, 8);
    ChannelGroup *loud = nullptr, *ranked = nullptr;
    one.system->createChannelGroup("loud", &loud);
    one.system->createChannelGroup("ranked", &ranked);
    Channel* inRanked = one.Play(one.Open(folder, a, "a.resS"), 128, 1.0f, ranked);
    Channel* inLoud = one.Play(one.Open(folder, b, "b.resS"), 128, 0.5f, loud);
    one.Blocks(1);
    bool isVirtual = true;
    inRanked->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual) << "louder and started first";
    ASSERT_EQ(ranked->setAudibilityFactor(0.1f), FMOD_OK);
    one.recorder.Clear();
    one.Blocks(1);
    inRanked->isVirtual(&isVirtual);
    EXPECT_TRUE(isVirtual);
    inLoud->isVirtual(&isVirtual);
    EXPECT_FALSE(isVirtual);
    const std::vector<float> left = one.recorder.Channel(0);
    for (size_t k = 0; k < kBlock; ++k)
        ASSERT_EQ(left[k], Decoded(b, kBlock + k) * 0.5f * Centre()) << "the factor is no gain: " << k;
}

namespace
{
std::atomic<int> g_Stolen{0};
FMOD_RESULT CountStolen(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        g_Stolen.fetch_add(1);
    return FMOD_OK;
}
} // namespace

TEST(AudioKitVoices, AFullTableStealsALowerPriorityOrAnswersNoChannel)
{
    TemporaryFolder folder("voices");
    VoiceSystem two(2, 2);
    Sound* sound = two.Open(folder, SineSamples(300, 48000, 4800, 0.5), "a.resS");
    Channel* kept = two.Play(sound, 128, 1.0f);
    Channel* unimportant = two.Play(sound, 200, 1.0f);
    g_Stolen = 0;
    unimportant->setCallback(CountStolen);
    Channel* third = nullptr;
    ASSERT_EQ(two.system->playSound(FMOD_CHANNEL_FREE, sound, true, &third), FMOD_OK);
    EXPECT_EQ(g_Stolen.load(), 1) << "the stolen channel's end callback ran";
    bool playing = false;
    EXPECT_EQ(kept->isPlaying(&playing), FMOD_OK);
    Channel* fourth = nullptr;
    EXPECT_EQ(two.system->playSound(FMOD_CHANNEL_FREE, sound, true, &fourth), FMOD_ERR_CHANNEL_ALLOC);
}

// Many channels with few distinct priorities and audibilities, so that keys tie often: the real
// ones are the first of the order by priority, then audibility (the group's factor included, zero
// of either sign equal, below zero last), then start order, whatever the real count.
TEST(AudioKitVoices, TheRealVoicesAreTheFirstInPriorityAudibilityAndStartOrder)
{
    TemporaryFolder folder("voices");
    const int priorities[] = {0, 64, 128};
    const float volumes[] = {-0.5f, -0.0f, 0.0f, 0.25f, 0.5f, 1.0f};
    const float groupVolumes[] = {1.0f, 0.5f};
    const int channelCount = 40;
    for (const int real : {1, 3, 7, 16, 39, 40, 50})
    {
        SCOPED_TRACE(real);
        VoiceSystem voices(real, 64);
        ChannelGroup* groups[2] = {nullptr, nullptr};
        voices.system->createChannelGroup("full", &groups[0]);
        voices.system->createChannelGroup("half", &groups[1]);
        groups[1]->setVolume(groupVolumes[1]);
        Sound* sound = voices.Open(folder, SineSamples(300, 48000, 4800, 0.5), "a.resS");
        struct Played
        {
            Channel* channel;
            int priority;
            float audibility;
            int started;
        };
        std::vector<Played> played;
        unsigned draw = 12345u;
        for (int c = 0; c < channelCount; ++c)
        {
            draw = draw * 1103515245u + 12345u;
            const int priority = priorities[(draw >> 8) % 3];
            const float volume = volumes[(draw >> 12) % 6];
            const int group = int((draw >> 16) % 2);
            played.push_back({voices.Play(sound, priority, volume, groups[group]), priority, (volume * 1.0f) * groupVolumes[group], c});
        }
        voices.Blocks(0); // ranks, mixes nothing
        std::vector<Played> order = played;
        std::sort(order.begin(), order.end(), [](const Played& a, const Played& b) {
            if (a.priority != b.priority)
                return a.priority < b.priority;
            if (a.audibility != b.audibility)
                return a.audibility > b.audibility;
            return a.started < b.started;
        });
        for (size_t i = 0; i < order.size(); ++i)
        {
            bool isVirtual = !(int(i) >= real);
            ASSERT_EQ(order[i].channel->isVirtual(&isVirtual), FMOD_OK);
            EXPECT_EQ(isVirtual, int(i) >= real) << "channel " << order[i].started << ", place " << i;
        }
    }
    // Silent of either sign is the same audibility: the earlier started stays real.
    VoiceSystem voices(1, 8);
    Sound* sound = voices.Open(folder, SineSamples(300, 48000, 4800, 0.5), "b.resS");
    Channel* negative = voices.Play(sound, 128, -0.0f);
    Channel* positive = voices.Play(sound, 128, 0.0f);
    voices.Blocks(0);
    bool negativeVirtual = true, positiveVirtual = false;
    negative->isVirtual(&negativeVirtual);
    positive->isVirtual(&positiveVirtual);
    EXPECT_FALSE(negativeVirtual);
    EXPECT_TRUE(positiveVirtual);
}
