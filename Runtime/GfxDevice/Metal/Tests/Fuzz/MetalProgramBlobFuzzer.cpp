// Metal program blobs of any bytes: the header and the entry name are read within the blob, the
// text from its offset is scanned as a library, and its function is looked up. Input: one byte
// choosing the program type (even: vertex, odd: fragment), then the blob; the blob is copied into
// a buffer of exactly its size, so any read past it is a finding.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
int QuietConsole(int, const char*, va_list)
{
    return 0;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    SetConsoleHook(&QuietConsole);
    metalsw::MTLDevice* device = metalsw::MTLCreateSystemDefaultDevice();
    SetMetalDevice(device);
    metalsw::Release(device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int type = (data[0] & 1) == 0 ? 23 : 24;
    const std::vector<uint8_t> blob(data + 1, data + size);
    metalsw::NSAutoreleasePool pool;
    GpuProgramMetal* program = GpuProgramMetal::CreateFromBlob(type, blob.empty() ? nullptr : blob.data(), blob.size());
    // Another remap word compiles the text again behind the define lines.
    program->GetFunction(GpuProgramMetal::kNoRemap & ~uint64_t(0xF));
    ZELKO_DELETE(program, kMemGfxDevice);
    return 0;
}
