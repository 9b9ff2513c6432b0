#pragma once
// Sampling a clip's runtime curves: the streamed key cache that lets forward playback read each
// key of the stream once, the per-instance clip memory around it, and the flat output of one
// float per curve (streamed curves, then dense, then constant values). The Clip is shared and
// read-only; a memory and an output belong to one evaluation at a time, so many instances sample
// one clip on many threads at once. Sampling takes no lock and allocates nothing; stored streams
// and sample tables are read only within their own counts.
#include <cstdint>
#include "Runtime/Animation/Morvane/Memory.h"

namespace Morvane::animation
{
struct Clip;
struct StreamedClip;
struct DenseClip;
struct ConstantClip;

// The entry last read for each streamed curve: {key time, a, b, c, d}.
struct StreamedClipKeyCache
{
    static constexpr uint32_t kRecordFloats = 5;

    float* records = nullptr;
    uint32_t count = 0;
    // The time of the last seek; -infinity when nothing has been read.
    float time = 0;
    // Byte offset into the stream of the first key not read yet.
    int32_t offset = 0;

    static void Create(const StreamedClip& clip, StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator);
    // A cache of the same record count, records zeroed, nothing read.
    static void CreateSameSize(const StreamedClipKeyCache& source, StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator);
    static void Destroy(StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator);
    // Brings every record to the curve's last entry at or before time.
    static void Seek(const StreamedClip& clip, StreamedClipKeyCache& cache, float time);
};

struct ClipMemory
{
    StreamedClipKeyCache cache;
    // The constant values each evaluation copies.
    uint32_t constantCount = 0;
};

struct ClipOutput
{
    float* values = nullptr;
};

struct ClipInput
{
    float time = 0;
};

// An empty runtime clip record: every count, size, rate and time 0, no data.
Clip* CreateClip(RuntimeBaseAllocator& allocator);
// count zeroed constant values (none for 0); false when the allocator cannot supply them.
bool CreateConstantClipValues(ConstantClip& clip, uint32_t count, RuntimeBaseAllocator& allocator);

ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& allocator);
// As CreateClipMemory, copying only the constant values that fit in valueCount outputs.
ClipMemory* CreateClipMemoryForValueCount(const Clip& clip, int32_t valueCount, RuntimeBaseAllocator& allocator);
ClipMemory* CloneClipMemory(const ClipMemory& memory, RuntimeBaseAllocator& allocator);
void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& allocator);

// Streamed + dense + constant floats, zeroed.
ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& allocator);
void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& allocator);

// The number of floats a sampling of the clip writes (with a memory of the clip's own count).
uint32_t GetClipCurveCount(const Clip& clip);

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output);
void EvaluateStreamedClip(const StreamedClip& clip, StreamedClipKeyCache& cache, float* values, float time);

// The two frames around time and the signed fraction between them.
struct DenseClipFrames
{
    int32_t frame0;
    int32_t frame1;
    float fraction;
};
DenseClipFrames FindDenseClipFrames(const DenseClip& clip, float time);
void SampleDenseClip(const DenseClip& clip, float* values, float time);
} // namespace Morvane::animation
