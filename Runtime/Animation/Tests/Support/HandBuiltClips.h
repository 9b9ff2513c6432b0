#pragma once
// Sampled clips written word by word for the sampling and root-motion tests, so that a test says
// exactly which keys, frames and constants a clip holds (and can damage them). Everything lives in
// the fixture's own chained allocator.
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Morvane/Memory.h"

namespace ClipTestSupport
{
// One entry of a key: curve j from the key's time on is ((a u + b) u + c) u + d.
struct StreamEntry
{
    uint32_t curve;
    float a, b, c, d;
};
struct StreamKey
{
    float time;
    std::vector<StreamEntry> entries;
};

constexpr float kFirstKeyTime = -std::numeric_limits<float>::max();

inline uint32_t FloatWord(float value)
{
    uint32_t word;
    memcpy(&word, &value, sizeof(word));
    return word;
}

// The key stream of the keys, with the terminating key appended when asked.
inline std::vector<uint32_t> StreamWords(const std::vector<StreamKey>& keys, bool terminate = true)
{
    std::vector<uint32_t> words;
    for (const StreamKey& key : keys)
    {
        words.push_back(FloatWord(key.time));
        words.push_back(uint32_t(key.entries.size()));
        for (const StreamEntry& e : key.entries)
        {
            words.push_back(e.curve);
            for (float coefficient : {e.a, e.b, e.c, e.d})
                words.push_back(FloatWord(coefficient));
        }
    }
    if (terminate)
    {
        words.push_back(FloatWord(std::numeric_limits<float>::infinity()));
        words.push_back(0);
    }
    return words;
}

// The clip's floats at one time, sampled with a fresh memory.
inline std::vector<float> SampleOnce(const Morvane::animation::Clip& clip, float time)
{
    namespace anim = Morvane::animation;
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    anim::ClipMemory* memory = anim::CreateClipMemory(clip, heap);
    anim::ClipOutput* output = anim::CreateClipOutput(clip, heap);
    anim::EvaluateClip(clip, anim::ClipInput{time}, *memory, *output);
    std::vector<float> values(output->values, output->values + anim::GetClipCurveCount(clip));
    anim::DestroyClipOutput(output, heap);
    anim::DestroyClipMemory(memory, heap);
    return values;
}

class HandBuiltClip
{
public:
    HandBuiltClip() : m_Allocator(4096, kMemAnimation)
    {
        m_Clip = NewBlobRecord<Morvane::animation::Clip>(&m_Allocator, 8);
    }

    Morvane::animation::Clip& clip() { return *m_Clip; }
    RuntimeBaseAllocator& allocator() { return m_Allocator; }

    // The stream's words as stored; dataSize may be given smaller than the words (the rest stays
    // in memory behind the stream, where a reader must not look).
    void SetStream(const std::vector<uint32_t>& words, uint32_t curveCount, int64_t dataSize = -1)
    {
        if (!words.empty())
        {
            uint32_t* data = m_Allocator.AllocateArray<uint32_t>(words.size(), 4);
            memcpy(data, words.data(), words.size() * sizeof(uint32_t));
            m_Clip->m_StreamedClip.data.Set(data);
        }
        m_Clip->m_StreamedClip.dataSize = dataSize < 0 ? uint32_t(words.size()) : uint32_t(dataSize);
        m_Clip->m_StreamedClip.curveCount = curveCount;
    }
    // Frame-major samples; the array size may be given smaller than the samples.
    void SetDense(int32_t frameCount, uint32_t curveCount, float sampleRate, float beginTime, const std::vector<float>& samples, int64_t arraySize = -1)
    {
        Morvane::animation::DenseClip& dense = m_Clip->m_DenseClip;
        dense.m_FrameCount = frameCount;
        dense.m_CurveCount = curveCount;
        dense.m_SampleRate = sampleRate;
        dense.m_BeginTime = beginTime;
        dense.m_SampleArraySize = arraySize < 0 ? uint32_t(samples.size()) : uint32_t(arraySize);
        if (!samples.empty())
        {
            float* data = m_Allocator.AllocateArray<float>(samples.size(), 4);
            memcpy(data, samples.data(), samples.size() * sizeof(float));
            dense.m_SampleArray.Set(data);
        }
    }
    void SetConstants(const std::vector<float>& values)
    {
        if (!values.empty())
        {
            float* data = m_Allocator.AllocateArray<float>(values.size(), 4);
            memcpy(data, values.data(), values.size() * sizeof(float));
            m_Clip->m_ConstantClip.data.Set(data);
        }
        m_Clip->m_ConstantClip.curveCount = uint32_t(values.size());
    }

private:
    Morvane::memory::ChainedAllocator m_Allocator;
    Morvane::animation::Clip* m_Clip;
};
} // namespace ClipTestSupport
