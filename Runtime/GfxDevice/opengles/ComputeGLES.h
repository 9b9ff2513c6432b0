#pragma once
#include <cstdint>
#include <map>

class BufferGLES;
class DataBufferGLES;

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

// What a compute buffer carries for shader access: the stamp of its last shader or upload write,
// where its hidden counter lives in the device's shared counter buffer (slot = offset / 4, -1
// when it lives in the buffer's own 4-byte store), when that counter was last bound, and the
// buffer texture made for sampling it as a texture or image (0 when none).
struct ComputeBufferRecordGLES
{
    uint64_t lastWriteStamp = 0;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
    int32_t counterSlot = -1;
    uint64_t counterStamp = 0;
    uint32_t bufferTextureId = 0;
};

// The device's compute resources: compute buffers by their id, compute constant buffers by
// handle, and the shared atomic-counter buffer of 256 counters whose owners are the buffers whose
// counter currently lives in each slot. A slot owner is always a live buffer: deleting a buffer
// takes it out of its slot.
struct GLESComputeResources
{
    static constexpr int kCounterSlots = 256;
    static constexpr uint32_t kCounterBufferSize = kCounterSlots * 4;
    std::map<uint32_t, BufferGLES*> buffers;
    std::map<int, DataBufferGLES*> constantBuffers;
    DataBufferGLES* counterBuffer = nullptr;
    BufferGLES* counterOwners[kCounterSlots] = {};
};

// The bind point of a compute buffer that binds nothing and only tracks the buffer's use.
constexpr uint32_t kComputeBindTrackOnly = 0x7fffffffu;
constexpr uint32_t kComputeBindBufferTexture = 0x80000000u;
constexpr uint32_t kComputeBindBufferImage = 0x40000000u;
