// Sounds read while they play: streams of files through the file hooks, read ahead on the mixer
// thread, and user sounds whose frames come from their read callback. Each is checked against the
// same sound opened whole and against the samples the test wrote.
#include <gtest/gtest.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/WavFile.h"

using namespace audiokit;

namespace
{
constexpr float kQuarterPi = 0.785398163397448309616f;
constexpr int kBlock = 1024;

// stdio file hooks that note the thread of each read after the first (the header's).
struct ReadThreads
{
    std::mutex lock;
    std::multiset<std::string> names;
    int reads = 0;
};
ReadThreads* g_Reads = nullptr;

FMOD_RESULT NotedOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    return OpenStdioFile(name, size, handle);
}

FMOD_RESULT NotedClose(void* handle, void*)
{
    fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}

FMOD_RESULT NotedRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    {
        std::lock_guard<std::mutex> held(g_Reads->lock);
        if (g_Reads->reads++ > 0)
            g_Reads->names.insert(name);
    }
    *read = unsigned(fread(buffer, 1, size, static_cast<FILE*>(handle)));
    return *read == size ? FMOD_OK : FMOD_ERR_FILE_EOF;
}

FMOD_RESULT NotedSeek(void* handle, unsigned int position, void*)
{
    return fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

std::vector<uint8_t> Wav16(const std::vector<int16_t>& samples, int rate, int channels)
{
    WavFile wav;
    wav.format = FMOD_SOUND_FORMAT_PCM16;
    wav.channels = uint32_t(channels);
    wav.sampleRate = uint32_t(rate);
    for (int16_t s : samples)
        wav.samples.push_back(float(s) / 32768.0f);
    return wav.Encode();
}

// The extended info of a sound without a header of its own: mono at 48000 Hz in the format.
FMOD_CREATESOUNDEXINFO MonoInfo(FMOD_SOUND_FORMAT format)
{
    FMOD_CREATESOUNDEXINFO info;
    memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = format;
    return info;
}

class StreamTest : public SilentOutputTest
{
protected:
    Sound* Open(const std::vector<uint8_t>& bytes, FMOD_MODE mode, FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN)
    {
        Sound* sound = nullptr;
        const std::string name = "sound" + std::to_string(m_Files++) + ".bin";
        EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bytes, type, mode, &sound, name.c_str()), FMOD_OK);
        return sound;
    }
    // The left channel of n blocks of the sound played alone from the next block on.
    std::vector<float> Render(Sound* sound, int blocks, FMOD_MODE loop = 0)
    {
        m_Recorder.Clear();
        Channel* channel = Play(sound, nullptr, true);
        if (loop != 0)
        {
            EXPECT_EQ(channel->setMode(loop), FMOD_OK);
        }
        EXPECT_EQ(channel->setPaused(false), FMOD_OK);
        AdvanceBlocks(blocks);
        const std::vector<float> heard = Left();
        StopAndFade(channel);
        return heard;
    }
};
} // namespace

// A stream of a 10 s WAV file is the same file opened as a sample, sample for sample, and both are
// the file's samples at the centre gain; the stream's reads after its header run on the mixer.
TEST_F(StreamTest, AStreamPlaysAsTheSameFileOpenedAsASample)
{
    ReadThreads reads;
    g_Reads = &reads;
    ASSERT_EQ(m_System->setFileSystem(NotedOpen, NotedClose, NotedRead, NotedSeek, nullptr, nullptr, 0), FMOD_OK);
    ASSERT_EQ(m_System->setStreamBufferSize(16384, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
    const std::vector<int16_t> tone = SineSamples(997, 48000, 480000, 0.8);
    const std::vector<uint8_t> file = Wav16(tone, 48000, 1);
    Sound* sample = Open(file, FMOD_LOOP_OFF);
    Sound* stream = Open(file, FMOD_CREATESTREAM | FMOD_LOOP_OFF);
    unsigned int length = 0;
    ASSERT_EQ(stream->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 480000u);
    {
        std::lock_guard<std::mutex> held(reads.lock);
        reads.names.clear();
        reads.reads = 1; // the sample's whole read and the stream's header are done
    }
    const int blocks = 480000 / kBlock + 2;
    const std::vector<float> streamed = Render(stream, blocks);
    const std::vector<float> whole = Render(sample, blocks);
    ASSERT_EQ(streamed.size(), whole.size());
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(streamed, whole, 0.0f));
    std::vector<float> expected(streamed.size(), 0.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        expected[i] = (float(tone[i]) / 32768.0f) * std::cos(kQuarterPi);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(streamed, expected, 0.0f));
    {
        std::lock_guard<std::mutex> held(reads.lock);
        EXPECT_GT(reads.names.size(), 50u) << "16 KiB at a time over 960 KB";
        EXPECT_EQ(std::set<std::string>(reads.names.begin(), reads.names.end()), std::set<std::string>{"ZelkoAudioMixer"});
    }
    ASSERT_EQ(m_System->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), FMOD_OK);
    g_Reads = nullptr;
}

// Looping across the loop points, at a pitch that does not divide the rate, in every carrier a
// stream reads: the same as the sample. Within 1e-6: a sample wraps its read position back into
// the loop, a stream counts on through its repeats, so after a wrap their fractions differ in the
// last bits of a double.
TEST_F(StreamTest, ALoopingStreamWrapsAsTheSampleDoes)
{
    const std::vector<int16_t> tone = SineSamples(300, 44100, 20000, 0.7, 2);
    const std::vector<std::pair<const char*, std::vector<uint8_t> > > carriers = {
        {"WAV", Wav16(tone, 44100, 2)},
        {"container", SoundBankBytes(tone, 44100, 2)},
    };
    for (const auto& [carrier, bytes] : carriers)
    {
        SCOPED_TRACE(carrier);
        Sound* sample = Open(bytes, FMOD_LOOP_NORMAL);
        Sound* stream = Open(bytes, FMOD_CREATESTREAM | FMOD_LOOP_NORMAL);
        // A container is played as its sub-sound, which holds the loop points.
        Sound* playedSample = sample;
        Sound* playedStream = stream;
        int subsounds = 0;
        ASSERT_EQ(sample->getNumSubSounds(&subsounds), FMOD_OK);
        if (subsounds == 1)
        {
            ASSERT_EQ(sample->getSubSound(0, &playedSample), FMOD_OK);
            ASSERT_EQ(stream->getSubSound(0, &playedStream), FMOD_OK);
        }
        for (Sound* sound : {playedSample, playedStream})
        {
            ASSERT_EQ(sound->setLoopPoints(5000, FMOD_TIMEUNIT_PCM, 8999, FMOD_TIMEUNIT_PCM), FMOD_OK);
        }
        const std::vector<float> whole = Render(playedSample, 40, FMOD_LOOP_NORMAL);
        const std::vector<float> streamed = Render(playedStream, 40, FMOD_LOOP_NORMAL);
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(std::vector<float>(streamed.begin(), streamed.begin() + 4 * kBlock),
                                                       std::vector<float>(whole.begin(), whole.begin() + 4 * kBlock), 0.0f))
            << "exact up to the first wrap";
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(streamed, whole, 1e-6f));
        EXPECT_NE(whole[size_t(40 * kBlock - 1)], 0.0f) << "still looping at the end";
        EXPECT_EQ(sample->release(), FMOD_OK);
        EXPECT_EQ(stream->release(), FMOD_OK);
    }
}

// One channel plays a stream: a second play ends the first (with its end callback) and starts the
// stream again from its first frame. A stream plays forwards only.
TEST_F(StreamTest, ASecondPlayRestartsTheStreamAndNegativeFrequenciesAreRefused)
{
    const std::vector<int16_t> tone = SineSamples(500, 48000, 48000, 0.5);
    Sound* stream = Open(Wav16(tone, 48000, 1), FMOD_CREATESTREAM | FMOD_LOOP_OFF);
    Channel* first = Play(stream);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->setFrequency(-48000.0f), FMOD_ERR_INVALID_PARAM);
    float frequency = 0;
    ASSERT_EQ(first->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 48000.0f);
    AdvanceBlocks(5);
    const std::vector<float> played = Left();
    const std::vector<float> start(played.end() - 5 * kBlock, played.end());
    m_Recorder.Clear();
    Channel* second = nullptr;
    ASSERT_EQ(m_System->playSound(FMOD_CHANNEL_FREE, stream, false, &second), FMOD_OK);
    bool playing = true;
    if (second != first)
    {
        EXPECT_EQ(first->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    }
    AdvanceBlocks(5);
    // The first play, cut by the second, goes on under the second's first 256 frames, fading out.
    std::vector<float> expected = start;
    for (size_t k = 0; k < 256; ++k)
        expected[k] += (float(tone[5 * kBlock + k]) / 32768.0f * 1.0f * std::cos(0.785398163397448309616f)) * (float(256 - k) / 257.0f);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Left(), expected, 0.0f)) << "the second play starts from the first frame";
    ASSERT_EQ(second->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
}

namespace
{
// A user sound: a ramp of floats counted by the read callback, on the thread the callback notes.
struct Ramp
{
    std::atomic<uint32_t> next{0};
    std::atomic<int> reads{0}, positions{0};
    std::atomic<uint32_t> failAfter{~0u};
    std::mutex lock;
    std::set<std::string> threads;
};
Ramp* g_Ramp = nullptr;

void NoteRampThread()
{
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> held(g_Ramp->lock);
    g_Ramp->threads.insert(name);
}

FMOD_RESULT RampRead(FMOD_SOUND*, void* data, unsigned int bytes)
{
    NoteRampThread();
    if (uint32_t(g_Ramp->reads.fetch_add(1)) >= g_Ramp->failAfter.load())
        return FMOD_ERR_FILE_EOF;
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / sizeof(float); ++i)
        out[i] = float(g_Ramp->next.fetch_add(1) % 1000) / 1000.0f;
    return FMOD_OK;
}

FMOD_RESULT RampPosition(FMOD_SOUND*, int subsound, unsigned int position, FMOD_TIMEUNIT unit)
{
    NoteRampThread();
    EXPECT_EQ(subsound, 0);
    EXPECT_EQ(unit, FMOD_TIMEUNIT_PCM);
    g_Ramp->next.store(position);
    g_Ramp->positions.fetch_add(1);
    return FMOD_OK;
}

int g_Ends = 0;
FMOD_RESULT CountEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++g_Ends;
    return FMOD_OK;
}
} // namespace

// A user sound plays the frames its read callback gives, both callbacks on the mixer thread; an
// error from the callback ends the sound with its end callback.
TEST_F(StreamTest, AUserSoundPlaysWhatItsCallbackReadsAndEndsOnItsError)
{
    Ramp ramp;
    g_Ramp = &ramp;
    FMOD_CREATESOUNDEXINFO info = MonoInfo(FMOD_SOUND_FORMAT_PCMFLOAT);
    info.length = 48000 * sizeof(float);
    info.pcmreadcallback = RampRead;
    info.pcmsetposcallback = RampPosition;
    Sound* sound = nullptr;
    ASSERT_EQ(m_System->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    unsigned int length = 0;
    ASSERT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 48000u);
    EXPECT_EQ(ramp.reads.load(), 0) << "nothing is read before the sound plays";

    const std::vector<float> left = Render(sound, 4);
    ASSERT_EQ(left.size(), size_t(4 * kBlock));
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], (float(i % 1000) / 1000.0f) * std::cos(kQuarterPi)) << i;
    EXPECT_EQ(ramp.positions.load(), 1) << "a play starts at the sound's first frame";
    {
        std::lock_guard<std::mutex> held(ramp.lock);
        EXPECT_EQ(ramp.threads, std::set<std::string>{"ZelkoAudioMixer"});
    }

    // The next play reads one block and then meets the callback's error.
    ramp.reads = 0;
    ramp.failAfter = 1;
    g_Ends = 0;
    Channel* channel = Play(sound, nullptr, true);
    ASSERT_EQ(channel->setCallback(CountEnd), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    AdvanceBlocks(3);
    bool playing = true;
    EXPECT_NE(channel->isPlaying(&playing) == FMOD_OK && playing, true);
    EXPECT_EQ(g_Ends, 1);
    EXPECT_EQ(sound->release(), FMOD_OK);
    g_Ramp = nullptr;
}

// Raw frames and damaged streams: a stream of raw frames plays them; a header that lies about its
// data or a file cut short are bad files, at the open or when the mixer meets the cut.
TEST_F(StreamTest, DamagedStreamsAreBadFilesAndRawStreamsPlay)
{
    const std::vector<int16_t> tone = SineSamples(440, 48000, 4800, 0.5);
    std::vector<uint8_t> wav = Wav16(tone, 48000, 1);
    std::vector<uint8_t> lying = wav;
    lying[40] = 0xFF; // the data chunk's size, now past the end
    lying[41] = 0xFF;
    Sound* sound = nullptr;
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, lying, FMOD_SOUND_TYPE_WAV, FMOD_CREATESTREAM, &sound, "lying.wav"), FMOD_ERR_FILE_BAD);
    std::vector<uint8_t> bank = SoundBankBytes(tone, 48000, 1);
    bank.resize(bank.size() - 100);
    EXPECT_EQ(OpenSoundBytes(m_System, m_Folder, bank, FMOD_SOUND_TYPE_FSB, FMOD_CREATESTREAM, &sound, "short.resS"), FMOD_ERR_FILE_BAD);

    const std::string path = m_Folder.Write("raw.pcm", tone.data(), tone.size() * sizeof(int16_t));
    FMOD_CREATESOUNDEXINFO info = MonoInfo(FMOD_SOUND_FORMAT_PCM16);
    ASSERT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_OPENRAW | FMOD_LOOP_OFF, &info, &sound), FMOD_OK);
    const std::vector<float> left = Render(sound, 6);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ(left[i], i < tone.size() ? (float(tone[i]) / 32768.0f) * std::cos(kQuarterPi) : 0.0f) << i;
    EXPECT_EQ(sound->release(), FMOD_OK);
}

namespace
{
// The reference scene with a WAV stream and a user sound added in a group of their own; without
// the two when withExtras is false.
struct SceneSounds
{
    std::vector<int16_t> streamed = SineSamples(523.25, 44100, 30000, 0.3);
    std::string wavPath;
};

// A square wave of period 100 frames, amplitude 1/8, as 16-bit samples; a play starts it at the
// frame its set-position callback names.
std::atomic<uint32_t> g_SquareFrame{0};

FMOD_RESULT SquareRead(FMOD_SOUND*, void* data, unsigned int bytes)
{
    int16_t* out = static_cast<int16_t*>(data);
    for (unsigned int i = 0; i < bytes / 2; ++i)
        out[i] = (g_SquareFrame.fetch_add(1) / 50) % 2 == 0 ? 4096 : -4096;
    return FMOD_OK;
}

FMOD_RESULT SquareStart(FMOD_SOUND*, int, unsigned int position, FMOD_TIMEUNIT)
{
    g_SquareFrame.store(position);
    return FMOD_OK;
}

void PlaySceneWithExtras(System* system, const TemporaryFolder& folder, const SceneSounds& extras, bool withExtras, int& files,
                         const std::function<void(double)>& advance)
{
    const SceneBank bank = [&](const std::vector<int16_t>& samples, int rate, int channels, FMOD_MODE mode) {
        Sound* sound = nullptr;
        const std::string name = "scene" + std::to_string(files++) + ".resS";
        EXPECT_EQ(OpenSoundBytes(system, folder, SoundBankBytes(samples, rate, channels), FMOD_SOUND_TYPE_FSB, mode, &sound, name.c_str()),
                  FMOD_OK);
        return sound;
    };
    const auto play = [&](Sound* sound, ChannelGroup* group, float volume, float pan, unsigned int start) {
        Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
        channel->setChannelGroup(group);
        channel->setVolume(volume);
        channel->setPan(pan);
        channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, start);
        channel->setPaused(false);
    };
    PlayReferenceScene(system, bank, advance, [&] {
        if (!withExtras)
            return;
        ChannelGroup* more = nullptr;
        system->createChannelGroup("Extras", &more);
        more->setVolume(0.9f);
        Sound* stream = nullptr;
        FMOD_CREATESOUNDEXINFO info;
        memset(&info, 0, sizeof(info));
        info.cbsize = sizeof(info);
        EXPECT_EQ(system->createSound(extras.wavPath.c_str(), FMOD_CREATESTREAM | FMOD_LOOP_OFF, &info, &stream), FMOD_OK);
        play(stream, more, 0.7f, 0.25f, 5000);
        info.numchannels = 1;
        info.defaultfrequency = 24000;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        info.length = 12000 * 2;
        info.pcmreadcallback = SquareRead;
        info.pcmsetposcallback = SquareStart;
        Sound* user = nullptr;
        EXPECT_EQ(system->createSound(nullptr, FMOD_OPENUSER | FMOD_LOOP_OFF, &info, &user), FMOD_OK);
        play(user, more, 0.5f, -0.5f, 9000);
    });
}
} // namespace

// The reference scene with a stream and a user sound added matches its own reference; and, trusting
// no file of ours, the scene minus the same scene without the two is the stream's samples as the
// test reads them from the WAV file, plus the square, at their gains.
TEST_F(StreamTest, TheReferenceSceneWithAStreamAndAUserSoundMatchesItsReference)
{
    SceneSounds extras;
    extras.wavPath = m_Folder.Write("extras.wav", Wav16(extras.streamed, 44100, 1).data(), Wav16(extras.streamed, 44100, 1).size());
    PlaySceneWithExtras(m_System, m_Folder, extras, true, m_Files, [this](double s) { Advance(s); });
    EXPECT_TRUE(m_Recorder.MatchesReference("FiveSoundsStreamAndUserSound"));
    const std::vector<float> with = Left();

    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), FMOD_OK);
    TestAudioClock clock;
    system->setOutputClock(TestAudioClock::Read, &clock);
    RecordingAudioOutput without;
    ASSERT_TRUE(without.Attach(system));
    ASSERT_EQ(system->init(64, 0, nullptr), FMOD_OK);
    PlaySceneWithExtras(system, m_Folder, extras, false, m_Files, [&](double s) {
        clock.seconds += s;
        system->update();
    });
    const std::vector<float> plain = without.Channel(0);
    ASSERT_EQ(system->release(), FMOD_OK);
    ASSERT_EQ(plain.size(), with.size());

    WavFile file;
    std::string error;
    ASSERT_TRUE(WavFile::Load(extras.wavPath, file, error)) << error;
    const float streamGain = std::cos((0.25f + 1.0f) * kQuarterPi), userGain = std::cos((-0.5f + 1.0f) * kQuarterPi);
    const double streamStep = 44100.0 / 48000.0, userStep = 24000.0 / 48000.0;
    for (size_t k = 0; k < with.size(); ++k)
    {
        double expected = 0;
        if (k >= 5000)
        {
            const double position = double(k - 5000) * streamStep;
            const size_t i = size_t(position);
            if (i < file.samples.size())
            {
                const double next = i + 1 < file.samples.size() ? file.samples[i + 1] : file.samples[i];
                expected += (file.samples[i] + (next - file.samples[i]) * (position - double(i))) * 0.7 * streamGain * 0.9;
            }
        }
        if (k >= 9000)
        {
            const double position = double(k - 9000) * userStep;
            const size_t i = size_t(position);
            const auto square = [](size_t frame) { return (frame / 50) % 2 == 0 ? 0.125 : -0.125; };
            if (i < 12000)
                expected += (square(i) + (square(i + 1 < 12000 ? i + 1 : i) - square(i)) * (position - double(i))) * 0.5 * userGain * 0.9;
        }
        ASSERT_NEAR(double(with[k]) - double(plain[k]), expected, 2e-6) << "frame " << k;
    }
}

// A damaged float file holds NaN and infinities among its samples: each plays as silence, in a WAV
// opened whole or streamed and in a raw float stream, a huge finite value plays at the largest
// magnitude, and the samples around them play as stored (one NaN reaching the mix would make
// every later sample of it NaN).
TEST_F(StreamTest, NonFiniteFloatSamplesPlayAsSilence)
{
    const std::vector<int16_t> tone = SineSamples(440, 48000, 4800, 0.5);
    WavFile wav;
    wav.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    wav.channels = 1;
    wav.sampleRate = 48000;
    for (int16_t s : tone)
        wav.samples.push_back(float(s) / 32768.0f);
    const size_t damaged[] = {10, 11, 1500, 4799};
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // Finite but huge: kept to the largest magnitude, where no gain or sum overflows.
    wav.samples[2000] = 3e38f;
    wav.samples[2001] = -1e30f;
    std::vector<float> expected(size_t(6 * kBlock), 0.0f);
    for (size_t i = 0; i < tone.size(); ++i)
        expected[i] = std::clamp(wav.samples[i], -kLargestFloatSample, kLargestFloatSample) * std::cos(kQuarterPi);
    for (size_t k = 0; k < 4; ++k)
    {
        wav.samples[damaged[k]] = values[k];
        expected[damaged[k]] = 0.0f;
    }
    const std::vector<uint8_t> bytes = wav.Encode();
    for (const FMOD_MODE mode : {FMOD_MODE(FMOD_CREATESAMPLE), FMOD_MODE(FMOD_CREATESTREAM)})
    {
        Sound* sound = Open(bytes, mode | FMOD_LOOP_OFF, FMOD_SOUND_TYPE_WAV);
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Render(sound, 6), expected, 0.0f)) << "mode " << mode;
        EXPECT_EQ(sound->release(), FMOD_OK);
    }

    const std::string path = m_Folder.Write("raw.f32", wav.samples.data(), wav.samples.size() * sizeof(float));
    FMOD_CREATESOUNDEXINFO info = MonoInfo(FMOD_SOUND_FORMAT_PCMFLOAT);
    Sound* raw = nullptr;
    ASSERT_EQ(m_System->createSound(path.c_str(), FMOD_CREATESTREAM | FMOD_OPENRAW | FMOD_LOOP_OFF, &info, &raw), FMOD_OK);
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(Render(raw, 6), expected, 0.0f)) << "raw stream";
    EXPECT_EQ(raw->release(), FMOD_OK);
}
