// The clip provider over a byte range of any file. The input is the file itself; its first bytes
// also choose the range and a sequence of reads, seeks and positioned reads. Every byte the
// provider hands out must be the file's byte at the range's offset plus the provider's position,
// no read may pass the range's end, and the position never leaves [0, size].
#include <cstring>
#include <vector>
#include "Modules/Video/VideoDataProvider.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    return 0;
}

namespace
{
struct ScriptReader
{
    const uint8_t* data;
    size_t size;
    size_t at;
    uint32_t Next16()
    {
        uint32_t value = 0;
        for (int i = 0; i < 2; ++i)
            value = value << 8 | (at < size ? data[at++] : 0u);
        return value;
    }
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const core::string path = WriteFuzzScratchFile("clip.bin", data, size);
    if (path.empty())
        return 0;
    ScriptReader script = { data, size, 0 };
    const uint64_t offset = script.Next16();
    const uint64_t requested = script.Next16();

    VideoDataFileProvider provider;
    if (!provider.Init(path.c_str(), offset, requested))
        return 0;
    const uint64_t start = offset < size ? offset : size;
    const uint64_t available = size - start;
    const uint64_t expectedSize = requested == 0 || requested > available ? available : requested;
    Check(provider.GetSize() == expectedSize);
    Check(provider.GetPosition() == 0);

    std::vector<uint8_t> buffer;
    for (int step = 0; step < 32 && script.at < size; ++step)
    {
        const uint32_t op = script.Next16();
        const uint64_t argument = script.Next16();
        const uint64_t before = provider.GetPosition();
        switch (op % 3)
        {
            case 0:
            {
                buffer.assign(argument, 0xEE);
                const uint64_t got = provider.Read(argument, buffer.data());
                Check(got <= argument && before + got <= expectedSize);
                Check(got == 0 || std::memcmp(buffer.data(), data + start + before, got) == 0);
                Check(provider.GetPosition() == before + got);
                break;
            }
            case 1:
            {
                buffer.assign(op >> 2, 0xEE);
                const uint64_t got = provider.ReadAt(argument, buffer.size(), buffer.data());
                Check(argument >= expectedSize ? got == 0 : argument + got <= expectedSize);
                Check(got == 0 || std::memcmp(buffer.data(), data + start + argument, got) == 0);
                break;
            }
            default:
                Check(provider.Seek(argument));
                Check(provider.GetPosition() == (argument < expectedSize ? argument : expectedSize));
                break;
        }
        Check(provider.GetPosition() <= expectedSize);
    }
    return 0;
}
