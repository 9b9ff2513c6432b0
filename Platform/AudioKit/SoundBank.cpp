/*
 * Writes sound-bank containers and checks the header of one that is read back. Both writers put
 * the header down through WriteHeader and the sample data right behind it, into memory the caller
 * has sized with the matching size function. ParseSoundBankHeader reads the same offsets, so a
 * change to the layout has to be made on both sides together with the version number.
 */
#include "Platform/AudioKit/SoundBank.h"
#include <cstdio>
#include <cstring>
#include "Platform/AudioKit/KitBytes.h"

namespace audiokit
{
namespace
{
const uint8_t kMagic[4] = {'Z', 'S', 'B', 'K'};

// Stores each field at its own offset, so the layout depends on neither struct padding nor the
// host's byte order. The format comes from the argument; info.format is not looked at.
void WriteHeader(const SoundBankInfo& info, uint32_t format, uint64_t dataSize, uint8_t* out)
{
    memcpy(out, kMagic, 4);
    StoreLittle32(out + 4, kSoundBankVersion);
    StoreLittle32(out + 8, format);
    StoreLittle32(out + 12, info.channels);
    StoreLittle32(out + 16, info.frequency);
    StoreLittle32(out + 20, info.frameCount);
    // The field has 32 bits, so the data must stay below 4 GiB; the parser accepts no more than
    // 256 MiB.
    StoreLittle32(out + 24, uint32_t(dataSize));
    StoreLittle32(out + 28, 0);
}
} // namespace

uint64_t SoundBankVorbisSize(uint64_t oggSize)
{
    return kSoundBankHeaderSize + oggSize;
}

void AppendSoundBankVorbis(const SoundBankInfo& info, const uint8_t* ogg, uint64_t oggSize, uint8_t* out)
{
    WriteHeader(info, kSoundBankVorbis, oggSize, out);
    memcpy(out + kSoundBankHeaderSize, ogg, size_t(oggSize));
}

uint64_t SoundBankSize(const SoundBankInfo& info)
{
    // Widened before multiplying, as frames times channels can pass 32 bits. 48000 stereo frames
    // take 32 + 48000 * 2 * 2 = 192032 bytes.
    return kSoundBankHeaderSize + uint64_t(info.frameCount) * info.channels * 2;
}

void AppendSoundBank(const SoundBankInfo& info, const int16_t* samples, uint8_t* out)
{
    const uint64_t count = uint64_t(info.frameCount) * info.channels;
    WriteHeader(info, kSoundBankPCM16, count * 2, out);
    uint8_t* data = out + kSoundBankHeaderSize;
    for (uint64_t i = 0; i < count; ++i)
    {
        // Through the unsigned type the bit pattern is kept and the shift brings in zeros: -2
        // becomes 0xFFFE and is stored as FE FF.
        const uint16_t value = uint16_t(samples[i]);
        data[2 * i] = uint8_t(value);
        data[2 * i + 1] = uint8_t(value >> 8);
    }
}

// The checks run from the outside in, and each relies on those before it. The header must be
// readable for 32 bytes once rangeSize says so. Nothing is written to out until all of them have
// passed, so a failure leaves the caller's info as it was.
bool ParseSoundBankHeader(const uint8_t* header, uint64_t rangeSize, SoundBankInfo& out, char* error, size_t errorSize)
{
    if (rangeSize < kSoundBankHeaderSize)
    {
        snprintf(error, errorSize, "the range of %llu bytes is too short for a sound-bank header", (unsigned long long)rangeSize);
        return false;
    }
    if (memcmp(header, kMagic, 4) != 0)
    {
        snprintf(error, errorSize, "the range holds no sound bank (wrong magic)");
        return false;
    }
    const uint32_t version = LoadLittle32(header + 4);
    if (version != kSoundBankVersion)
    {
        snprintf(error, errorSize, "the sound bank is of version %u; this build reads version %u", version, kSoundBankVersion);
        return false;
    }
    SoundBankInfo info;
    info.format = LoadLittle32(header + 8);
    info.channels = LoadLittle32(header + 12);
    info.frequency = LoadLittle32(header + 16);
    info.frameCount = LoadLittle32(header + 20);
    const uint64_t dataSize = LoadLittle32(header + 24);
    if (info.format != kSoundBankPCM16 && info.format != kSoundBankVorbis)
    {
        snprintf(error, errorSize, "the sound bank holds format %u, which this build does not decode (16-bit PCM is %u, Vorbis %u)",
                 info.format, uint32_t(kSoundBankPCM16), uint32_t(kSoundBankVorbis));
        return false;
    }
    if (info.channels == 0 || info.channels > kSoundBankMaxChannels)
    {
        snprintf(error, errorSize, "the sound bank names %u channels (1 to %u are read)", info.channels, kSoundBankMaxChannels);
        return false;
    }
    if (info.frequency < kSoundBankMinFrequency || info.frequency > kSoundBankMaxFrequency)
    {
        snprintf(error, errorSize, "the sound bank names a frequency of %u Hz (%u to %u are read)", info.frequency,
                 kSoundBankMinFrequency, kSoundBankMaxFrequency);
        return false;
    }
    // Cannot overflow: a 32-bit frame count times at most 8 channels times 2 bytes fits easily in
    // 64 bits.
    const uint64_t framesSize = uint64_t(info.frameCount) * info.channels * 2;
    if (info.format == kSoundBankVorbis && (dataSize == 0 || dataSize > kSoundBankMaxDataSize))
    {
        snprintf(error, errorSize, "the sound bank's Vorbis data of %llu bytes is empty or too large", (unsigned long long)dataSize);
        return false;
    }
    if (info.format == kSoundBankPCM16 && (dataSize != framesSize || dataSize > kSoundBankMaxDataSize))
    {
        snprintf(error, errorSize, "the sound bank's %llu data bytes are not its %u frames of %u channels", (unsigned long long)dataSize,
                 info.frameCount, info.channels);
        return false;
    }
    // The first check ensured rangeSize is at least the header's size, so the subtraction cannot
    // wrap. Spare bytes after the data are refused as well as missing ones.
    if (rangeSize - kSoundBankHeaderSize != dataSize)
    {
        snprintf(error, errorSize, "the sound bank's header and data take %llu bytes, but its range is %llu bytes",
                 (unsigned long long)(dataSize + kSoundBankHeaderSize), (unsigned long long)rangeSize);
        return false;
    }
    out = info;
    return true;
}
} // namespace audiokit
