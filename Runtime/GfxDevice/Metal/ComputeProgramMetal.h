#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace metalsw
{
class MTLComputePipelineState;
}

// A compute program of the Metal device: its pipeline state (a strong reference) and the
// thread-group size its blob ends with. The device hands it out as the interface's opaque
// ComputeProgram and takes it back through AsComputeProgramMetal; made and destroyed by the
// device, on its thread.
struct ComputeProgramMetal
{
    metalsw::MTLComputePipelineState* pipeline = nullptr;
    uint32_t threadGroupSize[3] = {0, 0, 0};
};

// A compute blob from asset data: the Metal source of its first size - 12 bytes and the
// thread-group size of its last 12; false for a blob shorter than that.
bool ReadComputeBlob(const uint8_t* code, size_t size, size_t& sourceLength, uint32_t threadGroupSize[3]);

inline ComputeProgramMetal* AsComputeProgramMetal(ComputeProgram* program)
{
    return reinterpret_cast<ComputeProgramMetal*>(program);
}
inline ComputeProgram* AsComputeProgram(ComputeProgramMetal* program)
{
    return reinterpret_cast<ComputeProgram*>(program);
}
