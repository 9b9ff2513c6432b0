#pragma once
// The sound-bank container (the kit's sound type 8) in which a clip's samples are stored: one
// sound per container, at the byte range of a resource file that the clip's m_Resource names. A
// container is a 32-byte little-endian header and the sample data right after it:
//   0  "ZSBK"            4  version (1)        8  format (kSoundBankPCM16)
//   12 channels          16 frequency (Hz)     20 frame count
//   24 sample-data size in bytes               28 reserved (0)
// PCM16 data is frame after frame, each frame one signed 16-bit sample per channel. Vorbis data is
// the bytes of one Ogg Vorbis stream whose channels and rate are the header's and whose decoded
// length is the header's frame count (the kit's decoder checks that when it opens one). A reader
// trusts no size it finds: the header must agree with itself and with the range that holds it
// before anything is allocated for the samples. Plain functions, no shared state; any thread.
#include <cstddef>
#include <cstdint>

namespace audiokit
{
enum SoundBankFormat : uint32_t
{
    kSoundBankPCM16 = 0,
    kSoundBankVorbis = 1
};

struct SoundBankInfo
{
    uint32_t format = kSoundBankPCM16;
    uint32_t channels = 0;
    uint32_t frequency = 0;
    uint32_t frameCount = 0;
};

constexpr size_t kSoundBankHeaderSize = 32;
constexpr uint32_t kSoundBankVersion = 1;
constexpr uint32_t kSoundBankMaxChannels = 8;
constexpr uint32_t kSoundBankMinFrequency = 1000;
constexpr uint32_t kSoundBankMaxFrequency = 192000;
// Ten minutes of eight channels at the highest rate, well beyond any clip of ours.
constexpr uint64_t kSoundBankMaxDataSize = uint64_t(256) * 1024 * 1024;

// The container's size in bytes: the header and info.frameCount frames of 16-bit samples.
uint64_t SoundBankSize(const SoundBankInfo& info);

// Writes the SoundBankSize(info) bytes of a PCM16 container of interleaved samples at out (the
// caller has made room). The caller passes a valid info (the builder's own sounds).
void AppendSoundBank(const SoundBankInfo& info, const int16_t* samples, uint8_t* out);

// The size of a Vorbis container holding oggSize bytes of Ogg data.
uint64_t SoundBankVorbisSize(uint64_t oggSize);

// Writes the SoundBankVorbisSize(oggSize) bytes of a Vorbis container at out: the header of info
// (its format set to kSoundBankVorbis) and the Ogg bytes. The caller passes a valid info whose
// channels, frequency and frame count are those of the stream (the builder's own encoding).
void AppendSoundBankVorbis(const SoundBankInfo& info, const uint8_t* ogg, uint64_t oggSize, uint8_t* out);

// Checks the header at the start of a range of rangeSize bytes: the magic and version, a format
// this build decodes, channels and frequency in range, and a data size that is exactly what the
// range holds after the header (for PCM16 also exactly the frames'; for Vorbis not empty). False, with what is wrong written into error
// (errorSize bytes, always terminated), when any of it fails.
bool ParseSoundBankHeader(const uint8_t* header, uint64_t rangeSize, SoundBankInfo& out, char* error, size_t errorSize);
} // namespace audiokit
