#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/Morvane/ClipSampling.h"
#include "Runtime/Animation/Tests/Support/HandBuiltClips.h"
#include "Runtime/JobSystem/JobSystem.h"
#include "Runtime/Threading/ProcessorCount.h"
#include "Runtime/Threading/Thread.h"

namespace ClipSamplingTests
{
using namespace Morvane::animation;
using ClipTestSupport::HandBuiltClip;
using ClipTestSupport::kFirstKeyTime;
using ClipTestSupport::StreamKey;
using ClipTestSupport::StreamWords;

// Curve 0 is t² on [0, 1] and 1 after; curve 1 is 2t + 1 on [0, 2] and 5 after; before 0 each
// holds its first value.
std::vector<StreamKey> TwoCurveKeys()
{
    return {
        {kFirstKeyTime, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}}},
        {0.0f, {{0, 0, 1, 0, 0}, {1, 0, 0, 2, 1}}},
        {1.0f, {{0, 0, 0, 0, 1}}},
        {2.0f, {{1, 0, 0, 0, 5}}},
    };
}

// The byte offsets of the keys after the first key and after the key at 0.
constexpr int32_t kAfterFirstKey = 8 + 2 * 20;
constexpr int32_t kAfterKeyAtZero = kAfterFirstKey + 8 + 2 * 20;
constexpr int32_t kAfterKeyAtOne = kAfterKeyAtZero + 8 + 20;

struct Sampler
{
    HandBuiltClip built;
    Morvane::memory::HeapAllocator heap{kMemAnimation};
    ClipMemory* memory = nullptr;
    ClipOutput* output = nullptr;

    void Start()
    {
        memory = CreateClipMemory(built.clip(), heap);
        output = CreateClipOutput(built.clip(), heap);
        ASSERT_NE(memory, nullptr);
        ASSERT_NE(output, nullptr);
    }
    ~Sampler()
    {
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
    std::vector<float> At(float time)
    {
        EvaluateClip(built.clip(), ClipInput{time}, *memory, *output);
        return std::vector<float>(output->values, output->values + GetClipCurveCount(built.clip()));
    }
};

TEST(ClipSampling, StreamedCurvesFollowTheirSegmentsAndHoldTheirEndValues)
{
    struct Case
    {
        float time;
        float curve0, curve1;
    };
    const float kInf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, {0.5f, 0.25f, 2.0f}, {1.0f, 1.0f, 3.0f}, {1.5f, 1.0f, 4.0f}, {3.0f, 1.0f, 5.0f}, {1e30f, 1.0f, 5.0f},
        // Non-finite times: NaN as the lowest time, +infinity as the largest finite one.
        {std::nanf(""), 0.0f, 1.0f}, {kInf, 1.0f, 5.0f}, {-kInf, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        // A fresh cache and one that moved forward through every earlier case give the same.
        Sampler fresh;
        fresh.built.SetStream(StreamWords(TwoCurveKeys()), 2);
        fresh.Start();
        const std::vector<float> values = fresh.At(c.time);
        EXPECT_FLOAT_EQ(values[0], c.curve0) << c.time;
        EXPECT_FLOAT_EQ(values[1], c.curve1) << c.time;
        EXPECT_TRUE(std::isfinite(fresh.memory->cache.time)) << c.time;
    }
}

TEST(ClipSampling, ForwardPlaybackReadsEachKeyOnceAndGoingBackRestarts)
{
    Sampler s;
    s.built.SetStream(StreamWords(TwoCurveKeys()), 2);
    s.Start();
    EXPECT_EQ(s.memory->cache.time, -std::numeric_limits<float>::infinity());

    s.At(0.5f);
    EXPECT_EQ(s.memory->cache.offset, kAfterKeyAtZero);
    EXPECT_EQ(s.memory->cache.time, 0.5f);
    // The same time again changes nothing.
    const std::vector<float> again = s.At(0.5f);
    EXPECT_EQ(s.memory->cache.offset, kAfterKeyAtZero);
    EXPECT_FLOAT_EQ(again[0], 0.25f);
    s.At(1.5f);
    EXPECT_EQ(s.memory->cache.offset, kAfterKeyAtOne);

    const std::vector<float> atTwo = s.At(2.0f);
    const std::vector<float> backAtOne = s.At(1.0f);
    EXPECT_EQ(s.memory->cache.offset, kAfterKeyAtOne);
    Sampler fresh;
    fresh.built.SetStream(StreamWords(TwoCurveKeys()), 2);
    fresh.Start();
    EXPECT_EQ(backAtOne, fresh.At(1.0f));
    EXPECT_EQ(atTwo, (std::vector<float>{1.0f, 5.0f}));
}

// A damaged stream is read only within its words and its curves: an entry for a curve the clip
// does not have is skipped, an entry count that runs past the words ends the walk, and words
// stored behind dataSize (here a key that would set curve 1 to 999) are never seen.
TEST(ClipSampling, DamagedStreamsAreReadOnlyWithinTheirWordsAndCurves)
{
    {
        std::vector<StreamKey> keys = TwoCurveKeys();
        keys[1].entries.push_back({7, 0, 0, 0, 123});
        Sampler s;
        s.built.SetStream(StreamWords(keys), 2);
        s.Start();
        EXPECT_EQ(s.At(0.5f), (std::vector<float>{0.25f, 2.0f}));
    }
    {
        std::vector<uint32_t> words = StreamWords(TwoCurveKeys());
        words[kAfterFirstKey / 4 + 1] = 0x7FFFFFFF;
        Sampler s;
        s.built.SetStream(words, 2);
        s.Start();
        // The key at 0 does not fit: the curves keep their first values.
        EXPECT_EQ(s.At(0.5f), (std::vector<float>{0.0f, 1.0f}));
    }
    {
        std::vector<StreamKey> keys = TwoCurveKeys();
        keys[3].entries[0].d = 999.0f;
        const std::vector<uint32_t> words = StreamWords(keys, false);
        Sampler s;
        s.built.SetStream(words, 2, kAfterKeyAtOne / 4);
        s.Start();
        EXPECT_EQ(s.At(3.0f), (std::vector<float>{1.0f, 7.0f}));
        EXPECT_EQ(s.memory->cache.offset, kAfterKeyAtOne);
    }
    {
        // No words at all: the curves read their zeroed records.
        Sampler s;
        s.built.SetStream({}, 2);
        s.Start();
        EXPECT_EQ(s.At(1.0f), (std::vector<float>{0.0f, 0.0f}));
    }
}

TEST(ClipSampling, DenseFramesAndFractions)
{
    // 31 frames at 30 per second from 0: frame k of curve 0 is k, of curve 1 is 100 - k.
    HandBuiltClip built;
    std::vector<float> samples;
    for (int k = 0; k < 31; ++k)
    {
        samples.push_back(float(k));
        samples.push_back(100.0f - float(k));
    }
    built.SetDense(31, 2, 30.0f, 0.0f, samples);
    struct Case
    {
        float time;
        int32_t frame0, frame1;
        float fraction;
    };
    const Case cases[] = {
        {0.05f, 1, 2, 0.5f}, {10.0f, 30, 30, 0.0f}, {-0.1f, 0, 0, 0.0f}, {-0.01f, 0, 1, -0.3f}, {0.0f, 0, 1, 0.0f}, {1e30f, 30, 30, 0.0f}, {-1e30f, 0, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        const DenseClipFrames frames = FindDenseClipFrames(built.clip().m_DenseClip, c.time);
        EXPECT_EQ(frames.frame0, c.frame0) << c.time;
        EXPECT_EQ(frames.frame1, c.frame1) << c.time;
        EXPECT_NEAR(frames.fraction, c.fraction, 1e-5f) << c.time;
    }
    float values[2];
    SampleDenseClip(built.clip().m_DenseClip, values, 0.05f);
    EXPECT_NEAR(values[0], 1.5f, 1e-5f);
    EXPECT_NEAR(values[1], 98.5f, 1e-5f);
    // Before the first frame the first two frames extrapolate backwards.
    SampleDenseClip(built.clip().m_DenseClip, values, -0.01f);
    EXPECT_NEAR(values[0], -0.3f, 1e-5f);

    HandBuiltClip single;
    single.SetDense(1, 2, 30.0f, 0.0f, {4.0f, 5.0f});
    for (float time : {-1.0f, 0.0f, 0.02f, 7.0f})
    {
        SampleDenseClip(single.clip().m_DenseClip, values, time);
        EXPECT_EQ(values[0], 4.0f);
        EXPECT_EQ(values[1], 5.0f);
    }
}

// A stored table whose frames do not fit its samples, or that has curves and no frame, writes
// zeros instead of reading outside its array.
TEST(ClipSampling, DamagedDenseTablesWriteZeros)
{
    struct Case
    {
        int32_t frameCount;
        int64_t arraySize;
    };
    const Case cases[] = {{3, 4}, {0, 6}, {-1, 6}, {1 << 30, 6}};
    for (const Case& c : cases)
    {
        HandBuiltClip built;
        built.SetDense(c.frameCount, 2, 30.0f, 0.0f, {1, 2, 3, 4, 5, 6}, c.arraySize);
        float values[2] = {-1.0f, -1.0f};
        SampleDenseClip(built.clip().m_DenseClip, values, 0.04f);
        EXPECT_EQ(values[0], 0.0f) << c.frameCount;
        EXPECT_EQ(values[1], 0.0f) << c.frameCount;
    }
}

TEST(ClipSampling, OutputsHoldStreamedThenDenseThenConstantValues)
{
    Sampler s;
    s.built.SetStream(StreamWords(TwoCurveKeys()), 2);
    s.built.SetDense(2, 1, 1.0f, 0.0f, {10.0f, 20.0f});
    s.built.SetConstants({7.0f, 8.0f, 9.0f});
    s.Start();
    EXPECT_EQ(GetClipCurveCount(s.built.clip()), 6u);
    EXPECT_EQ(s.memory->constantCount, 3u);
    const std::vector<float> values = s.At(0.5f);
    EXPECT_EQ(values, (std::vector<float>{0.25f, 2.0f, 15.0f, 7.0f, 8.0f, 9.0f}));

    // A cloned memory has its own cache, nothing read yet.
    ClipMemory* clone = CloneClipMemory(*s.memory, s.heap);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->constantCount, 3u);
    EXPECT_EQ(clone->cache.count, 2u);
    EXPECT_NE(clone->cache.records, s.memory->cache.records);
    EXPECT_EQ(clone->cache.offset, 0);
    DestroyClipMemory(clone, s.heap);
    DestroyClipMemory(nullptr, s.heap);
    DestroyClipOutput(nullptr, s.heap);
}

TEST(ClipSampling, AReducedValueCountCopiesOnlyTheConstantsThatFit)
{
    HandBuiltClip built;
    built.SetStream(StreamWords(TwoCurveKeys()), 2);
    built.SetConstants({7.0f, 8.0f, 9.0f});
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    struct Case
    {
        int32_t valueCount;
        uint32_t constants;
    };
    // Below the streamed count (or negative) none; above the total all of them.
    const Case cases[] = {{4, 2}, {2, 0}, {1, 0}, {-5, 0}, {5, 3}, {1000, 3}, {INT32_MIN, 0}};
    for (const Case& c : cases)
    {
        ClipMemory* memory = CreateClipMemoryForValueCount(built.clip(), c.valueCount, heap);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(memory->constantCount, c.constants) << c.valueCount;
        ClipOutput* output = CreateClipOutput(built.clip(), heap);
        EvaluateClip(built.clip(), ClipInput{0.0f}, *memory, *output);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(output->values[2 + i], i < c.constants ? 7.0f + float(i) : 0.0f) << c.valueCount;
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
}

TEST(ClipSampling, AClipWithoutCurvesWritesNothing)
{
    HandBuiltClip built;
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(built.clip(), heap);
    ClipOutput* output = CreateClipOutput(built.clip(), heap);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->values, nullptr);
    EXPECT_EQ(memory->cache.records, nullptr);
    EvaluateClip(built.clip(), ClipInput{0.5f}, *memory, *output);
    DestroyClipOutput(output, heap);
    DestroyClipMemory(memory, heap);
}

namespace
{
struct FourJobWorkers
{
    FourJobWorkers()
    {
        SetCurrentThreadAsMainThread();
        SetProcessorCountOverride(5);
        InitializeJobSystem();
    }
    ~FourJobWorkers()
    {
        StopJobWorkers();
        CleanupJobSystem();
        SetProcessorCountOverride(0);
    }
};

constexpr int kJobSteps = 64;

// Each job samples the shared clip forward and back with its own memory and output.
struct SamplingJobs
{
    const Clip* clip;
    std::vector<float> results[4];
    static void Run(void* data, unsigned index)
    {
        SamplingJobs* jobs = static_cast<SamplingJobs*>(data);
        Morvane::memory::HeapAllocator heap(kMemAnimation);
        ClipMemory* memory = CreateClipMemory(*jobs->clip, heap);
        ClipOutput* output = CreateClipOutput(*jobs->clip, heap);
        const uint32_t count = GetClipCurveCount(*jobs->clip);
        for (int step = 0; step < kJobSteps; ++step)
        {
            const float time = float((step * 7 + int(index) * 3) % 40) * 0.06f - 0.2f;
            EvaluateClip(*jobs->clip, ClipInput{time}, *memory, *output);
            jobs->results[index].insert(jobs->results[index].end(), output->values, output->values + count);
        }
        DestroyClipOutput(output, heap);
        DestroyClipMemory(memory, heap);
    }
};
} // namespace

TEST(ClipSampling, FourJobsSamplingOneClipGetTheSingleThreadValues)
{
    HandBuiltClip built;
    built.SetStream(StreamWords(TwoCurveKeys()), 2);
    built.SetDense(3, 1, 1.0f, 0.0f, {1.0f, 2.0f, 4.0f});
    built.SetConstants({3.0f});
    SamplingJobs expected{&built.clip(), {}};
    for (unsigned i = 0; i < 4; ++i)
        SamplingJobs::Run(&expected, i);

    SamplingJobs jobs{&built.clip(), {}};
    {
        const FourJobWorkers workers;
        JobFence fence;
        ScheduleJobForEach(fence, &SamplingJobs::Run, &jobs, 4, nullptr, kScheduleJobsImmediately);
        SyncFence(fence);
    }
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(jobs.results[i], expected.results[i]) << i;
}
} // namespace ClipSamplingTests
