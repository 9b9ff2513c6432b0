// The reader of sound-bank containers in resource files. The input is the resource file itself;
// its first two bytes (little-endian) choose the range's offset and the next four its size. A
// range that is read must lie in the file and hold exactly a header and the frames it names, and
// every sample handed out must be the file's little-endian value at its place; a range that is
// refused hands out nothing.
#include "Modules/Audio/SoundBank.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"
#include "Runtime/Serialization/StreamingInfo.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

namespace
{
void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

uint32_t Little(const uint8_t* data, size_t size, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | (at + size_t(i) < size ? data[at + size_t(i)] : 0u);
    return value;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = "mem:/clips.resS";
    if (!WriteFuzzMemoryFile(path, data, size))
        return 0;
    StreamedResource resource;
    resource.m_Source = path;
    resource.m_Offset = Little(data, size, 0, 2);
    resource.m_Size = Little(data, size, 2, 4);

    SoundBankInfo info;
    dynamic_array<int16_t> samples(kMemTempAlloc);
    core::string error;
    const bool read = ReadSoundBank(resource, info, samples, error);
    if (!read)
    {
        Check(samples.empty() && !error.empty());
        DeleteFuzzMemoryFile(path);
        return 0;
    }
    Check(resource.m_Offset + resource.m_Size <= size);
    Check(info.channels >= 1 && info.channels <= kSoundBankMaxChannels);
    Check(samples.size() == size_t(info.frameCount) * info.channels);
    Check(resource.m_Size == kSoundBankHeaderSize + samples.size() * 2);
    const size_t first = size_t(resource.m_Offset) + kSoundBankHeaderSize;
    for (size_t i = 0; i < samples.size(); ++i)
        Check(uint16_t(samples[i]) == uint16_t(Little(data, size, first + i * 2, 2)));
    DeleteFuzzMemoryFile(path);
    return 0;
}
