#pragma once
#include <cstdint>

// The constant buffers that single-pass stereo and per-draw information reach shaders through:
// eight fixed names, interned when the runtime initializers run, with their fixed sizes. Filled
// once before any device or shader exists and read-only afterwards; any thread may read it.
enum StereoConstantBufferEntry
{
    kStereoGlobals = 0,
    kStereoGlobalsLeftRight,
    kStereoEyeIndex,
    kEyeIndexLeft,
    kEyeIndexRight,
    kStereoEyeIndices,
    kStereoEyeIndicesLeftRight,
    kDrawCallInfo,
    kStereoConstantBufferCount
};

struct StereoConstantBufferTable
{
    struct Entry
    {
        int32_t nameID;
        int32_t size;
    };
    Entry entries[kStereoConstantBufferCount];
};

// Fills the table (the registry runs it at order 1, after the property names start).
void RegisterStereoConstantBufferNames();
const StereoConstantBufferTable& GetStereoConstantBufferTable();
