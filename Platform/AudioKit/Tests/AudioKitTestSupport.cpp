/*
 * Builds the sounds, files and systems that the audio tests share, and drives playback from a
 * clock the tests set by hand. Sample vectors become sound bank bytes, the bytes become a file in
 * the test's folder, and the file is opened through createSound. The fixture attaches a recorder
 * before init, and from then on a test moves the clock and calls update to have sound mixed. A
 * scripted output stands in for a device: its static hooks reach the object through the state's
 * plugin data and note what the system asked of them.
 */
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/SoundBank.h"

using namespace audiokit;

// Frames count per channel, and each channel gets the same value, interleaved. Scaling by 32767
// lets amplitude 1.0 fit 16 bits: 12000 Hz at rate 48000 peaks on frame 1 with 32767.
std::vector<int16_t> SineSamples(double frequency, int rate, uint32_t frames, double amplitude, int channels)
{
    std::vector<int16_t> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(std::lrint(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * double(i) / double(rate)))));
    return samples;
}

std::vector<uint8_t> SoundBankBytes(const std::vector<int16_t>& samples, int rate, int channels)
{
    SoundBankInfo info;
    info.channels = uint32_t(channels);
    info.frequency = uint32_t(rate);
    info.frameCount = uint32_t(samples.size() / size_t(channels));
    // The size comes from info, so its fields are filled first; AppendSoundBank then writes
    // through a bare pointer into a buffer that must already be long enough.
    std::vector<uint8_t> bytes(size_t(SoundBankSize(info)));
    AppendSoundBank(info, samples.data(), bytes.data());
    return bytes;
}

FMOD_RESULT OpenSoundBytes(System* system, const TemporaryFolder& folder, const std::vector<uint8_t>& bytes, FMOD_SOUND_TYPE type,
                           FMOD_MODE mode, Sound** sound, const char* name)
{
    const std::string path = folder.Write(name, bytes.data(), bytes.size());
    FMOD_CREATESOUNDEXINFO info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.suggestedsoundtype = type;
    // The sample flag is added even to a caller's FMOD_CREATESTREAM, and the stream tests rely on
    // the stream flag winning. The result is returned unchecked so that tests of damaged files can
    // expect an error.
    return system->createSound(path.c_str(), mode | FMOD_CREATESAMPLE | FMOD_SOFTWARE, &info, sound);
}

namespace
{
FMOD_RESULT DoubleBlock(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int)
{
    // Length counts frames, so a stereo block of 1024 holds 2048 interleaved floats.
    for (unsigned int i = 0; i < length * unsigned(inchannels); ++i)
        out[i] = in[i] * 2.0f;
    return FMOD_OK;
}
} // namespace

DSP* Doubler(System* system)
{
    FMOD_DSP_DESCRIPTION description{};
    snprintf(description.name, sizeof(description.name), "Doubler");
    description.read = DoubleBlock;
    DSP* dsp = nullptr;
    EXPECT_EQ(system->createDSP(&description, &dsp), FMOD_OK);
    return dsp;
}

// Size and handle are written only on success. The caller then owns the open file, rewound so that
// the first read gets the header.
FMOD_RESULT OpenStdioFile(const char* name, unsigned int* size, void** handle)
{
    FILE* file = fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    fseek(file, 0, SEEK_END);
    *size = unsigned(ftell(file));
    fseek(file, 0, SEEK_SET);
    *handle = file;
    return FMOD_OK;
}

void PlayReferenceScene(System* system, const SceneBank& bank, const std::function<void(double)>& advance,
                        const std::function<void()>& extras)
{
    ChannelGroup *music = nullptr, *effects = nullptr, *voices = nullptr;
    system->createChannelGroup("Music", &music);
    system->createChannelGroup("Effects", &effects);
    system->createChannelGroup("Voices", &voices);
    // Voices sit inside Effects, so they pass through the doubler too, while Music does not.
    effects->addGroup(voices);
    music->setVolume(0.6f);
    voices->setPitch(1.25f);
    effects->addDSP(Doubler(system), nullptr);
    Sound* loop = bank(SineSamples(110, 22050, 2205, 0.4), 22050, 1, FMOD_LOOP_NORMAL);
    // The loop end is inclusive: 0 to 2204 is all 2205 frames, 0.1 s or 11 whole cycles of 110 Hz,
    // so the wrap makes no jump.
    loop->setLoopPoints(0, FMOD_TIMEUNIT_PCM, 2204, FMOD_TIMEUNIT_PCM);
    const auto play = [&](Sound* sound, ChannelGroup* group, float volume, float pan, unsigned int start) {
        Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
        channel->setChannelGroup(group);
        channel->setVolume(volume);
        channel->setPan(pan);
        // The start is an absolute mixer clock value, not a delay from now, so the scene expects a
        // system whose clock is still near zero.
        if (start != 0)
            channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, start);
        channel->setPaused(false);
    };
    play(loop, music, 0.8f, -0.3f, 3000);
    play(bank(SineSamples(660, 48000, 12000, 0.3), 48000, 1, FMOD_LOOP_OFF), effects, 0.5f, 0.6f, 7000);
    play(bank(SineSamples(880, 44100, 8000, 0.2, 2), 44100, 2, FMOD_LOOP_OFF), effects, 0.7f, 0.0f, 12000);
    play(bank(SineSamples(330, 16000, 16000, 0.5), 16000, 1, FMOD_LOOP_OFF), voices, 1.0f, -1.0f, 20000);
    play(bank(SineSamples(1500, 32000, 6400, 0.25), 32000, 1, FMOD_LOOP_OFF), voices, 0.9f, 0.9f, 30000);
    // Extras join before the only advance, so their starts count on the same clock as the five
    // sounds.
    if (extras)
        extras();
    advance(1.0);
}

void SilentOutputTest::SetUp()
{
    ASSERT_EQ(System_Create(&m_System), FMOD_OK);
    ASSERT_EQ(m_System->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(m_System->setOutputClock(TestAudioClock::Read, &m_Clock), FMOD_OK);
    ASSERT_TRUE(m_Recorder.Attach(m_System));
    ASSERT_EQ(m_System->init(64, 0, nullptr), FMOD_OK);
}

void SilentOutputTest::TearDown()
{
    // TearDown runs even when SetUp stopped at a failed assertion, and the system may then be
    // null.
    if (m_System != nullptr)
    {
        EXPECT_EQ(m_System->release(), FMOD_OK);
    }
    m_System = nullptr;
}

void SilentOutputTest::Advance(double seconds)
{
    m_Clock.seconds += seconds;
    // Keeps the block count in step for a later AdvanceBlocks: one second from zero is 46.875
    // blocks, stored as 46.
    m_Blocks = long(m_Clock.seconds * 48000.0 / 1024.0);
    ASSERT_EQ(m_System->update(), FMOD_OK);
}

void SilentOutputTest::AdvanceBlocks(int n)
{
    m_Blocks += n;
    // Aims at the middle of a block so that rounding can't lose or add one: 4 blocks from zero set
    // the clock to 4.5 * 1024 / 48000 = 0.096 s.
    m_Clock.seconds = (double(m_Blocks) + 0.5) * 1024.0 / 48000.0;
    ASSERT_EQ(m_System->update(), FMOD_OK);
}

void SilentOutputTest::StopAndFade(Channel* channel)
{
    channel->stop(); // a one-shot that ran out has ended already: the handle answers so
    // A stopped channel fades over 256 frames; one block of 1024 finishes the fade before the next
    // sound is recorded.
    AdvanceBlocks(1);
}

Channel* SilentOutputTest::Play(Sound* sound, ChannelGroup* group, bool paused)
{
    Channel* channel = nullptr;
    // Started paused in every case, so the group is set before any frame is mixed; a caller
    // passing paused can set more before letting it run.
    EXPECT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    if (channel == nullptr)
        return nullptr;
    if (group != nullptr)
    {
        EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
    }
    if (!paused)
    {
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
    }
    return channel;
}

Sound* SilentOutputTest::Bank(const std::vector<int16_t>& samples, int rate, int channels, FMOD_MODE mode)
{
    Sound* sound = nullptr;
    // The running number gives each bank of a test its own file name.
    const std::string name = "bank" + std::to_string(m_Files++) + ".resS";
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, SoundBankBytes(samples, rate, channels), FMOD_SOUND_TYPE_FSB, mode, &sound, name.c_str()),
              FMOD_OK);
    return sound;
}

ChannelGroup* SilentOutputTest::Group(const char* name)
{
    ChannelGroup* group = nullptr;
    EXPECT_EQ(m_System->createChannelGroup(name, &group), FMOD_OK);
    return group;
}

unsigned int ScriptedAudioOutput::Register(System* system)
{
    FMOD_OUTPUT_DESCRIPTION description{};
    description.name = "ZelkoTestScriptedOutput";
    description.version = 0x10000;
    description.getnumdrivers = NumDrivers;
    description.getdrivername = DriverName;
    description.getdriverinfo = DriverInfo;
    description.init = Init;
    description.block = Block;
    // The hooks are static and get this pointer back as plugindata, so the object must outlive the
    // system's use of the output.
    description.userdata = this;
    unsigned int handle = 0;
    EXPECT_EQ(system->registerOutput(&description, &handle), FMOD_OK);
    return handle;
}

void ScriptedAudioOutput::RaiseDeviceListChange()
{
    // The state is known only once NumDrivers or Init has run; raising a change earlier fails the
    // test.
    FMOD_OUTPUT_STATE* state = m_State.load();
    ASSERT_NE(state, nullptr) << "the output was never asked for its drivers";
    state->devicelistchanged(state);
}

FMOD_RESULT ScriptedAudioOutput::NumDrivers(FMOD_OUTPUT_STATE* state, int* count)
{
    ScriptedAudioOutput* self = static_cast<ScriptedAudioOutput*>(state->plugindata);
    self->m_State.store(state);
    *count = int(self->drivers.size());
    return FMOD_OK;
}

FMOD_RESULT ScriptedAudioOutput::DriverName(FMOD_OUTPUT_STATE* state, int id, char* name, int length)
{
    ScriptedAudioOutput* self = static_cast<ScriptedAudioOutput*>(state->plugindata);
    strncpy(name, self->drivers[size_t(id)].name.c_str(), size_t(length) - 1);
    return FMOD_OK;
}

FMOD_RESULT ScriptedAudioOutput::DriverInfo(FMOD_OUTPUT_STATE* state, int id, FMOD_GUID* guid, FMOD_CAPS* caps, int* rate,
                                            FMOD_SPEAKERMODE* mode)
{
    const Driver& driver = static_cast<ScriptedAudioOutput*>(state->plugindata)->drivers[size_t(id)];
    *guid = driver.id;
    *caps = driver.caps;
    *rate = driver.rate;
    *mode = driver.speakerMode;
    return FMOD_OK;
}

FMOD_RESULT ScriptedAudioOutput::Init(FMOD_OUTPUT_STATE* state, int driver, FMOD_INITFLAGS, int* rate, int channels, FMOD_SOUND_FORMAT*,
                                      int, int, void*)
{
    ScriptedAudioOutput* self = static_cast<ScriptedAudioOutput*>(state->plugindata);
    self->m_State.store(state);
    // Rate and channels are noted before any refusal, so a test can see what a failed attempt
    // asked for.
    self->initRate = *rate;
    self->initChannels = channels;
    if (driver == self->refusedDriver)
        return FMOD_ERR_OUTPUT_INIT;
    // Holds the last driver that opened: with refusedDriver 1, an attempt on 1 fails and leaves
    // initDriver as it was.
    if (self->initResult == FMOD_OK)
        self->initDriver = driver;
    return self->initResult;
}

// Samples are dropped; only the number of blocks delivered is kept.
FMOD_RESULT ScriptedAudioOutput::Block(FMOD_OUTPUT_STATE* state, const float*, unsigned int, int, unsigned long long)
{
    static_cast<ScriptedAudioOutput*>(state->plugindata)->blocks.fetch_add(1);
    return FMOD_OK;
}
