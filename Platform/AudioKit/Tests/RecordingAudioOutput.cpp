/*
 * Captures a system's mixed blocks through a registered output tap and checks them against
 * reference files. Attach hands the kit a pointer to the recorder; Init then stores the stream's
 * layout and Block appends samples and clocks from the mixer's side. The readers copy that state
 * out under the same mutex, and the comparisons work on such copies. The tap keeps a plain
 * pointer, so the recorder must stay alive while the system can still mix into it.
 */
#include "Platform/AudioKit/Tests/RecordingAudioOutput.h"
#include <cmath>
#include <cstdlib>
#include "Platform/AudioKit/WavFile.h"

using namespace audiokit;

RecordingAudioOutput::~RecordingAudioOutput()
{
    // The tap goes with its system's close or release; nothing of it stays with the recorder.
}

bool RecordingAudioOutput::Attach(System* system)
{
    FMOD_OUTPUT_DESCRIPTION description{};
    description.name = "ZelkoTestRecorder";
    description.version = 0x10000;
    description.init = Init;
    description.block = Block;
    // Init and Block are static, so this pointer is their only way to the recorder; they read it
    // back from the state's plugindata.
    description.userdata = this;
    unsigned int handle = 0;
    FMOD_RESULT result = system->registerOutput(&description, &handle);
    if (result == FMOD_OK)
        result = system->createOutputTap(handle, &m_Tap, nullptr);
    EXPECT_EQ(result, FMOD_OK) << FMOD_ErrorString(result);
    return result == FMOD_OK;
}

FMOD_RESULT RecordingAudioOutput::Init(FMOD_OUTPUT_STATE* state, int, FMOD_INITFLAGS, int* rate, int channels, FMOD_SOUND_FORMAT* format,
                                       int, int, void*)
{
    RecordingAudioOutput* self = static_cast<RecordingAudioOutput*>(state->plugindata);
    std::lock_guard<std::mutex> held(self->m_Lock);
    self->m_Rate = *rate;
    // Frames and Channel split the interleaved samples by this count; it stays 0 until Init has
    // run.
    self->m_Channels = channels;
    *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}

FMOD_RESULT RecordingAudioOutput::Block(FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels,
                                        unsigned long long clock)
{
    RecordingAudioOutput* self = static_cast<RecordingAudioOutput*>(state->plugindata);
    std::lock_guard<std::mutex> held(self->m_Lock);
    // Samples and clock are added under one lock, so a reader never sees a block without its
    // start. A block of 1024 stereo frames adds 2048 floats and one clock.
    self->m_Samples.insert(self->m_Samples.end(), samples, samples + size_t(frames) * size_t(channels));
    self->m_Clocks.push_back(clock);
    return FMOD_OK;
}

std::vector<float> RecordingAudioOutput::Samples() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    return m_Samples;
}

std::vector<unsigned long long> RecordingAudioOutput::BlockClocks() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    return m_Clocks;
}

int RecordingAudioOutput::Channels() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    return m_Channels;
}

int RecordingAudioOutput::Rate() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    return m_Rate;
}

size_t RecordingAudioOutput::Frames() const
{
    std::lock_guard<std::mutex> held(m_Lock);
    // Before Init the channel count is 0, and the test keeps it from being a divisor. Afterwards
    // 2048 samples in 2 channels make 1024 frames.
    return m_Channels == 0 ? 0 : m_Samples.size() / size_t(m_Channels);
}

std::vector<float> RecordingAudioOutput::Channel(int channel) const
{
    std::lock_guard<std::mutex> held(m_Lock);
    std::vector<float> one;
    // Channel 1 of a stereo capture takes indices 1, 3, 5 and so on. The argument must lie below
    // the channel count: 2 would read channel 0 from the second frame on.
    for (size_t i = size_t(channel); m_Channels > 0 && i < m_Samples.size(); i += size_t(m_Channels))
        one.push_back(m_Samples[i]);
    return one;
}

void RecordingAudioOutput::Clear()
{
    // Rate and channel count stay, because blocks that arrive after a clear still have the layout
    // Init was given.
    std::lock_guard<std::mutex> held(m_Lock);
    m_Samples.clear();
    m_Clocks.clear();
}

bool RecordingAudioOutput::WriteWav(const std::string& path, std::string& error) const
{
    WavFile file;
    {
        // The lock covers only the copy, so the mixer thread's Block doesn't wait for the disk
        // while the file is saved.
        std::lock_guard<std::mutex> held(m_Lock);
        file.channels = uint32_t(m_Channels);
        file.sampleRate = uint32_t(m_Rate);
        file.samples = m_Samples;
    }
    file.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return file.Save(path, error);
}

float RecordingAudioOutput::ReferenceTolerance()
{
#if defined(__x86_64__)
    return 0.0f;
#else
    return 1e-5f;
#endif
}

::testing::AssertionResult RecordingAudioOutput::SamplesMatch(const std::vector<float>& actual, const std::vector<float>& expected,
                                                               float tolerance)
{
    // Equal sizes are settled first, since the loop indexes both vectors by the length of the
    // actual one.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " samples where " << expected.size() << " were expected";
    for (size_t i = 0; i < actual.size(); ++i)
    {
        // A NaN fails either comparison, even against another NaN, while 0.0 and -0.0 count as
        // equal.
        const bool same = tolerance == 0.0f ? actual[i] == expected[i] : std::fabs(actual[i] - expected[i]) <= tolerance;
        if (!same)
            return ::testing::AssertionFailure() << "sample " << i << " is " << actual[i] << ", expected " << expected[i]
                                                 << " (difference " << actual[i] - expected[i] << ")";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult RecordingAudioOutput::MatchesReference(const std::string& name) const
{
    std::string path = ZELKO_AUDIO_REFERENCES;
    path.append("/").append(name).append(".wav");
    WavFile capture;
    {
        std::lock_guard<std::mutex> held(m_Lock);
        capture.channels = uint32_t(m_Channels);
        capture.sampleRate = uint32_t(m_Rate);
        capture.samples = m_Samples;
    }
    return MatchesReferenceFile(capture, path);
}

::testing::AssertionResult RecordingAudioOutput::MatchesReferenceFile(const WavFile& capture, const std::string& path)
{
    const char* update = getenv("ZELKO_UPDATE_REFERENCES");
    std::string error;
    // Only the exact value "1" rewrites; unset, empty or "true" all lead to the comparison.
    if (update != nullptr && std::string(update) == "1")
    {
        WavFile written = capture;
        written.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        if (!written.Save(path, error))
            return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    WavFile reference;
    if (!WavFile::Load(path, reference, error))
        return ::testing::AssertionFailure() << error << " (ZELKO_UPDATE_REFERENCES=1 renders it)";
    // Equal sample counts don't prove equal layouts: 100 stereo frames and 200 mono frames both
    // hold 200 floats, so channels and rate are compared before the samples.
    if (reference.channels != capture.channels || reference.sampleRate != capture.sampleRate)
        return ::testing::AssertionFailure() << path << " holds " << reference.channels << " channels at " << reference.sampleRate
                                             << " Hz; the capture " << capture.channels << " at " << capture.sampleRate;
    return SamplesMatch(capture.samples, reference.samples, ReferenceTolerance()) << " against " << path;
}
