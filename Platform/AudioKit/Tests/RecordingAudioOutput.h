#pragma once
// The capture of what the kit mixes: a registered output, created as a tap on a system, that keeps
// every final block in order with its DSP-clock start, writes them as a 32-bit float WAV file, and
// compares them with a reference WAV in Tests/References (exact on x86-64, 1e-5 a sample
// elsewhere; ZELKO_UPDATE_REFERENCES=1 rewrites the reference instead) or with samples a test
// computed. Blocks arrive on the mixer thread; read the capture on the test's thread after update.
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/WavFile.h"

class RecordingAudioOutput
{
public:
    RecordingAudioOutput() = default;
    ~RecordingAudioOutput();
    RecordingAudioOutput(const RecordingAudioOutput&) = delete;
    RecordingAudioOutput& operator=(const RecordingAudioOutput&) = delete;

    // Registers the recorder's description with the system and creates its tap; false (and a test
    // failure) when the kit refuses.
    bool Attach(audiokit::System* system);

    std::vector<float> Samples() const; // interleaved, channel after channel
    std::vector<unsigned long long> BlockClocks() const;
    int Channels() const;
    int Rate() const;
    size_t Frames() const;
    // One output channel of the capture.
    std::vector<float> Channel(int channel) const;
    void Clear();

    bool WriteWav(const std::string& path, std::string& error) const;
    // The capture against References/<name>.wav.
    ::testing::AssertionResult MatchesReference(const std::string& name) const;
    // Any capture (interleaved float samples) against the reference WAV file at path, by the same
    // rule; ZELKO_UPDATE_REFERENCES=1 writes the capture there instead.
    static ::testing::AssertionResult MatchesReferenceFile(const audiokit::WavFile& capture, const std::string& path);
    static float ReferenceTolerance();
    // Sample for sample; tolerance 0 is exact.
    static ::testing::AssertionResult SamplesMatch(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance);

private:
    static audiokit::FMOD_RESULT Init(audiokit::FMOD_OUTPUT_STATE* state, int driver, audiokit::FMOD_INITFLAGS flags, int* rate,
                                      int channels, audiokit::FMOD_SOUND_FORMAT* format, int bufferLength, int bufferCount, void* extra);
    static audiokit::FMOD_RESULT Block(audiokit::FMOD_OUTPUT_STATE* state, const float* samples, unsigned int frames, int channels,
                                       unsigned long long clock);

    mutable std::mutex m_Lock;
    std::vector<float> m_Samples;
    std::vector<unsigned long long> m_Clocks;
    int m_Channels = 0;
    int m_Rate = 0;
    audiokit::OutputTap* m_Tap = nullptr;
};
