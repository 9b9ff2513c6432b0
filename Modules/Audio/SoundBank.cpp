#include "Modules/Audio/SoundBank.h"
#include <bit>
#include <cstring>
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LittleEndianLoad.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
const uint8_t kMagic[4] = {'Z', 'S', 'B', 'K'};

uint32_t Read32(const uint8_t* p) { return LoadLittleEndian<uint32_t>(p); }

void Append32(dynamic_array<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
}

void AppendSoundBank(const SoundBankInfo& info, const int16_t* samples, dynamic_array<uint8_t>& out)
{
    const uint64_t count = uint64_t(info.frameCount) * info.channels;
    out.insert(out.end(), kMagic, kMagic + 4);
    Append32(out, kSoundBankVersion);
    Append32(out, info.format);
    Append32(out, info.channels);
    Append32(out, info.frequency);
    Append32(out, info.frameCount);
    Append32(out, uint32_t(count * 2));
    Append32(out, 0);
    out.reserve(out.size() + size_t(count) * 2);
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint16_t value = uint16_t(samples[i]);
        out.push_back(uint8_t(value));
        out.push_back(uint8_t(value >> 8));
    }
}

bool ParseSoundBankHeader(const uint8_t* header, uint64_t rangeSize, SoundBankInfo& out, core::string& error)
{
    if (rangeSize < kSoundBankHeaderSize)
    {
        error = Format("the range of %llu bytes is too short for a sound-bank header", (unsigned long long)rangeSize);
        return false;
    }
    if (memcmp(header, kMagic, 4) != 0)
    {
        error = "the range holds no sound bank (wrong magic)";
        return false;
    }
    const uint32_t version = Read32(header + 4);
    if (version != kSoundBankVersion)
    {
        error = Format("the sound bank is of version %u; this build reads version %u", version, kSoundBankVersion);
        return false;
    }
    SoundBankInfo info;
    info.format = Read32(header + 8);
    info.channels = Read32(header + 12);
    info.frequency = Read32(header + 16);
    info.frameCount = Read32(header + 20);
    const uint64_t dataSize = Read32(header + 24);
    if (info.format != kSoundBankPCM16)
    {
        error = Format("the sound bank holds format %u, which this build does not decode (16-bit PCM is %u)", info.format,
                       uint32_t(kSoundBankPCM16));
        return false;
    }
    if (info.channels == 0 || info.channels > kSoundBankMaxChannels)
    {
        error = Format("the sound bank names %u channels (1 to %u are read)", info.channels, kSoundBankMaxChannels);
        return false;
    }
    if (info.frequency < kSoundBankMinFrequency || info.frequency > kSoundBankMaxFrequency)
    {
        error = Format("the sound bank names a frequency of %u Hz (%u to %u are read)", info.frequency, kSoundBankMinFrequency,
                       kSoundBankMaxFrequency);
        return false;
    }
    const uint64_t framesSize = uint64_t(info.frameCount) * info.channels * 2;
    if (dataSize != framesSize || dataSize > kSoundBankMaxDataSize)
    {
        error = Format("the sound bank's %llu data bytes are not its %u frames of %u channels",
                       (unsigned long long)dataSize, info.frameCount, info.channels);
        return false;
    }
    if (rangeSize - kSoundBankHeaderSize != dataSize)
    {
        error = Format("the sound bank's header and data take %llu bytes, but its range is %llu bytes",
                       (unsigned long long)(dataSize + kSoundBankHeaderSize), (unsigned long long)rangeSize);
        return false;
    }
    out = info;
    return true;
}

bool ReadSoundBank(const StreamedResource& resource, SoundBankInfo& info, dynamic_array<int16_t>& samples, core::string& error)
{
    samples.clear();
    if (resource.m_Source.empty())
    {
        error = "no resource file is named";
        return false;
    }
    const char* source = resource.m_Source.c_str();
    const unsigned long long offset = resource.m_Offset, size = resource.m_Size;
    File file;
    if (!file.Open(resource.m_Source, kFileAccessRead, 0))
    {
        error = Format("the resource file %s can't be opened", source);
        return false;
    }
    const uint64_t length = file.GetFileLength();
    if (resource.m_Offset > length || resource.m_Size > length - resource.m_Offset)
    {
        error = Format("the range at %llu of %llu bytes lies beyond the end of %s (%llu bytes)", offset, size, source,
                       (unsigned long long)length);
        return false;
    }
    uint8_t header[kSoundBankHeaderSize];
    const uint64_t headerBytes = resource.m_Size < kSoundBankHeaderSize ? resource.m_Size : kSoundBankHeaderSize;
    if (file.Read(resource.m_Offset, header, headerBytes) != headerBytes)
    {
        error = Format("the range at %llu of %s can't be read", offset, source);
        return false;
    }
    core::string problem;
    SoundBankInfo parsed;
    if (!ParseSoundBankHeader(header, resource.m_Size, parsed, problem))
    {
        error = Format("%s at %llu of %s", problem.c_str(), offset, source);
        return false;
    }
    const uint64_t dataSize = resource.m_Size - kSoundBankHeaderSize;
    samples.resize_uninitialized(size_t(dataSize / 2));
    if (file.Read(resource.m_Offset + kSoundBankHeaderSize, samples.data(), dataSize) != dataSize)
    {
        samples.clear_dealloc();
        error = Format("the sound bank at %llu of %s is cut short", offset, source);
        return false;
    }
    if constexpr (std::endian::native == std::endian::big)
        for (int16_t& sample : samples)
            sample = int16_t(__builtin_bswap16(uint16_t(sample)));
    info = parsed;
    return true;
}
