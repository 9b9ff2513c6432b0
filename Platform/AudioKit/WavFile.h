#pragma once
// WAV files: the kit's reader of the format (sound type 20: PCM of 8, 16, 24 and 32 bits and
// 32-bit float, plain or extensible), and a small reader and writer of whole files for the output
// recorder, the tests and the data builder. The parser trusts no size it finds: every chunk must
// lie inside the bytes, and the data chunk must hold whole frames, before anything is allocated.
// Values: an integer sample is value / 2^(bits-1) (8-bit samples are unsigned around 128);
// float samples as stored. The writer rounds to the nearest integer and saturates.
// Plain functions and a plain value class; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"

namespace audiokit
{
struct WavFormat
{
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t frameCount = 0;
    uint64_t dataOffset = 0; // of the first sample, from the start of the bytes
};

constexpr uint32_t kWavMaxChannels = 8;
constexpr uint32_t kWavMinRate = 1000;
constexpr uint32_t kWavMaxRate = 192000;
constexpr uint64_t kWavMaxDataSize = uint64_t(1) << 31;

// True when the bytes start like a WAV file (the probe of sound type 0).
bool LooksLikeWav(const uint8_t* bytes, uint64_t size);
// Reads the chunks of a whole file of size bytes. False, with what is wrong in error (errorSize
// bytes, always terminated); unsupported is set when the file is sound but of an encoding this
// build does not decode (the kit answers 25 then, 19 otherwise).
bool ParseWavHeader(const uint8_t* bytes, uint64_t size, WavFormat& out, bool& unsupported, char* error, size_t errorSize);
// The same over the first available bytes of a file of size bytes (a stream's header): the chunks
// before the data must lie inside what is available; the data itself is not read.
bool ParseWavHeaderPrefix(const uint8_t* bytes, uint64_t available, uint64_t size, WavFormat& out, bool& unsupported, char* error,
                          size_t errorSize);
// The largest magnitude a float sample is read with: far above full scale (1), far below where
// the mix could overflow.
constexpr float kLargestFloatSample = 65536.0f;
// Decodes the format's frameCount x channels samples, interleaved, into out; a float sample that
// is NaN or infinite becomes 0, one beyond the largest magnitude is clamped to it.
void DecodeWavSamples(const uint8_t* bytes, const WavFormat& format, float* out);
int BytesPerSample(FMOD_SOUND_FORMAT format); // 0 for none

class WavFile
{
public:
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCMFLOAT;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    std::vector<float> samples; // interleaved

    uint32_t FrameCount() const { return channels == 0 ? 0 : uint32_t(samples.size() / channels); }

    // The whole file's bytes in the instance's format.
    std::vector<uint8_t> Encode() const;
    // The header alone of a file of that many frames (a writer that appends the samples itself).
    static std::vector<uint8_t> EncodeHeader(FMOD_SOUND_FORMAT format, uint32_t channels, uint32_t sampleRate, uint64_t frames);
    bool Save(const std::string& path, std::string& error) const;
    static bool Decode(const uint8_t* bytes, size_t size, WavFile& out, std::string& error);
    static bool Load(const std::string& path, WavFile& out, std::string& error);

private:
    // The header for frames frames, then the instance's samples.
    std::vector<uint8_t> EncodeWith(uint64_t frames) const;
};
} // namespace audiokit
