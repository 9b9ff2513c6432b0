// The records mip streaming shares between the main thread and its job: chain sizes, texture
// indices reused from the free list, pair blocks recycled by size and packed by compaction,
// copy on write under a job's reference, and the sizing of the results.
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureStreamingData.h"

#include <gtest/gtest.h>
#include <cfloat>
#include <vector>

namespace
{
// Releases the record the test holds when it ends.
template<class T>
struct Held
{
    T* record;
    ~Held() { record->Release(); }
    T* operator->() const { return record; }
};
}

// Entry k sums the levels k..8; levels above 8 are not counted, crunched formats count as what
// they decode to, and the largest textures saturate instead of wrapping.
TEST(TextureStreamingData, ChainSizesSumTheLevelsFromEachEntryDownToEight)
{
    int32_t sizes[StreamingTextureRecord::kChainEntries];
    TextureStreamingData::ComputeChainSizes(1024, 1024, kTexFormatRGBA32, sizes);
    EXPECT_EQ(sizes[8], 64);
    EXPECT_EQ(sizes[7], 320);
    EXPECT_EQ(sizes[1], 1398080);
    EXPECT_EQ(sizes[0], 5592384) << "levels 9 and 10 are not counted";

    int32_t crunched[StreamingTextureRecord::kChainEntries], blocks[StreamingTextureRecord::kChainEntries];
    TextureStreamingData::ComputeChainSizes(256, 128, 28, crunched);
    TextureStreamingData::ComputeChainSizes(256, 128, GetUncrunchedTextureFormat(28), blocks);
    EXPECT_EQ(std::vector<int32_t>(crunched, crunched + 9), std::vector<int32_t>(blocks, blocks + 9));
    EXPECT_GT(crunched[0], 0);

    int32_t largest[StreamingTextureRecord::kChainEntries];
    TextureStreamingData::ComputeChainSizes(16384, 16384, kTexFormatRGBAHalf, largest);
    EXPECT_EQ(largest[0], INT32_MAX) << "2 GiB and more saturate";
    EXPECT_EQ(largest[1], 16384 / 2 * 16384 / 2 * 8 + largest[2]);
}

// The most recently freed index is taken first; removal marks the record free and not live.
TEST(TextureStreamingData, TextureIndicesAreReusedInLastFreedOrder)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create()};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(data->AddTexture(64, 64, kTexFormatRGBA32, 255, 0, 0), i);
    EXPECT_GE(data->textures.capacity(), 100u) << "the first reservation is 100";
    data->RemoveTexture(3);
    EXPECT_TRUE(data->textures[3].IsFree());
    EXPECT_EQ(data->live[3], 0);
    EXPECT_EQ(data->AddTexture(32, 32, kTexFormatRGBA32, 255, 0, 0), 3);
    data->RemoveTexture(3);
    data->RemoveTexture(5);
    data->RemoveTexture(99); // outside: nothing
    EXPECT_EQ(data->liveTextureCount, 5);
    EXPECT_EQ(data->freeTextureCount, 2);
    EXPECT_EQ(data->AddTexture(16, 16, kTexFormatRGBA32, 255, 300, 2), 5);
    EXPECT_EQ(data->AddTexture(16, 16, kTexFormatRGBA32, 255, -300, 2), 3);
    EXPECT_EQ(data->AddTexture(16, 16, kTexFormatRGBA32, 255, 0, 2), 7);
    EXPECT_EQ(data->freeTextureCount, 0);
    EXPECT_EQ(data->textures[5].priority, 127);
    EXPECT_EQ(data->textures[3].priority, -128);
    EXPECT_EQ(data->textures[5].texelCount, 256.0f);
    EXPECT_EQ(data->textures[5].GetLoadedLevel(), 2);
    EXPECT_FALSE(data->textures[5].IsLoading());
}

// Blocks of fewer than 32 pairs come back for the next request of their size; a 40-pair hole
// stays until compaction, which packs exactly the pairs in use in renderer order.
TEST(TextureStreamingData, PairBlocksAreRecycledBySizeAndPackedByCompaction)
{
    Held<TextureStreamingData> data{TextureStreamingData::Create()};
    data->renderers.resize_initialized(4, StreamingRendererRecord{{0, 0, 0}, {1, 1, 1}, -1, StreamingRendererRecord::kActiveBit});
    std::vector<RendererTexturePair> pairs;
    for (int i = 0; i < 40; ++i)
        pairs.push_back(RendererTexturePair{i, float(i)});
    data->StorePairs(data->renderers[0], pairs.data(), 3);
    data->StorePairs(data->renderers[1], pairs.data(), 40);
    data->StorePairs(data->renderers[2], pairs.data() + 10, 3);
    EXPECT_EQ(data->renderers[2].firstPair, 43);
    EXPECT_EQ(data->renderers[0].countAndFlags, 3u | StreamingRendererRecord::kActiveBit) << "flags are kept";
    data->FreePairs(data->renderers[0]);
    data->FreePairs(data->renderers[1]);
    EXPECT_EQ(data->renderers[1].firstPair, -1);
    EXPECT_EQ(data->pairsInUse, 3u);
    EXPECT_EQ(data->pairsFree, 43u);
    data->StorePairs(data->renderers[3], pairs.data() + 20, 3);
    EXPECT_EQ(data->renderers[3].firstPair, 0) << "the freed 3-pair block";
    data->StorePairs(data->renderers[0], pairs.data(), 40);
    EXPECT_EQ(data->renderers[0].firstPair, 46) << "the 40-pair hole is not reused";
    EXPECT_EQ(data->pairs.size(), 86u);
    data->StorePairs(data->renderers[1], pairs.data(), 0);
    EXPECT_EQ(data->renderers[1].firstPair, -1);

    Held<TextureStreamingData> compact{data->Compact()};
    EXPECT_EQ(compact->pairs.size(), 46u);
    EXPECT_EQ(compact->pairsInUse, 46u);
    EXPECT_EQ(compact->pairsFree, 0u);
    EXPECT_EQ(compact->renderers[0].firstPair, 0);
    EXPECT_EQ(compact->renderers[2].firstPair, 40);
    EXPECT_EQ(compact->renderers[3].firstPair, 43);
    for (int r : {0, 2, 3})
        for (uint32_t p = 0; p < compact->renderers[r].GetPairCount(); ++p)
        {
            const RendererTexturePair& was = data->pairs[size_t(data->renderers[r].firstPair) + p];
            const RendererTexturePair& is = compact->pairs[size_t(compact->renderers[r].firstPair) + p];
            EXPECT_EQ(is.textureIndex, was.textureIndex);
            EXPECT_EQ(is.metric, was.metric);
        }
    for (int32_t head : compact->freePairHeads)
        EXPECT_EQ(head, -1);
}

// While a job holds a reference, a change goes to a private copy: the job's record is unchanged.
TEST(TextureStreamingData, ChangesUnderAJobsReferenceGoToACopy)
{
    TextureStreamingData* data = TextureStreamingData::Create();
    data->AddTexture(64, 64, kTexFormatRGBA32, 255, 0, 0);
    EXPECT_EQ(TextureStreamingData::GetWritable(data), data) << "the only reference: no copy";
    data->AddRef(); // the job's
    TextureStreamingData* writable = TextureStreamingData::GetWritable(data);
    ASSERT_NE(writable, data);
    EXPECT_EQ(data->GetRefCount(), 1);
    EXPECT_EQ(writable->GetRefCount(), 1);
    writable->AddTexture(8, 8, kTexFormatRGBA32, 255, 0, 0);
    EXPECT_EQ(data->textures.size(), 1u);
    EXPECT_EQ(writable->textures.size(), 2u);
    data->Release();
    writable->Release();

    TextureStreamingResults* results = TextureStreamingResults::Create();
    results->ResizeResults(3, 10);
    results->AddRef();
    TextureStreamingResults* copy = TextureStreamingResults::GetWritable(results);
    ASSERT_NE(copy, results);
    copy->ResizeResults(5, 10);
    EXPECT_EQ(results->combined.size(), 3u);
    EXPECT_EQ(copy->combined.size(), 5u);
    EXPECT_EQ(copy->GetSliceCount(), 1);
    results->Release();
    copy->Release();
}

// Slices follow the renderer count and renderers per slice; new entries are the farthest distance
// at the largest reduction; a count below 1 changes nothing.
TEST(TextureStreamingData, ResultsSizeTheirSlicesFromTheRenderers)
{
    Held<TextureStreamingResults> results{TextureStreamingResults::Create()};
    results->maxLevelReduction = 2;
    struct Case
    {
        int renderers, perSlice, slices;
    } cases[] = {{0, 512, 1}, {512, 512, 1}, {513, 512, 2}, {1000, 100, 10}, {1000, 0, 10}, {1000, -4, 10}, {1000, 1000, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.renderers << " / " << c.perSlice);
        results->SetRenderersPerFrame(c.perSlice);
        results->ResizeResults(4, c.renderers);
        EXPECT_EQ(results->GetSliceCount(), c.slices);
        for (int s = 0; s < results->GetSliceCount(); ++s)
        {
            ASSERT_EQ(results->slices[size_t(s)]->size(), 4u);
            EXPECT_EQ((*results->slices[size_t(s)])[3].distanceSquared, FLT_MAX);
            EXPECT_EQ((*results->slices[size_t(s)])[3].level, 2);
        }
    }
    EXPECT_EQ(results->combined.size(), 4u);
    EXPECT_EQ(results->combined[0].desiredLevel, 2);
    EXPECT_EQ(results->combined[0].budgetedLevel, 2);
    EXPECT_EQ(results->order.size(), 4u);
    results->SizeLoadList(16);
    EXPECT_EQ(results->loadList.size(), 16u);
}
