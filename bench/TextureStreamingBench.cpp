// The mip-selection job for 8,192 textures shown by 4,096 renderers (one slice, one camera, a
// budget that makes the reduce walk run), against a plain loop over plain arrays that computes the
// same levels (one log2 a pair), sorts the same keys with std::sort and does the same reduce and
// load-list walks.
// ratio-target: StreamingJob <= 1.5
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingData.h"
#include "Runtime/Graphics/TextureStreamingJob.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Exactly two textures per renderer: renderer r uses textures 2r and 2r + 1, so each texture
// appears in one pair.
constexpr int kTextures = 8192;
constexpr int kRenderers = 4096;
constexpr int kMaxReduction = 2;

// Holds the scene both benchmarks start from, so they work on equal input. It owns one reference
// to the data and one to the results, and gives both back in its destructor.
struct Setup
{
    TextureStreamingData* data = TextureStreamingData::Create();
    TextureStreamingResults* results = TextureStreamingResults::Create();
    uint64_t budget = 0;

    Setup()
    {
        uint64_t full = 0;
        for (int i = 0; i < kTextures; ++i)
        {
            // Sides cycle through 256, 512 and 1024, while the value (i % 5) - 2 below cycles from
            // -2 to 2.
            const int side = 256 << (i % 3);
            const int index = data->AddTexture(side, side, kTexFormatRGBA32, 255, (i % 5) - 2, 0);
            data->live[size_t(index)] = 1;
            full += uint64_t(data->textures[size_t(index)].chainSizes[0]);
        }
        for (int r = 0; r < kRenderers; ++r)
        {
            // Renderers stand on a 64 x 64 grid, 3 units apart: r = 65 is centred at (3, 0, 3).
            data->renderers.push_back(StreamingRendererRecord{{float(r % 64) * 3.0f, 0.0f, float(r / 64) * 3.0f}, {1, 1, 1}, -1,
                                                              StreamingRendererRecord::kActiveBit});
            const RendererTexturePair pairs[2] = {{2 * r, 1.0f + float(r % 7)}, {2 * r + 1, 2.0f}};
            data->StorePairs(data->renderers.back(), pairs, 2);
        }
        // Dropping two levels leaves about a sixteenth of a chain, so a third of the full size can
        // be reached before every texture hits the reduction limit.
        budget = full / 3;
        results->maxLevelReduction = kMaxReduction;
        results->SetRenderersPerFrame(kRenderers);
        results->ResizeResults(kTextures, kRenderers);
        results->SizeLoadList(16);
    }
    ~Setup()
    {
        data->Release();
        results->Release();
    }
};

// Placed near the middle of the grid's x range (0 to 189) and just outside its z = 0 edge, so
// distances run from near to far.
StreamingCameraRecord BenchCamera()
{
    return StreamingCameraRecord{false, {90.0f, 2.0f, -5.0f}, 60.0f, 5.0f, 1080, 0.0f};
}

void BM_StreamingJob_Ours(benchmark::State& state)
{
    Setup setup;
    TextureStreamingJobData job;
    job.cameras.push_back(BenchCamera());
    job.budget = setup.budget;
    job.maxLevelReduction = kMaxReduction;
    job.results = setup.results;
    for (auto _ : state)
    {
        // Each run is handed its own reference, apart from the one Setup holds until its
        // destructor.
        setup.data->AddRef();
        job.data = setup.data;
        TextureStreamingJob(&job);
        benchmark::DoNotOptimize(job.statistics.budgetedMemory);
    }
}
BENCHMARK(BM_StreamingJob_Ours);

struct PlainTexture
{
    float texels;
    int priority;
    int loaded;
    int64_t chain[10];
};
struct PlainRenderer
{
    float center[3], extents[3];
    int first, count;
};
struct PlainPair
{
    int texture;
    float metric;
};

void BM_StreamingJob_Anchor(benchmark::State& state)
{
    Setup setup;
    std::vector<PlainTexture> textures(kTextures);
    for (int i = 0; i < kTextures; ++i)
    {
        const StreamingTextureRecord& record = setup.data->textures[size_t(i)];
        textures[size_t(i)].texels = record.texelCount;
        textures[size_t(i)].priority = record.priority;
        textures[size_t(i)].loaded = 0;
        for (int k = 0; k < 9; ++k)
            textures[size_t(i)].chain[k] = record.chainSizes[k];
        textures[size_t(i)].chain[9] = 0;
    }
    std::vector<PlainRenderer> renderers;
    std::vector<PlainPair> pairs;
    for (const StreamingRendererRecord& r : setup.data->renderers)
    {
        // The pair count is read before this renderer's pairs are appended, so it is the index of
        // the first one.
        renderers.push_back(PlainRenderer{{r.center[0], r.center[1], r.center[2]}, {r.extents[0], r.extents[1], r.extents[2]}, int(pairs.size()), 2});
        for (uint32_t p = 0; p < r.GetPairCount(); ++p)
        {
            const RendererTexturePair& pair = setup.data->pairs[size_t(r.firstPair) + p];
            pairs.push_back(PlainPair{pair.textureIndex, pair.metric});
        }
    }
    const StreamingCameraRecord camera = BenchCamera();
    const int64_t budget = int64_t(setup.budget);
    std::vector<int> level(kTextures), budgeted(kTextures), order(kTextures), loadList(16);
    std::vector<float> distance(kTextures);
    std::vector<uint32_t> key(kTextures);
    for (auto _ : state)
    {
        // Levels only go down from here through std::min, so they must be reset each round. A
        // texture without a pair would keep the maximum reduction.
        std::fill(level.begin(), level.end(), kMaxReduction);
        std::fill(distance.begin(), distance.end(), FLT_MAX);
        // 540 / tan(30 degrees) is about 935.3, and its square k about 874,800.
        const float half = float(camera.pixelHeight) * 0.5f / std::tan(camera.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f);
        const float k = half * half;
        for (const PlainRenderer& r : renderers)
        {
            float d2 = 0.0f;
            for (int a = 0; a < 3; ++a)
            {
                // Per-axis gap between camera and box, zero inside it. Renderer 0 gives 89, 1 and
                // 4, so d2 = 7921 + 1 + 16 = 7938.
                const float o = std::fabs(camera.position[a] - r.center[a]) - r.extents[a];
                d2 += o > 0.0f ? o * o : 0.0f;
            }
            for (int p = r.first; p < r.first + r.count; ++p)
            {
                const PlainPair& pair = pairs[size_t(p)];
                // Halving the log of squared quantities avoids a square root: four times d2 adds
                // exactly one level. With d2 = 7938, 65,536 texels and metric 1, f is about 4.6
                // and is capped at 2.
                const float f = d2 < 1e-6f ? 0.0f : 0.5f * std::log2(d2 * textures[size_t(pair.texture)].texels / (k * pair.metric));
                const int l = f >= float(kMaxReduction) ? kMaxReduction : (f < 0.0f ? 0 : int(f));
                level[size_t(pair.texture)] = std::min(level[size_t(pair.texture)], l);
                distance[size_t(pair.texture)] = d2;
            }
        }
        int64_t memory = 0;
        int threshold = 256;
        for (int i = 0; i < kTextures; ++i)
        {
            budgeted[size_t(i)] = level[size_t(i)];
            memory += textures[size_t(i)].chain[level[size_t(i)]];
            threshold = std::min(threshold, textures[size_t(i)].priority);
            // Capped at 2^24 - 1 so the distance fits below the priority byte. This also keeps
            // FLT_MAX from overflowing the integer conversion.
            const float d = distance[size_t(i)] < 16777215.0f ? distance[size_t(i)] : 16777215.0f;
            // Higher priority gives a smaller key: priority 2 puts 125 in the top byte, -2 puts
            // 129. Low-priority, distant textures therefore sort to the back, where both walks
            // below begin.
            key[size_t(i)] = uint32_t(127 - textures[size_t(i)].priority) << 24 | uint32_t(d);
            order[size_t(i)] = i;
        }
        // The index breaks ties, since std::sort does not keep equal keys in order.
        std::sort(order.begin(), order.end(), [&](int a, int b) { return key[size_t(a)] != key[size_t(b)] ? key[size_t(a)] < key[size_t(b)] : a < b; });
        // Each pass takes at most one level from each texture whose priority is within the
        // threshold, then raises the threshold by one. The first pass touches only the lowest
        // priority, the next also the one above it.
        while (memory > budget)
        {
            bool changed = false, skipped = false;
            for (int o = kTextures - 1; o >= 0 && memory > budget; --o)
            {
                const int i = order[size_t(o)];
                if (budgeted[size_t(i)] >= kMaxReduction)
                    continue;
                if (textures[size_t(i)].priority > threshold)
                {
                    // Remembers that a higher threshold could still free memory, so a pass that
                    // changed nothing does not end the walk too early.
                    skipped = true;
                    continue;
                }
                // The saving must be computed before the increment, because it is indexed by the
                // old level.
                memory -= textures[size_t(i)].chain[budgeted[size_t(i)]] - textures[size_t(i)].chain[budgeted[size_t(i)] + 1];
                ++budgeted[size_t(i)];
                changed = true;
            }
            if (!changed && !skipped)
                break;
            ++threshold;
        }
        size_t listed = 0;
        int back = kTextures;
        while (listed < loadList.size())
        {
            // back never moves up again, so the search for the next entry resumes where the last
            // one stopped and the whole list costs one walk over the order.
            while (back > 0 && budgeted[size_t(order[size_t(back - 1)])] <= textures[size_t(order[size_t(back - 1)])].loaded)
                --back;
            if (back == 0)
                break;
            loadList[listed++] = order[size_t(--back)];
        }
        benchmark::DoNotOptimize(memory);
        benchmark::DoNotOptimize(loadList.data());
    }
}
BENCHMARK(BM_StreamingJob_Anchor);
}
