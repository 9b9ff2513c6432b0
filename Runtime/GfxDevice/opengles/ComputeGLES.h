#pragma once
#include <cstdint>

// A compute program of the OpenGL ES device: the linked GL program. Made and destroyed by the
// device's CreateComputeProgram and DestroyComputeProgram; used on the thread of the GL context.
struct ComputeProgram
{
    uint32_t program;
};

// The random-write targets of draws and dispatches: per index 0-7 at most one of a texture id and
// a buffer; highestIndex is -1 when none is set.
struct GLESRandomWriteTargets
{
    static constexpr int kCount = 8;
    int32_t highestIndex = -1;
    uint32_t textures[kCount] = {};
    struct GfxBuffer* buffers[kCount] = {};
};
