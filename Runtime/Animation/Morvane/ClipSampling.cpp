/*
 * Turns a clip and a time into one float per curve, and makes and frees the records this needs.
 * EvaluateClip fills the output in a fixed order: cubic curves from a key stream, linearly blended
 * frames from a dense table, then copied constants. The streamed part is stateful: a seek resumes
 * at the offset held in the cache and refreshes the per-curve coefficients, so forward steps read
 * only new keys while a step back rereads the stream from its start. A cache must therefore stay
 * with one clip, whose stream its offset and records describe. The dense part keeps no state.
 */
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Math/Float4.h"

namespace Morvane::animation
{
namespace
{
// The lowest finite float is still above the -infinity of an unread cache, so a first seek is
// never mistaken for a repeat.
constexpr float kLowestTime = -std::numeric_limits<float>::max();
constexpr float kHighestTime = std::numeric_limits<float>::max();
// A key starts with its time and its entry count.
constexpr uint32_t kKeyHeaderWords = 2;
// An entry is a curve index followed by the coefficients a, b, c and d.
constexpr uint32_t kEntryWords = 5;

// A time the stream's keys can be compared with: NaN matches no key and +infinity passes the
// terminating key, so both are brought to the finite ends.
float SeekableTime(float time)
{
    if (std::isnan(time) || time < kLowestTime)
        return kLowestTime;
    return time > kHighestTime ? kHighestTime : time;
}

float WordAsFloat(uint32_t word)
{
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer
    // cast would.
    float value;
    memcpy(&value, &word, sizeof(value));
    return value;
}

// Empties the cache before trying to allocate, so a failure leaves count 0 and no records. A count
// of 0 succeeds without an allocation; false means only that the allocator returned null.
bool AllocateRecords(uint32_t count, StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator)
{
    cache.records = nullptr;
    cache.count = 0;
    cache.time = -std::numeric_limits<float>::infinity();
    cache.offset = 0;
    if (count == 0)
        return true;
    float* records = allocator.AllocateArray<float>(size_t(count) * StreamedClipKeyCache::kRecordFloats, 4);
    if (records == nullptr)
        return false;
    memset(records, 0, size_t(count) * StreamedClipKeyCache::kRecordFloats * sizeof(float));
    cache.records = records;
    cache.count = count;
    return true;
}

ClipMemory* NewClipMemory(uint32_t recordCount, uint32_t constantCount, RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipMemory), 8);
    if (block == nullptr)
        return nullptr;
    ClipMemory* memory = new (block) ClipMemory;
    if (!AllocateRecords(recordCount, memory->cache, allocator))
    {
        // The caller gets only null and could not free the block itself.
        allocator.Deallocate(memory);
        return nullptr;
    }
    memory->constantCount = constantCount;
    return memory;
}
} // namespace

void StreamedClipKeyCache::Create(const StreamedClip& clip, StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator)
{
    // The result is dropped: after a failed allocation the count is 0, and Seek then skips every
    // entry.
    AllocateRecords(clip.curveCount, cache, allocator);
}

void StreamedClipKeyCache::CreateSameSize(const StreamedClipKeyCache& source, StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator)
{
    AllocateRecords(source.count, cache, allocator);
}

void StreamedClipKeyCache::Destroy(StreamedClipKeyCache& cache, RuntimeBaseAllocator& allocator)
{
    if (cache.records != nullptr)
        allocator.Deallocate(cache.records);
    // Clearing the fields makes a second call do nothing.
    cache.records = nullptr;
    cache.count = 0;
}

// Reads keys from the cached offset up to time and overwrites the record of each curve they
// mention, so the last key read wins. On a forward seek, a curve absent from those keys keeps its
// earlier segment, which still applies.
void StreamedClipKeyCache::Seek(const StreamedClip& clip, StreamedClipKeyCache& cache, float time)
{
    time = SeekableTime(time);
    if (time == cache.time)
        return;
    int64_t offset = cache.offset;
    if (time < cache.time)
    {
        // A record holds only its curve's latest key, so going back means walking again from the
        // first key.
        cache.time = -std::numeric_limits<float>::infinity();
        offset = 0;
    }
    // The walk stays inside the stored words whatever their content says, and never further than
    // a byte offset the cache can hold.
    const uint32_t* words = clip.data.Get();
    const uint64_t wordLimit = words == nullptr ? 0 : std::min<uint64_t>(clip.dataSize, uint64_t(INT32_MAX) / 4);
    // A negative offset starts at the limit, so nothing is read.
    uint64_t word = offset >= 0 ? uint64_t(offset) / 4 : wordLimit;
    while (word + kKeyHeaderWords <= wordLimit)
    {
        const float keyTime = WordAsFloat(words[word]);
        // The negated test also ends the walk at a NaN key time. A key exactly at time is taken.
        if (!(keyTime <= time))
            break;
        const uint64_t entryCount = words[word + 1];
        // With word 0 and 2 entries, end is 0 + 2 + 2 * 5 = 12, so the next key starts at byte 48.
        // In 64 bits even the largest entry count cannot wrap.
        const uint64_t end = word + kKeyHeaderWords + entryCount * kEntryWords;
        // A key that runs past the data is left unread as a whole, and the offset stays at its
        // start.
        if (end > wordLimit)
            break;
        for (uint64_t entry = word + kKeyHeaderWords; entry < end; entry += kEntryWords)
        {
            const uint32_t curve = words[entry];
            if (curve >= cache.count)
                continue;
            float* record = cache.records + size_t(curve) * kRecordFloats;
            record[0] = keyTime;
            memcpy(record + 1, words + entry + 1, 4 * sizeof(float));
        }
        word = end;
    }
    cache.time = time;
    cache.offset = int32_t(word * 4);
}

// Each value is the cubic ((a * u + b) * u + c) * u + d, with u the time since the curve's key.
// The record {1, 0, 0, 2, 5} at time 1.5 gives u = 0.5 and 2 * 0.5 + 5 = 6. A record never written
// is all zeros and gives 0.
void EvaluateStreamedClip(const StreamedClip& clip, StreamedClipKeyCache& cache, float* values, float time)
{
    StreamedClipKeyCache::Seek(clip, cache, time);
    // Seek has stored a finite time here, while the argument may be NaN or infinite and would
    // spoil u.
    const float sampleTime = cache.time;
    const float* __restrict record = cache.records;
    float* __restrict out = values;
    const uint32_t count = std::min(cache.count, clip.curveCount);
    constexpr uint32_t kStride = StreamedClipKeyCache::kRecordFloats;
    uint32_t i = 0;
    // Four curves a step, one vector lane each.
    typedef Float4Ops F;
    for (; i + 4 <= count; i += 4, record += 4 * kStride)
    {
        // Each vector gathers one field from four neighbouring records, so lane k computes curve i
        // + k.
        const F::Type u = F::Sub(F::Splat(sampleTime), F::Set(record[0], record[kStride], record[2 * kStride], record[3 * kStride]));
        const F::Type a = F::Set(record[1], record[kStride + 1], record[2 * kStride + 1], record[3 * kStride + 1]);
        const F::Type b = F::Set(record[2], record[kStride + 2], record[2 * kStride + 2], record[3 * kStride + 2]);
        const F::Type c = F::Set(record[3], record[kStride + 3], record[2 * kStride + 3], record[3 * kStride + 3]);
        const F::Type d = F::Set(record[4], record[kStride + 4], record[2 * kStride + 4], record[3 * kStride + 4]);
        F::Store(out + i, F::Add(F::Mul(F::Add(F::Mul(F::Add(F::Mul(a, u), b), u), c), u), d));
    }
    // The one to three curves left over; 10 curves take two vector steps and two passes here.
    for (; i < count; ++i, record += kStride)
    {
        const float u = sampleTime - record[0];
        out[i] = ((record[1] * u + record[2]) * u + record[3]) * u + record[4];
    }
}

// At 30 frames a second from time 0 with 31 frames, time 0.55 is position 16.5: frames 16 and 17,
// fraction 0.5. Position -0.5 gives frames 0 and 1 with fraction -0.5, which continues their line
// backwards. From the last frame on, both indices are the last, so the fraction has no effect.
DenseClipFrames FindDenseClipFrames(const DenseClip& clip, float time)
{
    const float position = (time - clip.m_BeginTime) * clip.m_SampleRate;
    const int32_t last = clip.m_FrameCount - 1;
    DenseClipFrames frames{0, 0, 0.0f};
    if (last < 0)
        return frames;
    if (!std::isfinite(position))
    {
        // Far beyond either end (or no usable time): the end frame itself.
        frames.frame0 = frames.frame1 = position > 0 ? last : 0;
        return frames;
    }
    // The integer part in floating point: a long play time may lie beyond the int range.
    const float whole = std::trunc(position);
    frames.fraction = position - whole;
    const float lastFrame = float(last);
    // The range checks come before the cast, because converting a float outside the int range is
    // undefined.
    frames.frame0 = whole <= 0.0f ? 0 : (whole >= lastFrame ? last : int32_t(whole));
    frames.frame1 = whole + 1.0f <= 0.0f ? 0 : (whole + 1.0f >= lastFrame ? last : int32_t(whole) + 1);
    return frames;
}

void SampleDenseClip(const DenseClip& clip, float* values, float time)
{
    const uint32_t curveCount = clip.m_CurveCount;
    const float* samples = clip.m_SampleArray.Get();
    // A stored table whose frames do not fit its sample array (or that has no frame) writes zeros.
    const uint64_t needed = clip.m_FrameCount > 0 ? uint64_t(clip.m_FrameCount) * curveCount : 0;
    if (needed == 0 || samples == nullptr || needed > clip.m_SampleArraySize)
    {
        memset(values, 0, size_t(curveCount) * sizeof(float));
        return;
    }
    const DenseClipFrames frames = FindDenseClipFrames(clip, time);
    // Samples are stored frame by frame: with 3 curves, frame 2 starts at sample 6.
    const float* s0 = samples + size_t(frames.frame0) * curveCount;
    const float* s1 = samples + size_t(frames.frame1) * curveCount;
    for (uint32_t j = 0; j < curveCount; ++j)
        values[j] = s0[j] + frames.fraction * (s1[j] - s0[j]);
}

Clip* CreateClip(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<Clip>(&allocator, 8);
}

bool CreateConstantClipValues(ConstantClip& clip, uint32_t count, RuntimeBaseAllocator& allocator)
{
    clip.curveCount = 0;
    clip.data.Set(nullptr);
    if (count == 0)
        return true;
    float* values = allocator.AllocateArray<float>(count, 4);
    if (values == nullptr)
        return false;
    memset(values, 0, size_t(count) * sizeof(float));
    clip.data.Set(values);
    // Set last, so the count is nonzero only when the values exist.
    clip.curveCount = count;
    return true;
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.curveCount;
}

ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    return NewClipMemory(clip.m_StreamedClip.curveCount, clip.m_ConstantClip.curveCount, allocator);
}

// With 10 streamed, 4 dense and 6 constant curves, 17 values leave room for 3 constants, 12 for
// none, and 25 for all 6. Streamed and dense curves are not cut, so the output must hold both in
// full.
ClipMemory* CreateClipMemoryForValueCount(const Clip& clip, int32_t valueCount, RuntimeBaseAllocator& allocator)
{
    // Between none and all of the constant values, whatever count the caller has.
    const int64_t constants = int64_t(valueCount) - clip.m_StreamedClip.curveCount - clip.m_DenseClip.m_CurveCount;
    const int64_t clamped = std::clamp<int64_t>(constants, 0, clip.m_ConstantClip.curveCount);
    return NewClipMemory(clip.m_StreamedClip.curveCount, uint32_t(clamped), allocator);
}

// Takes over only the sizes: the new cache has read nothing, so its first seek starts at the
// beginning of the stream.
ClipMemory* CloneClipMemory(const ClipMemory& memory, RuntimeBaseAllocator& allocator)
{
    return NewClipMemory(memory.cache.count, memory.constantCount, allocator);
}

void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    // The pointer to the records lives in the memory block, so the records go first.
    StreamedClipKeyCache::Destroy(memory->cache, allocator);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    void* block = allocator.Allocate(sizeof(ClipOutput), 8);
    if (block == nullptr)
        return nullptr;
    ClipOutput* output = new (block) ClipOutput;
    // Summed in 64 bits, so large counts cannot wrap to an array smaller than what sampling
    // writes.
    const uint64_t total = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.curveCount;
    if (total != 0)
    {
        output->values = allocator.AllocateArray<float>(size_t(total), 4);
        if (output->values == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
        memset(output->values, 0, size_t(total) * sizeof(float));
    }
    return output;
}

void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->values != nullptr)
        allocator.Deallocate(output->values);
    allocator.Deallocate(output);
}

void EvaluateClip(const Clip& clip, const ClipInput& input, ClipMemory& memory, ClipOutput& output)
{
    float* write = output.values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        EvaluateStreamedClip(clip.m_StreamedClip, memory.cache, write, input.time);
        // Advances by the clip's count even if the cache has fewer records, so the dense values
        // keep their place.
        write += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        SampleDenseClip(clip.m_DenseClip, write, input.time);
        write += clip.m_DenseClip.m_CurveCount;
    }
    const float* constants = clip.m_ConstantClip.data.Get();
    // The smaller count wins: a memory made for fewer values limits the copy, and the clip's own
    // count limits the read.
    const uint32_t constantCount = std::min(memory.constantCount, constants == nullptr ? 0u : clip.m_ConstantClip.curveCount);
    if (constantCount != 0)
        memcpy(write, constants, size_t(constantCount) * sizeof(float));
}
} // namespace Morvane::animation
