/*
 * Loads the 16-bit samples of one sound bank from a byte range of a resource file. The range is
 * checked against the file, then the header is parsed, and only then are the samples read. Each
 * failure returns false with a text in error and leaves samples empty.
 */
#include "Modules/Audio/Public/SoundBank.h"
#include <bit>
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/TextFormatting.h"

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
    // Subtracting from the length avoids the overflow that offset plus size could have. In a file
    // of 1000 bytes, offset 900 with size 200 fails, as 200 exceeds the remaining 100.
    if (resource.m_Offset > length || resource.m_Size > length - resource.m_Offset)
    {
        error = Format("the range at %llu of %llu bytes lies beyond the end of %s (%llu bytes)", offset, size, source,
                       (unsigned long long)length);
        return false;
    }
    uint8_t header[kSoundBankHeaderSize];
    // A range shorter than the header fills only part of the array, so the parser is also given
    // the range's real size.
    const uint64_t headerBytes = resource.m_Size < kSoundBankHeaderSize ? resource.m_Size : kSoundBankHeaderSize;
    if (file.Read(resource.m_Offset, header, headerBytes) != headerBytes)
    {
        error = Format("the range at %llu of %s can't be read", offset, source);
        return false;
    }
    char problem[256];
    SoundBankInfo parsed;
    if (!ParseSoundBankHeader(header, resource.m_Size, parsed, problem, sizeof(problem)))
    {
        error = Format("%s at %llu of %s", problem, offset, source);
        return false;
    }
    if (parsed.format != kSoundBankPCM16)
    {
        // A Vorbis clip is decoded through the audio kit, not read here as samples.
        error = Format("the sound bank at %llu of %s holds Vorbis data (format %u), not 16-bit samples", offset, source, parsed.format);
        return false;
    }
    const uint64_t dataSize = resource.m_Size - kSoundBankHeaderSize;
    samples.resize_uninitialized(size_t(dataSize / 2));
    if (file.Read(resource.m_Offset + kSoundBankHeaderSize, samples.data(), dataSize) != dataSize)
    {
        // The resize left the elements uninitialised, so a short read must not leave them to the
        // caller.
        samples.clear_dealloc();
        error = Format("the sound bank at %llu of %s is cut short", offset, source);
        return false;
    }
    // Samples are stored little-endian: the bytes 34 12 mean 0x1234, which a big-endian machine
    // would load as 0x3412.
    if constexpr (std::endian::native == std::endian::big)
        for (int16_t& sample : samples)
            sample = int16_t(__builtin_bswap16(uint16_t(sample)));
    // Written only on success; after a failure the caller's info is unchanged.
    info = parsed;
    return true;
}
