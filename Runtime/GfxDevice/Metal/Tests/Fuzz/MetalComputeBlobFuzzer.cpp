// Metal compute blobs of any bytes: the thread-group size is split off the end, the text before it
// is scanned as a library, and a pipeline is made of its "computeMain" as the device makes one.
// The blob is copied into a buffer of exactly its size, so any read past it is a finding.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/GfxDevice/Metal/ComputeProgramMetal.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalGlobals.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

namespace
{
int QuietComputeConsole(int, const char*, va_list)
{
    return 0;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    SetConsoleHook(&QuietComputeConsole);
    metalsw::MTLDevice* device = metalsw::MTLCreateSystemDefaultDevice();
    SetMetalDevice(device);
    metalsw::Release(device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> blob(data, data + size);
    size_t sourceLength = 0;
    uint32_t groupSize[3] = {};
    if (!ReadComputeBlob(blob.empty() ? nullptr : blob.data(), blob.size(), sourceLength, groupSize))
        return 0;
    metalsw::NSAutoreleasePool pool;
    metalsw::MTLLibrary* library = GpuProgramMetal::CompileLibrary(reinterpret_cast<const char*>(blob.data()), sourceLength, GpuProgramMetal::kNoRemap);
    if (library == nullptr)
        return 0;
    metalsw::MTLFunction* function = library->newFunctionWithName("computeMain");
    library->release();
    if (function == nullptr)
        return 0;
    metalsw::MTLComputePipelineDescriptor* descriptor = new metalsw::MTLComputePipelineDescriptor();
    descriptor->setComputeFunction(function);
    metalsw::MTLComputePipelineState* state = GetMetalDevice()->newComputePipelineStateWithDescriptor(descriptor, 0, nullptr, nullptr);
    metalsw::Release(state);
    descriptor->release();
    function->release();
    return 0;
}
