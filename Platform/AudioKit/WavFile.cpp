/*
 * Converts between WAV bytes and interleaved float samples. For reading, the header parser walks
 * the RIFF chunks up to the data chunk and fills a WavFormat, and DecodeWavSamples then relies on
 * that checked description without testing it again. For writing, EncodeHeader, Encode and Save
 * all end in EncodeWith, which lays out the header and quantizes the samples. Load and Decode join
 * the reading steps and size the sample vector only after the header has passed.
 */
#include "Platform/AudioKit/WavFile.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/KitBytes.h"

namespace audiokit
{
namespace
{
constexpr uint16_t kTagPCM = 1;
constexpr uint16_t kTagFloat = 3;
// This tag says that the real encoding stands in the sub-format field further into the chunk.
constexpr uint16_t kTagExtensible = 0xFFFE;

bool Fail(char* error, size_t errorSize, const char* text)
{
    snprintf(error, errorSize, "%s", text);
    return false;
}

// Scales by 2^(bits-1), rounds and saturates. At 16 bits 0.5 gives 16384, -1 gives -32768, and 1
// scales to 32768, which is cut to 32767. NaN becomes 0. The work is done in double because a
// float can't hold 2147483647, the upper bound at 32 bits.
int32_t Quantize(float value, int bits)
{
    const double scale = double(int64_t(1) << (bits - 1));
    double scaled = std::nearbyint(double(value) * scale);
    if (!(scaled >= -scale)) // also NaN
        scaled = std::isnan(scaled) ? 0.0 : -scale;
    if (scaled > scale - 1)
        scaled = scale - 1;
    return int32_t(scaled);
}
} // namespace

// Save relies on the 0 to refuse a format that can't be written.
int BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
        case FMOD_SOUND_FORMAT_PCM8: return 1;
        case FMOD_SOUND_FORMAT_PCM16: return 2;
        case FMOD_SOUND_FORMAT_PCM24: return 3;
        case FMOD_SOUND_FORMAT_PCM32:
        case FMOD_SOUND_FORMAT_PCMFLOAT: return 4;
        default: return 0;
    }
}

bool LooksLikeWav(const uint8_t* bytes, uint64_t size)
{
    // The size test comes first, so nothing is read from a shorter or empty buffer.
    return size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WAVE", 4) == 0;
}

bool ParseWavHeader(const uint8_t* bytes, uint64_t size, WavFormat& out, bool& unsupported, char* error, size_t errorSize)
{
    return ParseWavHeaderPrefix(bytes, size, size, out, unsupported, error, errorSize);
}

// Walks the chunks from byte 12 and finishes at the first data chunk, so whatever follows it is
// not looked at. Here end bounds what the file may claim and available bounds what may be read
// from memory. The caller's out is written only on success.
bool ParseWavHeaderPrefix(const uint8_t* bytes, uint64_t available, uint64_t size, WavFormat& out, bool& unsupported, char* error,
                          size_t errorSize)
{
    unsupported = false;
    if (available > size)
        available = size;
    if (!LooksLikeWav(bytes, available))
        return Fail(error, errorSize, "the bytes are no RIFF file of WAVE sound");
    // The RIFF size leaves out the first 8 bytes. Widening before the addition keeps a size near
    // 2^32 from wrapping to a small end.
    const uint64_t riffEnd = uint64_t(LoadLittle32(bytes + 4)) + 8;
    const uint64_t end = riffEnd < size ? riffEnd : size; // a RIFF size past the bytes is read to their end
    bool haveFormat = false;
    WavFormat format;
    uint16_t tag = 0, bits = 0, blockAlign = 0;
    uint64_t at = 12;
    while (at + 8 <= end)
    {
        if (at + 8 > available)
            return Fail(error, errorSize, "the WAV file's chunks before its data run past what was read of it");
        const uint8_t* chunk = bytes + at;
        const uint64_t chunkSize = LoadLittle32(chunk + 4);
        const uint64_t body = at + 8;
        if (memcmp(chunk, "fmt ", 4) == 0)
        {
            // The loop condition guarantees body <= end, so end - body can't wrap below zero.
            if (chunkSize < 16 || chunkSize > end - body)
                return Fail(error, errorSize, "the format chunk is cut short");
            // At most 40 bytes of the chunk are of interest, so a longer one need not be wholly in
            // memory: a chunk of 18 bytes needs 18 available, one of 100 needs 40.
            if (body + (chunkSize < 40 ? chunkSize : 40) > available)
                return Fail(error, errorSize, "the format chunk runs past what was read of the file");
            const uint8_t* f = bytes + body;
            tag = LoadLittle16(f);
            format.channels = LoadLittle16(f + 2);
            format.sampleRate = LoadLittle32(f + 4);
            blockAlign = LoadLittle16(f + 12);
            bits = LoadLittle16(f + 14);
            if (tag == kTagExtensible)
            {
                if (chunkSize < 40)
                    return Fail(error, errorSize, "the extensible format chunk is cut short");
                tag = LoadLittle16(f + 24); // the sub-format's first two bytes name the encoding
            }
            haveFormat = true;
        }
        else if (memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
                return Fail(error, errorSize, "the data chunk comes before the format chunk");
            // For an extensible file tag already holds the sub-format's encoding, so both kinds of
            // file take the same path here.
            if (tag == kTagPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                format.format = bits == 8 ? FMOD_SOUND_FORMAT_PCM8
                                : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                                : bits == 24 ? FMOD_SOUND_FORMAT_PCM24
                                             : FMOD_SOUND_FORMAT_PCM32;
            else if (tag == kTagFloat && bits == 32)
                format.format = FMOD_SOUND_FORMAT_PCMFLOAT;
            else
            {
                // Only this failure sets the flag; the checks of channels, rate and sizes below
                // leave it false.
                unsupported = true;
                snprintf(error, errorSize, "the WAV encoding %u of %u bits is not decoded", unsigned(tag), unsigned(bits));
                return false;
            }
            if (format.channels == 0 || format.channels > kWavMaxChannels)
            {
                snprintf(error, errorSize, "the WAV file names %u channels (1 to %u are read)", format.channels, kWavMaxChannels);
                return false;
            }
            if (format.sampleRate < kWavMinRate || format.sampleRate > kWavMaxRate)
            {
                snprintf(error, errorSize, "the WAV file names a rate of %u Hz (%u to %u are read)", format.sampleRate, kWavMinRate,
                         kWavMaxRate);
                return false;
            }
            // Never zero here, since the channel count is at least 1 and the format is one of the
            // five with a size, so the remainder and division below are defined. Stereo at 24 bits
            // gives 6.
            const uint64_t frameBytes = uint64_t(format.channels) * uint64_t(BytesPerSample(format.format));
            if (blockAlign != frameBytes)
                return Fail(error, errorSize, "the WAV file's block alignment is not its frame size");
            // The chunk is held against the file's end, not against available: with only a prefix
            // in memory the samples may still lie outside it.
            if (chunkSize > end - body || chunkSize > kWavMaxDataSize)
                return Fail(error, errorSize, "the data chunk runs past the end of the file");
            if (chunkSize % frameBytes != 0)
                return Fail(error, errorSize, "the data chunk holds no whole number of frames");
            // The data is at most 2^31 bytes and a frame at least one byte, so the count fits 32
            // bits.
            format.frameCount = uint32_t(chunkSize / frameBytes);
            format.dataOffset = body;
            out = format;
            return true;
        }
        // An unneeded chunk that claims more than is left ends the walk, and the message below
        // then depends on whether a format was seen.
        if (chunkSize > end - body)
            break;
        // Chunks start at even offsets: a body of 5 bytes at offset 20 is followed by one pad
        // byte, and the next chunk is at 26.
        at = body + chunkSize + (chunkSize & 1);
    }
    return Fail(error, errorSize, haveFormat ? "the WAV file has no data chunk" : "the WAV file has no format chunk");
}

// The format must come from a successful parse, bytes must hold the whole data chunk, and out
// needs room for frameCount x channels floats. None of that is checked here.
void DecodeWavSamples(const uint8_t* bytes, const WavFormat& format, float* out)
{
    const uint8_t* p = bytes + format.dataOffset;
    const uint64_t count = uint64_t(format.frameCount) * format.channels;
    for (uint64_t i = 0; i < count; ++i)
    {
        switch (format.format)
        {
            // Byte 0 becomes -1, 128 becomes 0 and 255 becomes 0.9921875.
            case FMOD_SOUND_FORMAT_PCM8: out[i] = float(int(p[i]) - 128) / 128.0f; break;
            case FMOD_SOUND_FORMAT_PCM16: out[i] = float(int16_t(LoadLittle16(p + 2 * i))) / 32768.0f; break;
            case FMOD_SOUND_FORMAT_PCM24:
            {
                const uint8_t* s = p + 3 * i;
                // The three bytes go into the top of the word so that the shift back down extends
                // the sign: FF FF FF becomes 0xFFFFFF00 and then -1.
                const int32_t value = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
                out[i] = float(value) / 8388608.0f;
                break;
            }
            case FMOD_SOUND_FORMAT_PCM32: out[i] = float(double(int32_t(LoadLittle32(p + 4 * i))) / 2147483648.0); break;
            case FMOD_SOUND_FORMAT_PCMFLOAT:
            {
                const uint32_t word = LoadLittle32(p + 4 * i);
                float value;
                memcpy(&value, &word, 4);
                // One NaN or infinity would poison every later sample of the mix it reaches, and so
                // would a finite value so large that interpolation, gains or the sum overflow.
                out[i] = std::isfinite(value) ? std::clamp(value, -kLargestFloatSample, kLargestFloatSample) : 0.0f;
                break;
            }
            default: out[i] = 0; break;
        }
    }
}

// The temporary has no samples, so EncodeWith returns just the header, while frames still sets the
// sizes written in it.
std::vector<uint8_t> WavFile::EncodeHeader(FMOD_SOUND_FORMAT format, uint32_t channels, uint32_t sampleRate, uint64_t frames)
{
    WavFile header;
    header.format = format;
    header.channels = channels;
    header.sampleRate = sampleRate;
    return header.EncodeWith(frames);
}

std::vector<uint8_t> WavFile::Encode() const
{
    // With no channels the frame count is taken as 0, which avoids a division by zero.
    return EncodeWith(channels == 0 ? 0 : samples.size() / channels);
}

std::vector<uint8_t> WavFile::EncodeWith(uint64_t frames) const
{
    const int sampleBytes = BytesPerSample(format);
    // The sizes in the header follow frames, while the buffer below is sized from the samples
    // really held; the two differ when only a header is wanted.
    const uint64_t dataSize = frames * channels * uint64_t(sampleBytes);
    // Float data takes the longer format chunk (with its empty extension) and the frame count in
    // a fact chunk, as readers of non-integer WAV files expect.
    const bool isFloat = format == FMOD_SOUND_FORMAT_PCMFLOAT;
    const uint32_t formatSize = isFloat ? 18 : 16;
    // 44 bytes for integer formats and 58 for float. The zero fill of the buffer also supplies the
    // empty extension's size field.
    const size_t headerSize = 12 + 8 + formatSize + (isFloat ? 12 : 0) + 8;
    std::vector<uint8_t> bytes(size_t(headerSize + uint64_t(samples.size()) * uint64_t(sampleBytes)), 0);
    uint8_t* h = bytes.data();
    memcpy(h, "RIFF", 4);
    // The RIFF size excludes its own tag and size field: 100 stereo frames of 16 bits give 36 +
    // 400 = 436.
    StoreLittle32(h + 4, uint32_t(headerSize - 8 + dataSize));
    memcpy(h + 8, "WAVEfmt ", 8);
    StoreLittle32(h + 16, formatSize);
    StoreLittle16(h + 20, isFloat ? kTagFloat : kTagPCM);
    StoreLittle16(h + 22, uint16_t(channels));
    StoreLittle32(h + 24, sampleRate);
    StoreLittle32(h + 28, sampleRate * channels * uint32_t(sampleBytes));
    StoreLittle16(h + 32, uint16_t(channels * uint32_t(sampleBytes)));
    StoreLittle16(h + 34, uint16_t(sampleBytes * 8));
    uint8_t* chunk = h + 20 + formatSize;
    if (isFloat)
    {
        memcpy(chunk, "fact", 4);
        StoreLittle32(chunk + 4, 4);
        StoreLittle32(chunk + 8, uint32_t(frames));
        chunk += 12;
    }
    memcpy(chunk, "data", 4);
    StoreLittle32(chunk + 4, uint32_t(dataSize));
    uint8_t* p = chunk + 8;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const float value = samples[i];
        switch (format)
        {
            // Bytes are unsigned around 128, so -1 is stored as 0, silence as 128 and full scale
            // as 255.
            case FMOD_SOUND_FORMAT_PCM8: p[i] = uint8_t(Quantize(value, 8) + 128); break;
            case FMOD_SOUND_FORMAT_PCM16: StoreLittle16(p + 2 * i, uint16_t(Quantize(value, 16))); break;
            case FMOD_SOUND_FORMAT_PCM24:
            {
                // The unsigned copy keeps the two's complement bits, and its low three bytes are
                // the sample, lowest first.
                const uint32_t v = uint32_t(Quantize(value, 24));
                p[3 * i] = uint8_t(v);
                p[3 * i + 1] = uint8_t(v >> 8);
                p[3 * i + 2] = uint8_t(v >> 16);
                break;
            }
            case FMOD_SOUND_FORMAT_PCM32: StoreLittle32(p + 4 * i, uint32_t(Quantize(value, 32))); break;
            // Float samples keep their exact bits; nothing is rounded or clamped, even beyond full
            // scale.
            default:
            {
                uint32_t word;
                memcpy(&word, &value, 4);
                StoreLittle32(p + 4 * i, word);
                break;
            }
        }
    }
    return bytes;
}

bool WavFile::Save(const std::string& path, std::string& error) const
{
    // A partial last frame must be refused: Encode rounds the frame count down but stores every
    // sample, so the header would disagree with the data.
    if (BytesPerSample(format) == 0 || channels == 0 || samples.size() % channels != 0)
    {
        error = "the samples are no whole frames of a known format";
        return false;
    }
    const std::vector<uint8_t> bytes = Encode();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = "can't open " + path + " for writing";
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as well. The file
    // is closed even after a short write.
    const bool closed = fclose(file) == 0;
    if (!written || !closed)
    {
        error = "can't write " + path;
        return false;
    }
    return true;
}

// A header that fails leaves out untouched. The sample vector can't grow out of proportion to the
// input, because the parser has already placed the whole data chunk inside size.
bool WavFile::Decode(const uint8_t* bytes, size_t size, WavFile& out, std::string& error)
{
    WavFormat format;
    bool unsupported = false;
    char problem[256];
    if (!ParseWavHeader(bytes, size, format, unsupported, problem, sizeof(problem)))
    {
        error = problem;
        return false;
    }
    out.format = format.format;
    out.channels = format.channels;
    out.sampleRate = format.sampleRate;
    out.samples.resize(size_t(uint64_t(format.frameCount) * format.channels));
    DecodeWavSamples(bytes, format, out.samples.data());
    return true;
}

// Gathers the file in pieces of 64 KiB, so its length need not be known beforehand. An empty file
// reaches Decode with size 0 and fails there as no RIFF file; a decoding error gets the path put
// in front.
bool WavFile::Load(const std::string& path, WavFile& out, std::string& error)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "can't open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    if (!Decode(bytes.data(), bytes.size(), out, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
} // namespace audiokit
