#pragma once
// Decodes one Ogg Vorbis stream held in memory (an Ogg file's bytes or the data of a sound-bank
// container's Vorbis form) with vorbisfile. The stream is outside data: Open checks its channel
// count and rate against the kit's limits (1 to 8 channels, 1000 to 192000 Hz) and its decoded
// length against a bound before the caller allocates anything for the samples, and Read answers
// false when the stream breaks off or is damaged. The bytes must outlive the decoder. One thread
// at a time; independent decoders may run on any threads.
#include <cstddef>
#include <cstdint>

struct OggVorbis_File;

namespace audiokit
{
class VorbisDecoder
{
public:
    VorbisDecoder() = default;
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

    // Opens the stream. False, with what is wrong in error (errorSize bytes, always terminated),
    // when the bytes are not an Ogg Vorbis stream or name a channel count, rate or length the kit
    // does not play.
    bool Open(const uint8_t* bytes, uint64_t size, char* error, size_t errorSize);
    int Channels() const { return m_Channels; }
    uint32_t Rate() const { return m_Rate; }
    uint32_t Frames() const { return m_Frames; } // the decoded length the stream declares
    // The open file, for a reader that decodes it as it plays (null before Open succeeds).
    OggVorbis_File* File() const { return m_File; }

    // Decodes every declared frame, interleaved, into out (Frames() x Channels() floats). False when
    // the stream is damaged or holds fewer or more frames than it declares.
    bool ReadAll(float* out, char* error, size_t errorSize);

    // vorbisfile's seek within a stream of size bytes standing at position: the new position, false
    // when whence is unknown or the target lies outside the stream.
    static bool SeekTarget(uint64_t position, uint64_t size, int64_t offset, int whence, uint64_t& target);

    // True when the bytes start like an Ogg stream (the probe of sound type 14).
    static bool LooksLikeOgg(const uint8_t* bytes, uint64_t size);

    // The kit's limits on what a stream may declare.
    static constexpr int kMaxChannels = 8;
    static constexpr uint32_t kMinRate = 1000;
    static constexpr uint32_t kMaxRate = 192000;
    static constexpr uint64_t kMaxSamples = uint64_t(1) << 28; // one gibibyte of float samples

private:
    static size_t ReadBytes(void* into, size_t size, size_t count, void* source);
    static int SeekBytes(void* source, int64_t offset, int whence);
    static long TellBytes(void* source);

    const uint8_t* m_Bytes = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
    OggVorbis_File* m_File = nullptr;
    int m_Channels = 0;
    uint32_t m_Rate = 0;
    uint32_t m_Frames = 0;
};
} // namespace audiokit
