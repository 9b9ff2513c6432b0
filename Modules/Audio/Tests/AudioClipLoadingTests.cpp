// Clips turned into kit sounds and played: what a play captures against a computed expectation
// (at the clip's own rate and resampled), a start time on the DSP clock, the threaded open and its
// integration, the length through the kit, Vorbis clips in each load type, and the legacy clips
// over a download stream, a movie's queued samples and a script's reader.
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/ScriptSampleBuffers.h"
#include "Modules/Audio/Public/SoundBank.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Tests/SoundTestSupport.h"
#include "Modules/ZelkoWebRequest/Tests/Support/TestWWWStream.h"
#include "Platform/AudioKit/Tests/AudioKitTestSupport.h"
#include "Platform/AudioKit/VorbisEncoder.h"
#include "Platform/AudioKit/WavFile.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Mono/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"

using namespace audiokit;

namespace AudioClipReaderTests
{
// The script reader of a script-made clip: fills each array it is given with the next values of a
// ramp and notes each request's length made from the test's own thread.
struct Reader : ManagedObject
{
    static std::atomic<int> s_Next;
    static std::atomic<std::thread::id*> s_Thread;
    static std::vector<int32_t> s_Lengths;
    static std::vector<int32_t> s_Positions;
    static void OnRead(ManagedArrayOf<float>* data);
    static void OnSetPosition(int32_t position);
    ZELKO_MANAGED_CLASS();
};
std::atomic<int> Reader::s_Next{0};
std::atomic<std::thread::id*> Reader::s_Thread{nullptr};
std::vector<int32_t> Reader::s_Lengths;
std::vector<int32_t> Reader::s_Positions;

void Reader::OnRead(ManagedArrayOf<float>* data)
{
    std::thread::id* test = s_Thread.load();
    if (test == nullptr || *test != std::this_thread::get_id())
        return;
    s_Lengths.push_back(data->length);
    for (int32_t i = 0; i < data->length; ++i)
        data->At<float>(i) = float(s_Next++);
}

void Reader::OnSetPosition(int32_t position)
{
    std::thread::id* test = s_Thread.load();
    if (test != nullptr && *test == std::this_thread::get_id())
        s_Positions.push_back(position);
}
} // namespace AudioClipReaderTests

ZELKO_BEGIN_MANAGED_CLASS(AudioClipReaderTests::Reader, "Assembly-CSharp.dll", "AudioClipReaderTests", "Reader", ManagedObject)
    ZELKO_METHOD(OnRead, kManagedMethodPrivate)
    ZELKO_METHOD(OnSetPosition, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

namespace
{
using AudioClipReaderTests::Reader;

constexpr float kQuarterPi = 0.785398163397448309616f;

// A click: a short decaying burst, different in every sample.
std::vector<int16_t> ClickSamples(uint32_t frames)
{
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround(20000.0 * std::exp(-double(i) / 300.0) * std::sin(double(i) * 0.37 + 0.2)));
    return samples;
}

class AudioClipLoadingTest : public SoundTest
{
protected:
    struct Capture
    {
        std::vector<float> left, right;
        size_t start = 0; // the index of the start frame in the capture
    };
    // The clip played lead frames after the next block's clock, paused until then, into
    // FX_UseVol, for blocks blocks: the capture from that block on and the start frame's index.
    Capture PlayAfter(AudioClip* clip, uint64_t lead, int blocks)
    {
        Frame(1);
        m_Capture.Clear();
        const uint64_t captureStart = DSPClock();
        SoundChannel channel = clip->CreateChannel(true, captureStart + lead);
        EXPECT_FALSE(channel.IsNull());
        Capture capture;
        if (channel.IsNull())
            return capture;
        channel->SetLoop(false);
        EXPECT_EQ(channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
        channel->SetPaused(false);
        m_Last = channel;
        Frame(blocks);
        capture.left = m_Capture.Channel(0);
        capture.right = m_Capture.Channel(1);
        capture.start = size_t(lead);
        return capture;
    }
    // The capture is the samples / 32768 x the centre pan gains from the start frame on, and
    // silence elsewhere, exactly.
    static void ExpectCentredFromTheStart(const Capture& capture, const int16_t* samples, size_t count)
    {
        const std::vector<float>& left = capture.left;
        ASSERT_GE(left.size(), capture.start + count + 100);
        const float gainLeft = std::cos((0.0f + 1.0f) * kQuarterPi), gainRight = std::sin((0.0f + 1.0f) * kQuarterPi);
        std::vector<float> expectedLeft(left.size(), 0.0f), expectedRight(left.size(), 0.0f);
        for (size_t i = 0; i < count; ++i)
        {
            const float value = float(samples[i]) / 32768.0f;
            expectedLeft[capture.start + i] = value * gainLeft;
            expectedRight[capture.start + i] = value * gainRight;
        }
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(left, expectedLeft, 0.0f));
        EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(capture.right, expectedRight, 0.0f));
    }
    SoundChannel m_Last;
};

// Played at the clip's own rate the capture is the clip's samples / 32768 x the centre pan gains
// from the start frame on, and silence before it; the channel ends through the kit's callback at
// the clip's end, after which its holder is empty and the instance is freed with its last handle.
TEST_F(AudioClipLoadingTest, APlayAtTheClipsRateIsItsSamplesFromTheStartFrame)
{
    Start(44100);
    const std::vector<int16_t> click = ClickSamples(2205);
    AudioClip* clip = MakeClip(click, 44100, 1);
    ASSERT_TRUE(clip->LoadAudioData());
    dynamic_array<int16_t> stored(kMemTempAlloc);
    ASSERT_TRUE(clip->ReadSamples(stored));
    const Capture capture = PlayAfter(clip, 1500, 6);
    const std::vector<float>& left = capture.left;
    ASSERT_GE(left.size(), capture.start + click.size() + 100);
    ExpectCentredFromTheStart(capture, stored.data(), stored.size());
    // Trusting no computation: the first frame that sounds is the start frame.
    size_t first = 0;
    while (first < left.size() && left[first] == 0.0f)
        ++first;
    EXPECT_EQ(first, capture.start + (stored[0] == 0 ? 1 : 0));

    EXPECT_TRUE(m_Last.IsNull()) << "ended through the kit's callback";
    EXPECT_EQ(Count(Sounds().GetChannels()), 0u);
    clip->ReleaseSoundHandle();
    Frame();
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 0u);
    EXPECT_EQ(Count(Sounds().GetDisposedList()), 0u);
}

// At 48000 Hz the capture is the kit's linear interpolation of the same samples, stepping by
// 44100 / 48000 from the start frame.
TEST_F(AudioClipLoadingTest, APlayAtAnotherRateIsTheLinearInterpolationOfItsSamples)
{
    Start(48000);
    const std::vector<int16_t> click = ClickSamples(2205);
    AudioClip* clip = MakeClip(click, 44100, 1);
    const Capture capture = PlayAfter(clip, 700, 5);
    const std::vector<float>& left = capture.left;
    const float gainLeft = std::cos(kQuarterPi);
    std::vector<float> expected(left.size(), 0.0f);
    const double step = double(44100.0f) * double(1.0f) / 48000.0;
    double position = 0;
    size_t compared = 0;
    for (size_t n = capture.start; n < left.size(); ++n, position += step)
    {
        const size_t i = size_t(position);
        if (i + 1 >= click.size())
            break;
        const float f = float(position - double(i));
        const float a = float(click[i]) / 32768.0f, b = float(click[i + 1]) / 32768.0f;
        expected[n] = ((a + (b - a) * f) * 1.0f) * gainLeft;
        compared = n + 1;
    }
    ASSERT_GT(compared, capture.start + 2000);
    const std::vector<float> head(left.begin(), left.begin() + long(compared)), want(expected.begin(), expected.begin() + long(compared));
    EXPECT_TRUE(RecordingAudioOutput::SamplesMatch(head, want, 0.0f));
    EXPECT_TRUE(m_Last.IsNull());
}

// On the loading thread a preloaded clip opens its sound; OnAfterLoad integrates it, loaded at
// once when it opened blocking, in a later update when it opens in the background. A streamed clip
// is left to its first play.
TEST_F(AudioClipLoadingTest, TheThreadedOpenIsIntegratedAfterTheLoad)
{
    Start();
    const std::vector<int16_t> tone = SineSamples(440.0, 48000, 9600, 0.5);
    AudioClip* blocking = MakeClip(tone, 48000, 1);
    AudioClip* background = MakeClip(tone, 48000, 1, SampleClip::kDecompressOnLoad, true, true);
    AudioClip* streamed = MakeClip(tone, 48000, 1, SampleClip::kStreaming);
    std::thread loading([&] {
        blocking->OnAfterLoadThreaded();
        background->OnAfterLoadThreaded();
        streamed->OnAfterLoadThreaded();
    });
    loading.join();
    EXPECT_EQ(Count(Sounds().GetLoadingList()) + Count(Sounds().GetLoadedList()), 0u) << "nothing is integrated yet";
    for (AudioClip* clip : {blocking, background, streamed})
        clip->OnAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(blocking->GetLoadState(), SoundHandle::kLoadLoaded);
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadOpening);
    EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadNone);
    for (int i = 0; i < 2000 && background->GetLoadState() != SoundHandle::kLoadLoaded; ++i)
    {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadLoaded);
    EXPECT_NE(blocking->GetSoundHandle().GetInstance(), background->GetSoundHandle().GetInstance()) << "modes differ";
    // Length through the kit against the stored length.
    for (AudioClip* clip : {blocking, background})
    {
        EXPECT_NEAR(clip->GetSoundHandle()->GetLengthMS() / 1000.0f, clip->GetStoredLength(), 0.001f);
        EXPECT_EQ(clip->GetLength(), clip->GetStoredLength());
    }
    SoundChannel play = streamed->CreateChannel(true);
    EXPECT_FALSE(play.IsNull());
    EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadLoaded);
    play->Stop();
}

// One source stored in the container's Vorbis form opens in each load type from its range, with
// the header's length in frames; each play is above 40 dB signal-to-noise against the PCM16 build
// of the same source, and the three plays are equal.
TEST_F(AudioClipLoadingTest, AVorbisClipPlaysAlikeInEveryLoadType)
{
    Start(44100);
    const uint32_t frames = 44100;
    const std::vector<int16_t> pcm = SineSamples(440.0, 44100, frames, 0.7);
    std::vector<float> floats(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        floats[i] = float(pcm[i]) / 32768.0f;
    std::vector<uint8_t> ogg;
    std::string problem;
    ASSERT_TRUE(EncodeVorbis(floats.data(), frames, 1, 44100, 0.7f, 1234, ogg, problem)) << problem;
    SoundBankInfo info;
    info.channels = 1;
    info.frequency = 44100;
    info.frameCount = frames;
    info.format = kSoundBankVorbis;
    std::vector<uint8_t> container(size_t(SoundBankVorbisSize(ogg.size())));
    AppendSoundBankVorbis(info, ogg.data(), ogg.size(), container.data());

    std::vector<std::vector<float>> captures;
    const int loadTypes[] = {SampleClip::kDecompressOnLoad, SampleClip::kCompressedInMemory, SampleClip::kStreaming};
    for (int loadType : loadTypes)
    {
        SCOPED_TRACE(loadType);
        AudioClip* clip = MakeClipOver(container, 44100, 1, 1.0f, loadType, SampleClip::kCompressionVorbis, nullptr);
        ASSERT_TRUE(clip->LoadAudioData());
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded);
        unsigned int length = 0;
        ASSERT_EQ(clip->GetSoundHandle()->GetSound()->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        EXPECT_EQ(length, frames);
        const Capture capture = PlayAfter(clip, 1024, 50);
        ASSERT_GE(capture.left.size(), capture.start + frames);
        captures.emplace_back(capture.left.begin() + long(capture.start), capture.left.begin() + long(capture.start + frames));
        double signal = 0, noise = 0;
        const float gain = std::cos(kQuarterPi);
        for (uint32_t i = 0; i < frames; ++i)
        {
            const double want = double(float(pcm[i]) / 32768.0f * gain);
            signal += want * want;
            noise += (captures.back()[i] - want) * (captures.back()[i] - want);
        }
        EXPECT_GT(10.0 * std::log10(signal / noise), 40.0);
    }
    EXPECT_EQ(captures[0], captures[1]);
    EXPECT_EQ(captures[0], captures[2]);
}

// A legacy clip over a download: its type comes from the URL's last path component; it opens once
// the download has finished (not before), and the download's file callbacks answer the codes of
// each case. URLs whose type can't be told, or a tracker type asked to stream, are refused.
TEST_F(AudioClipLoadingTest, ALegacyClipOverADownloadOpensOnceItArrived)
{
    Start();
    LogCapture log;
    struct Url
    {
        const char* url;
        bool streaming;
        const char* error;
    };
    const Url refused[] = {
        {"http://host/music.v2/track", false, "Unable to determine the audio type from the URL (http://host/music.v2/track) . Please specify the type."},
        {"http://host/song.xm", true, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
    };
    for (const Url& test : refused)
    {
        log.Clear();
        TestWWWStream* stream = TestWWWStream::Create(16);
        AudioClip* clip = CreateObject<AudioClip>();
        m_Clips.push_back(clip);
        EXPECT_FALSE(clip->InitStream(stream, test.url, nullptr, test.streaming, false, 0));
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_EQ(log.Entries()[0].message, test.error);
        EXPECT_EQ(stream->References(), 1) << "a refused stream is not kept";
        stream->Release();
    }
    EXPECT_EQ(AudioClip::GetFormatFromURL("http://host/a.b/Sound.MP3"), 13);
    EXPECT_EQ(AudioClip::GetFormatFromURL("http://host/a.ogg/sound"), 0);

    WavFile wav;
    wav.format = FMOD_SOUND_FORMAT_PCM16;
    wav.channels = 1;
    wav.sampleRate = 22050;
    for (int16_t sample : SineSamples(440.0, 22050, 11025, 0.5))
        wav.samples.push_back(float(sample) / 32768.0f);
    const std::vector<uint8_t> bytes = wav.Encode();
    TestWWWStream* stream = TestWWWStream::Create(bytes.size());
    AudioClip* clip = CreateObject<AudioClip>();
    m_Clips.push_back(clip);
    log.Clear();
    EXPECT_TRUE(clip->InitStream(stream, "http://host/dir.v1/clip.WAV", nullptr, false, false, 0));
    EXPECT_EQ(stream->References(), 2);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadNone) << "nothing has arrived";
    stream->Append(bytes.data(), bytes.size());
    stream->SetReady(true);
    stream->SetDone(true);
    EXPECT_TRUE(clip->LoadSound()) << log.Text();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded);
    EXPECT_NEAR(clip->GetLength(), 0.5f, 0.001f);
    EXPECT_TRUE(log.Entries().empty()) << log.Text();

    // The file callbacks, case by case.
    char name[32];
    snprintf(name, sizeof(name), "0x%p", static_cast<void*>(stream));
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioClip::StreamOpen(name, 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, bytes.size());
    std::vector<uint8_t> read(bytes.size() + 8);
    unsigned int got = 0;
    EXPECT_EQ(AudioClip::StreamRead(handle, read.data(), 100, &got, nullptr), FMOD_OK);
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(memcmp(read.data(), bytes.data(), 100), 0);
    EXPECT_EQ(AudioClip::StreamSeek(handle, unsigned(bytes.size()) + 1, nullptr), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioClip::StreamSeek(handle, unsigned(bytes.size()) - 10, nullptr), FMOD_OK);
    EXPECT_EQ(AudioClip::StreamRead(handle, read.data(), 100, &got, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(AudioClip::StreamClose(handle, nullptr), FMOD_OK);
    EXPECT_EQ(AudioClip::StreamRead(nullptr, read.data(), 1, &got, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::StreamSeek(nullptr, 0, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::StreamClose(nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioClip::StreamOpen("0x0", 0, &size, &handle, nullptr), FMOD_ERR_INVALID_PARAM);
    log.Clear();
    EXPECT_EQ(AudioClip::StreamOpen("stream", 0, &size, &handle, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(log.Text(), "Error obtaining IWWWStream from formatted string: stream\n");

    // A download still arriving: reading past what came is "not ready"; one that failed ends the
    // wait of the open at once.
    TestWWWStream* partial = TestWWWStream::Create(1000);
    partial->Append(bytes.data(), 50);
    partial->SetReady(true);
    snprintf(name, sizeof(name), "0x%p", static_cast<void*>(partial));
    ASSERT_EQ(AudioClip::StreamOpen(name, 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(AudioClip::StreamSeek(handle, 50, nullptr), FMOD_OK);
    partial->LockPartialData();
    EXPECT_EQ(AudioClip::StreamRead(handle, read.data(), 10, &got, nullptr), FMOD_ERR_FILE_EOF);
    partial->UnlockPartialData();
    AudioClip::StreamClose(handle, nullptr);
    partial->SetReady(false);
    partial->SetError("connection reset");
    EXPECT_EQ(AudioClip::StreamOpen(name, 0, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
    partial->Release();
    stream->Release();
}

// A movie clip takes its samples from the queued data: a read asking for more than is queued
// answers 54 and leaves the queue; one that fits takes the bytes off the front.
TEST_F(AudioClipLoadingTest, AMovieClipReadsItsQueuedSamples)
{
    Start();
    AudioClip* clip = CreateObject<AudioClip>();
    m_Clips.push_back(clip);
    int movie = 0;
    EXPECT_TRUE(clip->InitStream(nullptr, nullptr, &movie, false, false, 0));
    EXPECT_EQ(clip->GetMovie(), &movie);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannelCount(), 1);
    ASSERT_FALSE(clip->GetSoundHandle().IsNull());
    EXPECT_EQ(clip->GetLength(), 0.0f);
    // A kit sound of the test's own carrying the clip's record, so the mixer reads nothing of it.
    Sound* sound = nullptr;
    ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, SoundBankBytes(SineSamples(1.0, 22050, 16), 22050, 1), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF,
                             &sound),
              FMOD_OK);
    SoundUserDataGeneric record = *clip->GetSoundHandle()->GetUserData();
    ASSERT_EQ(sound->setUserData(&record), FMOD_OK);
    const uint8_t queued[6] = {1, 2, 3, 4, 5, 6};
    const size_t before = clip->GetQueuedAudioDataSize();
    clip->QueueAudioData(queued, sizeof(queued));
    uint8_t out[8] = {};
    FMOD_SOUND* raw = reinterpret_cast<FMOD_SOUND*>(sound);
    if (before == 0)
    {
        EXPECT_EQ(AudioClip::moviepcmread(raw, out, 8), FMOD_ERR_NOTREADY);
        EXPECT_EQ(clip->GetQueuedAudioDataSize(), 6u);
        EXPECT_EQ(AudioClip::moviepcmread(raw, out, 4), FMOD_OK);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(clip->GetQueuedAudioDataSize(), 2u);
    }
    ASSERT_EQ(sound->setUserData(nullptr), FMOD_OK);
    EXPECT_EQ(AudioClip::moviepcmread(raw, out, 4), FMOD_ERR_FILE_NOTFOUND) << "no clip";
    sound->release();
}

// A script-made clip's reader is called on the kit's threads with the reader array; a request
// longer than the array's 4096 floats is served in pieces of at most that, one script call each,
// in order. Lengths that are not positive or do not fit the kit's 32 bits fail the creation.
TEST_F(AudioClipLoadingTest, AScriptClipsReaderServesLongRequestsInPieces)
{
    Start();
    LogCapture log;
    const ScriptingMethodPtr read = GetScriptingClassMethod(&Reader::s_ManagedClass, "OnRead");
    const ScriptingMethodPtr position = GetScriptingClassMethod(&Reader::s_ManagedClass, "OnSetPosition");
    ASSERT_NE(read, nullptr);
    const struct
    {
        int length, channels;
    } refused[] = {{0, 1}, {-5, 2}, {0x40000000, 2}, {0x7FFFFFFF, 8}};
    for (const auto& test : refused)
    {
        log.Clear();
        AudioClip* bad = CreateObject<AudioClip>();
        m_Clips.push_back(bad);
        EXPECT_FALSE(bad->CreateUserSound("bad", test.length, test.channels, 44100, true, read, position));
        EXPECT_EQ(CountOccurrences(log.Text(), "Error: Cannot create FMOD::Sound instance for resource bad"), 1) << log.Text();
        EXPECT_TRUE(bad->GetSoundHandle().IsNull());
    }

    AudioClip* clip = CreateObject<AudioClip>();
    m_Clips.push_back(clip);
    log.Clear();
    ASSERT_TRUE(clip->CreateUserSound("ramp", 44100, 2, 44100, true, read, position)) << log.Text();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded);
    ASSERT_NE(m_Manager->GetScriptSampleBuffers(), nullptr);
    EXPECT_EQ(m_Manager->GetScriptSampleBuffers()->GetReaderCapacity(), ScriptSampleBuffers::kReaderCapacity);
    Sound* sound = nullptr;
    ASSERT_EQ(OpenSoundBytes(m_System, m_Folder, SoundBankBytes(SineSamples(1.0, 44100, 16), 44100, 1), FMOD_SOUND_TYPE_FSB, FMOD_LOOP_OFF,
                             &sound),
              FMOD_OK);
    SoundUserDataGeneric record = *clip->GetSoundHandle()->GetUserData();
    ASSERT_EQ(sound->setUserData(&record), FMOD_OK);

    const uint32_t floats = 2 * 4096 + 100;
    std::vector<float> data(floats, -1.0f);
    Reader::s_Next = 0;
    Reader::s_Lengths.clear();
    Reader::s_Positions.clear();
    std::thread mixer([&] {
        std::thread::id self = std::this_thread::get_id();
        Reader::s_Thread.store(&self);
        EXPECT_EQ(AudioClip::ScriptPCMReadCallback(reinterpret_cast<FMOD_SOUND*>(sound), data.data(), floats * 4), FMOD_OK);
        EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(reinterpret_cast<FMOD_SOUND*>(sound), 0, 777, FMOD_TIMEUNIT_PCM), FMOD_OK);
        Reader::s_Thread.store(nullptr);
    });
    mixer.join();
    EXPECT_EQ(Reader::s_Lengths, (std::vector<int32_t>{4096, 4096, 100}));
    EXPECT_EQ(Reader::s_Positions, std::vector<int32_t>{777});
    for (uint32_t i = 0; i < floats; ++i)
        ASSERT_EQ(data[i], float(i)) << i;
    ASSERT_EQ(sound->setUserData(nullptr), FMOD_OK);
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(reinterpret_cast<FMOD_SOUND*>(sound), data.data(), 16), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(reinterpret_cast<FMOD_SOUND*>(sound), 0, 0, FMOD_TIMEUNIT_PCM), FMOD_ERR_FILE_COULDNOTSEEK);
    sound->release();
}
} // namespace

namespace
{
// Before the scripting domain unloads, a script-made clip unloads its sound and is deleted (its
// reader lives in the domain); an ordinary clip keeps its sound.
TEST_F(AudioClipLoadingTest, AScriptClipGoesBeforeTheDomainUnloads)
{
    Start();
    AudioClip* ordinary = MakeClip(SineSamples(440.0, 48000, 4800, 0.5), 48000, 1);
    ASSERT_TRUE(ordinary->LoadAudioData());
    AudioClip* scripted = CreateObject<AudioClip>();
    const InstanceID id = scripted->GetInstanceID();
    ASSERT_TRUE(scripted->CreateUserSound("ramp", 4410, 1, 44100, false, GetScriptingClassMethod(&Reader::s_ManagedClass, "OnRead"),
                                          GetScriptingClassMethod(&Reader::s_ManagedClass, "OnSetPosition")));
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 2u);
    SoundManager::OnBeforeDomainUnloadStatic();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(ordinary->GetLoadState(), SoundHandle::kLoadLoaded);
    Frame();
    EXPECT_EQ(Count(Sounds().GetLoadedList()), 1u);
}
} // namespace

namespace
{
// The audio interface over the started manager, made for the test when no one made it.
class AudioModule : public AudioClipLoadingTest
{
protected:
    void TearDown() override
    {
        AudioClipLoadingTest::TearDown();
        if (m_CreatedModule)
            DestroyAudioModule();
    }
    IAudio& Interface()
    {
        if (GetIAudio() == nullptr)
        {
            CreateAudioModule();
            m_CreatedModule = true;
        }
        return *GetIAudio();
    }
    bool m_CreatedModule = false;
};
}

// The interface's stream clip is a runtime object that plays the WAV the download brings, sample
// for sample; a URL whose type can't be told and a tracker asked to stream give no clip, and the
// object made for them is gone.
TEST_F(AudioModule, AClipFromADownloadStreamPlaysItsSamples)
{
    Start(44100);
    LogCapture log;
    const std::vector<int16_t> click = ClickSamples(2205);
    WavFile wav;
    wav.format = FMOD_SOUND_FORMAT_PCM16;
    wav.channels = 1;
    wav.sampleRate = 44100;
    for (int16_t sample : click)
        wav.samples.push_back(float(sample) / 32768.0f);
    const std::vector<uint8_t> bytes = wav.Encode();

    dynamic_array<InstanceID> before(kMemTempAlloc);
    FindObjectIDsOfType(AudioClip::GetTypeStatic(), before, false);
    const struct
    {
        const char* url;
        bool streaming;
        int soundType;
        const char* error;
    } refused[] = {
        {"http://host/music.v2/track", false, 0, "Unable to determine the audio type from the URL (http://host/music.v2/track) . Please specify the type."},
        {"http://host/song.xm", true, 0, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
    };
    for (const auto& test : refused)
    {
        log.Clear();
        TestWWWStream* stream = TestWWWStream::Create(16);
        EXPECT_EQ(Interface().CreateAudioClipFromStream(stream, test.url, test.streaming, false, test.soundType), nullptr);
        ASSERT_EQ(log.Entries().size(), 1u) << log.Text();
        EXPECT_EQ(log.Entries()[0].message, test.error);
        EXPECT_EQ(stream->References(), 1) << "a refused stream is not kept";
        stream->Release();
    }
    dynamic_array<InstanceID> after(kMemTempAlloc);
    FindObjectIDsOfType(AudioClip::GetTypeStatic(), after, false);
    EXPECT_EQ(after.size(), before.size()) << "the refused clips were deleted";

    log.Clear();
    TestWWWStream* stream = TestWWWStream::Create(bytes.size());
    stream->Append(bytes.data(), bytes.size());
    stream->SetReady(true);
    stream->SetDone(true);
    AudioClip* clip = Interface().CreateAudioClipFromStream(stream, "http://host/dir.v1/click.wav", false, false, 0);
    ASSERT_NE(clip, nullptr) << log.Text();
    m_Clips.push_back(clip);
    EXPECT_NE(clip->GetInstanceID(), InstanceID(0));
    EXPECT_TRUE(clip->IsLegacy());
    EXPECT_EQ(stream->References(), 2);
    stream->Release();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadLoaded) << log.Text();
    EXPECT_NEAR(clip->GetLength(), 2205.0f / 44100.0f, 1e-4f);

    const Capture capture = PlayAfter(clip, 1500, 6);
    const std::vector<float>& left = capture.left;
    ASSERT_GE(left.size(), capture.start + click.size() + 100);
    ExpectCentredFromTheStart(capture, click.data(), click.size());
    // Trusting no computation: the loudest frame is where the click's loudest sample is.
    size_t loudest = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > std::fabs(left[loudest]))
            loudest = i;
    size_t loudestSample = 0;
    for (size_t i = 0; i < click.size(); ++i)
        if (std::abs(click[i]) > std::abs(click[loudestSample]))
            loudestSample = i;
    EXPECT_EQ(loudest, capture.start + loudestSample);
}
