// The mip-selection job over hand-built records: the level a camera asks for (the formula, its
// limits and the cameras that give no finite level), the sort key, the budget's keep and reduce
// walks, and the load list.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingData.h"
#include "Runtime/Graphics/TextureStreamingJob.h"
#include "Runtime/Graphics/TextureStreamingManager.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <set>
#include <vector>

namespace
{
StreamingCameraRecord StreamingCamera(float x, float y, float z, int pixelHeight = 1080, float fieldOfView = 60.0f, float mipBias = 0.0f)
{
    return StreamingCameraRecord{false, {x, y, z}, fieldOfView, 5.0f, pixelHeight, mipBias};
}

// Textures on renderers (unit boxes on the x axis), one job's inputs and its results.
struct Scene
{
    TextureStreamingData* data = TextureStreamingData::Create();
    TextureStreamingResults* results = TextureStreamingResults::Create();
    TextureStreamingJobData job;

    ~Scene()
    {
        if (job.data != nullptr)
            job.data->Release();
        data->Release();
        results->Release();
    }
    int Texture(int side, int priority = 0, int level = 0, int requested = 255)
    {
        const int index = data->AddTexture(side, side, kTexFormatRGBA32, requested, priority, level);
        data->live[size_t(index)] = 1;
        return index;
    }
    void Renderer(float x, std::vector<RendererTexturePair> pairs)
    {
        data->renderers.push_back(StreamingRendererRecord{{x, 0, 0}, {0.5f, 0.5f, 0.5f}, -1, StreamingRendererRecord::kActiveBit});
        data->StorePairs(data->renderers.back(), pairs.data(), uint32_t(pairs.size()));
    }
    void Run(uint64_t budget, int maxLevelReduction, std::vector<StreamingCameraRecord> cameras, int loadList = 8)
    {
        results->maxLevelReduction = uint8_t(maxLevelReduction);
        results->ResizeResults(int(data->textures.size()), int(data->renderers.size()));
        results->SizeLoadList(loadList);
        job.slice = 0;
        job.budget = budget;
        job.maxLevelReduction = uint8_t(maxLevelReduction);
        job.cameras.assign(cameras.begin(), cameras.end());
        data->AddRef();
        job.data = data;
        job.results = results;
        TextureStreamingJob(&job);
    }
    int Desired(int index) const { return results->combined[size_t(index)].desiredLevel; }
    int Budgeted(int index) const { return results->combined[size_t(index)].budgetedLevel; }
    std::vector<int32_t> LoadList() const { return std::vector<int32_t>(results->loadList.begin(), results->loadList.begin() + results->loadListLength); }
};

constexpr int64_t kChain256At0 = 349524; // 256 x 256 RGBA32, levels 0..8
constexpr int64_t kChain256At1 = 87380;
constexpr int64_t kChain256At2 = 21844;
}

// The level from the formula, rounded down and kept within the limits; a camera without pixels
// asks for the coarsest allowed level, one without a field of view (or a metric that is not a
// number) for the finest, never through an integer conversion of a non-finite value.
TEST(TextureStreamingJob, ACameraAsksTheLevelOfItsDistanceWithinTheLimits)
{
    const float texels = 1024.0f * 1024.0f;
    struct Case
    {
        const char* name;
        StreamingCameraRecord camera;
        float d2, metric;
        int maxReduction, masterLimit, level;
    } cases[] = {
        {"the example, capped", StreamingCamera(0, 0, 0), 874800.0f, 1.0f, 2, 0, 2},
        {"the example", StreamingCamera(0, 0, 0), 874800.0f * 1.001f, 1.0f, 16, 0, 10},
        {"a mip bias", StreamingCamera(0, 0, 0, 1080, 60.0f, 1.5f), 874800.0f * 1.001f, 1.0f, 16, 0, 11},
        {"distance 0", StreamingCamera(0, 0, 0), 0.0f, 1.0f, 16, 0, 0},
        {"distance 0 under a master limit", StreamingCamera(0, 0, 0), 0.0f, 1.0f, 16, 1, 1},
        {"near: negative, rounded down, raised", StreamingCamera(0, 0, 0), 1.0f, 1e6f, 16, 0, 0},
        {"near under a master limit", StreamingCamera(0, 0, 0), 1.0f, 1e6f, 16, 3, 3},
        {"no pixel height", StreamingCamera(0, 0, 0, 0), 100.0f, 1.0f, 5, 0, 5},
        {"no field of view", StreamingCamera(0, 0, 0, 1080, 0.0f), 100.0f, 1.0f, 5, 1, 1},
        {"a metric that is not a number", StreamingCamera(0, 0, 0), 100.0f, NAN, 5, 0, 0},
        {"an infinite distance", StreamingCamera(0, 0, 0), INFINITY, 1.0f, 6, 0, 6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ComputeCameraMipLevel(c.camera, c.d2, texels, c.metric, c.maxReduction, c.masterLimit), c.level);
        StreamingCameraRecord orthographic = c.camera;
        orthographic.orthographic = true;
        orthographic.orthographicSize = 100.0f;
        EXPECT_EQ(ComputeCameraMipLevel(orthographic, c.d2, texels, c.metric, c.maxReduction, c.masterLimit), c.level)
            << "evaluated as a perspective camera";
    }
}

// Higher priority first, then nearer; a distance that is not finite sorts as the cap.
TEST(TextureStreamingJob, TheSortKeyPutsPriorityAboveDistance)
{
    EXPECT_EQ(ComputeStreamingSortKey(0, 10.0f), (127u << 24) | 10u);
    EXPECT_EQ(ComputeStreamingSortKey(127, 0.0f), 0u);
    EXPECT_EQ(ComputeStreamingSortKey(-128, 0.0f), 255u << 24);
    EXPECT_EQ(ComputeStreamingSortKey(0, FLT_MAX), (127u << 24) | 16777215u);
    EXPECT_EQ(ComputeStreamingSortKey(0, INFINITY), (127u << 24) | 16777215u);
    EXPECT_EQ(ComputeStreamingSortKey(0, NAN), (127u << 24) | 16777215u);
    EXPECT_LT(ComputeStreamingSortKey(1, 1e7f), ComputeStreamingSortKey(0, 0.0f));
}

// Inside its renderer's bounds a texture wants level 0; a requested level wins over the cameras;
// a texture no renderer shows keeps the coarsest allowed level.
TEST(TextureStreamingJob, LevelsComeFromTheNearestRendererOrTheRequest)
{
    Scene scene;
    const int near = scene.Texture(256), requested = scene.Texture(256, 0, 0, 1), unseen = scene.Texture(256);
    scene.Renderer(0.0f, {{near, 1.0f}, {requested, 1.0f}});
    scene.Run(100000000, 2, {StreamingCamera(0, 0, 0)});
    EXPECT_EQ(scene.Desired(near), 0);
    EXPECT_EQ(scene.Desired(requested), 1);
    EXPECT_EQ(scene.Desired(unseen), 2);
    EXPECT_EQ(scene.job.statistics.fullMemory, 3 * kChain256At0);
    EXPECT_EQ(scene.job.statistics.desiredMemory, kChain256At0 + kChain256At1 + kChain256At2);
    EXPECT_EQ(scene.job.data, nullptr) << "the job gave its reference back";
    EXPECT_EQ(scene.data->GetRefCount(), 1);
}

// Over budget, textures drop a level at a time from the back of the order: of equal priorities the
// farther drops first; a higher priority drops only once the rising threshold reached it.
TEST(TextureStreamingJob, TheReduceWalkDropsFartherAndLowerPriorityTexturesFirst)
{
    {
        Scene scene;
        const int nearer = scene.Texture(256), farther = scene.Texture(256);
        scene.Renderer(0.0f, {{nearer, 1.0f}});
        scene.Renderer(1.0f, {{farther, 1.0f}});
        scene.Run(uint64_t(2 * kChain256At0 - 1), 2, {StreamingCamera(0, 0, 0)});
        EXPECT_EQ(scene.Budgeted(nearer), 0);
        EXPECT_EQ(scene.Budgeted(farther), 1);
        EXPECT_EQ(scene.job.statistics.budgetedMemory, kChain256At0 + kChain256At1);
    }
    {
        Scene scene;
        const int important = scene.Texture(256, 1), other = scene.Texture(256, 0);
        scene.Renderer(0.0f, {{important, 1.0f}, {other, 1.0f}});
        // Room for one texture at level 0 and the other at level 2, short by one byte.
        scene.Run(uint64_t(kChain256At0 + kChain256At2 - 1), 2, {StreamingCamera(0, 0, 0)});
        EXPECT_EQ(scene.Budgeted(other), 2) << "the lower priority drops as far as it may first";
        EXPECT_EQ(scene.Budgeted(important), 1);
        EXPECT_LE(scene.job.statistics.budgetedMemory, kChain256At0 + kChain256At2 - 1);
    }
}

// Within budget, textures whose target level is finer than their desired one keep it in order
// while the budget allows; the first that does not fit ends the walk.
TEST(TextureStreamingJob, TheKeepWalkStopsAtTheFirstTextureThatDoesNotFit)
{
    Scene scene;
    const int first = scene.Texture(256), second = scene.Texture(256), small = scene.Texture(16);
    scene.Renderer(300.0f, {{first, 1.0f}});
    scene.Renderer(400.0f, {{second, 1.0f}});
    scene.Renderer(500.0f, {{small, 1.0f}});
    const int64_t desired = 2 * kChain256At2 + 100; // 16 x 16 from level 2: 4 x 4, 2 x 2 and five 1 x 1 levels
    scene.Run(uint64_t(desired + (kChain256At0 - kChain256At2) + 1500), 2, {StreamingCamera(0, 0, 0)});
    EXPECT_EQ(scene.Desired(first), 2);
    EXPECT_EQ(scene.Desired(small), 2);
    EXPECT_EQ(scene.Budgeted(first), 0);
    EXPECT_EQ(scene.Budgeted(second), 2);
    EXPECT_EQ(scene.Budgeted(small), 2) << "it would fit, but the walk has ended";
    EXPECT_EQ(scene.job.statistics.desiredMemory, desired);
}

// The load list lists each texture at most once: loads from the front of the order while they fit,
// unloads from the back to make room, and a load that does not fit when no unload is left.
TEST(TextureStreamingJob, TheLoadListNamesEachTextureOnce)
{
    {
        Scene scene;
        const int a = scene.Texture(256, 0, 2), b = scene.Texture(256, 0, 2);
        scene.Renderer(0.0f, {{a, 1.0f}});
        scene.Renderer(1.0f, {{b, 1.0f}});
        scene.Run(100000000, 2, {StreamingCamera(0, 0, 0)}, 8);
        EXPECT_EQ(scene.LoadList(), (std::vector<int32_t>{a, b}));
    }
    {
        // The near texture wants level 0 but only an unload of the far one makes room.
        Scene scene;
        const int near = scene.Texture(256, 0, 2), far = scene.Texture(256, 0, 0);
        scene.Renderer(0.0f, {{near, 1.0f}});
        scene.Renderer(5000.0f, {{far, 1.0f}});
        scene.Run(uint64_t(kChain256At0 + kChain256At2), 2, {StreamingCamera(0, 0, 0)}, 8);
        EXPECT_EQ(scene.Budgeted(near), 0);
        EXPECT_EQ(scene.Budgeted(far), 2);
        EXPECT_EQ(scene.LoadList(), (std::vector<int32_t>{far, near}));
    }
    {
        Scene scene;
        std::vector<int> textures;
        for (int i = 0; i < 6; ++i)
        {
            textures.push_back(scene.Texture(64, 0, 2));
            scene.Renderer(float(i), {{textures.back(), 1.0f}});
        }
        scene.Run(100000000, 2, {StreamingCamera(0, 0, 0)}, 4);
        const std::vector<int32_t> list = scene.LoadList();
        EXPECT_EQ(list.size(), 4u) << "as long as the list allows";
        EXPECT_EQ(std::set<int32_t>(list.begin(), list.end()).size(), list.size());
    }
}

// The budget in bytes: megabytes x 2^20 truncated; one that is not a finite positive number is no
// budget at all.
TEST(TextureStreamingManager, ABudgetThatIsNotAFinitePositiveNumberIsNone)
{
    TextureStreamingManager manager;
    struct Case
    {
        float megabytes;
        uint64_t bytes;
    } cases[] = {{64.0f, 64u << 20}, {0.5f, 1u << 19}, {0.0f, 0}, {-3.0f, 0}, {NAN, 0}, {INFINITY, 0}, {-INFINITY, 0}, {1e30f, UINT64_MAX}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.megabytes);
        manager.SetMemoryBudget(c.megabytes);
        EXPECT_EQ(manager.GetMemoryBudgetBytes(), c.bytes);
    }
}
